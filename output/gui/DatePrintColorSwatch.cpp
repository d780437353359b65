// The date stamp's colour swatches and their radio buttons.
#include "output/gui/DatePrintColorSwatch.h"

#include "host/qtdraw/HostCanvas.h"

namespace {

constexpr XpColorRef kFrameColor = 0x000000;
// The ring is the part of the client area outside a rectangle this much smaller on each side.
constexpr int32_t kRingWidth = 2;

}  // namespace

DatePrintColorSwatch::DatePrintColorSwatch(const XpColor& color)
    : HostButton(Kind::OwnerDraw), color_(color) {}

// Before the window exists the colour is only stored, and the first paint picks it up.
void DatePrintColorSwatch::SetColor(const XpColor& color) {
    color_ = color;
    if (IsCreated()) {
        Invalidate();
    }
}

// Keeps the radio's handle as it is at this moment, so the radio's window must already exist;
// pairing earlier would store a handle that never matches the focus.
void DatePrintColorSwatch::SetFocusPartner(const HostWindow* radio) {
    partner_ = radio != nullptr ? radio->Handle() : HostWindowHandle();
    if (IsCreated()) {
        Invalidate();
    }
}

bool DatePrintColorSwatch::ShowsRing() const {
    // An empty partner is ruled out first, since it could compare equal to the focus when no
    // window has it.
    return partner_ && HostWindow::GetFocus() == partner_;
}

void DatePrintColorSwatch::OnDrawItem(HostCanvas& canvas, const HostButtonDrawItem& item) {
    const XpRect client{item.rect.left, item.rect.top, item.rect.right, item.rect.bottom};
    canvas.FillRect(client, color_.ToColorRef());
    if (ShowsRing()) {
        const XpRect inner{client.left + kRingWidth, client.top + kRingWidth,
                           client.right - kRingWidth, client.bottom - kRingWidth};
        // Four bands that do not overlap: the top and bottom ones span the full width, the side
        // ones only the height between them. For a client of 0,0 to 20,20 the inner rectangle is
        // 2,2 to 18,18, and the left band is 0,2 to 2,18.
        const XpRect bands[] = {
            {client.left, client.top, client.right, inner.top},
            {client.left, inner.bottom, client.right, client.bottom},
            {client.left, inner.top, inner.left, inner.bottom},
            {inner.right, inner.top, client.right, inner.bottom},
        };
        for (const XpRect& band : bands) {
            canvas.FillRect(band, HostSysColor::Highlight);
        }
    }
    // Drawn last, over the outer pixel of the ring, so one of the ring's two pixels stays visible.
    canvas.FrameRect(client, kFrameColor);
}

DatePrintColorRadio::DatePrintColorRadio() : HostButton(Kind::Radio) {}

void DatePrintColorRadio::SetSwatch(const DatePrintColorSwatch* swatch) {
    swatch_ = swatch != nullptr ? swatch->Handle() : HostWindowHandle();
}

void DatePrintColorRadio::OnSetFocus() {
    // The base class handles the focus change before the swatch is asked to repaint.
    HostButton::OnSetFocus();
    InvalidateSwatch();
}

void DatePrintColorRadio::OnKillFocus() {
    HostButton::OnKillFocus();
    InvalidateSwatch();
}

void DatePrintColorRadio::InvalidateSwatch() const {
    if (HostWindow* swatch = HostWindow::FromHandle(swatch_)) {
        swatch->Invalidate();
    }
}
