// What the X server shows of a dialog that a toggle grows: from inside the dialog's modal loop,
// xdotool finds the dialog by its name and clicks the toggle twice; the window's height as the
// X server has it before, after the first click (once it grew by `area`) and after the second.
// UI thread, inside HostTestDriver::WhenModal.
#pragma once

#include <atomic>
#include <string>
#include <thread>

#include "host/ui/HostDialog.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/x11tests/HostX11TestSupport.h"

namespace x11test {

struct ToggledHeights {
    std::string window;  // empty: xdotool did not find the dialog
    int before = -1;
    int grown = -1;
    int back = -1;
};

// The height of the window as the X server has it.
inline int WindowHeight(const std::string& window) {
    const std::string text =
        Trim(Shell("xwininfo -id " + window + " | sed -n 's/^ *Height: *//p'"));
    return text.empty() ? -1 : std::stoi(text);
}

// `at` is the toggle's point in the dialog's client area.
inline ToggledHeights ClickToggleTwice(HostTestDriver& driver, const std::string& name,
                                       HostPoint at, int area) {
    ToggledHeights heights;
    std::atomic<bool> done{false};
    const std::string point = std::to_string(at.x) + " " + std::to_string(at.y);
    std::thread tools([&] {
        heights.window = Trim(Shell("timeout 60 xdotool search --sync --onlyvisible --name '^" +
                                    name + "$' | head -1"));
        const std::string& found = heights.window;
        if (!found.empty()) {
            heights.before = WindowHeight(found);
            Shell("xdotool mousemove --window " + found + " " + point + " click 1");
            (void)PollUntil([&] { return WindowHeight(found) == heights.before + area; });
            heights.grown = WindowHeight(found);
            Shell("xdotool mousemove --window " + found + " " + point + " click 1");
            (void)PollUntil([&] { return WindowHeight(found) == heights.before; });
            heights.back = WindowHeight(found);
        }
        done = true;
    });
    (void)driver.PumpUntil([&] { return done.load(); }, 120000);
    tools.join();
    return heights;
}

}  // namespace x11test
