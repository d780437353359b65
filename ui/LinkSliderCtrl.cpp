/*
 * Mirrors the slider's value as text in a linked window while scroll notifications arrive, and
 * draws extra marks after the slider has painted itself. The link is kept as a handle and looked
 * up at each scroll, so a lookup that finds no window simply ends the update.
 */
#include "ui/LinkSliderCtrl.h"

#include <cstdint>
#include <cstdlib>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "platform/XpFormat.h"

void LinkSliderCtrl::SetLinkedWindow(HostWindow* window) {
    linked_ = window != nullptr ? window->Handle() : HostWindowHandle();
}

int LinkSliderCtrl::CatchWidth() const {
    const HostRect channel = GetChannelRect();
    const int64_t width = IsVertical() ? channel.Height() : channel.Width();
    if (width <= 0) {
        return 0;
    }
    // Widened to 64 bits because the span can exceed an int. A range of -100 to 100 on 150 pixels
    // gives (150 + 200 - 1) / 150 = 2, so -1, 0 and 1 snap to 0.
    const int64_t range = static_cast<int64_t>(GetRangeMax()) - GetRangeMin();
    return static_cast<int>((width + range - 1) / width);
}

void LinkSliderCtrl::OnPostPaint(HostCanvas& canvas) {
    const HostRect channel = GetChannelRect();
    const int top = GetThumbRect().top - 2;
    const XpColorRef grey = HostSysColors::Get(HostSysColor::GrayText);
    auto mark = [&](int x) { canvas.FillRect(XpRect(x, top, x + 1, top + 2), grey); };
    mark(SpanStart());
    mark(SpanEnd());
    if (GetRangeMin() < 0) {
        mark((channel.left + channel.right) / 2);
    }
}

void LinkSliderCtrl::OnReflectedScroll(HostScrollCode code, int pos) {
    HostWindow* linked = HostWindow::FromHandle(linked_);
    if (linked == nullptr ||
        static_cast<int>(code) > static_cast<int>(HostScrollCode::ThumbTrack)) {
        return;
    }
    int value = GetPos();
    // For these two codes the position comes with the notification; the others use the slider's
    // own.
    if (code == HostScrollCode::ThumbPosition || code == HostScrollCode::ThumbTrack) {
        value = pos;
        if (std::abs(static_cast<int64_t>(pos)) < CatchWidth()) {
            SetPos(0);
            value = 0;
        }
    }
    const XpStringT text = XpFormat(u"%d", value);
    linked->SetText(text.GetView());
    linked->UpdateNow();
}
