// The window layer against a real X server and window manager: this program runs under
// Xvfb, starts openbox and waits until it has taken the screen, then drives the demo
// program with xdotool and checks what the X server shows with xprop, xrandr and ImageMagick
// (window titles, window states, icons, pixels), not what the program says of itself. Every
// wait polls an outside tool against a deadline.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QGuiApplication>
#include <QStyleHints>

#include "framework/SfMonitorManager.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "host/uicore/HostDisplay.h"
#include "platform/XpChildProcess.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

// openbox takes the screen before the application connects.
const bool kUsesWindowSystem = x11test::UseOpenbox();

// The demo program, found by its window's name.
class Demo {
  public:
    Demo() {
        EXPECT_TRUE(kUsesWindowSystem);
        const std::vector<XpStringT> args{XpStringT(u"--double-click-ms=2000")};
        EXPECT_EQ(process_.Start(XpFromUtf8(ORV_DEMO_PROGRAM), args), kXpOk);
        // This process's window (_NET_WM_PID): the window of the demo an earlier case killed
        // may still be mapped until the X server has seen that client go.
        window_ = Trim(Shell("timeout 60 xdotool search --sync --onlyvisible --all --pid " +
                             std::to_string(process_.GetProcessId()) + " --name '^HostUiDemo'"));
        const size_t line = window_.find('\n');
        if (line != std::string::npos) {
            window_.resize(line);
        }
        // Without it every wait for a title below would run to its deadline.
        EXPECT_FALSE(window_.empty()) << "the demo's window did not appear";
    }
    ~Demo() { process_.Kill(); }

    const std::string& Window() const { return window_; }
    std::string Title() const { return Trim(Shell("xdotool getwindowname " + window_)); }
    bool WaitForTitle(const std::string& title) const {
        return PollUntil([&] { return Title() == title; });
    }
    // Puts the pointer on the screen point that lies (x, y) inside the window and waits until
    // the server has it there.
    bool PointAt(int x, int y) const {
        const std::string geometry = Shell("xdotool getwindowgeometry --shell " + window_);
        int left = 0, top = 0;
        const size_t at = geometry.find("\nX=");
        if (at == std::string::npos ||
            std::sscanf(geometry.c_str() + at, "\nX=%d\nY=%d", &left, &top) != 2) {
            return false;
        }
        const std::string sx = std::to_string(left + x);
        const std::string sy = std::to_string(top + y);
        const std::string want = "X=" + sx + "\nY=" + sy + "\n";
        Xdotool("mousemove " + sx + " " + sy);
        return PollUntil([&] {
            return Shell("xdotool getmouselocation --shell").find(want) != std::string::npos;
        });
    }
    // Runs xdotool with the window's id in place of %w.
    void Xdotool(const std::string& arguments) const {
        std::string a = arguments;
        for (size_t at = a.find("%w"); at != std::string::npos; at = a.find("%w")) {
            a.replace(at, 2, window_);
        }
        int status = 0;
        Shell("xdotool " + a, &status);
        EXPECT_EQ(status, 0) << a;
    }

  private:
    XpChildProcess process_;
    std::string window_;
};

class HostX11Test : public HostUiTest {};

constexpr const char kFreshTitle[] = "HostUiDemo single=0 double=0 wheel=0 show=1";

TEST_F(HostX11Test, TheDemoMapsAWindowWithItsNameItsIconsAndItsPixels) {
    Demo demo;
    ASSERT_FALSE(demo.Window().empty());
    ASSERT_TRUE(demo.WaitForTitle(kFreshTitle)) << demo.Title();
    const std::string icons = Shell("xprop -id " + demo.Window() + " _NET_WM_ICON");
    for (const char* size : {"Icon (16 x 16)", "Icon (32 x 32)", "Icon (48 x 48)"}) {
        EXPECT_NE(icons.find(size), std::string::npos) << size;
    }
    // The mark the demo paints in its client area's corner: 0x3366CC.
    ASSERT_TRUE(PollUntil([&] {
        return Shell("import -window " + demo.Window() + " -crop 1x1+5+5 txt:-")
                   .find("srgb(51,102,204)") != std::string::npos;
    }));
}

TEST_F(HostX11Test, TwoQuickClicksAreOneDoubleClickAndAThirdIsASingleOne) {
    Demo demo;
    ASSERT_TRUE(demo.WaitForTitle(kFreshTitle)) << demo.Title();
    ASSERT_TRUE(demo.PointAt(300, 300));
    demo.Xdotool("click --repeat 2 --delay 80 1");
    ASSERT_TRUE(demo.WaitForTitle("HostUiDemo single=1 double=1 wheel=0 show=1")) << demo.Title();
    demo.Xdotool("click 1");
    ASSERT_TRUE(demo.WaitForTitle("HostUiDemo single=2 double=1 wheel=0 show=1")) << demo.Title();
}

