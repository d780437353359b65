// The question before the first registration of folders into a new content database (dialog
// template 242, banner 275 above the text 1083): OK registers, Cancel does not. UI thread only.
#pragma once

#include <cstdint>

#include "ui/DlgBannerDialog.h"

class DlgInitDBConfirm : public DlgBannerDialog {
  public:
    static constexpr uint32_t kTemplateId = 242;
    static constexpr uint32_t kBitmapBanner = 275;
    static constexpr uint32_t kIdText = 1083;

    explicit DlgInitDBConfirm(HostWindow* parent = nullptr)
        : DlgBannerDialog(kTemplateId, kBitmapBanner, kIdText, parent) {}
};
