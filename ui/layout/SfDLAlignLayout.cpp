/*
 * Anchors items to the near edge, the far edge or both edges of a rectangle, treating the two axes
 * independently with the same helpers. Measuring takes the largest need of a single item, not a
 * sum, because items share the area and may overlap. The automatic variant derives distances and
 * fixed sizes from where an item already sits in a reference rectangle, then relies on the base
 * class for everything else.
 */
#include "ui/layout/SfDLAlignLayout.h"

#include <algorithm>

namespace {

// The span an item needs on one axis, 0 for an anchor outside 0-2.
int32_t Need(int32_t anchor, int32_t size, int32_t nearDistance, int32_t farDistance) {
    switch (anchor) {
        case kSfDLAnchorNear:
            return size + nearDistance;
        case kSfDLAnchorFar:
            return size + farDistance;
        case kSfDLAnchorBoth:
            return size + nearDistance + farDistance;
        default:
            return 0;
    }
}

struct Span {
    int32_t from = 0;
    int32_t to = 0;
};

// Turns an anchor into edges on one axis. For edges 0 and 200, distances 10 and 20 and size 50,
// near gives 10 to 60, far gives 130 to 180, and both gives 10 to 180, where the size is ignored
// and the item stretches. Another anchor yields an empty span at coordinate 0, not at the layout's
// edge.
Span Place(int32_t anchor, int32_t size, int32_t nearEdge, int32_t farEdge, int32_t nearDistance,
           int32_t farDistance) {
    switch (anchor) {
        case kSfDLAnchorNear:
            return {nearEdge + nearDistance, nearEdge + nearDistance + size};
        case kSfDLAnchorFar:
            return {farEdge - farDistance - size, farEdge - farDistance};
        case kSfDLAnchorBoth:
            return {nearEdge + nearDistance, farEdge - farDistance};
        default:
            return {0, 0};
    }
}

// The record's size: its fixed one, or the preferred one for a 0.
SfDLSize ItemSize(const SfDLAlignLayoutItem& record) {
    SfDLSize size(record.fixedWidth, record.fixedHeight);
    // Each axis falls back by itself, so a fixed width survives a missing height. The item is not
    // asked for its preferred size when both are fixed.
    if (size.x == 0 || size.y == 0) {
        const SfDLSize preferred = SfDLPreferredSize(record.item.get());
        size.x = size.x != 0 ? size.x : preferred.x;
        size.y = size.y != 0 ? size.y : preferred.y;
    }
    return size;
}

}  // namespace

SfDLAlignLayout::SfDLAlignLayout(int32_t minimumWidth, int32_t minimumHeight)
    : minimumWidth_(minimumWidth), minimumHeight_(minimumHeight) {}

void SfDLAlignLayout::Add(XpSharedPtr<SfDLItem> item, int32_t horizontalAnchor,
                          int32_t verticalAnchor, int32_t leftDistance, int32_t topDistance,
                          int32_t rightDistance, int32_t bottomDistance, int32_t fixedWidth,
                          int32_t fixedHeight) {
    if (!item) {
        return;
    }
    XpSharedPtr<SfDLAlignLayoutItem> record = XpMakeShared<SfDLAlignLayoutItem>();
    *record = {std::move(item), horizontalAnchor, verticalAnchor, leftDistance, topDistance,
               rightDistance,   bottomDistance,   fixedWidth,     fixedHeight};
    items_.push_back(std::move(record));
}

SfDLSize SfDLAlignLayout::CalcSize(const SfDLSize& available) {
    SfDLSize need(minimumWidth_, minimumHeight_);
    for (const XpSharedPtr<SfDLAlignLayoutItem>& record : items_) {
        const SfDLSize size = ItemSize(*record);
        need.x = std::max(need.x, Need(record->horizontalAnchor, size.x, record->leftDistance,
                                       record->rightDistance));
        need.y = std::max(need.y, Need(record->verticalAnchor, size.y, record->topDistance,
                                       record->bottomDistance));
    }
    return {std::max(available.x, need.x), std::max(available.y, need.y)};
}

void SfDLAlignLayout::SetRect(const XpRect& rect, SfDLDeferHandle* handle) {
    StoreRect(rect);
    for (const XpSharedPtr<SfDLAlignLayoutItem>& record : items_) {
        // The size is worked out anew at each placement, so an item without a fixed size follows
        // changes of its preferred size.
        const SfDLSize size = ItemSize(*record);
        const Span x = Place(record->horizontalAnchor, size.x, rect.left, rect.right,
                             record->leftDistance, record->rightDistance);
        const Span y = Place(record->verticalAnchor, size.y, rect.top, rect.bottom,
                             record->topDistance, record->bottomDistance);
        record->item->SetRect({x.from, y.from, x.to, y.to}, handle);
    }
}

int32_t SfDLAlignLayout::CountWindows() {
    int32_t count = 0;
    for (const XpSharedPtr<SfDLAlignLayoutItem>& record : items_) {
        count += record->item->CountWindows();
    }
    return count;
}

// The reference size becomes the minimum, so the layout does not ask for less than the area its
// distances were measured in.
SfDLAutoAlignLayout::SfDLAutoAlignLayout(const XpRect& reference)
    : SfDLAlignLayout(reference.GetWidth(), reference.GetHeight()), reference_(reference) {}

void SfDLAutoAlignLayout::Add(XpSharedPtr<SfDLItem> item, int32_t horizontalAnchor,
                              int32_t verticalAnchor) {
    if (!item) {
        return;
    }
    // Read before the item is moved into the call, which leaves the pointer empty. With a
    // reference from 0 to 300 and an item from 200 to 280, the right distance is 20 and the width
    // 80; anchored far in a layout from 0 to 400, it lands at 300 to 380. A width or height of 0
    // here means the preferred size later.
    const XpRect r = item->GetRect();
    SfDLAlignLayout::Add(std::move(item), horizontalAnchor, verticalAnchor,
                         r.left - reference_.left, r.top - reference_.top,
                         reference_.right - r.right, reference_.bottom - r.bottom, r.GetWidth(),
                         r.GetHeight());
}
