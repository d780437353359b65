// The system colours the windows paint with, by their conventional numbers (button face 15,
// button shadow 16, ...), as 0x00BBGGRR values. They come from the GUI application's palette
// (button face = Button, shadow = Dark, highlight = Light, tooltip = ToolTipBase and
// ToolTipText, grey text = the disabled Text); tests may pin any of them. Safe from any thread
// once the GUI application exists.
#pragma once

#include "imaging/XpColor.h"

enum class HostSysColor : int {
    ScrollBar = 0,
    Background = 1,
    ActiveCaption = 2,
    InactiveCaption = 3,
    Menu = 4,
    Window = 5,
    WindowFrame = 6,
    MenuText = 7,
    WindowText = 8,
    CaptionText = 9,
    Highlight = 13,
    HighlightText = 14,
    ButtonFace = 15,
    ButtonShadow = 16,
    GrayText = 17,
    ButtonText = 18,
    ButtonHighlight = 20,
    DarkShadow = 21,
    Light = 22,
    InfoText = 23,
    InfoBackground = 24,
};

class HostSysColors {
  public:
    // The colour: a pinned value, else the palette's.
    static XpColorRef Get(HostSysColor color);
    // Pins a colour (tests, and the window layer's overridable metrics).
    static void Pin(HostSysColor color, XpColorRef value);
    static void UnpinAll();
};
