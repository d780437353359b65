/*
 * Turns each paint into one fixed sequence: the band's fill, then colours and font, then the
 * clipped text, read afresh from the window.
 */
#include "ui/SettingsPageTitle.h"

#include <string>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostFont.h"

SettingsPageTitle::SettingsPageTitle() = default;

SettingsPageTitle::~SettingsPageTitle() {
    Destroy();
}

bool SettingsPageTitle::OnEraseBackground(HostCanvas&) {
    return true;
}

void SettingsPageTitle::OnPaint(HostCanvas& canvas) {
    const HostRect client = GetClientRect();
    const XpRect all{client.left, client.top, client.right, client.bottom};
    canvas.FillRect(all, kBandColor);
    canvas.SetBackColor(kBandColor);
    canvas.SetTextColor(kTextColor);
    canvas.SelectFont(HostFonts::Stock(HostStockFont::Gui));
    const std::u16string text = GetText();
    const XpPoint extent = canvas.MeasureText(text);
    canvas.IntersectClip(all);
    // A client 20 pixels high with text 13 high gives (20 - 13) / 2 = 3 as the top.
    canvas.TextOut({kTextLeft, (client.Height() - extent.y) / 2}, text);
}
