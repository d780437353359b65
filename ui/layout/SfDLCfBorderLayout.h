// The centre-fixed border layout: the center keeps its fixed size in the middle of the
// rectangle and the four regions share the bands around it (north and south the halves of the
// height left over, west and east the halves of the width between them). Region indices as the
// border layout's (SfDLBorderRegion). UI thread only.
#pragma once

#include <array>

#include "platform/XpSharedPtr.h"
#include "ui/layout/SfDLBorderLayout.h"

class SfDLCfBorderLayout : public SfDLLayout {
  public:
    SfDLCfBorderLayout() = default;

    // Stores the region's item; the center also takes its fixed size: `width` and `height`, or
    // for a 0 the item's current rectangle's. Other regions ignore them; an index outside 0-4
    // changes nothing.
    void SetItem(int32_t region, XpSharedPtr<SfDLItem> item, int32_t width, int32_t height);

    SfDLSize CalcSize(const SfDLSize& available) override;
    void SetRect(const XpRect& rect, SfDLDeferHandle* handle) override;
    int32_t CountWindows() override;

  private:
    std::array<XpSharedPtr<SfDLItem>, kSfDLRegionCount> regions_;
    int32_t centerWidth_ = 0;
    int32_t centerHeight_ = 0;
};
