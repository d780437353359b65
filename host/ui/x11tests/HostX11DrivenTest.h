// What the checks that drive windows with xdotool share: waiting while the program's queues and
// the X connection are served, running xdotool, and putting the pointer on a window's point once
// the server has it there. Test thread only.
#pragma once

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"

class HostX11DrivenTest : public HostUiTest {
  protected:
    // Looks at `done` until it holds, serving the queues and the X connection in between.
    bool Until(const std::function<bool()>& done) {
        return x11test::PollUntil([&] {
            driver_.SyncWindowSystem();
            return done();
        });
    }
    void Xdotool(const std::string& arguments) {
        int status = 0;
        x11test::Shell("xdotool " + arguments, &status);
        EXPECT_EQ(status, 0) << arguments;
    }
    // Puts the pointer on a client point of the window and waits until the server has it there;
    // the point on the screen.
    HostPoint PointAt(HostWindow& window, HostPoint point) {
        driver_.SyncWindowSystem();
        const HostPoint s = window.ClientToScreen(point);
        const std::string want = "X=" + std::to_string(s.x) + "\nY=" + std::to_string(s.y) + "\n";
        Xdotool("mousemove " + std::to_string(s.x) + " " + std::to_string(s.y));
        EXPECT_TRUE(Until([&] {
            return x11test::Shell("xdotool getmouselocation --shell").find(want) !=
                   std::string::npos;
        }));
        return s;
    }

    HostTestDriver driver_;
};
