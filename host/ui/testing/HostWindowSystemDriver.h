// What the window system does to a test's top-level windows on its own, as a user's drag of a
// window's sides ends. Test thread only.
#pragma once

#include "host/ui/HostWindow.h"

// The window system gives the window the outer rectangle (OnSizing sees the sides that moved);
// Qt's events are pumped afterwards.
void HostResizeByWindowSystem(HostWindow& window, const HostRect& outer);
