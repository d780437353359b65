/*
 * Paints an owner-drawn button off screen and copies the finished picture to the canvas.
 * OnDrawItem starts DrawButton, which chooses the state and draws the background; DrawImage then
 * places the picture and reports its rectangle, and DrawLabel uses that rectangle to find the room
 * left for the text. The theme opens in OnCreate and is reopened when settings change; whenever it
 * is not open, edges and system colours take its place. The tooltip is attached and detached along
 * with the window.
 */
#include "ui/SfThemePixmapButton.h"

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "imaging/XpPixmapBlit.h"
#include "ui/SfBitmapResource.h"

namespace {

// "BUTTON" part 1, the push button, and its states.
constexpr int kPartPush = 1;
constexpr int kStateNormal = 1;
constexpr int kStateHot = 2;
constexpr int kStatePressed = 3;
constexpr int kStateDisabled = 4;
constexpr int kStateDefault = 5;
// The focus rectangle lies this far inside the edge.
constexpr int kFocusInset = 3;

}  // namespace

SfThemePixmapButton::SfThemePixmapButton() : HostButton(Kind::OwnerDraw) {}

SfThemePixmapButton::SfThemePixmapButton(SfUxTheme::UnloadedTag unloaded)
    : HostButton(Kind::OwnerDraw), theme_(unloaded) {}

// Destroying here, while the object is still whole, matters because a virtual call made from the
// base destructor would no longer reach this class's OnDestroy.
SfThemePixmapButton::~SfThemePixmapButton() {
    Destroy();
}

// Before creation there is nothing to repaint, so the setters can be called early.
void SfThemePixmapButton::Redraw() {
    if (IsCreated()) {
        Invalidate();
    }
}

// Drawing reads image_ alone, so it must follow owned_ on each change. A null pointer removes the
// image.
void SfThemePixmapButton::SetPixmap(std::unique_ptr<XpPixmapBase> pixmap) {
    owned_ = std::move(pixmap);
    image_ = owned_.get();
    Redraw();
}

// The owned picture is freed first, so the pointer passed in must not refer to it.
void SfThemePixmapButton::SetPixmap(const XpPixmapBase* pixmap) {
    owned_.reset();
    image_ = pixmap;
    Redraw();
}

bool SfThemePixmapButton::LoadPixmap(uint32_t id) {
    std::unique_ptr<XpPixmapBase> bitmap = SfLoadBitmapResource(id);
    if (bitmap == nullptr) {
        return false;
    }
    SetPixmap(std::move(bitmap));
    return true;
}

// Asks for no repaint; the new offset shows the next time the button is painted pressed.
void SfThemePixmapButton::SetImageOffset(int dx, int dy) {
    offsetX_ = dx;
    offsetY_ = dy;
}

void SfThemePixmapButton::SetImageAlignment(int alignment) {
    alignment_ = alignment;
}

void SfThemePixmapButton::SetMargins(int left, int top, int right, int bottom) {
    marginLeft_ = left;
    marginTop_ = top;
    marginRight_ = right;
    marginBottom_ = bottom;
    Redraw();
}

void SfThemePixmapButton::SetTextGap(int gap) {
    gap_ = gap;
    Redraw();
}

void SfThemePixmapButton::SetTextAlignment(int horizontal, int vertical) {
    textHorizontal_ = horizontal;
    textVertical_ = vertical;
    Redraw();
}

// The base class goes first, before the theme and the tooltip are given the button. A theme that
// fails to open is no error: the paint code asks IsOpen each time.
int SfThemePixmapButton::OnCreate() {
    const int result = HostButton::OnCreate();
    theme_.Open(this, u"BUTTON");
    toolTip_.Attach(*this);
    return result;
}

void SfThemePixmapButton::OnDestroy() {
    toolTip_.Detach();
    HostButton::OnDestroy();
}

bool SfThemePixmapButton::OnNotify(HostNotification& notification, intptr_t& result) {
    if (toolTip_.Answer(*this, notification)) {
        result = 0;
        return true;
    }
    return HostButton::OnNotify(notification, result);
}

