/*
 * Turns a press on the channel into a position and draws the slider from the theme.
 * PreTranslateInput sees input before the slider does: it refreshes the hover flag, then either
 * swallows a left press or moves the thumb under the pointer and lets the press through.
 * PositionAt does the arithmetic over the span that SpanStart and SpanEnd derive from the current
 * channel and thumb. OnCustomDraw reads the hover flag and the theme opened in OnCreate.
 */
#include "ui/SfDirectSliderCtrl.h"

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "ui/SfSliderNotify.h"

namespace {

// Theme parts and states of "TRACKBAR".
constexpr int kPartTrack = 1;
constexpr int kPartThumbBoth = 3;
constexpr int kPartThumbBottom = 4;
constexpr int kPartThumbTop = 5;
constexpr int kPartThumbLeft = 7;
constexpr int kPartThumbRight = 8;
constexpr int kStateNormal = 1;
constexpr int kStateHot = 2;
constexpr int kStatePressed = 3;
constexpr int kStateDisabled = 5;

XpRect ToXp(const HostRect& r) {
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

SfDirectSliderCtrl::SfDirectSliderCtrl(uint32_t sliderStyle)
    : HostSlider(sliderStyle | kDownIsLeft) {}

int SfDirectSliderCtrl::OnCreate() {
    const int result = HostSlider::OnCreate();
    theme_.Open(this, u"TRACKBAR");
    return result;
}

int SfDirectSliderCtrl::ThumbWidth() const {
    const HostRect thumb = GetThumbRect();
    return IsVertical() ? thumb.Height() : thumb.Width();
}

int SfDirectSliderCtrl::SpanStart() const {
    const HostRect channel = GetChannelRect();
    return (IsVertical() ? channel.top : channel.left) + ThumbWidth() / 2;
}

// Rounding the half width up here and down in SpanStart takes off exactly one thumb width in
// total: a channel from 0 to 100 with a thumb of 11 gives a span from 5 to 94.
int SfDirectSliderCtrl::SpanEnd() const {
    const HostRect channel = GetChannelRect();
    return (IsVertical() ? channel.bottom : channel.right) - (ThumbWidth() + 1) / 2;
}

int SfDirectSliderCtrl::PositionAt(int x) const {
    const int min = GetRangeMin();
    const int max = GetRangeMax();
    const int l = SpanStart();
    const int r = SpanEnd();
    if (x < l || max <= min) {
        return min;
    }
    if (x >= r) {
        return max;
    }
    // Here l <= x < r, so the divisor is positive. The quotient is cut down: range 0 to 10, span 5
    // to 94 and x = 50 give 10 * 45 / 89 = 5.
    const int64_t offset =
        (static_cast<int64_t>(max) - min) * (static_cast<int64_t>(x) - l) / (r - l);
    return static_cast<int>(min + offset);
}

bool SfDirectSliderCtrl::PreTranslateInput(HostInput& input) {
    if (input.target == this && input.kind == HostInput::Kind::MouseMove) {
        // Seen here, since the slider's widget hears no moves without a button.
        SetHover(GetThumbRect().Contains(input.point));
    }
    if (input.target != this || input.kind != HostInput::Kind::MouseDown ||
        input.button != HostMouseButton::Left) {
        return HostSlider::PreTranslateInput(input);
    }
    const HostRect thumb = GetThumbRect();
    const int across = IsVertical() ? input.point.x : input.point.y;
    const int acrossStart = IsVertical() ? thumb.left : thumb.top;
    const int acrossEnd = IsVertical() ? thumb.right : thumb.bottom;
    if (across < acrossStart || across >= acrossEnd) {
        return true;  // beside the thumb's rows: nothing at all
    }
    if (thumb.Contains(input.point)) {
        return false;  // the slider drags the thumb
    }
    const int pos = PositionAt(IsVertical() ? input.point.y : input.point.x);
    // Must come before the test below, which reads the thumb's rectangle again at its new place.
    SetPos(pos);
    // With few positions the thumb can land away from the pointer: range 0 to 2 over a span from 0
    // to 100 puts a press at 90 on position 1, near the middle. Such a press ends here too.
    if (pos == GetRangeMin() || pos == GetRangeMax() || !GetThumbRect().Contains(input.point)) {
        // At the ends no drag follows (its release would tell the position a second time): the
        // parent hears the position once, and the press goes no further.
        SfPostSliderScroll(*this, IsVertical(), HostScrollCode::ThumbPosition, pos);
        SetFocus();
        return true;
    }
    return false;  // the press now finds the thumb under it and drags it
}

void SfDirectSliderCtrl::SetHover(bool hover) {
    // Runs on each mouse move, so it repaints only on a change.
    if (hover_ != hover) {
        hover_ = hover;
        Invalidate();
    }
}

void SfDirectSliderCtrl::OnMouseLeave() {
    SetHover(false);
    HostSlider::OnMouseLeave();
}

void SfDirectSliderCtrl::OnSettingChange() {
    theme_.Reopen();
    Invalidate();
    HostSlider::OnSettingChange();
}

bool SfDirectSliderCtrl::OnCustomDraw(HostCanvas& canvas) {
    if (!theme_.IsOpen()) {
        // False leaves the drawing to the window layer.
        return false;
    }
    const XpRect client = ToXp(GetClientRect());
    if (theme_.DrawThemeParentBackground(*this, canvas, nullptr) != SfUxTheme::kOk) {
        canvas.FillRect(client, HostSysColor::ButtonFace);
    }
    theme_.DrawThemeBackground(canvas, kPartTrack, kStateNormal, ToXp(GetChannelRect()));
    const uint32_t style = GetSliderStyle();
    int part = (style & kTop) ? kPartThumbTop : kPartThumbBottom;
    // kBoth is tested first and so wins over kVertical and kTop.
    if (style & kBoth) {
        part = kPartThumbBoth;
    } else if (style & kVertical) {
        part = (style & kTop) ? kPartThumbLeft : kPartThumbRight;
    }
    int state = kStateNormal;
    // Disabled outranks dragging, and dragging outranks hover.
    if (!IsEnabled()) {
        state = kStateDisabled;
    } else if (IsDragging()) {
        state = kStatePressed;
    } else if (hover_) {
        state = kStateHot;
    }
    theme_.DrawThemeBackground(canvas, part, state, ToXp(GetThumbRect()));
    return true;
}
