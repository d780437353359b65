// Frames under openbox, checked with what the X server says (xprop, xdotool, xrandr, xwininfo):
// a frame taken off and put back, the user's resize held to a rule, a tool window's outer
// rectangle, an owned frameless tool window above its monitor-sized owner, the active window, a
// minimised owned dialog, the compositing manager, the open-file dialog typed into. The windows are
// this program's own; every wait polls against a deadline.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "host/ui/HostFileDialog.h"
#include "host/ui/HostMenuView.h"
#include "host/ui/HostPopupWindow.h"
#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "platform/XpChildProcess.h"
#include "testing/OrvShell.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

constexpr uint32_t kFrameBits = HostStyle::kCaption | HostStyle::kSysMenu | HostStyle::kResizable |
                                HostStyle::kMinimizeBox | HostStyle::kMaximizeBox;

// (left, right, top, bottom) of _NET_FRAME_EXTENTS; false while openbox has set none.
bool FrameExtents(uint64_t id, HostRect* extents) {
    const std::string text = Shell("xprop -id " + std::to_string(id) + " _NET_FRAME_EXTENTS");
    const size_t at = text.find('=');
    int l = 0, r = 0, t = 0, b = 0;
    if (at == std::string::npos ||
        std::sscanf(text.c_str() + at + 1, " %d, %d, %d, %d", &l, &r, &t, &b) != 4) {
        return false;
    }
    *extents = {l, t, r, b};
    return true;
}

