/*
 * Keeps the display's answers in plain members that setters replace, with one mutex held for each
 * read or write. The inherited monitor look-ups run on these answers, so setting monitors and
 * window rectangles is enough to steer them.
 */
#include "host/uicore/HostDisplayFake.h"

#include <utility>

HostDisplayFake::HostDisplayFake()
    : monitors_{HostMonitor{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true}} {}

std::vector<HostMonitor> HostDisplayFake::Monitors() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copy is made under the lock, so a later SetMonitors does not affect it.
    return monitors_;
}

HostPoint HostDisplayFake::CursorPosition() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return cursor_;
}

bool HostDisplayFake::IsRightToLeft() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return rightToLeft_;
}

bool HostDisplayFake::WindowRect(HostWindowHandle window, HostRect& rect) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = windows_.find(window);
    if (it == windows_.end()) {
        // Leaves rect untouched for an unknown window.
        return false;
    }
    rect = it->second;
    return true;
}

void HostDisplayFake::SetMonitors(std::vector<HostMonitor> monitors) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Replaces the whole list; an empty one makes the monitor look-ups return -1.
    monitors_ = std::move(monitors);
}

void HostDisplayFake::SetCursorPosition(HostPoint point) {
    std::lock_guard<std::mutex> lock(mutex_);
    cursor_ = point;
}

void HostDisplayFake::SetRightToLeft(bool rightToLeft) {
    std::lock_guard<std::mutex> lock(mutex_);
    rightToLeft_ = rightToLeft;
}

void HostDisplayFake::SetWindowRect(HostWindowHandle window, const HostRect& rect) {
    std::lock_guard<std::mutex> lock(mutex_);
    windows_[window] = rect;
}

void HostDisplayFake::ForgetWindow(HostWindowHandle window) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Does nothing for an unknown window; afterwards MonitorFromWindow returns -1 for it.
    windows_.erase(window);
}