TEST_F(HostX11Test, OneWheelClickIsOneNotch) {
    Demo demo;
    ASSERT_TRUE(demo.WaitForTitle(kFreshTitle)) << demo.Title();
    ASSERT_TRUE(demo.PointAt(300, 300));
    demo.Xdotool("click 4");
    ASSERT_TRUE(demo.WaitForTitle("HostUiDemo single=0 double=0 wheel=1 show=1")) << demo.Title();
    demo.Xdotool("click 5");
    demo.Xdotool("click 5");
    ASSERT_TRUE(demo.WaitForTitle("HostUiDemo single=0 double=0 wheel=-1 show=1")) << demo.Title();
}

TEST_F(HostX11Test, MinimiseAndRestoreRoundTripThePlacementsShowCommand) {
    Demo demo;
    ASSERT_TRUE(demo.WaitForTitle(kFreshTitle)) << demo.Title();
    const std::string state = "xprop -id " + demo.Window() + " WM_STATE";
    demo.Xdotool("windowminimize %w");
    ASSERT_TRUE(PollUntil([&] { return Shell(state).find("Iconic") != std::string::npos; }));
    ASSERT_TRUE(demo.WaitForTitle("HostUiDemo single=0 double=0 wheel=0 show=2")) << demo.Title();
    demo.Xdotool("windowactivate %w");
    ASSERT_TRUE(PollUntil([&] { return Shell(state).find("Normal") != std::string::npos; }));
    ASSERT_TRUE(demo.WaitForTitle(kFreshTitle)) << demo.Title();
}

TEST_F(HostX11Test, TheNativeIdIsTheXWindowOfTheTopLevel) {
    HostTestDriver driver;
    HostWindow window;
    HostCreateParams p;
    p.rect = {200, 200, 500, 400};
    p.style = HostStyle::kOverlapped;
    p.text = u"HostNativeIdCheck";
    ASSERT_TRUE(window.Create(p));
    window.Show(HostShow::Normal);
    driver.Pump();
    const std::string found =
        Trim(Shell("timeout 60 xdotool search --sync --onlyvisible --name '^HostNativeIdCheck$'"));
    EXPECT_EQ(found, std::to_string(window.NativeId()));
    window.Destroy();
}

// Counts the presses and double clicks its client gets.
class ClickCounter final : public HostWindow {
  public:
    int downs = 0;
    int doubles = 0;

  protected:
    void OnMouseDown(HostMouseButton, const HostMouse&) override { ++downs; }
    void OnMouseDoubleClick(HostMouseButton, const HostMouse&) override { ++doubles; }
};

TEST_F(HostX11Test, AClickRightAfterOneADisabledWindowAteIsASinglePress) {
    // A long double-click time: the two clicks fall within it on a loaded machine too.
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(10000);
    HostTestDriver driver;
    ClickCounter window;
    HostCreateParams p;
    p.rect = {200, 200, 500, 400};
    p.style = HostStyle::kOverlapped;
    p.text = u"HostEatenClickCheck";
    ASSERT_TRUE(window.Create(p));
    window.Show(HostShow::Normal);
    driver.Pump();
    const std::string id = Trim(
        Shell("timeout 60 xdotool search --sync --onlyvisible --name '^HostEatenClickCheck$'"));
    ASSERT_EQ(id, std::to_string(window.NativeId()));
    const std::string click = "xdotool mousemove --window " + id + " 100 80 click 1";
    // The first click reaches the window while it is disabled (a modal run): nobody sees it.
    window.Enable(false);
    Shell(click);
    QGuiApplication::sync();
    driver.Pump();
    EXPECT_EQ(window.downs + window.doubles, 0);
    // The next one, enabled again, is a click, not the end of a double click.
    window.Enable(true);
    Shell(click);
    EXPECT_TRUE(PollUntil([&] {
        QGuiApplication::sync();
        driver.Pump();
        return window.downs + window.doubles > 0;
    }));
    EXPECT_EQ(window.downs, 1);
    EXPECT_EQ(window.doubles, 0);
    hints->setMouseDoubleClickInterval(interval);
    window.Destroy();
}

// A top-level window under the window manager, found by its name, and what the X server says
// of it: openbox's frame extents, the client window's size and its state.
class Framed {
  public:
    Framed(HostTestDriver& driver, const char16_t* name, const HostPlacement& placement)
        : driver_(driver) {
        HostCreateParams p;
        p.rect = {0, 0, 300, 200};
        p.style = HostStyle::kOverlapped;
        p.text = name;
        created_ = window_.Create(p);
        EXPECT_TRUE(created_);
        window_.SetPlacement(placement);
        window_.Show(placement.showCommand);
        driver_.Pump();
        id_ = std::to_string(window_.NativeId());
    }
    ~Framed() { window_.Destroy(); }

