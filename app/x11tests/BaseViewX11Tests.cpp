// The content view window against a real X server and window manager: this program runs under
// xvfb-run with openbox, and xdotool gives the input. Two clicks 80 ms apart are one double
// click and a third click a new single click (from the presses' times that the X server
// stamps); a wheel notch down scrolls by the wheel step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/tests/BaseViewTestSupport.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "platform/XpChildProcess.h"

// Qt's xcb platform asks D-Bus for its theme and accessibility services; libdbus keeps a buffer
// of that attempt to the end, which the leak checker passes over.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libdbus-1.so\n";
}

namespace {

using baseviewtest::RecordingView;
using baseviewtest::Window;
using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

XpChildProcess& WindowManager() {
    static XpChildProcess openbox;
    return openbox;
}

// Starts openbox before the application connects and waits until it manages the screen.
const bool kUsesWindowSystem = [] {
    HostUiTestEnvironment::UseWindowSystem([] {
        const std::string openbox = Trim(OrvRunForOutput("command -v openbox"));
        ASSERT_FALSE(openbox.empty());
        ASSERT_EQ(WindowManager().Start(XpFromUtf8(openbox), {}), kXpOk);
        ASSERT_TRUE(PollUntil([] {
            return Shell("xprop -root _NET_SUPPORTING_WM_CHECK").find("window id #") !=
                   std::string::npos;
        })) << "openbox did not take the screen";
    });
    return true;
}();

class BaseViewX11Test : public HostUiTest {};

TEST_F(BaseViewX11Test, RealClicksAndWheelTurns) {
    ASSERT_TRUE(kUsesWindowSystem);
    HostWindow frame;
    HostCreateParams top;
    top.rect = {100, 100, 520, 420};
    top.style = HostStyle::kOverlapped;
    top.text = u"BaseViewX11";
    ASSERT_TRUE(frame.Create(top));
    auto view = XfMakeSharedView<RecordingView>();
    auto window = std::make_unique<Window>(view);
    ASSERT_TRUE(window->Create({0, 0, 400, 300}, &frame, 1));
    window->UpdateScrollBars({380, 3000}, {380, 300}, {38, 30});
    HostTestDriver driver;
    driver.Show(frame);
    const std::string id = std::to_string(frame.NativeId());
    ASSERT_TRUE(driver.PumpUntil(
        [&] {
            return Shell("xdotool search --onlyvisible --name '^BaseViewX11$'").find(id) !=
                   std::string::npos;
        },
        60000));
    const HostPoint at = window->ClientToScreen({50, 50});
    Shell("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y));
    ASSERT_TRUE(driver.PumpUntil([&] { return !view->inputs.empty(); }, 60000));
    view->inputs.clear();

    auto slots = [&] {
        std::vector<std::string> out;
        for (const baseviewtest::Input& i : view->inputs) {
            if (i.slot != "move") {
                out.push_back(i.slot);
            }
        }
        return out;
    };
    using V = std::vector<std::string>;
    Shell("xdotool click --repeat 2 --delay 80 1");
    ASSERT_TRUE(driver.PumpUntil([&] { return slots().size() >= 4; }, 60000)) << slots().size();
    EXPECT_EQ(slots(), (V{"down", "up", "double", "up"}));
    Shell("xdotool click 1");
    ASSERT_TRUE(driver.PumpUntil([&] { return slots().size() >= 6; }, 60000));
    EXPECT_EQ(slots(), (V{"down", "up", "double", "up", "down", "up"}));

    HostMetrics::OverrideWheelScrollLines(3);
    Shell("xdotool click 5");
    ASSERT_TRUE(driver.PumpUntil([&] { return window->GetVertScrollPos() != 0; }, 60000));
    EXPECT_EQ(window->GetVertScrollPos(), 3 * 30);
    window.reset();
    frame.Destroy();
}

}  // namespace
