// The border layout: five regions, north and south across the full width at the top and the
// bottom, west and east between them at the sides, the center in what remains. A region is as
// thick as its fixed thickness, or its item's preferred size when that is 0. UI thread only.
#pragma once

#include <array>

#include "platform/XpSharedPtr.h"
#include "ui/layout/SfDLLayout.h"

// The region indices of the border layouts.
enum SfDLBorderRegion : int32_t {
    kSfDLNorth = 0,
    kSfDLWest = 1,
    kSfDLEast = 2,
    kSfDLSouth = 3,
    kSfDLCenter = 4,
};
inline constexpr int32_t kSfDLRegionCount = 5;

// One region's record; a fixed value of 0 stands for the item's preferred size.
struct SfDLBorderLayoutItem {
    XpSharedPtr<SfDLItem> item;
    int32_t fixedWidth = 0;
    int32_t fixedHeight = 0;
};

class SfDLBorderLayout : public SfDLLayout {
  public:
    SfDLBorderLayout() = default;

    // Fills the region: north and south take the thickness as their fixed height, west and east
    // as their fixed width, the center ignores it. An empty item clears the region; an index
    // outside 0-4 changes nothing.
    void SetItem(int32_t region, XpSharedPtr<SfDLItem> item, int32_t thickness);
    // The thickness of region 0-3; 0 for an empty region and for other indices.
    int32_t GetSideThickness(int32_t region);

    SfDLSize CalcSize(const SfDLSize& available) override;
    void SetRect(const XpRect& rect, SfDLDeferHandle* handle) override;
    int32_t CountWindows() override;

  private:
    // The size across the region's thickness (north, south: width; west, east: height).
    int32_t CrossSize(int32_t region);
    SfDLItem* Item(int32_t region) const;

    std::array<XpSharedPtr<SfDLBorderLayoutItem>, kSfDLRegionCount> regions_;
};
