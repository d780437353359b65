/*
 * Paints a time axis on which one second is scale_ pixels wide, using three passes. Pass 0 draws
 * the ruler's bar and the span band behind the hot scene, pass 1 the ruler's labels and the
 * thumbnails of the other scenes, and pass 2 the cursor and the hot scene with its frame and time
 * code. Holding the hot scene back to pass 2 keeps its neighbours' thumbnails from covering it.
 */
#include "browser/view/BbUIDrawVisitorFilmroll.h"

#include <algorithm>

#include "browser/view/BbBadgeManager.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectWidget.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyleFilmroll.h"

namespace {

constexpr int32_t kGeneratedFrame = 0x100000;
const XpColor kTick(179, 179, 179, 255);
const XpColor kCursorLine(255, 255, 0, 255);
const XpColor kBar(127, 127, 127, 255);
const XpColor kSpan(125, 173, 255, 255);

// Grey (102, 102, 102) brightened toward white by the opacity.
XpColor LabelColor(int32_t opacity) {
    // Opacity 0 gives 102, 128 gives 178 and 256 gives 255; the shift divides by 256.
    const int32_t c = 102 + (((255 - 102) * opacity) >> 8);
    return XpColor(c, c, c, 255);
}

XpStringT TimeText(int32_t seconds) {
    XpStringT text;
    text.Format(u"%02d:%02d:%02d", seconds / 3600, (seconds / 60) % 60, seconds % 60);
    return text;
}

}  // namespace

BbUIDrawVisitorFilmroll::~BbUIDrawVisitorFilmroll() = default;

int32_t BbUIDrawVisitorFilmroll::LabelInterval(double scale) {
    // Written as a negation so that a NaN scale is turned away too.
    if (!(scale > 0)) {
        return 0;
    }
    int32_t n = 60;
    // At scale 1, 60 seconds take 60 pixels, so n doubles once to 120. At scale 10 it halves from
    // 60 to 30 to 15, which is 150 pixels. At scale 30, 15 seconds would take 450 pixels, so the
    // last step picks 5.
    while (n * scale < 120 && n < (1 << 20)) {
        n *= 2;
    }
    while (n * scale > 240 && n > 15) {
        n /= 2;
    }
    if (n * scale > 300 && n == 15) {
        n = 5;
    }
    return n;
}

void BbUIDrawVisitorFilmroll::DrawRulerLabels(const BbUIObjectWidget& ruler) {
    const int32_t n = LabelInterval(scale_);
    // Also keeps the division by p below from dividing by zero.
    if (n == 0) {
        return;
    }
    const double p = n * scale_;
    const XpRect& R = ruler.GetRect();
    const XpRect& clip = GetClipRect();
    const XpColor color = LabelColor(ruler.GetDrawOpacity());
    const int32_t end = std::min(R.right, clip.right);
    // Finds the label whose interval holds x = 0. With R.left -1000 and p 120, k is 8 and the
    // first tick falls at -40, so a label partly scrolled out is still drawn. A ruler that starts
    // right of 0 begins with label 0.
    int64_t k = static_cast<int64_t>(-R.left / p);
    if (k < 0) {
        k = 0;
    }
    // Each position is computed afresh from k, not by adding p, so fractions do not pile up: p =
    // 100.5 gives ticks at 0, 100, 201 and 301.
    for (int32_t m = static_cast<int32_t>(k * p) + R.left; m < end;
         ++k, m = static_cast<int32_t>(k * p) + R.left) {
        // The label's right edge is the next tick, so that a whole label shows.
        const int32_t next = static_cast<int32_t>((k + 1) * p) + R.left;
        DrawTextInRect(TimeText(static_cast<int32_t>(k * n)),
                       XpRect(m + 2, R.bottom - 17, next, R.bottom), 12, 0, color);
        FillRect(XpRect(m, R.bottom - 14, m + 1, R.bottom - 3), kTick);
    }
}

