// The folder import window against a real X server and window manager (this program runs under
// Xvfb with openbox): at a task's start, without a stored position, it appears with its
// bottom-right corner on the work area's (as xprop reads _NET_WORKAREA and xwininfo the
// window), and a press on its body, a move and a release by xdotool move it by the pointer's
// way (xdotool getwindowgeometry). The task is a content task's report through the import
// progress hook, from a thread of its own.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>

#include "contentdb/HxContentNotifications.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11DrivenTest.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "ui/DlgFolderImporter.h"

namespace {

using x11test::Shell;
using x11test::Trim;

const bool kUsesWindowSystem = x11test::UseOpenbox();

class FolderImporterX11Test : public HostX11DrivenTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        HostCreateParams p;
        p.rect = {100, 100, 600, 400};
        p.style = HostStyle::kOverlapped;
        p.text = u"FolderImporterFrame";
        ASSERT_TRUE(frame_.Create(p));
        frame_.Show(HostShow::Normal);
    }
    void TearDown() override {
        window_.Destroy();
        frame_.Destroy();
        HostUiTest::TearDown();
    }
    // The report of a task's start as the content thread makes it.
    static void ReportStart() {
        std::thread task([] { (void)NotifyImportProgress(kHxImportProgressStart, XpStringT()); });
        task.join();
    }
    // x, y, width and height of a window as xwininfo reads them.
    static HostRect XwinInfo(const std::string& id) {
        const std::string info = Shell("xwininfo -id " + id);
        const auto number = [&](const char* label) {
            const size_t at = info.find(label);
            return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + strlen(label));
        };
        const int x = number("Absolute upper-left X:");
        const int y = number("Absolute upper-left Y:");
        return HostRect{x, y, x + number("Width:"), y + number("Height:")};
    }

    HostWindow frame_;
    DlgFolderImporter window_;
};

TEST_F(FolderImporterX11Test, AppearsAtTheWorkAreasCornerAndMovesWithADragOfItsBody) {
    ASSERT_TRUE(window_.Create(&frame_));
    const std::string id = std::to_string(window_.NativeId());
    ReportStart();
    ASSERT_TRUE(Until([&] {
        return window_.IsVisible() &&
               Shell("xwininfo -id " + id).find("IsViewable") != std::string::npos;
    }));
    // _NET_WORKAREA = x, y, width, height (of the first desktop).
    std::string area = Shell("xprop -root _NET_WORKAREA");
    const size_t equals = area.find('=');
    ASSERT_NE(equals, std::string::npos) << area;
    area = area.substr(equals + 1);
    for (char& c : area) {
        c = c == ',' ? ' ' : c;
    }
    std::istringstream numbers(area);
    int ax = 0, ay = 0, aw = 0, ah = 0;
    numbers >> ax >> ay >> aw >> ah;
    ASSERT_GT(aw, 0) << area;
    HostRect seen;
    EXPECT_TRUE(Until([&] {
        seen = XwinInfo(id);
        return seen.right == ax + aw && seen.bottom == ay + ah;
    })) << seen.right
        << "," << seen.bottom << " against " << ax + aw << "," << ay + ah;

    // xdotool's geometry before and after a drag of (50, -40) from the body.
    const auto geometry = [&] {
        const std::string out = Shell("xdotool getwindowgeometry --shell " + id);
        const auto value = [&](const char* name) {
            const size_t at = out.find(name);
            return at == std::string::npos ? -100000 : std::atoi(out.c_str() + at + strlen(name));
        };
        return HostPoint{value("X="), value("Y=")};
    };
    const HostPoint before = geometry();
    PointAt(window_, {3, window_.GetClientRect().Height() / 2});
    Xdotool("mousedown 1");
    // The press has reached the program (and the window its handler) before the pointer moves
    // on.
    ASSERT_TRUE(Until([] { return (QGuiApplication::mouseButtons() & Qt::LeftButton) != 0; }));
    Xdotool("mousemove_relative -- 50 -40");
    // The window manager follows the pointer once it has taken it: a motion there and back
    // until it has.
    HostPoint after;
    const bool moved = Until([&] {
        after = geometry();
        if (after.x == before.x + 50 && after.y == before.y - 40) {
            return true;
        }
        Shell("xdotool mousemove_relative 1 0 mousemove_relative -- -1 0");
        return false;
    });
    Xdotool("mouseup 1");
    EXPECT_TRUE(moved) << before.x << "," << before.y << " -> " << after.x << "," << after.y;
    EXPECT_TRUE(Until([&] {
        const HostRect r = window_.GetWindowRect();
        return r.left == seen.left + 50 && r.top == seen.top - 40;
    }));
}

}  // namespace
