// The state of the mouse buttons and keyboard modifiers at this moment (not at the time of a
// message), as mouse-key flags of HostModifiers, and the pointer's screen position: what a
// timer that scrolls while a button is held reads. Tests set the flags, since their synthetic
// input does not reach the window system's own state. UI thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "host/uicore/HostGeometry.h"

class HostInputState {
  public:
    // The buttons held and Shift, Ctrl and Alt.
    static uint32_t MouseKeyFlags();
    // The pointer in screen coordinates (the installed display's answer).
    static HostPoint CursorPosition();
    // Replaces the flags' answer until it is cleared (nullopt).
    static void OverrideMouseKeyFlags(std::optional<uint32_t> flags);
};
