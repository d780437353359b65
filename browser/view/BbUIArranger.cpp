/*
 * Keeps the scroll position and the object rectangles in step: storing a view rectangle with a new
 * top-left shifts layer 0 by the difference and then has the style compute its visible set again.
 * Scroll distances are worked out from those shifted rectangles, so an answer holds for the
 * current position alone. Derived arrangers start a repaint from the visitor set-up here.
 */
#include "browser/view/BbUIArranger.h"

#include "browser/view/BbHitTestStocker.h"
#include "browser/view/BbUIDrawVisitor.h"
#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIOffsetMoveVisitor.h"
#include "browser/view/BbUIStyle.h"

BbUIArranger::~BbUIArranger() = default;

void BbUIArranger::AssertStyleLocked() const {
    if (style_ != nullptr) {
        style_->GetLock().AssertHeld();
    }
}

bool BbUIArranger::SetViewRect(const XpRect& rect) {
    AssertStyleLocked();
    const XpRect old = viewRect_;
    // Stored before the early return, so a pure resize is kept too. Scrolling from top 100 to 130
    // then offsets the objects by -30, which moves them up.
    viewRect_ = rect;
    if (rect.left == old.left && rect.top == old.top) {
        return false;
    }
    if (style_ != nullptr) {
        const XpSharedPtr<BbUIObjectComposite> layer0 = style_->GetLayer0();
        if (layer0) {
            BbUIOffsetMoveVisitor visitor(old.left - rect.left, old.top - rect.top);
            layer0->Accept(visitor);
        }
        style_->UpdateVisible();
    }
    return true;
}

bool BbUIArranger::Tick(int32_t) {
    AssertStyleLocked();
    return false;
}

XpPoint BbUIArranger::GetScrollDelta(XpPoint& out, BbUIObject* object) {
    AssertStyleLocked();
    out = XpPoint(0, 0);
    if (object == nullptr) {
        return out;
    }
    XpRect a;
    (void)GetClientArea(a);
    const XpRect& o = object->GetRect();
    // Across, only an object wholly outside the area scrolls; up and down, a partly cut one does
    // too. With an area of 0 to 500, an object at 480 to 600 gives y 100. The top is tested first,
    // so an object overhanging both ends aligns at its top.
    if (o.left >= a.right) {
        out.x = o.right - a.right;
    } else if (o.right <= a.left) {
        out.x = o.left - a.left;
    }
    if (o.top < a.top) {
        out.y = o.top - a.top;
    } else if (o.bottom > a.bottom) {
        out.y = o.bottom - a.bottom;
    }
    return out;
}

const XpPoint& BbUIArranger::GetItemSize() const {
    return itemSize_;
}

int32_t BbUIArranger::FilterViewMode(int32_t mode) const {
    return mode;
}

XpRect BbUIArranger::GetClientArea(XpRect& out) const {
    out = XpRect(0, 0, viewRect_.GetWidth(), viewRect_.GetHeight());
    out.left += margins_.left;
    out.top += margins_.top;
    out.right -= margins_.right;
    out.bottom -= margins_.bottom;
    return out;
}

void BbUIArranger::PrepareDrawVisitor(BbUIDrawVisitor& visitor, BbUIScreen* target,
                                      const XpRect& clip, bool smooth) const {
    const BbUIDrawResources resources = style_->GetDrawResources();
    visitor.SetResources(resources);
    visitor.SetScreen(target);
    visitor.SetSmoothScaling(smooth ? 1 : 0);
    visitor.SetClipRect(clip);
    visitor.SetHitTestGroup(
        resources.stocker != nullptr ? resources.stocker->ReserveOwner(style_->GetStyleType()) : 0);
    visitor.ClearScreen();
}
