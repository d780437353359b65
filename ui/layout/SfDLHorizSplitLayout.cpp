/*
 * Divides a width into left pane, splitter and right pane, with splitPosition_ as the state that
 * the methods share. SetRect may lower it to protect the right pane, while SetSplitPosition stores
 * any value as given. A caller that wants a requested position limited therefore passes it through
 * ClampSplitPosition first.
 */
#include "ui/layout/SfDLHorizSplitLayout.h"

#include <algorithm>

namespace {

// A pane's answer; a missing pane takes whatever it is offered.
SfDLSize PaneSize(SfDLItem* pane, const SfDLSize& available) {
    if (pane == nullptr) {
        return {std::max(0, available.x), std::max(0, available.y)};
    }
    return pane->CalcSize(available);
}

int32_t PaneCount(SfDLItem* pane) {
    return pane != nullptr ? pane->CountWindows() : 0;
}

}  // namespace

SfDLHorizSplitLayout::SfDLHorizSplitLayout(int32_t splitterWidth) : splitterWidth_(splitterWidth) {}

void SfDLHorizSplitLayout::SetLeft(XpSharedPtr<SfDLItem> item, int32_t splitPosition,
                                   int32_t maximumPosition) {
    left_ = std::move(item);
    splitPosition_ = splitPosition;
    maximumPosition_ = maximumPosition;
}

void SfDLHorizSplitLayout::SetRight(XpSharedPtr<SfDLItem> item) {
    right_ = std::move(item);
}

SfDLSize SfDLHorizSplitLayout::CalcSize(const SfDLSize& available) {
    const SfDLSize l = PaneSize(left_.get(), SfDLSize(0, 0));
    const SfDLSize r = PaneSize(right_.get(), SfDLSize(0, 0));
    const int32_t w = l.x + splitterWidth_ + r.x;
    const int32_t h = std::max(l.y, r.y);
    return {std::max(w, available.x), std::max(h, available.y)};
}

void SfDLHorizSplitLayout::SetRect(const XpRect& rect, SfDLDeferHandle* handle) {
    StoreRect(rect);
    const int32_t rightWidth = PaneSize(right_.get(), SfDLSize(0, 0)).x;
    // With width 300, splitter 4, position 200 and a right pane that needs 150, only 96 would be
    // left, so the position drops to 146.
    if (rect.GetWidth() - splitterWidth_ - splitPosition_ < rightWidth) {
        // The position shrinks for good; it stays at 0 at least, so the left pane never gets a
        // negative width.
        splitPosition_ = std::max(0, rect.GetWidth() - splitterWidth_ - rightWidth);
    }
    const int32_t split = rect.left + splitPosition_;
    if (left_) {
        left_->SetRect({rect.left, rect.top, split, rect.bottom}, handle);
    }
    if (right_) {
        right_->SetRect({split + splitterWidth_, rect.top, rect.right, rect.bottom}, handle);
    }
}

int32_t SfDLHorizSplitLayout::CountWindows() {
    return PaneCount(left_.get()) + PaneCount(right_.get());
}

int32_t SfDLHorizSplitLayout::ClampSplitPosition(int32_t position) {
    const XpRect& rect = StoredRect();
    const int32_t width = rect.GetWidth();
    const int32_t height = rect.GetHeight();
    if (position < splitPosition_) {
        // The left pane is offered the requested width and its answer is the result: for 50, a
        // pane that needs 80 gives 80.
        return PaneSize(left_.get(), SfDLSize(position, height)).x;
    }
    if (position == splitPosition_) {
        return position;
    }
    if (maximumPosition_ != 0 && position > maximumPosition_) {
        return maximumPosition_;
    }
    const int32_t rest = width - splitterWidth_;
    // The right pane is offered what the request leaves it. With a rest of 296 and a request of
    // 200 it is offered 96; if it needs 150, the result is 146. Without a right pane the result
    // stops at the rest.
    return rest - PaneSize(right_.get(), SfDLSize(rest - position, height)).x;
}

void SfDLHorizSplitLayout::SetSplitPosition(int32_t position, bool relayout) {
    splitPosition_ = position;
    if (relayout) {
        // The null handle makes the windows move at once, and the placement may still lower the
        // position just stored.
        SetRect(StoredRect(), nullptr);
    }
}

int32_t SfDLHorizSplitLayout::GetSplitPosition() {
    return splitPosition_;
}

// Follows the stored position, so after SetSplitPosition without relayout it is ahead of the
// panes.
XpRect SfDLHorizSplitLayout::GetSplitterRect() {
    const XpRect& rect = StoredRect();
    return {rect.left + splitPosition_, rect.top, rect.left + splitPosition_ + splitterWidth_,
            rect.bottom};
}