// The theme is reopened before the repaint is requested, so that the new paint uses the new style.
void SfThemePixmapButton::OnSettingChange() {
    theme_.Reopen();
    Invalidate();
    HostButton::OnSettingChange();
}

void SfThemePixmapButton::OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) {
    // The second press of a double click is a press like the first: its release clicks.
    HostButton::OnMouseDown(button, mouse);
}

void SfThemePixmapButton::OnDrawItem(HostCanvas& canvas, const HostButtonDrawItem& item) {
    const XpRect rect{item.rect.left, item.rect.top, item.rect.right, item.rect.bottom};
    DrawButton(canvas, rect, item.state, (item.state & HostOwnerDraw::kHot) != 0, false);
}

void SfThemePixmapButton::DrawButton(HostCanvas& canvas, const XpRect& rect, uint32_t itemState,
                                     bool hover, bool) {
    const int w = rect.right - rect.left;
    const int h = rect.bottom - rect.top;
    XpPixmapBgr24 picture;
    if (w <= 0 || h <= 0 || picture.Create(w, h) != kXpOk) {
        return;
    }
    std::unique_ptr<HostCanvas> memory = HostCanvas::ForPixmap(picture);
    if (memory == nullptr) {
        return;
    }
    // The new canvas does not know the button's font, and the label is measured and drawn with it.
    memory->SelectFont(canvas.Font());
    const bool disabled = (itemState & HostOwnerDraw::kDisabled) != 0;
    const bool pressed = (itemState & HostOwnerDraw::kSelected) != 0;
    const bool focused = (itemState & HostOwnerDraw::kFocus) != 0;
    const XpRect local{0, 0, w, h};
    // The order settles overlaps: disabled wins over pressed, pressed over hover, and hover over
    // focus. A button both focused and pressed is therefore drawn as state 3.
    int state = kStateNormal;
    if (disabled) {
        state = kStateDisabled;
    } else if (pressed) {
        state = kStatePressed;
    } else if (hover) {
        state = kStateHot;
    } else if (focused) {
        state = kStateDefault;
    }
    // The text has no state of its own for focus: an idle focused button takes background state 5
    // but text state 1. DrawLabel reads this member, so it must be set before that call.
    textState_ = disabled ? 4 : (pressed ? 3 : (hover ? 2 : 1));
    if (theme_.IsOpen()) {
        // Where the part lets the background show through, the parent's background has to be in
        // the picture first.
        if (theme_.IsThemeBackgroundPartiallyTransparent(kPartPush, state) == SfUxTheme::kOk) {
            theme_.DrawThemeParentBackground(*this, *memory, nullptr);
        }
        theme_.DrawThemeBackground(*memory, kPartPush, state, local);
    } else {
        memory->FillRect(local, HostSysColor::ButtonFace);
        memory->DrawEdge(local, pressed ? HostEdge::kSunken : HostEdge::kRaised);
    }
    XpRect imageRect{};
    DrawImage(*memory, picture, local, pressed, disabled, &imageRect);
    DrawLabel(*memory, local, imageRect, pressed, disabled);
    if (focused && (itemState & HostOwnerDraw::kNoFocusRect) == 0) {
        memory->DrawFocusRect({kFocusInset, kFocusInset, w - kFocusInset, h - kFocusInset});
    }
    // The canvas over the picture is closed before the picture becomes the source of the copy.
    memory.reset();
    canvas.DrawPixmap(XpPoint(rect.left, rect.top), picture, local);
}

