// The display as the program sees it: the monitors with their rectangles and work areas in the
// order the platform lists them, the primary one, the cursor position and the right-to-left
// flag of the user's layout. The window layer installs the display of the window system (one
// per process); tests install HostDisplayFake. The look-ups of a monitor by point, rectangle or
// window are computed here from those answers. Installed displays are safe from any thread.
#pragma once

#include <vector>

#include "host/uicore/HostGeometry.h"
#include "host/uicore/HostWindowHandle.h"

struct HostMonitor {
    HostRect rect;      // screen coordinates
    HostRect workArea;  // the rectangle without panels and docks
    bool primary = false;

    friend bool operator==(const HostMonitor&, const HostMonitor&) = default;
};

class IHostDisplay {
  public:
    virtual ~IHostDisplay() = default;

    virtual std::vector<HostMonitor> Monitors() const = 0;
    virtual HostPoint CursorPosition() const = 0;
    virtual bool IsRightToLeft() const = 0;
    // The window's rectangle in screen coordinates; false for a window the display does not
    // know.
    virtual bool WindowRect(HostWindowHandle window, HostRect& rect) const = 0;

    // The index of the monitor that holds the point, else of the nearest one; -1 without
    // monitors.
    int MonitorFromPoint(HostPoint point) const;
    // The monitor with the largest common area, else the nearest; -1 without monitors.
    int MonitorFromRect(const HostRect& rect) const;
    // MonitorFromRect of the window's rectangle; -1 for an unknown window.
    int MonitorFromWindow(HostWindowHandle window) const;
    // The index of the primary monitor, 0 when none says so, -1 without monitors.
    int PrimaryMonitor() const;

    // Installs the process's display (null: none) and returns the previous one.
    static IHostDisplay* Install(IHostDisplay* display);
    static IHostDisplay* Installed();
};
