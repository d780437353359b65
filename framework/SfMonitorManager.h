// The monitors of the desktop as the main frame and the viewer place their windows on them: the
// list in the order the display reports them, the rectangle as large as the widest and the
// tallest monitor, work areas, the monitor nearest to a window, how much of a rectangle the work
// areas show, and the fitting and centring of a rectangle into a work area; beside them the
// switch that keeps the display awake during a slide show or a movie. The monitors come from the
// installed display (IHostDisplay), the keep-awake from the installed IHostKeepAwake; without
// them the list is empty and the switch does nothing. SfIsRemoteSession tells whether the
// program's session is used from another machine. All of it runs on the UI thread.
#pragma once

#include <cstdint>
#include <vector>

#include "host/uicore/HostWindowHandle.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpThreadChecker.h"

// One monitor as Refresh found it.
struct SfMonitorRecord {
    static constexpr uint32_t kPrimary = 1;  // flag bit of the primary monitor

    int32_t handle = -1;  // the monitor's place in the display's list at the Refresh
    XpRect monitor;       // the monitor's rectangle in screen coordinates
    XpRect workArea;      // the monitor without panels and docks
    uint32_t flags = 0;
};

class SfMonitorManager {
  public:
    // An empty list and a zero largest-monitor rectangle.
    SfMonitorManager();
    // Ends a keep-awake that is still held.
    virtual ~SfMonitorManager();
    SfMonitorManager(const SfMonitorManager&) = delete;
    SfMonitorManager& operator=(const SfMonitorManager&) = delete;

    // Reads the monitors anew (a monitor with an empty rectangle is left out) and sets the
    // largest-monitor rectangle to (0, 0, widest width, tallest height).
    void Refresh();

    int GetCount() const;
    XpRect GetLargestMonitorRect() const;
    // The rectangles of a record of the current list; empty for an index outside it.
    XpRect GetMonitorRect(int index) const;
    XpRect GetWorkArea(int index) const;
    // The first record flagged primary; -1 when none is.
    int GetPrimaryIndex() const;
    // The record of the monitor nearest to the window; -1 for a window the display does not
    // know and for a monitor that is not in the list.
    int GetIndexOfWindow(HostWindowHandle window) const;
    bool IntersectsWorkArea(const XpRect& rect) const;
    // The share of the rectangle's area that lies in the work areas, 0 for an empty rectangle.
    double GetVisibleFraction(const XpRect& rect) const;
    // Shrinks the rectangle to the primary work area where it is larger and centres it there;
    // unchanged without a primary record.
    void CenterOnPrimary(XpRect& rect) const;
    // Shrinks the rectangle to the record's work area where it is larger and moves it inside,
    // keeping its size; unchanged for an index outside the list.
    void FitIntoWorkArea(int index, XpRect& rect) const;

    // Keeps the display and the system awake until AllowSleep; a second call while it is kept
    // awake changes nothing.
    void PreventSleep();
    // Ends what PreventSleep started; nothing without it. The user's screen-saver setting is
    // never touched.
    void AllowSleep();

  private:
    std::vector<SfMonitorRecord> monitors_;
    XpRect largest_;
    uint32_t keepAwakeCookie_ = 0;  // the installed keep-awake's cookie, 0 when none is held
    XpThreadChecker threadChecker_;
};

// True when the session is used from another machine: SSH_CONNECTION or SSH_CLIENT is set, or
// DISPLAY names a host before its colon (other than the local "unix" and a socket path). Only
// the environment is read. Safe from any thread.
bool SfIsRemoteSession();
