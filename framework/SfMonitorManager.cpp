/*
 * Keeps a snapshot of the monitors, answers questions about it, fits window rectangles into work
 * areas, and holds off sleep on request. Refresh takes the snapshot from the installed display;
 * until it has run, and after monitors change until it runs again, the other methods work with
 * what was stored. Indexes are places in this snapshot, not in the display's own list.
 * PreventSleep and AllowSleep share one cookie and do not depend on the snapshot. The methods
 * check that they run on the object's thread.
 */
#include "framework/SfMonitorManager.h"

#include <stdlib.h>

#include <algorithm>
#include <string_view>

#include "host/uicore/HostDisplay.h"
#include "host/uicore/HostKeepAwake.h"

namespace {

XpRect ToXpRect(const HostRect& r) {
    return XpRect(r.left, r.top, r.right, r.bottom);
}

// The area in 64 bits: the sides of rectangles far apart do not fit a 32-bit product.
int64_t Area(const XpRect& r) {
    return (int64_t{r.bottom} - r.top) * (int64_t{r.right} - r.left);
}

// Shrinks `rect` to the work area's size where it is larger, keeping its left and top.
void ShrinkTo(const XpRect& work, XpRect& rect) {
    // A work area 1920 wide cuts a span of 100 to 3100 down to 100 to 2020; it may still lie
    // outside until KeepInside moves it.
    if (int64_t{work.right} - work.left < int64_t{rect.right} - rect.left) {
        rect.right = rect.left + (work.right - work.left);
    }
    if (int64_t{work.bottom} - work.top < int64_t{rect.bottom} - rect.top) {
        rect.bottom = rect.top + (work.bottom - work.top);
    }
}

// Moves the span [low, high) so that it ends at `end` when it reaches it, then so that it
// starts at `start` when it begins before it; the length is kept.
void KeepInside(int32_t start, int32_t end, int32_t& low, int32_t& high) {
    // With a range of 0 to 1920, the span 1800 to 2000 becomes 1720 to 1920. The start is handled
    // second and therefore wins, so a span longer than the range would stick out at the end;
    // FitIntoWorkArea shrinks first to rule that out.
    if (high >= end) {
        low = static_cast<int32_t>(int64_t{low} - (int64_t{high} - end));
        high = end;
    }
    if (start >= low) {
        high = static_cast<int32_t>(int64_t{high} + (int64_t{start} - low));
        low = start;
    }
}

// A variable that is set but empty counts as not set.
bool IsSet(const char* name) {
    const char* value = getenv(name);
    return value != nullptr && value[0] != '\0';
}

}  // namespace

SfMonitorManager::SfMonitorManager() = default;

// Gives back a sleep block that is still held, so that it does not outlive the object.
SfMonitorManager::~SfMonitorManager() {
    AllowSleep();
}

void SfMonitorManager::Refresh() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    // Cleared before the display is looked up, so without a display the list and the largest
    // rectangle are empty rather than stale.
    monitors_.clear();
    largest_ = XpRect();
    const IHostDisplay* display = IHostDisplay::Installed();
    if (display == nullptr) {
        return;
    }
    const std::vector<HostMonitor> monitors = display->Monitors();
    for (size_t i = 0; i < monitors.size(); ++i) {
        if (monitors[i].rect.IsEmpty()) {
            continue;
        }
        SfMonitorRecord record;
        // The handle is the place in the display's list. It differs from the record's index once
        // an empty monitor was skipped: with the second of three empty, the records carry handles
        // 0 and 2.
        record.handle = static_cast<int32_t>(i);
        record.monitor = ToXpRect(monitors[i].rect);
        record.workArea = ToXpRect(monitors[i].workArea);
        record.flags = monitors[i].primary ? SfMonitorRecord::kPrimary : 0;
        monitors_.push_back(record);
    }
    // Width and height are maximised separately, so the result need not match a real monitor: 1920
    // x 1080 beside 1080 x 1920 gives 1920 x 1920.
    int32_t width = 0;
    int32_t height = 0;
    for (const SfMonitorRecord& record : monitors_) {
        width = std::max(width, record.monitor.GetWidth());
        height = std::max(height, record.monitor.GetHeight());
    }
    largest_ = XpRect(0, 0, width, height);
}

int SfMonitorManager::GetCount() const {
    XP_DCHECK_ON_THREAD(threadChecker_);
    return static_cast<int>(monitors_.size());
}

XpRect SfMonitorManager::GetLargestMonitorRect() const {
    XP_DCHECK_ON_THREAD(threadChecker_);
    return largest_;
}

XpRect SfMonitorManager::GetMonitorRect(int index) const {
    XP_DCHECK_ON_THREAD(threadChecker_);
    return index >= 0 && index < GetCount() ? monitors_[static_cast<size_t>(index)].monitor
                                            : XpRect();
}

XpRect SfMonitorManager::GetWorkArea(int index) const {
    XP_DCHECK_ON_THREAD(threadChecker_);
    return index >= 0 && index < GetCount() ? monitors_[static_cast<size_t>(index)].workArea
                                            : XpRect();
}

