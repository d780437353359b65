/*
 * Prepares a picture once and then only copies it at each paint. BuildBanner blends the bitmap
 * over the face colour and computes its place, when the dialog is initialised and again after a
 * setting change. OnPaint and OnEraseBackground share the result and divide the client area
 * between them, which avoids flicker.
 */
#include "ui/DlgBannerDialog.h"

#include <string>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostIcon.h"
#include "host/uicore/HostResourceLibrary.h"
#include "imaging/XpPixmap.h"
#include "imaging/XpPixmapBlit.h"
#include "imaging/XpPixmapDib.h"

DlgBannerDialog::DlgBannerDialog(uint32_t templateId, uint32_t bitmapId, uint32_t anchorId,
                                 HostWindow* parent)
    : HostDialog(templateId), parent_(parent), bitmapId_(bitmapId), anchorId_(anchorId) {}

DlgBannerDialog::~DlgBannerDialog() = default;

int32_t DlgBannerDialog::DoModal() {
    return static_cast<int32_t>(HostDialog::DoModal(parent_));
}

bool DlgBannerDialog::OnInitDialog() {
    const HostIcon icon = HostIcon::FromResource(128);
    SetIcons(icon, icon);
    BuildBanner();
    return HostDialog::OnInitDialog();
}

void DlgBannerDialog::BuildBanner() {
    // Cleared first, so each early return below leaves the dialog without a banner instead of with
    // an outdated one.
    banner_.reset();
    bannerRect_ = {};
    const HostApplication* app = HostApplication::Instance();
    if (app == nullptr) {
        return;
    }
    const std::unique_ptr<XpPixmapBase> bitmap = XpPixmapLoadFromResource(
        XpFromUtf8(app->Resources().Folder()), XpFromUtf8(std::to_string(bitmapId_)));
    // The blend reads four bytes per pixel with alpha, so a bitmap of another depth is not used.
    if (bitmap == nullptr || bitmap->GetPlaneBitsPerPixel(0) != 32) {
        return;
    }
    const int w = bitmap->GetWidth();
    const int h = bitmap->GetHeight();
    auto picture = std::make_unique<XpPixmapBgr24>();
    if (picture->Create(w, h) != kXpOk) {
        return;
    }
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = picture->GetPlane(0)->Row(y);
        for (int x = 0; x < w; ++x) {
            // The colour value holds blue in bits 16 to 23 and red in the lowest byte, while the
            // pixels are stored blue first: 0x00C0D0E0 becomes the bytes C0, D0, E0.
            row[3 * x] = static_cast<uint8_t>((face >> 16) & 0xFF);
            row[3 * x + 1] = static_cast<uint8_t>((face >> 8) & 0xFF);
            row[3 * x + 2] = static_cast<uint8_t>(face & 0xFF);
        }
    }
    XpPixmapBlendBgraOverBgr(*picture, 0, 0, w, h, *bitmap, 0, 0);

    const HostRect client = GetClientRect();
    int32_t bandBottom = client.bottom;
    if (const HostWindow* anchor = GetDlgItem(anchorId_)) {
        const HostRect r = anchor->GetWindowRect();
        // The band ends at the anchor's top edge, converted from screen to client coordinates.
        bandBottom = ScreenToClient({r.left, r.top}).y;
    }
    // With a client width of 400, a band of 100 and a bitmap of 300 x 60, the banner starts at 50,
    // 20. A bitmap larger than the band gets a negative start.
    const int32_t left = (client.Width() - w) / 2;
    const int32_t top = (bandBottom - h) / 2;
    bannerRect_ = {left, top, left + w, top + h};
    banner_ = std::move(picture);
}

void DlgBannerDialog::OnPaint(HostCanvas& canvas) {
    if (banner_ != nullptr) {
        canvas.DrawPixmap(XpPoint(bannerRect_.left, bannerRect_.top), *banner_,
                          XpRect(0, 0, banner_->GetWidth(), banner_->GetHeight()));
    }
}

bool DlgBannerDialog::OnEraseBackground(HostCanvas& canvas) {
    if (banner_ == nullptr) {
        return HostDialog::OnEraseBackground(canvas);
    }
    // The face around the banner; the banner's own pixels are painted once, by OnPaint.
    const HostRect c = GetClientRect();
    const HostRect& b = bannerRect_;
    canvas.FillAround(XpRect(c.left, c.top, c.right, c.bottom),
                      XpRect(b.left, b.top, b.right, b.bottom), HostSysColor::ButtonFace);
    return true;
}

void DlgBannerDialog::OnSettingChange() {
    HostDialog::OnSettingChange();
    // The old face colour is part of the finished pixels, so repainting alone would not update it.
    BuildBanner();
    Invalidate(nullptr, true);
}
