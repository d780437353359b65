/*
 * Ties one window to the layout tree: the constructor measures it, size queries answer from those
 * stored minimums, and SetRect turns a rectangle into a move. Access to the window goes through
 * LiveWindow, so with a null or gone window the leaf answers from stored values. SetRect adds the
 * move to the batch while the caller's handle holds one; clearing that handle switches the later
 * leaves of the pass to moves at once.
 */
#include "ui/layout/SfDLWindowItem.h"

#include <algorithm>

SfDLWindowItem::SfDLWindowItem(XpSharedPtr<ISfDLWindow> window, bool invalidateParent,
                               bool autoHide)
    : window_(std::move(window)), autoHide_(autoHide), invalidateParent_(invalidateParent) {
    if (ISfDLWindow* w = LiveWindow()) {
        const XpRect outer = w->GetOuterRect();
        minimumWidth_ = outer.GetWidth();
        minimumHeight_ = outer.GetHeight();
    }
    lastRect_ = GetRect();
}

ISfDLWindow* SfDLWindowItem::LiveWindow() const {
    ISfDLWindow* w = window_.get();
    return w != nullptr && w->Exists() ? w : nullptr;
}

XpRect SfDLWindowItem::GetRect() {
    ISfDLWindow* w = LiveWindow();
    if (w == nullptr) {
        return lastRect_;
    }
    XpRect r = w->GetOuterRect();
    // Without a parent the position is dropped and the size kept: (300, 200, 340, 230) becomes (0,
    // 0, 40, 30).
    if (!w->HasParent()) {
        r.Offset(-r.left, -r.top);
    }
    lastRect_ = r;
    return r;
}

SfDLSize SfDLWindowItem::CalcSize(const SfDLSize& available) {
    if (!autoHide_) {
        return {std::max(minimumWidth_, available.x), std::max(minimumHeight_, available.y)};
    }
    // One short axis is enough: a minimum of 50 by 40 offered 30 by 100 asks for nothing.
    if (minimumWidth_ > available.x || minimumHeight_ > available.y) {
        return {0, 0};
    }
    return available;
}

void SfDLWindowItem::SetRect(const XpRect& rect, SfDLDeferHandle* handle) {
    ISfDLWindow* w = LiveWindow();
    if (w == nullptr) {
        return;
    }
    if (autoHide_) {
        // At once, also in a batch: the batch only moves.
        w->Show(rect.GetWidth() >= minimumWidth_ && rect.GetHeight() >= minimumHeight_);
    }
    // Stored after the liveness check, so the leaf of a gone window keeps its old rectangle.
    lastRect_ = rect;
    if (handle != nullptr && *handle != nullptr) {
        if ((*handle)->Add(*w, rect)) {
            return;
        }
        // The batch is gone: this window and the rest of the pass move at once.
        *handle = nullptr;
    }
    w->Move(rect);
    if (w->HasParent()) {
        if (invalidateParent_) {
            w->InvalidateParent(w->GetOuterRect());
        } else {
            w->InvalidateAndUpdate();
        }
    }
}

SfDLWindowShowControllableItem::SfDLWindowShowControllableItem(XpSharedPtr<ISfDLWindow> window,
                                                               bool invalidateParent, bool autoHide)
    : SfDLWindowItem(std::move(window), invalidateParent, autoHide) {}

SfDLSize SfDLWindowShowControllableItem::CalcSize(const SfDLSize& available) {
    if (!AutoHide()) {
        ISfDLWindow* w = LiveWindow();
        if (w == nullptr || !w->IsVisible()) {
            return {0, 0};
        }
    }
    return SfDLWindowItem::CalcSize(available);
}