int SfMonitorManager::GetPrimaryIndex() const {
    XP_DCHECK_ON_THREAD(threadChecker_);
    for (size_t i = 0; i < monitors_.size(); ++i) {
        if ((monitors_[i].flags & SfMonitorRecord::kPrimary) != 0) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int SfMonitorManager::GetIndexOfWindow(HostWindowHandle window) const {
    XP_DCHECK_ON_THREAD(threadChecker_);
    const IHostDisplay* display = IHostDisplay::Installed();
    if (display == nullptr) {
        return -1;
    }
    // The display's answer is a place in its list of now; the record is the one that was
    // found at that place with the same rectangle.
    const std::vector<HostMonitor> now = display->Monitors();
    const int nearest = display->MonitorFromWindow(window);
    if (nearest < 0 || static_cast<size_t>(nearest) >= now.size()) {
        return -1;
    }
    // Place and rectangle must both match, so a monitor that was moved, resized or renumbered
    // since the last Refresh gives -1 instead of a wrong record.
    const XpRect rect = ToXpRect(now[static_cast<size_t>(nearest)].rect);
    for (size_t i = 0; i < monitors_.size(); ++i) {
        if (monitors_[i].handle == nearest && monitors_[i].monitor == rect) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool SfMonitorManager::IntersectsWorkArea(const XpRect& rect) const {
    XP_DCHECK_ON_THREAD(threadChecker_);
    return std::any_of(monitors_.begin(), monitors_.end(), [&rect](const SfMonitorRecord& r) {
        return XpRect::Intersects(rect, r.workArea);
    });
}

double SfMonitorManager::GetVisibleFraction(const XpRect& rect) const {
    XP_DCHECK_ON_THREAD(threadChecker_);
    const int64_t area = Area(rect);
    // An empty rectangle has no visible part, and leaving here also avoids dividing by zero.
    if (area <= 0) {
        return 0;
    }
    double fraction = 0;
    for (const SfMonitorRecord& record : monitors_) {
        XpRect common;
        // The shares of the monitors are added up: a window with half its area on one work area
        // and a quarter on another gives 0.75.
        if (common.Intersect(rect, record.workArea)) {
            fraction += static_cast<double>(Area(common)) / static_cast<double>(area);
        }
    }
    return fraction;
}

void SfMonitorManager::CenterOnPrimary(XpRect& rect) const {
    XP_DCHECK_ON_THREAD(threadChecker_);
    const int primary = GetPrimaryIndex();
    if (primary < 0) {
        return;
    }
    const XpRect work = monitors_[static_cast<size_t>(primary)].workArea;
    // Shrinking first keeps the margins below from being negative, so the centred rectangle does
    // not begin outside the work area.
    ShrinkTo(work, rect);
    const int64_t width = int64_t{rect.right} - rect.left;
    const int64_t height = int64_t{rect.bottom} - rect.top;
    // Half of the free space goes before the rectangle: a width of 800 in a work area from 0 to
    // 1920 starts at (1920 - 800) / 2 = 560.
    const int64_t left = work.left + ((int64_t{work.right} - work.left) - width) / 2;
    const int64_t top = work.top + ((int64_t{work.bottom} - work.top) - height) / 2;
    rect = XpRect(static_cast<int32_t>(left), static_cast<int32_t>(top),
                  static_cast<int32_t>(left + width), static_cast<int32_t>(top + height));
}

void SfMonitorManager::FitIntoWorkArea(int index, XpRect& rect) const {
    XP_DCHECK_ON_THREAD(threadChecker_);
    // An index out of range leaves the rectangle untouched.
    if (index < 0 || index >= GetCount()) {
        return;
    }
    const XpRect work = monitors_[static_cast<size_t>(index)].workArea;
    ShrinkTo(work, rect);
    KeepInside(work.left, work.right, rect.left, rect.right);
    KeepInside(work.top, work.bottom, rect.top, rect.bottom);
}

void SfMonitorManager::PreventSleep() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    // Calls are not counted: a second one changes nothing, and a single AllowSleep ends the block.
    // Zero means that none is held, so a request that yielded 0 is tried again next time.
    if (keepAwakeCookie_ != 0) {
        return;
    }
    if (IHostKeepAwake* keepAwake = IHostKeepAwake::Installed()) {
        keepAwakeCookie_ = keepAwake->Inhibit(u"Showing pictures or a movie");
    }
}

void SfMonitorManager::AllowSleep() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    const uint32_t cookie = keepAwakeCookie_;
    // Forgotten before the release, so a repeated call, such as the one from the destructor, does
    // not release the same cookie twice.
    keepAwakeCookie_ = 0;
    if (cookie == 0) {
        return;
    }
    if (IHostKeepAwake* keepAwake = IHostKeepAwake::Installed()) {
        keepAwake->Release(cookie);
    }
}

bool SfIsRemoteSession() {
    // The SSH variables settle the question before DISPLAY is examined.
    if (IsSet("SSH_CONNECTION") || IsSet("SSH_CLIENT")) {
        return true;
    }
    const char* display = getenv("DISPLAY");
    if (display == nullptr) {
        return false;
    }
    // "host:display.screen"; no host, "unix" and a socket path are this machine. The host part
    // ends at the last colon, so that an IPv6 address keeps its own colons.
    const std::string_view text(display);
    const size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        return false;
    }
    const std::string_view host = text.substr(0, colon);
    // ":0" has an empty host and is local, while "localhost:10.0" counts as remote because any
    // host name other than "unix" does.
    return !host.empty() && host != "unix" && host.front() != '/';
}
