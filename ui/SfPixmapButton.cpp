/*
 * Draws a button from pictures held in one array, indexed by state and then by image kind. The
 * setters only record resource ids or a colour and raise the reload flag; LoadImages does the
 * loading at the next draw or UpdateImages call. Each picture is flattened onto the background
 * colour as it loads, so a new colour means loading again. Paint then picks the picture for the
 * item's state.
 */
#include "ui/SfPixmapButton.h"

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "ui/SfBitmapResource.h"

SfPixmapButton::SfPixmapButton() : SfPixmapButton(1) {}

SfPixmapButton::SfPixmapButton(int stateCount)
    : HostButton(Kind::OwnerDraw),
      stateCount_(stateCount),
      images_(static_cast<size_t>(stateCount) * kImageCount) {}

SfPixmapButton::~SfPixmapButton() {
    // Done here, while the members and this class's overrides still exist, so that an OnDestroy it
    // sets off can still detach the tooltip.
    Destroy();
}

void SfPixmapButton::SetBitmapStrip(uint32_t id) {
    stripId_ = id;
    for (uint32_t& single : ids_) {
        single = 0;
    }
    reload_ = true;
}

void SfPixmapButton::SetBitmaps(uint32_t normal, uint32_t pressed, uint32_t disabled,
                                uint32_t hover) {
    stripId_ = 0;
    ids_[kImageNormal] = normal;
    ids_[kImagePressed] = pressed;
    ids_[kImageDisabled] = disabled;
    ids_[kImageHover] = hover;
    reload_ = true;
}

void SfPixmapButton::UpdateImages() {
    if (!IsCreated()) {
        // Without a window there is nothing to size; OnCreate makes up for the call.
        deferred_ = true;
        return;
    }
    LoadImages();
    // Without a normal picture the button keeps its size.
    if (const XpPixmapBgr24* normal = GetImage(current_, kImageNormal)) {
        SetClientSize(normal->GetWidth(), normal->GetHeight());
    }
}

void SfPixmapButton::SetToolTipId(uint32_t id) {
    toolTip_.SetId(id);
}

void SfPixmapButton::SetToolTipText(std::u16string_view text) {
    toolTip_.SetText(text);
}

void SfPixmapButton::SetBackgroundColor(XpColorRef color) {
    background_ = color;
    reload_ = true;
}

void SfPixmapButton::SetCheck(int check) {
    if (check == lastCheck_) {
        return;
    }
    lastCheck_ = check;
    if (IsCreated()) {
        Invalidate();
    }
}

const XpPixmapBgr24* SfPixmapButton::GetImage(int state, int image) const {
    if (state < 0 || state >= stateCount_ || image < 0 || image >= kImageCount) {
        return nullptr;
    }
    return images_[static_cast<size_t>(state * kImageCount + image)].get();
}

std::u16string SfPixmapButton::GetToolTipText() const {
    return toolTip_.Text(*this);
}

XpColorRef SfPixmapButton::BackgroundColor() const {
    return background_ == kSystemColor ? HostSysColors::Get(HostSysColor::ButtonFace) : background_;
}

bool SfPixmapButton::LoadImages() {
    if (!reload_) {
        return false;
    }
    // Cleared before loading, so a resource that fails to load is not tried again at each paint;
    // the pictures held before stay in place.
    reload_ = false;
    const XpColorRef background = BackgroundColor();
    if (stripId_ != 0) {
        const std::unique_ptr<XpPixmapBase> strip = SfLoadBitmapResource(stripId_);
        ++loadCount_;
        if (strip == nullptr) {
            return false;
        }
        const int bands = stateCount_ * kImageCount;
        // The strip stacks its bands from top to bottom, all images of state 0 first. The height
        // is divided without remainder: 8 bands in 163 rows are 20 rows each, and the last 3 rows
        // are not used.
        const int h = strip->GetHeight() / bands;
        for (int band = 0; band < bands; ++band) {
            images_[static_cast<size_t>(band)] =
                SfFlattenBitmap(*strip, 0, band * h, strip->GetWidth(), h, background);
        }
        return true;
    }
    for (int k = 0; k < kImageCount; ++k) {
        // An id of 0 leaves the slot as it was. Single pictures fill the slots of the current
        // state only.
        if (ids_[k] == 0) {
            continue;
        }
        const std::unique_ptr<XpPixmapBase> single = SfLoadBitmapResource(ids_[k]);
        ++loadCount_;
        if (single != nullptr) {
            images_[static_cast<size_t>(current_ * kImageCount + k)] =
                SfFlattenBitmap(*single, 0, 0, single->GetWidth(), single->GetHeight(), background);
        }
    }
    return true;
}

int SfPixmapButton::OnCreate() {
    const int result = HostButton::OnCreate();
    if (result != 0) {
        return result;
    }
    toolTip_.Attach(*this);
    if (deferred_) {
        deferred_ = false;
        UpdateImages();
    }
    return 0;
}

void SfPixmapButton::OnDestroy() {
    toolTip_.Detach();
    HostButton::OnDestroy();
}

bool SfPixmapButton::OnNotify(HostNotification& notification, intptr_t& result) {
    if (toolTip_.Answer(*this, notification)) {
        result = 0;
        return true;
    }
    return HostButton::OnNotify(notification, result);
}

void SfPixmapButton::OnSettingChange() {
    HostButton::OnSettingChange();
    // The system colour may have changed and is baked into the flattened pictures; a fixed colour
    // needs no reload.
    if (background_ == kSystemColor) {
        reload_ = true;
        Invalidate();
    }
}

void SfPixmapButton::OnDrawItem(HostCanvas& canvas, const HostButtonDrawItem& item) {
    LoadImages();
    Paint(canvas, item);
}

void SfPixmapButton::Paint(HostCanvas& canvas, const HostButtonDrawItem& item) {
    int image = kImageNormal;
    // Disabled is tested first, then pressed, then hover, so a pressed button under the pointer
    // shows its pressed picture.
    if ((item.state & HostOwnerDraw::kDisabled) != 0) {
        image = kImageDisabled;
    } else if ((item.state & HostOwnerDraw::kSelected) != 0) {
        image = kImagePressed;
    } else if ((item.state & HostOwnerDraw::kHot) != 0) {
        image = kImageHover;
    }
    const XpRect client{item.rect.left, item.rect.top, item.rect.right, item.rect.bottom};
    const XpPixmapBgr24* picture = GetImage(current_, image);
    // A missing picture leaves plain background; the normal one does not stand in for it.
    if (picture == nullptr) {
        canvas.FillRect(client, BackgroundColor());
        return;
    }
    const XpRect source{0, 0, picture->GetWidth(), picture->GetHeight()};
    // The picture is drawn unscaled from the top left corner, so the fill covers whatever it does
    // not reach.
    canvas.FillRect(client, BackgroundColor());
    canvas.DrawPixmap(XpPoint(client.left, client.top), *picture, source);
}
