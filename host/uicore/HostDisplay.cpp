/*
 * Finds monitors by point, rectangle or window from the answers of the virtual methods, and keeps
 * the pointer to the process's display. Each look-up works on one list fetched from Monitors(),
 * and its result is an index into that list, so it holds only while the list stays the same.
 */
#include "host/uicore/HostDisplay.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace {

// Created on first use, so it is ready even for calls made during static initialization. The
// pointer is not owned: nothing here deletes a display.
std::atomic<IHostDisplay*>& InstalledDisplay() {
    static std::atomic<IHostDisplay*> display{nullptr};
    return display;
}

// Squared distance from the point to the nearest pixel of the rectangle, 0 inside.
int64_t DistanceSquared(const HostRect& r, HostPoint p) {
    // The last pixel is right - 1, so with right at 1920 a point at x = 1920 is 1 away.
    const int64_t dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - (r.right - 1) : 0;
    const int64_t dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - (r.bottom - 1) : 0;
    return dx * dx + dy * dy;
}

// Squared distance between the nearest pixels of two rectangles, 0 when they touch or overlap.
int64_t DistanceSquared(const HostRect& a, const HostRect& b) {
    // Adds 1 to the gap because right is exclusive: a right edge at 1920 and a left edge at 1930
    // mean pixels 1919 and 1930, 11 apart.
    const int64_t dx = b.right <= a.left   ? a.left - b.right + 1
                       : a.right <= b.left ? b.left - a.right + 1
                                           : 0;
    const int64_t dy = b.bottom <= a.top   ? a.top - b.bottom + 1
                       : a.bottom <= b.top ? b.top - a.bottom + 1
                                           : 0;
    return dx * dx + dy * dy;
}

}  // namespace

int IHostDisplay::MonitorFromPoint(HostPoint point) const {
    const std::vector<HostMonitor> monitors = Monitors();
    int best = -1;
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < monitors.size(); ++i) {
        const int64_t d = DistanceSquared(monitors[i].rect, point);
        // Strictly less, so the monitor listed first wins a tie.
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int IHostDisplay::MonitorFromRect(const HostRect& rect) const {
    const std::vector<HostMonitor> monitors = Monitors();
    int best = -1;
    int64_t bestArea = 0;
    for (size_t i = 0; i < monitors.size(); ++i) {
        const HostRect common = monitors[i].rect.Intersected(rect);
        // Widened before multiplying, as an area can exceed 32 bits. A rectangle from x = 1800 to
        // 2100, 100 high, over monitors that meet at 1920 shares 12000 and 18000 pixels, so the
        // second wins.
        const int64_t area = int64_t{common.Width()} * common.Height();
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<int>(i);
        }
    }
    // No shared area, which is also the case for an empty rectangle, leads on to the search by
    // distance.
    if (best >= 0) {
        return best;
    }
    int64_t bestDistance = std::numeric_limits<int64_t>::max();
    for (size_t i = 0; i < monitors.size(); ++i) {
        const int64_t d = DistanceSquared(monitors[i].rect, rect);
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

int IHostDisplay::MonitorFromWindow(HostWindowHandle window) const {
    HostRect rect;
    return WindowRect(window, rect) ? MonitorFromRect(rect) : -1;
}

int IHostDisplay::PrimaryMonitor() const {
    const std::vector<HostMonitor> monitors = Monitors();
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (monitors[i].primary) {
            return static_cast<int>(i);
        }
    }
    return monitors.empty() ? -1 : 0;
}

IHostDisplay* IHostDisplay::Install(IHostDisplay* display) {
    // Swaps in one atomic step; the caller can keep the returned pointer to reinstall it later.
    return InstalledDisplay().exchange(display);
}

IHostDisplay* IHostDisplay::Installed() {
    return InstalledDisplay().load();
}
