/*
 * Turns a 64-bit position into a thumb offset and back, and draws the bar around that thumb.
 * GetThumbRect and PositionAt undo each other up to rounding and have to change together, since
 * painting and hover use the first and the mouse the second. A press starts a drag, moves update
 * it, and a release or a lost capture ends it, with pressed_ making sure the end is posted once.
 * Hover starts with a move over the thumb and ends by the timer or when the mouse leaves.
 */
#include "ui/SfSeekSliderCtrl.h"

#include <algorithm>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "imaging/XpPixmapBlit.h"
#include "ui/SfBitmapResource.h"
#include "ui/SfSliderNotify.h"

namespace {

// The resource flattened on the face colour; null when it does not load.
std::unique_ptr<XpPixmapBgr24> LoadPart(uint32_t id) {
    const std::unique_ptr<XpPixmapBase> bitmap = SfLoadBitmapResource(id);
    if (bitmap == nullptr) {
        return nullptr;
    }
    return SfFlattenBitmap(*bitmap, 0, 0, bitmap->GetWidth(), bitmap->GetHeight(),
                           HostSysColors::Get(HostSysColor::ButtonFace));
}

}  // namespace

SfSeekSliderCtrl::SfSeekSliderCtrl() = default;

SfSeekSliderCtrl::~SfSeekSliderCtrl() {
    Destroy();
}

void SfSeekSliderCtrl::LoadBitmaps(uint32_t leftId, uint32_t rightId, uint32_t thumbId) {
    left_ = LoadPart(leftId);
    right_ = LoadPart(rightId);
    thumb_ = LoadPart(thumbId);
    // A strip 33 wide gives a thumb of 11. Without a strip the width is 0 and the whole client
    // width becomes travel.
    thumbWidth_ = thumb_ != nullptr ? thumb_->GetWidth() / 3 : 0;
    if (IsCreated()) {
        Invalidate();
    }
}

void SfSeekSliderCtrl::SetRange(int64_t min, int64_t max, bool redraw) {
    min_ = min;
    max_ = std::max(min, max);
    // Brings the position into the new range: 80 becomes 50 when the range shrinks to 0..50. Both
    // limits must be stored first, as std::clamp needs them in order.
    SetPos(pos_, redraw);
}

void SfSeekSliderCtrl::SetPos(int64_t pos, bool redraw) {
    pos_ = std::clamp(pos, min_, max_);
    if (redraw && IsCreated()) {
        Invalidate();
    }
}

HostRect SfSeekSliderCtrl::GetThumbRect() const {
    const HostRect client = GetClientRect();
    const int t = thumbWidth_;
    int left = 0;
    // An empty range would divide by zero; the thumb then stays at the left.
    if (max_ > min_) {
        // The thumb travels the client width less its own: at 25 of 0..100, with a client 210 wide
        // and a thumb of 10, left is 25 x 200 / 100 = 50.
        left = static_cast<int>((pos_ - min_) * (client.Width() - t) / (max_ - min_));
    }
    return {left, 0, left + t, client.bottom};
}

int64_t SfSeekSliderCtrl::PositionAt(int x) const {
    const int span = GetClientRect().Width() - thumbWidth_;
    if (span <= 0) {
        return min_;
    }
    // Half the thumb is taken off so that its middle lands on x: in a client 210 wide with a thumb
    // of 10, x 55 gives 100 x 50 / 200 = 25. An x within half a thumb of either edge, or outside
    // the bar, can fall out of range and is clamped.
    const int64_t pos = min_ + (max_ - min_) * (x - thumbWidth_ / 2) / span;
    return std::clamp(pos, min_, max_);
}

void SfSeekSliderCtrl::Notify(HostScrollCode code) {
    // The notice carries the position cut to an int, so a long range needs GetPos for the full
    // value.
    SfPostSliderScroll(*this, false, code, static_cast<int>(pos_));
}

void SfSeekSliderCtrl::OnDestroy() {
    KillTimer(kTimerHover);
    HostWindow::OnDestroy();
}

bool SfSeekSliderCtrl::OnEraseBackground(HostCanvas&) {
    return true;
}

