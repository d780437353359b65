/*
 * Moves drawn rectangles and opacities one step per visit toward their targets and records in the
 * state bits whether anything changed. Plain objects, calendar boxes and widgets differ in how
 * their edges step, while opacity without a curve goes through StepOpacity for all of them. The
 * bits gather over a whole pass, so a caller that loops until rest needs ResetState or a new
 * visitor between passes.
 */
#include "browser/view/BbUIMoveVisitor.h"

#include <algorithm>

#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIObjectCalendar.h"
#include "browser/view/BbUIObjectWidget.h"

namespace {

int32_t Sign(int32_t d) {
    return (d > 0) - (d < 0);
}

// start + trunc(f * (target - start)): the conversion truncates toward zero.
int32_t Along(int32_t start, int32_t target, double f) {
    // A curve value of 1 lands on the target; from 10 to 0 at 0.25 the result is 10 - 2 = 8.
    return start + static_cast<int32_t>(f * static_cast<double>(target - start));
}

}  // namespace

int32_t BbUIMoveVisitor::HalfStep(int32_t d) {
    // The added sign keeps short distances moving: 10 gives 6 and 1 gives 1. Negative halves round
    // down, so -3 gives -3 and -1 gives -2, which the next pass takes back by 1. The product is
    // 64-bit so that a large d does not overflow.
    return Sign(d) + static_cast<int32_t>((int64_t{d} * 128) >> 8);
}

int32_t BbUIMoveVisitor::SlowStep(int32_t d) {
    // Below 16 the quotient is 0 and the sign alone closes the distance; 40 gives 1 + 2 = 3.
    return Sign(d) + d / 16;
}

void BbUIMoveVisitor::StepOpacity(BbUIObject* object) {
    const int32_t e = object->GetOpacity() - object->GetDrawOpacity();
    if (e == 0) {
        return;
    }
    // A difference of 70 closes in steps of 30, 30 and 10, the last one ending exactly on the
    // target.
    object->SetDrawOpacity(object->GetDrawOpacity() + std::clamp(e, -kOpacityPace, kOpacityPace));
    state_ |= kOpacityChanged;
}

void BbUIMoveVisitor::VisitObject(BbUIObject* object) {
    if (object == nullptr) {
        return;
    }
    const XpRect& t = object->GetRect();
    XpRect c = object->GetDrawRect();
    if (!(c == t)) {
        const int32_t dTop = t.top - c.top;
        const int32_t dBottom = t.bottom - c.bottom;
        c.top += HalfStep(dTop);
        c.bottom += HalfStep(dBottom);
        // Judged on the distances before this pass's step. From -3 to 2 a half step brings an edge
        // to its target or one past it, so the sideways edges may then speed up.
        const bool settled = dTop >= -3 && dTop <= 2 && dBottom >= -3 && dBottom <= 2;
        const int32_t dLeft = t.left - c.left;
        const int32_t dRight = t.right - c.right;
        c.left += settled ? HalfStep(dLeft) : SlowStep(dLeft);
        c.right += settled ? HalfStep(dRight) : SlowStep(dRight);
        object->SetDrawRect(c);
        state_ |= kRectMoved;
    }
    StepOpacity(object);
}

void BbUIMoveVisitor::StepBox(BbUIObject* object) {
    const XpRect& t = object->GetRect();
    XpRect c = object->GetDrawRect();
    if (!(c == t)) {
        c.left += HalfStep(t.left - c.left);
        c.top += HalfStep(t.top - c.top);
        c.right += HalfStep(t.right - c.right);
        c.bottom += HalfStep(t.bottom - c.bottom);
        object->SetDrawRect(c);
        state_ |= kRectMoved;
    }
    StepOpacity(object);
}

void BbUIMoveVisitor::VisitDay(BbUIObjectDay* object) {
    if (object != nullptr) {
        StepBox(object);
    }
}

void BbUIMoveVisitor::VisitMonth(BbUIObjectMonth* object) {
    if (object != nullptr) {
        StepBox(object);
    }
}

void BbUIMoveVisitor::VisitYear(BbUIObjectYear* object) {
    if (object != nullptr) {
        StepBox(object);
    }
}

void BbUIMoveVisitor::VisitWidget(BbUIObjectWidget* w) {
    if (w == nullptr) {
        return;
    }
    const XpRect& t = w->GetRect();
    const int32_t n = w->GetRectCurveLength();
    if (n > 0) {
        const int32_t p = w->GetRectCurvePosition();
        if (p < n) {
            state_ |= kRectMoved;
        }
        // A position past the end reuses the last sample, so a finished curve still follows the
        // current target without reporting movement. With 3 samples, positions 0, 1 and 2 report
        // movement and 3 does not.
        const int32_t i = std::clamp(p, 0, n - 1);
        const double f = w->GetRectCurve()[i];
        const XpRect& s = w->GetStartRect();
        w->SetDrawRect(XpRect(Along(s.left, t.left, f), Along(s.top, t.top, f),
                              Along(s.right, t.right, f), Along(s.bottom, t.bottom, f)));
        w->SetRectCurvePosition(i + 1);
    } else if (!(w->GetDrawRect() == t)) {
        XpRect c = w->GetDrawRect();
        c.left += HalfStep(t.left - c.left);
        c.top += HalfStep(t.top - c.top);
        c.right += HalfStep(t.right - c.right);
        c.bottom += HalfStep(t.bottom - c.bottom);
        w->SetDrawRect(c);
        state_ |= kRectMoved;
    }
    // Opacity has its own curve and position, so it may finish before or after the rectangle.
    const int32_t m = w->GetOpacityCurveLength();
    if (m > 0) {
        const int32_t q = w->GetOpacityCurvePosition();
        if (q < m) {
            state_ |= kOpacityChanged;
        }
        const int32_t j = std::clamp(q, 0, m - 1);
        w->SetDrawOpacity(Along(w->GetStartOpacity(), w->GetOpacity(), w->GetOpacityCurve()[j]));
        w->SetOpacityCurvePosition(j + 1);
    } else {
        StepOpacity(w);
    }
}
