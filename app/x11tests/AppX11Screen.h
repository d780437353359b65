// The main frame and its popup menus on the screen as outside tools see them: the frame found
// by its title (xdotool) and activated, the viewable override-redirect windows among the root's
// children (xwininfo). The frame's wait pumps the UI thread; the popups are read from any
// thread.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/x11tests/HostX11TestSupport.h"

namespace apptest {

// Pumps until xdotool finds the frame shown under the program's title, then activates it; false
// when it does not show.
inline bool ShowFrameOnScreen(HostTestDriver& driver, const HostWindow& frame) {
    const std::string id = std::to_string(frame.NativeId());
    if (!driver.PumpUntil(
            [&] {
                return x11test::Shell("xdotool search --onlyvisible --name '^Orvanta Browser$'")
                           .find(id) != std::string::npos;
            },
            60000)) {
        return false;
    }
    x11test::Shell("xdotool windowactivate --sync " + id);
    return true;
}

// The left edges of the viewable override-redirect windows whose top is `top`.
inline std::vector<int> PopupLefts(int top) {
    std::vector<int> lefts;
    const std::string children = x11test::Shell("xwininfo -root -children");
    size_t at = 0;
    while ((at = children.find("\n     0x", at)) != std::string::npos) {
        at += 6;
        const std::string id = children.substr(at, children.find(' ', at) - at);
        const std::string info = x11test::Shell("xwininfo -id " + id);
        if (info.find("IsViewable") == std::string::npos ||
            info.find("Override Redirect State: yes") == std::string::npos) {
            continue;
        }
        int x = 0;
        int y = 0;
        const size_t ax = info.find("Absolute upper-left X:");
        const size_t ay = info.find("Absolute upper-left Y:");
        if (ax == std::string::npos || ay == std::string::npos) {
            continue;
        }
        std::sscanf(info.c_str() + ax + 22, "%d", &x);
        std::sscanf(info.c_str() + ay + 22, "%d", &y);
        if (y == top) {
            lefts.push_back(x);
        }
    }
    return lefts;
}

}  // namespace apptest
