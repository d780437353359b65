// What the window-manager checks share: starting openbox before the application connects, running
// the X tools through the shell and polling what they report against a generous deadline (the
// suite runs on busy machines). Test thread only.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "host/ui/testing/HostUiTestEnvironment.h"
#include "platform/XpChildProcess.h"
#include "testing/OrvShell.h"

namespace x11test {

inline constexpr std::chrono::seconds kDeadline{60};

inline std::string Shell(const std::string& command, int* status = nullptr) {
    return OrvRunForOutput(command + " 2>/dev/null", status);
}

inline std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) {
        s.pop_back();
    }
    return s;
}

// Looks at `done` until it holds, with a short pause between looks; false at the deadline.
inline bool PollUntil(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + kDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

// Called during static initialisation: the program's application will use the X server, and
// before it connects openbox is started and waited for until it has set the root window's
// supporting check, which a window manager does once it manages the screen.
inline bool UseOpenbox() {
    HostUiTestEnvironment::UseWindowSystem([] {
        static XpChildProcess openbox;
        const std::string path = Trim(OrvRunForOutput("command -v openbox"));
        ASSERT_FALSE(path.empty());
        ASSERT_EQ(openbox.Start(XpFromUtf8(path), {}), kXpOk);
        ASSERT_TRUE(PollUntil([] {
            return Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id #") !=
                   std::string::npos;
        })) << "openbox did not take the screen";
    });
    return true;
}

}  // namespace x11test