void SfThemePixmapButton::DrawImage(HostCanvas&, XpPixmapBase& target, const XpRect& rect,
                                    bool pressed, bool disabled, XpRect* imageRect) {
    // Cleared before the early return, so a caller without an image gets an empty rectangle.
    if (imageRect != nullptr) {
        *imageRect = {};
    }
    if (image_ == nullptr) {
        return;
    }
    const XpRect box{rect.left + marginLeft_, rect.top + marginTop_, rect.right - marginRight_,
                     rect.bottom - marginBottom_};
    const int w = image_->GetWidth();
    const int h = image_->GetHeight();
    // Both axes start centred and the alignment then replaces one of them. In a 100 by 40 button
    // with margins of 10, a 16 by 16 image starts at (42, 12); left alignment makes x 10 and right
    // alignment makes it 74. An image larger than the box spills over evenly on both sides.
    int x = box.left + (box.right - box.left - w) / 2;
    int y = box.top + (box.bottom - box.top - h) / 2;
    switch (alignment_) {
        case kAlignLeft:
            x = box.left;
            break;
        case kAlignRight:
            x = box.right - w;
            break;
        case kAlignTop:
            y = box.top;
            break;
        case kAlignBottom:
            y = box.bottom - h;
            break;
        default:
            break;
    }
    if (pressed) {
        x += offsetX_;
        y += offsetY_;
    }
    const int opacity = disabled ? disabledOpacity_ : 255;
    // A 32-bit image and the other depths go through different blend functions; both also apply
    // the overall opacity.
    if (image_->GetPlaneBitsPerPixel(0) == 32) {
        (void)XpPixmapDrawWithAlpha(target, x, y, w, h, *image_, 0, 0, opacity);
    } else {
        (void)XpPixmapDrawBgrWithAlpha(target, x, y, w, h, *image_, 0, 0, opacity);
    }
    if (imageRect != nullptr) {
        *imageRect = {x, y, x + w, y + h};
    }
}

void SfThemePixmapButton::DrawLabel(HostCanvas& canvas, const XpRect& rect, const XpRect& imageRect,
                                    bool pressed, bool disabled) {
    const std::u16string text = GetText();
    if (alignment_ == kAlignCenter || text.empty()) {
        return;
    }
    XpRect box{rect.left + marginLeft_, rect.top + marginTop_, rect.right - marginRight_,
               rect.bottom - marginBottom_};
    // The text gets what the image leaves over on one side. With a 16-pixel image at x 10 and a
    // gap of 10, the box starts at 36 instead of 10.
    switch (alignment_) {
        case kAlignLeft:
            box.left = imageRect.right + gap_;
            break;
        case kAlignRight:
            box.right = imageRect.left - gap_;
            break;
        case kAlignTop:
            box.top = imageRect.bottom + gap_;
            break;
        case kAlignBottom:
            box.bottom = imageRect.top - gap_;
            break;
        default:
            break;
    }
    uint32_t flags = HostTextFlags::kWordBreak;
    if (textHorizontal_ == 1) {
        flags |= HostTextFlags::kRight;
    } else if (textHorizontal_ == 2) {
        flags |= HostTextFlags::kCenter;
    }
    // Starting from the box gives the text the whole box if measuring leaves the extent unchanged.
    XpRect extent = box;
    if (theme_.IsOpen()) {
        theme_.GetThemeTextExtent(canvas, kPartPush, textState_, text, -1, flags, &box, &extent);
    } else {
        extent = canvas.DrawText(text, box, flags | HostTextFlags::kCalcRect).rect;
    }
    const int w = extent.right - extent.left;
    const int h = extent.bottom - extent.top;
    // The measured block is placed by hand inside the box: text 30 wide in a box from 36 to 90
    // starts at 48 when centred and at 60 when set right.
    int x = box.left;
    if (textHorizontal_ == 1) {
        x = box.right - w;
    } else if (textHorizontal_ == 2) {
        x = box.left + (box.right - box.left - w) / 2;
    }
    int y = box.top;
    // Values other than 2 and 4 keep the text at the top.
    if (textVertical_ == 2) {
        y = box.top + (box.bottom - box.top - h) / 2;
    } else if (textVertical_ == 4) {
        y = box.bottom - h;
    }
    if (pressed) {
        x += offsetX_;
        y += offsetY_;
    }
    // The rectangle is exactly as large as the measured text, so clipping is turned off to keep
    // overhanging glyphs whole.
    const XpRect placed{x, y, x + w, y + h};
    canvas.SetBackMode(HostBackMode::Transparent);
    if (theme_.IsOpen()) {
        theme_.DrawThemeText(canvas, kPartPush, textState_, text, -1,
                             flags | HostTextFlags::kNoClip, 0, placed);
    } else {
        canvas.SetTextColor(
            HostSysColors::Get(disabled ? HostSysColor::GrayText : HostSysColor::ButtonText));
        canvas.DrawText(text, placed, flags | HostTextFlags::kNoClip);
    }
}