    HostWindow& Window() { return window_; }
    // Waits until openbox has framed the window: _NET_FRAME_EXTENTS (left, right, top, bottom)
    // is set, with a title bar.
    bool WaitForFrame() {
        return PollUntil([&] {
            driver_.Pump();
            return ReadExtents();
        });
    }
    // Waits until the X server has the client window at the outer size less the frame that
    // openbox names at the time (a maximised window has another frame).
    bool WaitForOuterSize(int width, int height) {
        std::string want;
        const bool reached = PollUntil([&] {
            driver_.Pump();
            if (!ReadExtents()) {
                return false;
            }
            want = "WIDTH=" + std::to_string(width - left_ - right_) +
                   "\nHEIGHT=" + std::to_string(height - top_ - bottom_) + "\n";
            geometry_ = Shell("xdotool getwindowgeometry --shell " + id_);
            return geometry_.find(want) != std::string::npos;
        });
        EXPECT_TRUE(reached) << geometry_ << " wanted " << want;
        CatchUp();
        return reached;
    }
    bool WaitForState(const char* atom) {
        const bool reached = PollUntil([&] {
            driver_.Pump();
            return Shell("xprop -id " + id_ + " _NET_WM_STATE").find(atom) != std::string::npos;
        });
        CatchUp();
        return reached;
    }
    void Xdotool(const std::string& arguments) {
        int status = 0;
        Shell("xdotool " + arguments, &status);
        EXPECT_EQ(status, 0) << arguments;
    }
    const std::string& Id() const { return id_; }
    HostRect Extents() const { return {left_, top_, right_, bottom_}; }

  private:
    // The tools read the X server, which is ahead of this program on a busy machine: the events
    // that led to what they saw may still be on their way. A round trip to the server and a pump
    // hand them all to the window before a check reads it.
    void CatchUp() {
        QGuiApplication::sync();
        driver_.Pump();
    }
    bool ReadExtents() {
        const std::string extents = Shell("xprop -id " + id_ + " _NET_FRAME_EXTENTS");
        const size_t at = extents.find('=');
        return at != std::string::npos &&
               std::sscanf(extents.c_str() + at + 1, " %d, %d, %d, %d", &left_, &right_, &top_,
                           &bottom_) == 4 &&
               top_ > 0;
    }

    HostTestDriver& driver_;
    HostWindow window_;
    bool created_ = false;
    std::string id_;
    std::string geometry_;
    int left_ = 0, right_ = 0, top_ = 0, bottom_ = 0;
};

// A placement set before the window is mapped is an outer rectangle: once openbox has framed the
// window the client area is the rectangle less the frame, and the placement read back is the one
// that was set, start after start (the main window saves it at close and sets it at the next
// start, and would otherwise grow by its frame every time).
TEST_F(HostX11Test, APlacementSetBeforeMappingIsReadBackUnchangedOnceFramed) {
    HostTestDriver driver;
    HostPlacement placement;
    placement.normalRect = {100, 100, 700, 500};
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        Framed framed(driver, u"HostPlacementCheck", placement);
        ASSERT_TRUE(framed.WaitForFrame());
        ASSERT_TRUE(framed.WaitForOuterSize(600, 400));
        const HostPlacement read = framed.Window().GetPlacement();
        EXPECT_EQ(read.showCommand, HostShow::Normal);
        EXPECT_EQ(read.normalRect, placement.normalRect);
        placement = read;
    }
}

// Started maximised, the window keeps the saved normal rectangle to save again, and restored it
// takes that rectangle with the frame it has by then.
TEST_F(HostX11Test, AWindowStartedMaximisedKeepsItsNormalRectangle) {
    HostTestDriver driver;
    HostPlacement placement;
    placement.showCommand = HostShow::Maximized;
    placement.normalRect = {150, 120, 790, 600};
    Framed framed(driver, u"HostMaximisedCheck", placement);
    ASSERT_TRUE(framed.WaitForFrame());
    ASSERT_TRUE(framed.WaitForState("_NET_WM_STATE_MAXIMIZED_VERT"));
    HostPlacement read = framed.Window().GetPlacement();
    EXPECT_EQ(read.showCommand, HostShow::Maximized);
    EXPECT_EQ(read.normalRect, placement.normalRect);
    framed.Window().Show(HostShow::Restore);
    ASSERT_TRUE(framed.WaitForOuterSize(640, 480));
    read = framed.Window().GetPlacement();
    EXPECT_EQ(read.showCommand, HostShow::Normal);
    EXPECT_EQ(read.normalRect, placement.normalRect);
}