void SfSeekSliderCtrl::OnPaint(HostCanvas& canvas) {
    const HostRect client = GetClientRect();
    if (client.IsEmpty()) {
        return;
    }
    // Composed off screen and copied in one go, so the stretched parts never appear half drawn.
    XpPixmapBgr24 back;
    if (back.Create(client.Width(), client.Height()) != kXpOk) {
        return;
    }
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    XpPixmapFillBgr(back, static_cast<int>(face & 0xFF), static_cast<int>((face >> 8) & 0xFF),
                    static_cast<int>((face >> 16) & 0xFF));
    const HostRect thumb = GetThumbRect();
    const int h = client.Height();
    if (left_ != nullptr && thumb.left > 0) {
        XpPixmapStretchBlt(back, 0, 0, thumb.left, h, *left_, 0, 0, left_->GetWidth(),
                           left_->GetHeight());
    }
    if (right_ != nullptr && thumb.right < client.right) {
        XpPixmapStretchBlt(back, thumb.right, 0, client.right - thumb.right, h, *right_, 0, 0,
                           right_->GetWidth(), right_->GetHeight());
    }
    if (thumb_ != nullptr && thumbWidth_ > 0) {
        // Pressed wins over hover; with a thumb of 11 the pressed frame starts at column 22 of the
        // strip.
        const int frame = pressed_ ? 2 : (hovered_ ? 1 : 0);
        XpPixmapStretchBlt(back, thumb.left, 0, thumbWidth_, h, *thumb_, frame * thumbWidth_, 0,
                           thumbWidth_, thumb_->GetHeight());
    }
    canvas.DrawPixmap(XpPoint(0, 0), back, XpRect(0, 0, client.Width(), client.Height()));
}

void SfSeekSliderCtrl::SetHovered(bool hovered) {
    if (hovered_ != hovered) {
        hovered_ = hovered;
        Invalidate();
    }
}

void SfSeekSliderCtrl::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    if (button != HostMouseButton::Left) {
        return;
    }
    // The position is stored before the notice goes out, so a parent calling GetPos reads the new
    // one.
    SetPos(PositionAt(mouse.point.x));
    SetCapture();
    pressed_ = true;
    Notify(HostScrollCode::ThumbTrack);
    Invalidate();
}

void SfSeekSliderCtrl::OnMouseMove(const HostMouse& mouse) {
    lastPoint_ = mouse.point;
    // Each move restarts the timer. A move off the thumb does not end the hover here; the next
    // tick does, using lastPoint_.
    SetTimer(kTimerHover, kHoverMs);
    if (!hovered_ && GetThumbRect().Contains(mouse.point)) {
        SetHovered(true);
    }
    if (pressed_) {
        SetPos(PositionAt(mouse.point.x));
        Notify(HostScrollCode::ThumbTrack);
    }
}

void SfSeekSliderCtrl::OnTimer(uint32_t id) {
    if (id != kTimerHover) {
        HostWindow::OnTimer(id);
        return;
    }
    if (!hovered_) {
        KillTimer(kTimerHover);
    } else if (!GetThumbRect().Contains(lastPoint_)) {
        KillTimer(kTimerHover);
        SetHovered(false);
    }
}

void SfSeekSliderCtrl::OnMouseUp(HostMouseButton button, const HostMouse&) {
    if (button != HostMouseButton::Left || !pressed_) {
        return;
    }
    // Cleared before the capture is released, so an OnCaptureLost caused by the release finds no
    // drag and posts no second EndScroll.
    pressed_ = false;
    if (HasCapture()) {
        ReleaseCapture();
    }
    Invalidate();
    Notify(HostScrollCode::EndScroll);
}

void SfSeekSliderCtrl::OnCaptureLost() {
    // Capture taken away in mid-drag ends the drag like a release, so the parent is not left
    // waiting for EndScroll.
    if (pressed_) {
        pressed_ = false;
        Invalidate();
        Notify(HostScrollCode::EndScroll);
    }
}

void SfSeekSliderCtrl::OnMouseLeave() {
    KillTimer(kTimerHover);
    SetHovered(false);
}

bool SfSeekSliderCtrl::PreTranslateInput(HostInput& input) {
    if (input.target == this &&
        (input.kind == HostInput::Kind::KeyDown || input.kind == HostInput::Kind::KeyUp)) {
        switch (input.key) {
            case HostKey::PageUp:
            case HostKey::PageDown:
            case HostKey::End:
            case HostKey::Home:
                // Returning true uses up both the press and the release of these keys, but only
                // when they are aimed at this window.
                return true;
            default:
                break;
        }
    }
    // Arrows and the wheel: the bar takes none, so they go on to the parent.
    return HostWindow::PreTranslateInput(input);
}
