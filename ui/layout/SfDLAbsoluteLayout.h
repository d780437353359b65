// The absolute layout: each item keeps its current size and sits at a fixed offset from the
// layout's top-left corner; the layout asks only for its own minimum. UI thread only.
#pragma once

#include <vector>

#include "platform/XpSharedPtr.h"
#include "ui/layout/SfDLLayout.h"

struct SfDLAbsoluteLayoutItem {
    XpSharedPtr<SfDLItem> item;
    int32_t x = 0;
    int32_t y = 0;
};

class SfDLAbsoluteLayout : public SfDLLayout {
  public:
    SfDLAbsoluteLayout(int32_t minimumWidth, int32_t minimumHeight);

    // Appends the item at the offset (an empty item is not added).
    void Add(int32_t x, int32_t y, XpSharedPtr<SfDLItem> item);

    SfDLSize CalcSize(const SfDLSize& available) override;
    void SetRect(const XpRect& rect, SfDLDeferHandle* handle) override;
    int32_t CountWindows() override;

  private:
    int32_t minimumWidth_ = 0;
    int32_t minimumHeight_ = 0;
    std::vector<XpSharedPtr<SfDLAbsoluteLayoutItem>> items_;
};
