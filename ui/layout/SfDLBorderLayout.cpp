/*
 * Holds at most one record per region and derives both the wanted size and the placement from the
 * thicknesses of the four sides. GetSideThickness is the shared source: CalcSize sums its results
 * to see what is left for the center, and SetRect cuts the rectangle with the same values. Nothing
 * is cached, so a side without a fixed thickness is measured again on each pass.
 */
#include "ui/layout/SfDLBorderLayout.h"

#include <algorithm>

namespace {

bool IsRegion(int32_t region) {
    return region >= 0 && region < kSfDLRegionCount;
}

bool IsHorizontalBand(int32_t region) {
    return region == kSfDLNorth || region == kSfDLSouth;
}

}  // namespace

void SfDLBorderLayout::SetItem(int32_t region, XpSharedPtr<SfDLItem> item, int32_t thickness) {
    if (!IsRegion(region)) {
        return;
    }
    if (!item) {
        regions_[region] = XpSharedPtr<SfDLBorderLayoutItem>();
        return;
    }
    // A fresh record starts with both fixed sizes at 0, so a thickness given with an earlier item
    // cannot linger.
    XpSharedPtr<SfDLBorderLayoutItem> record = XpMakeShared<SfDLBorderLayoutItem>();
    record->item = std::move(item);
    if (IsHorizontalBand(region)) {
        record->fixedHeight = thickness;
    } else if (region != kSfDLCenter) {
        record->fixedWidth = thickness;
    }
    regions_[region] = std::move(record);
}

SfDLItem* SfDLBorderLayout::Item(int32_t region) const {
    return regions_[region] ? regions_[region]->item.get() : nullptr;
}

int32_t SfDLBorderLayout::GetSideThickness(int32_t region) {
    // The range test relies on the enumerators' order, north 0 to south 3, which leaves out the
    // center at 4.
    if (region < kSfDLNorth || region > kSfDLSouth || !regions_[region]) {
        return 0;
    }
    const SfDLBorderLayoutItem& r = *regions_[region];
    if (IsHorizontalBand(region)) {
        return r.fixedHeight != 0 ? r.fixedHeight : SfDLPreferredSize(r.item.get()).y;
    }
    return r.fixedWidth != 0 ? r.fixedWidth : SfDLPreferredSize(r.item.get()).x;
}

// The region must be filled, since its record is read unchecked; the loops in CalcSize test that
// first. SetItem leaves this dimension at 0, so the item's preferred size decides.
int32_t SfDLBorderLayout::CrossSize(int32_t region) {
    const SfDLBorderLayoutItem& r = *regions_[region];
    if (IsHorizontalBand(region)) {
        return r.fixedWidth != 0 ? r.fixedWidth : SfDLPreferredSize(r.item.get()).x;
    }
    return r.fixedHeight != 0 ? r.fixedHeight : SfDLPreferredSize(r.item.get()).y;
}

SfDLSize SfDLBorderLayout::CalcSize(const SfDLSize& available) {
    // With north 20, south 10 and west 30, an available 200 by 100 leaves 170 by 70 for the
    // center.
    const int32_t v = GetSideThickness(kSfDLNorth) + GetSideThickness(kSfDLSouth);
    const int32_t h = GetSideThickness(kSfDLWest) + GetSideThickness(kSfDLEast);
    SfDLSize size;
    if (SfDLItem* center = Item(kSfDLCenter)) {
        // The reduced size goes to the center as it is, also when negative.
        const SfDLSize c = center->CalcSize(SfDLSize(available.x - h, available.y - v));
        size = SfDLSize(h + c.x, v + c.y);
    } else {
        size = SfDLSize(std::max(h, available.x), std::max(v, available.y));
    }
    for (int32_t region : {kSfDLNorth, kSfDLSouth}) {
        if (regions_[region]) {
            size.x = std::max(size.x, CrossSize(region));
        }
    }
    // West and east stand between the bands, so v is added: with v at 30, a west item 90 high
    // needs 120.
    for (int32_t region : {kSfDLWest, kSfDLEast}) {
        if (regions_[region]) {
            size.y = std::max(size.y, v + CrossSize(region));
        }
    }
    return size;
}

void SfDLBorderLayout::SetRect(const XpRect& rect, SfDLDeferHandle* handle) {
    StoreRect(rect);
    const int32_t n = GetSideThickness(kSfDLNorth);
    const int32_t s = GetSideThickness(kSfDLSouth);
    const int32_t wv = GetSideThickness(kSfDLWest);
    const int32_t e = GetSideThickness(kSfDLEast);
    // Indexed by region, so the rows must keep the enumerators' order. For 0, 0, 200, 100 with n
    // 20, s 10, wv 30 and e 0, the center gets 30, 20, 200, 90.
    const XpRect places[kSfDLRegionCount] = {
        {rect.left, rect.top, rect.right, rect.top + n},                   // north
        {rect.left, rect.top + n, rect.left + wv, rect.bottom - s},        // west
        {rect.right - e, rect.top + n, rect.right, rect.bottom - s},       // east
        {rect.left, rect.bottom - s, rect.right, rect.bottom},             // south
        {rect.left + wv, rect.top + n, rect.right - e, rect.bottom - s}};  // center
    // North, south, west, east, center.
    for (int32_t region : {kSfDLNorth, kSfDLSouth, kSfDLWest, kSfDLEast, kSfDLCenter}) {
        if (SfDLItem* item = Item(region)) {
            item->SetRect(places[region], handle);
        }
    }
}

int32_t SfDLBorderLayout::CountWindows() {
    int32_t count = 0;
    for (int32_t region = 0; region < kSfDLRegionCount; ++region) {
        if (SfDLItem* item = Item(region)) {
            count += item->CountWindows();
        }
    }
    return count;
}
