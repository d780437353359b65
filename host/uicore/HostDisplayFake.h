// A display for tests: monitors, cursor position, layout direction and window rectangles as the
// test sets them. Safe from any thread.
#pragma once

#include <map>
#include <mutex>
#include <vector>

#include "host/uicore/HostDisplay.h"

class HostDisplayFake final : public IHostDisplay {
  public:
    // One 1920 x 1080 primary monitor whose work area leaves 40 pixels for a panel below.
    HostDisplayFake();

    std::vector<HostMonitor> Monitors() const override;
    HostPoint CursorPosition() const override;
    bool IsRightToLeft() const override;
    bool WindowRect(HostWindowHandle window, HostRect& rect) const override;

    void SetMonitors(std::vector<HostMonitor> monitors);
    void SetCursorPosition(HostPoint point);
    void SetRightToLeft(bool rightToLeft);
    void SetWindowRect(HostWindowHandle window, const HostRect& rect);
    void ForgetWindow(HostWindowHandle window);

  private:
    mutable std::mutex mutex_;
    std::vector<HostMonitor> monitors_;
    HostPoint cursor_;
    bool rightToLeft_ = false;
    std::map<HostWindowHandle, HostRect> windows_;
};