// The client window's rectangle on the screen as xdotool reads it.
HostRect XGeometry(uint64_t id) {
    const std::string g = Shell("xdotool getwindowgeometry --shell " + std::to_string(id));
    int x = 0, y = 0, w = 0, h = 0;
    const size_t at = g.find("X=");
    if (at == std::string::npos ||
        std::sscanf(g.c_str() + at, "X=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &x, &y, &w, &h) != 4) {
        return {};
    }
    return {x, y, x + w, y + h};
}

// The first monitor xrandr lists ("  0: +*screen 1920/508x1080/286+0+0  screen").
HostRect FirstMonitor() {
    const std::string text = Shell("xrandr --listmonitors");
    const size_t line = text.find("\n");
    int w = 0, mmw = 0, h = 0, mmh = 0, x = 0, y = 0, index = 0;
    char name[64] = {};
    if (line == std::string::npos ||
        std::sscanf(text.c_str() + line + 1, " %d: %63s %d/%dx%d/%d+%d+%d", &index, name, &w, &mmw,
                    &h, &mmh, &x, &y) != 8) {
        return {};
    }
    return {x, y, x + w, y + h};
}

class HostFrameX11Test : public HostUiTest {
  protected:
    // Creates and shows a top level and waits until openbox has framed it (unless frameless).
    bool Open(HostWindow& window, const char16_t* name, const HostRect& rect, uint32_t style,
              HostWindow* owner = nullptr) {
        HostCreateParams p;
        p.parent = owner;
        p.rect = rect;
        p.style = style;
        p.text = name;
        if (!window.Create(p)) {
            return false;
        }
        window.Show(HostShow::Normal);
        return PollUntil([&] {
            driver.Pump();
            HostRect e;
            return FrameExtents(window.NativeId(), &e) &&
                   ((style & HostStyle::kPopup) || e.top > 0);
        });
    }
    // A round trip to the server and a pump: what the tools saw has reached the windows.
    void CatchUp() {
        QGuiApplication::sync();
        driver.Pump();
    }

    HostTestDriver driver;
};

TEST_F(HostFrameX11Test, AFrameTakenOffCoversTheMonitorAndPutBackReturns) {
    HostWindow window;
    ASSERT_TRUE(Open(window, u"HostFrameOffCheck", {200, 150, 800, 550}, HostStyle::kOverlapped));
    HostRect framed;
    ASSERT_TRUE(FrameExtents(window.NativeId(), &framed));
    // The client area settles at the outer rectangle less the frame.
    const HostRect before{200, 150, 800, 550};
    const int width = before.Width() - framed.left - framed.right;
    const int height = before.Height() - framed.top - framed.bottom;
    ASSERT_TRUE(PollUntil([&] {
        driver.Pump();
        const HostRect g = XGeometry(window.NativeId());
        return g.Width() == width && g.Height() == height;
    }));
    CatchUp();
    ASSERT_EQ(window.GetWindowRect(), before);
    const HostRect monitor = FirstMonitor();
    ASSERT_FALSE(monitor.IsEmpty());
    // xev logs the client window's structure events: the style changes never unmap it (a window
    // manager that reads an unmap late withdraws the window). A nudge shows xev listening.
    const std::string log = Trim(Shell("mktemp"));
    const std::string xev = Trim(Shell("stdbuf -oL xev -id " + std::to_string(window.NativeId()) +
                                       " -event structure >" + log + " 2>&1 & echo $!"));
    int nudge = 0;
    ASSERT_TRUE(PollUntil([&] {
        nudge = 1 - nudge;
        window.Move({before.left + nudge, before.top, before.right + nudge, before.bottom});
        driver.Pump();
        return Shell("cat " + log).find("ConfigureNotify") != std::string::npos;
    }));

    ASSERT_TRUE(window.ModifyStyle(kFrameBits, HostStyle::kPopup));
    window.Move(monitor);
    HostRect extents;
    EXPECT_TRUE(PollUntil([&] {
        driver.Pump();
        return FrameExtents(window.NativeId(), &extents) && extents == HostRect{0, 0, 0, 0} &&
               XGeometry(window.NativeId()) == monitor;
    })) << "extents "
        << extents.left << "," << extents.top << "," << extents.right << "," << extents.bottom;

    ASSERT_TRUE(window.ModifyStyle(HostStyle::kPopup, kFrameBits));
    window.Move(before);
    EXPECT_TRUE(PollUntil([&] {
        driver.Pump();
        // (xdotool's position of a framed window is not the client's: sizes only)
        return FrameExtents(window.NativeId(), &extents) && extents == framed &&
               XGeometry(window.NativeId()).Width() == width &&
               XGeometry(window.NativeId()).Height() == height;
    })) << "extents "
        << extents.left << "," << extents.top << "," << extents.right << "," << extents.bottom
        << " client " << XGeometry(window.NativeId()).left << ","
        << XGeometry(window.NativeId()).top << " " << XGeometry(window.NativeId()).Width() << "x"
        << XGeometry(window.NativeId()).Height() << " framed " << framed.left << "," << framed.top
        << "," << framed.right << "," << framed.bottom;
    HostRect now;
    EXPECT_TRUE(PollUntil([&] {
        CatchUp();
        now = window.GetWindowRect();
        return now == before;
    })) << now.left
        << "," << now.top << "," << now.right << "," << now.bottom;
    CatchUp();
    Shell("kill " + xev);
    const std::string events = Shell("cat " + log);
    Shell("rm -f " + log);
    EXPECT_EQ(events.find("UnmapNotify"), std::string::npos) << events;
    window.Destroy();
}

// The managed windows' ids from the bottom of openbox's stacking order to the top.
std::vector<uint64_t> StackedIds() {
    const std::string list = Shell("xprop -root _NET_CLIENT_LIST_STACKING");
    std::vector<uint64_t> ids;
    for (size_t at = list.find("0x"); at != std::string::npos; at = list.find("0x", at + 2)) {
        ids.push_back(std::strtoull(list.c_str() + at, nullptr, 16));
    }
    return ids;
}

bool StackedAbove(const HostWindow& upper, const HostWindow& lower) {
    const std::vector<uint64_t> ids = StackedIds();
    const auto u = std::find(ids.begin(), ids.end(), upper.NativeId());
    const auto l = std::find(ids.begin(), ids.end(), lower.NativeId());
    return u != ids.end() && l != ids.end() && u > l;
}

TEST_F(HostFrameX11Test, AnOwnedFramelessToolWindowStaysAboveItsOwnerCoveringTheMonitor) {
    HostWindow owner;
    ASSERT_TRUE(Open(owner, u"HostOwnerCheck", {200, 150, 800, 550}, HostStyle::kOverlapped));
    // The owner turns into a monitor-sized frameless window, which openbox puts in its
    // full-screen layer; the owned window comes up at once, as a slide show's bar does.
    ASSERT_TRUE(owner.ModifyStyle(kFrameBits, HostStyle::kPopup));
    owner.Move(FirstMonitor());
    HostWindow bar;
    HostCreateParams p;
    p.parent = &owner;
    p.rect = {0, 1000, 300, 1080};
    p.style = HostStyle::kPopup | HostStyle::kToolWindow | HostStyle::kTopMost;
    ASSERT_TRUE(bar.Create(p));
    bar.Show(HostShow::NoActivate);
    EXPECT_TRUE(PollUntil([&] {
        driver.Pump();
        return XGeometry(owner.NativeId()) == FirstMonitor() && StackedAbove(bar, owner);
    })) << Shell("xprop -root _NET_CLIENT_LIST_STACKING");
    EXPECT_NE(Shell("xprop -id " + std::to_string(bar.NativeId()) + " WM_TRANSIENT_FOR")
                  .find("window id # "),
              std::string::npos);
    // Activating the owner raises it together with what it owns.
    Shell("xdotool windowactivate " + std::to_string(owner.NativeId()));
    EXPECT_TRUE(PollUntil([&] {
        driver.Pump();
        return Trim(Shell("xdotool getactivewindow")) == std::to_string(owner.NativeId());
    }));
    CatchUp();
    EXPECT_TRUE(StackedAbove(bar, owner)) << Shell("xprop -root _NET_CLIENT_LIST_STACKING");
    bar.Destroy();
    owner.Destroy();
}

// Keeps the outer width at 100 pixels or more.
class AtLeast100 final : public HostWindow {
  protected:
    void OnSizing(uint32_t edges, HostRect& rect) override {
        if (rect.Width() < 100) {
            if (edges & HostSizingEdge::kLeft) {
                rect.left = rect.right - 100;
            } else {
                rect.right = rect.left + 100;
            }
        }
    }
};

TEST_F(HostFrameX11Test, AnOutsideResizeIsHeldToTheSizingRule) {
    AtLeast100 window;
    ASSERT_TRUE(Open(window, u"HostSizingRuleCheck", {300, 200, 700, 500}, HostStyle::kOverlapped));
    HostRect extents;
    ASSERT_TRUE(FrameExtents(window.NativeId(), &extents));
    const std::string resize =
        "xdotool windowsize " + std::to_string(window.NativeId()) + " 80 300";
    int status = 0;
    Shell(resize, &status);
    ASSERT_EQ(status, 0);
    const int before = XGeometry(window.NativeId()).Width();
    const int client = 100 - extents.left - extents.right;
    EXPECT_TRUE(PollUntil([&] {
        driver.Pump();
        const HostRect now = XGeometry(window.NativeId());
        if (now.Width() == before && now.Height() != 300) {
            // A loaded window manager may drop a request that comes while it still settles
            // the new window: it is asked again.
            Shell(resize, &status);
        }
        return now.Width() == client && now.Height() == 300;
    })) << XGeometry(window.NativeId()).Width();
    CatchUp();
    EXPECT_EQ(window.GetWindowRect().Width(), 100);
    window.Destroy();
}

TEST_F(HostFrameX11Test, TheOuterRectangleOfAToolWindowIsItsClientPlusItsFrameExtents) {
    HostWindow tool;
    const uint32_t style = HostStyle::kCaption | HostStyle::kSysMenu | HostStyle::kToolWindow;
    ASSERT_TRUE(Open(tool, u"HostToolFrameCheck", {400, 300, 640, 460}, style));
    HostRect extents;
    ASSERT_TRUE(FrameExtents(tool.NativeId(), &extents));
    CatchUp();
    const HostRect client = XGeometry(tool.NativeId());
    const HostRect outer = HostWindow::AdjustWindowRect(client, style);
    EXPECT_EQ(outer, (HostRect{client.left - extents.left, client.top - extents.top,
                               client.right + extents.right, client.bottom + extents.bottom}));
    tool.Destroy();
}

// Records the sizes it is given.
class SizeLog final : public HostWindow {
  public:
    std::vector<HostSizeKind> kinds;

  protected:
    void OnSize(HostSizeKind kind, int, int) override { kinds.push_back(kind); }
};

TEST_F(HostFrameX11Test, TheActiveWindowIsTheServersAndAMinimisedDialogHearsIt) {
    HostWindow frame;
    ASSERT_TRUE(Open(frame, u"HostActiveFrameCheck", {100, 100, 600, 500}, HostStyle::kOverlapped));
    SizeLog dialog;
    ASSERT_TRUE(Open(dialog, u"HostOwnedDialogCheck", {200, 200, 500, 400},
                     HostStyle::kCaption | HostStyle::kSysMenu | HostStyle::kMinimizeBox, &frame));
    for (HostWindow* w : {&frame, static_cast<HostWindow*>(&dialog), &frame}) {
        const std::string id = std::to_string(w->NativeId());
        // Asked again while it has not come (openbox may hand the activation on to an owned
        // window first).
        EXPECT_TRUE(PollUntil([&] {
            Shell("xdotool windowactivate " + id);
            CatchUp();
            return HostWindow::GetActiveWindow() == w &&
                   Trim(Shell("xdotool getactivewindow")) == id;
        })) << id;
    }
    Shell("xdotool windowminimize " + std::to_string(dialog.NativeId()));
    EXPECT_TRUE(PollUntil([&] {
        driver.Pump();
        return !dialog.kinds.empty() && dialog.kinds.back() == HostSizeKind::Minimized;
    }));
    dialog.Destroy();
    frame.Destroy();
}

TEST_F(HostFrameX11Test, ACompositingManagerIsSeenWhileItRuns) {
    EXPECT_FALSE(HostPopupWindow::IsCompositing());
    const std::string path = Trim(OrvRunForOutput("command -v xcompmgr"));
    ASSERT_FALSE(path.empty());
    XpChildProcess compositor;
    ASSERT_EQ(compositor.Start(XpFromUtf8(path), {}), kXpOk);
    EXPECT_TRUE(PollUntil([] { return HostPopupWindow::IsCompositing(); }));
    compositor.Kill();
    EXPECT_TRUE(PollUntil([] { return !HostPopupWindow::IsCompositing(); }));
}

TEST_F(HostFrameX11Test, APathTypedIntoTheOpenFileDialogIsAnswered) {
    HostWindow frame;
    ASSERT_TRUE(Open(frame, u"HostFileOwnerCheck", {100, 100, 600, 500}, HostStyle::kOverlapped));
    // Typed from another thread once the dialog shows, while the dialog runs its loop. A
    // Return the name's completion list took, or keys sent before the field had the focus, leave
    // the dialog open: the name is typed again until the dialog is gone, and a dialog that stays
    // is cancelled, so the test fails instead of waiting for ever.
    std::string found;
    std::thread typist([&found] {
        found = Trim(
            Shell("timeout 60 xdotool search --sync --onlyvisible --name '^Choose a program$'"));
        const std::string dialog = found.substr(0, found.find('\n'));
        if (dialog.empty()) {
            return;
        }
        const auto shown = [&dialog] {
            return Shell("xdotool search --onlyvisible --name '^Choose a program$'").find(dialog) !=
                   std::string::npos;
        };
        for (int attempt = 0; attempt < 3 && shown(); ++attempt) {
            Shell("xdotool windowactivate --sync " + dialog);
            Shell("xdotool key --window " + dialog + " ctrl+a");
            Shell("xdotool type --delay 20 /usr/bin/env");
            Shell("xdotool key Return");
            (void)PollUntil([&] { return !shown(); });
        }
        for (int attempt = 0; attempt < 20 && shown(); ++attempt) {
            Shell("xdotool windowactivate --sync " + dialog + " key Escape");
        }
    });
    HostOpenFileOptions options;
    options.title = u"Choose a program";
    options.folder = u"/tmp";
    options.executablesOnly = true;
    XpStringT path;
    EXPECT_TRUE(HostFileDialog::GetOpenFileName(&frame, options, &path));
    typist.join();
    EXPECT_FALSE(found.empty());
    EXPECT_EQ(XpToUtf8(path), "/usr/bin/env");
    frame.Destroy();
}

// A press in the bottom-right corner strip resizes through the window manager, anywhere else it
// moves the window.
class SystemDrag final : public HostWindow {
  public:
    int began = 0;  // the system moves and resizes the window manager took

  protected:
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override {
        const HostRect c = GetClientRect();
        if (button != HostMouseButton::Left) {
            return;
        }
        const bool corner = mouse.point.x >= c.right - 10 && mouse.point.y >= c.bottom - 10;
        if (corner ? BeginSystemResize(HostSizingEdge::kRight | HostSizingEdge::kBottom)
                   : BeginSystemMove()) {
            ++began;
        }
    }
};

TEST_F(HostFrameX11Test, APressInTheCornerStripResizesAndElsewhereMovesTheWindow) {
    SystemDrag window;
    ASSERT_TRUE(Open(window, u"HostSystemDragCheck", {300, 200, 700, 500}, HostStyle::kOverlapped));
    HostRect extents;
    ASSERT_TRUE(FrameExtents(window.NativeId(), &extents));
    const int width = 400 - extents.left - extents.right;
    const int height = 300 - extents.top - extents.bottom;
    ASSERT_TRUE(PollUntil([&] {
        CatchUp();
        return window.GetClientRect() == HostRect{0, 0, width, height} &&
               XGeometry(window.NativeId()).Width() == width;
    }));
    // Presses at a client point, moves by (dx, dy) and lets go once the window shows `done`.
    auto drag = [&](HostPoint at, int dx, int dy, const std::function<bool()>& done) {
        const HostPoint screen = window.ClientToScreen(at);
        const std::string want =
            "X=" + std::to_string(screen.x) + "\nY=" + std::to_string(screen.y) + "\n";
        Shell("xdotool mousemove " + std::to_string(screen.x) + " " + std::to_string(screen.y));
        EXPECT_TRUE(PollUntil([&] {
            return Shell("xdotool getmouselocation --shell").find(want) != std::string::npos;
        }));
        const int before = window.began;
        Shell("xdotool mousedown 1");
        EXPECT_TRUE(PollUntil([&] {
            CatchUp();
            return window.began > before;
        }));
        Shell("xdotool mousemove_relative -- " + std::to_string(dx) + " " + std::to_string(dy));
        // The window manager follows the pointer once it has taken it: a motion there and back
        // until it has.
        const bool followed = PollUntil([&] {
            Shell("xdotool mousemove_relative 1 0 mousemove_relative -- -1 0");
            CatchUp();
            return done();
        });
        Shell("xdotool mouseup 1");
        return followed;
    };
    EXPECT_TRUE(drag({width - 3, height - 3}, 40, 30, [&] {
        const HostRect g = XGeometry(window.NativeId());
        return g.Width() == width + 40 && g.Height() == height + 30;
    }));
    EXPECT_TRUE(PollUntil([&] {
        CatchUp();
        return window.GetClientRect() == HostRect{0, 0, width + 40, height + 30};
    }));
    // The window manager tells the window where it went once the move ends.
    const HostRect placed = window.GetWindowRect();
    const HostRect seen = XGeometry(window.NativeId());
    EXPECT_TRUE(drag({width / 2, height / 2}, 50, 40, [&] {
        const HostRect g = XGeometry(window.NativeId());
        return g.left == seen.left + 50 && g.top == seen.top + 40;
    }));
    EXPECT_TRUE(PollUntil([&] {
        CatchUp();
        return window.GetWindowRect() ==
               HostRect{placed.left + 50, placed.top + 40, placed.right + 50, placed.bottom + 40};
    })) << window.GetWindowRect().left
        << "," << window.GetWindowRect().top;
    window.Destroy();
}

// The left edges of this program's viewable override-redirect windows (its shown menus).
std::vector<int> OverrideRedirectLefts() {
    std::vector<int> lefts;
    const std::string ours = "\"" + QCoreApplication::applicationName().toStdString() + "\"";
    const std::string children = Shell("xwininfo -root -children");
    size_t at = 0;
    while ((at = children.find("     0x", at)) != std::string::npos) {
        const size_t end = children.find(' ', at + 5);
        const size_t line = children.find('\n', at);
        const std::string id = children.substr(at + 5, end - at - 5);
        const bool program = children.substr(at, line - at).find(ours) != std::string::npos;
        at = end;
        if (!program) {
            continue;
        }
        const std::string info = Shell("xwininfo -id " + id);
        if (info.find("Override Redirect State: yes") == std::string::npos ||
            info.find("Map State: IsViewable") == std::string::npos) {
            continue;
        }
        const size_t x = info.find("Absolute upper-left X:");
        if (x != std::string::npos) {
            lefts.push_back(std::atoi(info.c_str() + x + 22));
        }
    }
    return lefts;
}

// A bar of two buttons whose menus follow Left and Right as a tool bar's menus do: the hook of
// the open menu closes it and the next button's menu opens at that button.
TEST_F(HostFrameX11Test, RightInAnOpenMenuMovesItToTheNextButton) {
    HostWindow bar;
    ASSERT_TRUE(Open(bar, u"HostMenuBarCheck", {300, 300, 700, 500}, HostStyle::kOverlapped));
    CatchUp();
    const HostPoint buttons[2] = {bar.ClientToScreen({0, 24}), bar.ClientToScreen({80, 24})};
    std::vector<int> seen[2];
    std::thread typist([&] {
        for (int i = 0; i < 2; ++i) {
            EXPECT_TRUE(PollUntil([&] {
                seen[i] = OverrideRedirectLefts();
                return seen[i] == std::vector<int>{buttons[i].x};
            })) << i
                << ": " << seen[i].size() << " windows, wanted one at " << buttons[i].x;
            Shell(i == 0 ? "xdotool key Right" : "xdotool key Escape");
        }
    });
    HostMenu menu;
    menu.Append(HostMenuItem::Command(0xF060, u"&Close"));
    menu.Append(HostMenuItem::Command(0xF020, u"Mi&nimize"));
    int opened = 0;
    for (int button = 0; button >= 0 && button < 2; ++opened) {
        int next = -1;
        HostMenuView::SetNextTrackHook([&next, button](const HostMenuTrackEvent& e) {
            if (e.kind == HostMenuTrackEvent::Kind::Key && e.key == HostKey::Right &&
                !e.activePopup) {
                next = button + 1;
                HostMenuView::CancelTracking();
                return true;
            }
            return false;
        });
        EXPECT_EQ(menu.Track(HostTrack::kReturnCommand | HostTrack::kSelectFirst, buttons[button],
                             nullptr, bar.Handle()),
                  0u);
        button = next;
    }
    typist.join();
    EXPECT_EQ(opened, 2);
    bar.Destroy();
}

}  // namespace
