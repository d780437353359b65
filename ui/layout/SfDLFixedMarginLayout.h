// The fixed margin layout: its one child sits inside the layout's rectangle with four fixed
// margins, which the sizes include. UI thread only.
#pragma once

#include "platform/XpSharedPtr.h"
#include "ui/layout/SfDLLayout.h"

class SfDLFixedMarginLayout : public SfDLLayout {
  public:
    SfDLFixedMarginLayout(XpSharedPtr<SfDLItem> child, int32_t left, int32_t top, int32_t right,
                          int32_t bottom);

    SfDLSize CalcSize(const SfDLSize& available) override;
    void SetRect(const XpRect& rect, SfDLDeferHandle* handle) override;
    int32_t CountWindows() override;

  private:
    XpSharedPtr<SfDLItem> child_;
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t right_ = 0;
    int32_t bottom_ = 0;
};
