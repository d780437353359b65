/*
 * Centers an area of fixed size and gives the surrounding bands to the other regions. SetItem
 * captures that fixed size, and SetRect halves what it leaves over. Placement runs from the
 * outside in: north and south first, then west and east between the heights those two really took,
 * and the center last, in what its neighbours leave. CalcSize works from preferred sizes alone and
 * does not use the fixed size.
 */
#include "ui/layout/SfDLCfBorderLayout.h"

#include <algorithm>

void SfDLCfBorderLayout::SetItem(int32_t region, XpSharedPtr<SfDLItem> item, int32_t width,
                                 int32_t height) {
    if (region < 0 || region >= kSfDLRegionCount) {
        return;
    }
    if (region == kSfDLCenter) {
        // The rectangle is read before the item is moved into its slot below. Later changes to it
        // do not alter the fixed size; only another SetItem for the center does.
        const XpRect current = item ? item->GetRect() : XpRect();
        centerWidth_ = width != 0 ? width : current.GetWidth();
        centerHeight_ = height != 0 ? height : current.GetHeight();
    }
    regions_[region] = std::move(item);
}

SfDLSize SfDLCfBorderLayout::CalcSize(const SfDLSize& available) {
    SfDLSize p[kSfDLRegionCount];
    for (int32_t region = 0; region < kSfDLRegionCount; ++region) {
        p[region] = SfDLPreferredSize(regions_[region].get());
    }
    // The middle row or the wider band decides: center 100, west 20 and east 30 make 150, a north
    // of 180 raises it to 180, and an available 160 changes nothing.
    int32_t w = p[kSfDLCenter].x + p[kSfDLEast].x + p[kSfDLWest].x;
    w = std::max(w, p[kSfDLNorth].x);
    w = std::max(w, p[kSfDLSouth].x);
    int32_t h = p[kSfDLCenter].y + p[kSfDLNorth].y + p[kSfDLSouth].y;
    h = std::max(h, p[kSfDLEast].y);
    h = std::max(h, p[kSfDLWest].y);
    return {std::max(w, available.x), std::max(h, available.y)};
}

namespace {

// Places a region and returns the rectangle it then has: what it reports, or, while its move
// waits in a batch, the rectangle it was given (a window reports its old place until the batch
// is committed).
XpRect PlaceRegion(SfDLItem* item, const XpRect& rect, SfDLDeferHandle* handle) {
    item->SetRect(rect, handle);
    // The handle is tested after the placement, so a batch cleared during SetRect counts as none
    // and the item's own report is used.
    return handle != nullptr && *handle != nullptr ? rect : item->GetRect();
}

}  // namespace

void SfDLCfBorderLayout::SetRect(const XpRect& rect, SfDLDeferHandle* handle) {
    StoreRect(rect);
    // Integer division truncates toward zero, as the halves must.
    const int32_t dx = (rect.GetWidth() - centerWidth_) / 2;
    // In 300 by 200 with a center of 100 by 80, dx is 100 and dy 60.
    const int32_t dy = (rect.GetHeight() - centerHeight_) / 2;
    SfDLItem* north = regions_[kSfDLNorth].get();
    SfDLItem* south = regions_[kSfDLSouth].get();
    SfDLItem* west = regions_[kSfDLWest].get();
    SfDLItem* east = regions_[kSfDLEast].get();
    const XpRect n =
        north != nullptr
            ? PlaceRegion(north, {rect.left, rect.top, rect.right, rect.top + dy}, handle)
            : XpRect();
    const XpRect s =
        south != nullptr
            ? PlaceRegion(south, {rect.left, rect.bottom - dy, rect.right, rect.bottom}, handle)
            : XpRect();
    const int32_t hn = n.GetHeight();
    const int32_t hs = s.GetHeight();
    const XpRect w =
        west != nullptr
            ? PlaceRegion(west, {rect.left, rect.top + hn, rect.left + dx, rect.bottom - hs},
                          handle)
            : XpRect();
    const XpRect e =
        east != nullptr
            ? PlaceRegion(east, {rect.right - dx, rect.top + hn, rect.right, rect.bottom - hs},
                          handle)
            : XpRect();
    // A filled side counts with the size it really has, an empty one with its half, which holds
    // the center in place. With dy 60 in a height of 200, a north that reports only 50 makes the
    // center run from 50 to 140.
    if (SfDLItem* center = regions_[kSfDLCenter].get()) {
        const int32_t a = west != nullptr ? w.GetWidth() : dx;
        const int32_t b = north != nullptr ? hn : dy;
        const int32_t c = east != nullptr ? e.GetWidth() : dx;
        const int32_t d = south != nullptr ? hs : dy;
        center->SetRect({rect.left + a, rect.top + b, rect.right - c, rect.bottom - d}, handle);
    }
}

int32_t SfDLCfBorderLayout::CountWindows() {
    int32_t count = 0;
    for (const XpSharedPtr<SfDLItem>& item : regions_) {
        if (item) {
            count += item->CountWindows();
        }
    }
    return count;
}
