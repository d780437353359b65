/*
 * Looks up system colours in two steps: a pinned value wins, otherwise the colour is read from the
 * application's current palette and packed into an XpColorRef. The pins are shared by the whole
 * program and accessed under one mutex; palette colours are not cached, so a palette change shows
 * at the next Get.
 */
#include "host/qtdraw/HostSysColor.h"

#include <QGuiApplication>
#include <QPalette>

#include <map>
#include <mutex>

namespace {

// Only pinned colours have an entry; a missing key means that the palette decides.
struct Pins {
    std::mutex mutex;
    std::map<HostSysColor, XpColorRef> values;
};

Pins& ThePins() {
    static Pins pins;
    return pins;
}

// Red goes into the lowest byte: red 0x11, green 0x22 and blue 0x33 give 0x332211. Alpha is
// dropped.
XpColorRef FromQColor(const QColor& c) {
    return static_cast<XpColorRef>(c.red()) | static_cast<XpColorRef>(c.green()) << 8 |
           static_cast<XpColorRef>(c.blue()) << 16;
}

// The names of the two enums do not line up: Window maps to Base, while Background takes the
// palette's Window, and Light maps to Midlight, while ButtonHighlight takes the palette's Light.
QColor PaletteColor(HostSysColor color) {
    const QPalette palette = QGuiApplication::palette();
    switch (color) {
        case HostSysColor::ScrollBar:
        case HostSysColor::Menu:
        case HostSysColor::ButtonFace:
            return palette.color(QPalette::Button);
        case HostSysColor::Background:
            return palette.color(QPalette::Window);
        case HostSysColor::ActiveCaption:
        case HostSysColor::Highlight:
            return palette.color(QPalette::Highlight);
        case HostSysColor::InactiveCaption:
            return palette.color(QPalette::Inactive, QPalette::Highlight);
        case HostSysColor::Window:
            return palette.color(QPalette::Base);
        case HostSysColor::WindowFrame:
        case HostSysColor::DarkShadow:
            return palette.color(QPalette::Shadow);
        case HostSysColor::MenuText:
        case HostSysColor::WindowText:
            return palette.color(QPalette::WindowText);
        case HostSysColor::CaptionText:
        case HostSysColor::HighlightText:
            return palette.color(QPalette::HighlightedText);
        case HostSysColor::ButtonShadow:
            return palette.color(QPalette::Dark);
        case HostSysColor::GrayText:
            return palette.color(QPalette::Disabled, QPalette::Text);
        case HostSysColor::ButtonText:
            return palette.color(QPalette::ButtonText);
        case HostSysColor::ButtonHighlight:
            return palette.color(QPalette::Light);
        case HostSysColor::Light:
            return palette.color(QPalette::Midlight);
        case HostSysColor::InfoText:
            return palette.color(QPalette::ToolTipText);
        case HostSysColor::InfoBackground:
            return palette.color(QPalette::ToolTipBase);
    }
    // Each named colour returns above; this serves numbers cast to the enum that have no name.
    return palette.color(QPalette::Window);
}

}  // namespace

XpColorRef HostSysColors::Get(HostSysColor color) {
    {
        // The block ends the lock before the palette is read, so the mutex covers only the map.
        Pins& pins = ThePins();
        std::lock_guard<std::mutex> lock(pins.mutex);
        if (auto it = pins.values.find(color); it != pins.values.end()) {
            return it->second;
        }
    }
    return FromQColor(PaletteColor(color));
}

void HostSysColors::Pin(HostSysColor color, XpColorRef value) {
    Pins& pins = ThePins();
    std::lock_guard<std::mutex> lock(pins.mutex);
    pins.values[color] = value;
}

void HostSysColors::UnpinAll() {
    Pins& pins = ThePins();
    std::lock_guard<std::mutex> lock(pins.mutex);
    // From here on Get answers from the palette again for each colour.
    pins.values.clear();
}
