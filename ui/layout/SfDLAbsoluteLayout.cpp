/*
 * Places items at fixed offsets from the layout's top-left corner, so a resize moves none of them
 * relative to that corner. Items play no part in the size calculation, which weighs only the
 * layout's minimum against the space offered.
 */
#include "ui/layout/SfDLAbsoluteLayout.h"

#include <algorithm>

SfDLAbsoluteLayout::SfDLAbsoluteLayout(int32_t minimumWidth, int32_t minimumHeight)
    : SfDLLayout(XpRect(0, 0, minimumWidth, minimumHeight)),
      minimumWidth_(minimumWidth),
      minimumHeight_(minimumHeight) {}

void SfDLAbsoluteLayout::Add(int32_t x, int32_t y, XpSharedPtr<SfDLItem> item) {
    if (!item) {
        return;
    }
    XpSharedPtr<SfDLAbsoluteLayoutItem> record = XpMakeShared<SfDLAbsoluteLayoutItem>();
    record->item = std::move(item);
    record->x = x;
    record->y = y;
    items_.push_back(std::move(record));
}

SfDLSize SfDLAbsoluteLayout::CalcSize(const SfDLSize& available) {
    return {std::max(minimumWidth_, available.x), std::max(minimumHeight_, available.y)};
}

void SfDLAbsoluteLayout::SetRect(const XpRect& rect, SfDLDeferHandle* handle) {
    StoreRect(rect);
    // Only the position changes: with the layout at (10, 20), an item of 100 x 30 at offset (5, 5)
    // gets (15, 25, 115, 55). The handle is passed on by pointer, so an item that ends the batch
    // by setting it to null makes the later ones move at once.
    for (const XpSharedPtr<SfDLAbsoluteLayoutItem>& record : items_) {
        const XpRect r = record->item->GetRect();
        const int32_t x = rect.left + record->x;
        const int32_t y = rect.top + record->y;
        record->item->SetRect({x, y, x + r.GetWidth(), y + r.GetHeight()}, handle);
    }
}

int32_t SfDLAbsoluteLayout::CountWindows() {
    int32_t count = 0;
    for (const XpSharedPtr<SfDLAbsoluteLayoutItem>& record : items_) {
        count += record->item->CountWindows();
    }
    return count;
}