void BbUIDrawVisitorFilmroll::VisitWidget(BbUIObjectWidget* object) {
    if (object == nullptr || !IsVisible(*object)) {
        return;
    }
    const int32_t o = object->GetDrawOpacity();
    if (object->GetWidgetId() == BbUIStyleFilmroll::kRulerId) {
        const XpRect& R = object->GetRect();
        if (GetPass() == 0) {
            const XpRect& clip = GetClipRect();
            // Limited to the clip horizontally, as the ruler can be much wider than what is
            // repainted.
            DrawHeaderBar(XpRect(clip.left, R.top, std::min(R.right, clip.right), R.bottom), o,
                          kHeaderTop, kHeaderBottom, R.left);
        } else if (GetPass() == 1) {
            DrawRulerLabels(*object);
        }
        return;
    }
    if (object->GetWidgetId() != BbUIStyleFilmroll::kCursorId || GetPass() != 2) {
        return;
    }
    XpRect C = object->GetDrawRect();
    BbBadgeManager* badges = GetResources().badges;
    if (const XpSharedPtr<XpPixmapBase> knob =
            badges != nullptr ? badges->GetBadge(BbBadgeManager::kFilmrollSeekbar) : nullptr) {
        DrawPixmap(knob, C.left + (C.GetWidth() - knob->GetWidth()) / 2, C.top, knob->GetWidth(),
                   knob->GetHeight(), o);
        // The line starts below the knob; without a badge manager or knob image it takes the
        // cursor's full height.
        C.top += knob->GetHeight();
    }
    // A cursor 11 pixels wide gives a line of 1 pixel, or 7 while hot.
    C.Inflate(object->TestFlags(BbUIFlag::kHot) ? -2 : -5, 0);
    FillRect(C, Fade(kCursorLine, o));
}

XpRect BbUIDrawVisitorFilmroll::SpanOf(const BbUIObjectContentsMeta& scene,
                                       const XpRect& cell) const {
    XpRect span = cell;
    // The cell's left edge stands for the representative time, so earlier time lies to its left.
    // Start 10, representative 12, end 20 at scale 4 with the cell at 100 give 92 to 132. A scene
    // with the kGeneratedFrame bit keeps the cell's own extent.
    if ((scene.GetSceneType() & kGeneratedFrame) == 0) {
        const double representative = scene.GetRepresentativeTime();
        span.left =
            cell.left + static_cast<int32_t>((scene.GetStartTime() - representative) * scale_);
        span.right =
            cell.left + static_cast<int32_t>((scene.GetEndTime() - representative) * scale_);
    }
    return span;
}

void BbUIDrawVisitorFilmroll::VisitContentsMeta(BbUIObjectContentsMeta* object) {
    if (object == nullptr || !IsVisible(*object)) {
        return;
    }
    const bool hot = object->TestFlags(BbUIFlag::kHot);
    const int32_t o = object->GetDrawOpacity();
    const XpRect& full = object->GetDrawRect();
    XpRect inner = full;
    inner.Inflate(-4, -4);
    if (GetPass() == 0 && hot) {
        XpRect band = SpanOf(*object, full);
        // The same 11 pixels are added to the frame in pass 2; both must change together to stay
        // aligned.
        band.bottom += 11;
        DrawHeaderBarStyled(band, o, true, 8);
    } else if (GetPass() == 1 && !hot) {
        DrawSceneThumbnail(*object, inner, XpSharedPtr<XpPixmapBase>(), false);
    } else if (GetPass() == 2 && hot) {
        XpRect band = full;
        band.bottom += 11;
        FrameRect(band, GetScreen() != nullptr ? GetScreen()->GetFrameColor() : kBlack);
        DrawSceneThumbnail(*object, inner, XpSharedPtr<XpPixmapBase>(), false);
        const int32_t offset = object->GetCaptionOffset();
        const XpRect caption(band.left, band.top + offset, band.right, band.top + offset + 17);
        XpRect bar = caption;
        bar.top += 2;
        // The bar takes the left three quarters of the caption, 90 pixels of 120.
        bar.right = bar.left + (3 * bar.GetWidth()) / 4;
        FillRect(bar, kBar);
        const XpRect span = SpanOf(*object, band);
        XpRect common;
        // Only the part of the span inside the bar is coloured: a span of 92 to 132 over a bar of
        // 100 to 190 colours 100 to 132. Time before the representative frame therefore does not
        // show here, only in the band of pass 0.
        if (common.Intersect(XpRect(span.left, bar.top, span.right, bar.bottom), bar)) {
            FillRect(common, kSpan);
        }
        FillRect(XpRect(bar.left, bar.top, bar.left + 1, bar.bottom), kTick);
        XpRect text = caption;
        text.left += 2;
        DrawTextInRect(TimeText(static_cast<int32_t>(object->GetRepresentativeTime())), text, 12, 0,
                       LabelColor(o));
    }
}
