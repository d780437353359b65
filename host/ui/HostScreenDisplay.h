// The display of the window system: the monitors as Qt lists its screens (rectangle, work area,
// primary), the cursor position and the layout direction. The answers are kept under a lock and
// refreshed on the UI thread when a screen is added, removed or changes, so that other threads
// may ask too; the cursor position and window rectangles are read on the UI thread and kept
// for the others.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "host/uicore/HostDisplay.h"

class HostScreenDisplay final : public IHostDisplay {
  public:
    std::vector<HostMonitor> Monitors() const override;
    HostPoint CursorPosition() const override;
    bool IsRightToLeft() const override;
    bool WindowRect(HostWindowHandle window, HostRect& rect) const override;

    // UI thread: reads the screens again.
    void Refresh();

  private:
    mutable std::mutex mutex_;
    std::vector<HostMonitor> monitors_;
    mutable HostPoint cursor_;
    bool rightToLeft_ = false;
};
