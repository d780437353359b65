// What a frame needs from a bar it docks (a tool bar, a rebar, a status bar): the bar's window,
// a child of the frame; the height it wants at the frame's width; and the update of its command
// items from the frame's route, which the frame runs at idle. A bar is docked at the top or the
// bottom of the frame (HostFrameWindow::DockBar); the frame sizes it to its whole client width
// and gives the view what the bars leave. A bar whose window is hidden takes no room. UI thread
// only.
#pragma once

#include "host/ui/HostCommands.h"

class HostWindow;

class IHostDockedBar {
  public:
    virtual ~IHostDockedBar() = default;

    // The bar's window (a child of the frame it is docked in).
    virtual HostWindow& BarWindow() = 0;
    // The height the bar takes when the frame gives it `width` pixels.
    virtual int PreferredHeight(int width) = 0;
    // Runs the update of each command item of the bar through `route` (HostCommandUi::Update)
    // and applies what the handlers said; items with nothing to change are left alone.
    virtual void UpdateCommandUi(HostCommandTarget& route, HostAutoDisable autoDisable) = 0;
};
