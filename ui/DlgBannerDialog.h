// The base of the confirmation dialogs with a banner: the program's icon as the window icon,
// and a bitmap of the resources blended by its alpha onto the button-face colour, centred
// horizontally in the dialog and vertically in the band above an anchor control (the whole
// client height without it), painted 1:1 and left out of the background erase. A theme or
// setting change rebuilds it with the face colour of then; a missing bitmap leaves the dialog
// without banner. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "host/ui/HostDialog.h"
#include "host/uicore/HostGeometry.h"

class XpPixmapBase;

class DlgBannerDialog : public HostDialog {
  public:
    // `parent` (may be null) owns the dialog while it runs.
    DlgBannerDialog(uint32_t templateId, uint32_t bitmapId, uint32_t anchorId, HostWindow* parent);
    ~DlgBannerDialog() override;

    int32_t DoModal();

    bool HasBanner() const { return banner_ != nullptr; }
    // Client coordinates; empty without a banner.
    HostRect BannerRect() const { return bannerRect_; }

  protected:
    bool OnInitDialog() override;
    void OnPaint(HostCanvas& canvas) override;
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnSettingChange() override;

  private:
    void BuildBanner();

    HostWindow* parent_;
    uint32_t bitmapId_;
    uint32_t anchorId_;
    std::unique_ptr<XpPixmapBase> banner_;  // BGR: the face colour under the bitmap
    HostRect bannerRect_;
};
