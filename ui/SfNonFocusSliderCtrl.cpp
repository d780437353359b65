/*
 * Extends the direct slider with a tracking flag, driven by the scroll codes reflected to it, that
 * holds off positions set by the program, and with focus return and painted marks.
 */
#include "ui/SfNonFocusSliderCtrl.h"

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"

void SfNonFocusSliderCtrl::SetPosUnlessTracking(int pos) {
    if (!tracking_) {
        SetPos(pos);
    }
}

void SfNonFocusSliderCtrl::OnSetFocus() {
    SfDirectSliderCtrl::OnSetFocus();
    if (HostWindow* previous = HostWindow::FromHandle(GetPreviousFocus())) {
        previous->SetFocus();
    }
}

void SfNonFocusSliderCtrl::OnReflectedScroll(HostScrollCode code, int pos) {
    // Set before the base call, so that a handler run from there already sees the new state in
    // SetPosUnlessTracking.
    tracking_ = code != HostScrollCode::EndScroll;
    SfDirectSliderCtrl::OnReflectedScroll(code, pos);
}

void SfNonFocusSliderCtrl::OnPostPaint(HostCanvas& canvas) {
    const HostRect channel = GetChannelRect();
    const HostRect thumb = GetThumbRect();
    const int top = (GetSliderStyle() & kTop) ? thumb.top - 2 : thumb.bottom;
    const XpColorRef grey = HostSysColors::Get(HostSysColor::GrayText);
    for (int x : {SpanStart(), (channel.left + channel.right) / 2, SpanEnd()}) {
        canvas.FillRect(XpRect(x, top, x + 1, top + 2), grey);
    }
}
