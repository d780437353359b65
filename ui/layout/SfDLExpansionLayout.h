// The expansion layout: its one child reaches beyond the layout's own rectangle by four amounts
// (the host pushes a window's frame or bars out of sight with it). The sizes pass through
// unchanged. UI thread only.
#pragma once

#include "platform/XpSharedPtr.h"
#include "ui/layout/SfDLLayout.h"

class SfDLExpansionLayout : public SfDLLayout {
  public:
    SfDLExpansionLayout(XpSharedPtr<SfDLItem> child, int32_t left, int32_t top, int32_t right,
                        int32_t bottom);

    SfDLSize CalcSize(const SfDLSize& available) override;
    void SetRect(const XpRect& rect, SfDLDeferHandle* handle) override;
    int32_t CountWindows() override;

    // Stores the amounts; the next placement uses them.
    virtual void SetExpansion(int32_t left, int32_t top, int32_t right, int32_t bottom);
    virtual void GetExpansion(int32_t& left, int32_t& top, int32_t& right, int32_t& bottom);

  private:
    XpSharedPtr<SfDLItem> child_;
    int32_t left_ = 0;
    int32_t top_ = 0;
    int32_t right_ = 0;
    int32_t bottom_ = 0;
};