// The kept outer size never fights the user: a window resized after framing keeps the new size,
// and its placement is the new client size with the frame.
TEST_F(HostX11Test, AWindowResizedAfterFramingKeepsTheNewSize) {
    HostTestDriver driver;
    HostPlacement placement;
    placement.normalRect = {100, 100, 700, 500};
    Framed framed(driver, u"HostResizedCheck", placement);
    ASSERT_TRUE(framed.WaitForFrame());
    ASSERT_TRUE(framed.WaitForOuterSize(600, 400));
    framed.Xdotool("windowsize " + framed.Id() + " 500 300");
    ASSERT_TRUE(driver.PumpUntil(
        [&] {
            return framed.Window().GetClientRect() == HostRect{0, 0, 500, 300};
        },
        60000));
    const HostRect frame = framed.Extents();
    const HostRect read = framed.Window().GetPlacement().normalRect;
    EXPECT_EQ(read.Width(), 500 + frame.left + frame.right);
    EXPECT_EQ(read.Height(), 300 + frame.top + frame.bottom);
    ASSERT_TRUE(framed.WaitForOuterSize(read.Width(), read.Height()));
}

// "Monitors: 2" and lines "  0: LeftHalf 960/254x1080/286+0+0  screen" -> the rectangles.
std::vector<HostRect> ListedMonitors() {
    std::vector<HostRect> rects;
    const std::string text = Shell("xrandr --listmonitors");
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        int index = 0, w = 0, mmw = 0, h = 0, mmh = 0, x = 0, y = 0;
        char name[64] = {};
        if (std::sscanf(line.c_str(), " %d: %63s %d/%dx%d/%d+%d+%d", &index, name, &w, &mmw, &h,
                        &mmh, &x, &y) == 8) {
            rects.push_back({x, y, x + w, y + h});
        }
    }
    return rects;
}

std::vector<HostRect> DisplayMonitors() {
    std::vector<HostRect> rects;
    for (const HostMonitor& m : IHostDisplay::Installed()->Monitors()) {
        rects.push_back(m.rect);
    }
    return rects;
}

TEST_F(HostX11Test, TheDisplayListsTheMonitorsThatRandrLists) {
    HostTestDriver driver;
    ASSERT_EQ(DisplayMonitors(), ListedMonitors());
    int status = 0;
    Shell("xrandr --setmonitor HostLeft 960/254x1080/286+0+0 screen", &status);
    ASSERT_EQ(status, 0);
    Shell("xrandr --setmonitor HostRight 960/254x1080/286+960+0 none", &status);
    ASSERT_EQ(status, 0);
    const std::vector<HostRect> listed = ListedMonitors();
    ASSERT_EQ(listed.size(), 2u);
    const bool changed = driver.PumpUntil([&] { return DisplayMonitors() == listed; }, 60000);
    Shell("xrandr --delmonitor HostRight");
    Shell("xrandr --delmonitor HostLeft");
    ASSERT_TRUE(changed) << "the display did not follow RandR";
    ASSERT_TRUE(driver.PumpUntil([&] { return DisplayMonitors() == ListedMonitors(); }, 60000));
}

// The framework's monitor list over the display: the largest-monitor rectangle is as wide as the
// widest and as tall as the tallest monitor that RandR lists.
TEST_F(HostX11Test, TheLargestMonitorRectangleSpansTheWidestAndTheTallestMonitor) {
    struct Case {
        const char* first;
        const char* second;
        XpRect largest;
    };
    const Case cases[] = {
        {"1280/338x1024/270+0+0", "1920/508x1080/286+0+0", XpRect(0, 0, 1920, 1080)},
        // neither monitor alone is the largest rectangle
        {"1920/508x600/159+0+0", "1000/265x1080/286+920+0", XpRect(0, 0, 1920, 1080)},
        {"800/212x600/159+0+0", "640/169x480/127+800+0", XpRect(0, 0, 800, 600)},
    };
    HostTestDriver driver;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " " + c.second);
        int status = 0;
        Shell(std::string("xrandr --setmonitor HostFirst ") + c.first + " screen", &status);
        ASSERT_EQ(status, 0);
        Shell(std::string("xrandr --setmonitor HostSecond ") + c.second + " none", &status);
        ASSERT_EQ(status, 0);
        const std::vector<HostRect> listed = ListedMonitors();
        const bool followed = driver.PumpUntil([&] { return DisplayMonitors() == listed; }, 60000);
        SfMonitorManager monitors;
        monitors.Refresh();
        Shell("xrandr --delmonitor HostSecond");
        Shell("xrandr --delmonitor HostFirst");
        ASSERT_EQ(listed.size(), 2u);
        ASSERT_TRUE(followed) << "the display did not follow RandR";
        EXPECT_EQ(monitors.GetCount(), 2);
        EXPECT_EQ(monitors.GetLargestMonitorRect(), c.largest);
        ASSERT_TRUE(driver.PumpUntil([&] { return DisplayMonitors() == ListedMonitors(); }, 60000));
    }
}

}  // namespace
