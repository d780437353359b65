// The main frame's menu bar against a real X server with openbox, driven by xdotool from a
// thread of its own while the frame's thread runs its menus: Alt alone paints the first button in
// the highlight colour (read with ImageMagick's import) and takes it back; Alt with the letter of
// "&View" opens that menu (an override-redirect window at the button's left edge, as xwininfo
// lists the root's children) with its first enabled item in the highlight colour; Right replaces it
// by the next button's menu (after the last, the first's), and so does the pointer moved onto
// another button; a click on the open button closes it; Esc on the bar gives the focus back.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/MainFrame.h"
#include "app/tests/AppMainFramePlacement.h"
#include "app/x11tests/AppX11Screen.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"

namespace {

using x11test::Shell;

const bool kBarsUseWindowSystem = x11test::UseOpenbox();

// The root's pixel at (x, y) as 0xRRGGBB, read by import; -1 when it cannot be read.
long RootPixel(int x, int y) {
    const std::string hex =
        x11test::Trim(Shell("import -window root -crop 1x1+" + std::to_string(x) + "+" +
                            std::to_string(y) + " -depth 8 rgb:- | od -An -tx1 | tr -d ' \\n'"));
    return hex.size() == 6 ? std::strtol(hex.c_str(), nullptr, 16) : -1;
}

long Rgb(XpColorRef colour) {
    return static_cast<long>((colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF));
}

class MainFrameBarsX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kBarsUseWindowSystem);
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
    }

    FfTestApplication app_;
    HostTestDriver driver_;
};

TEST_F(MainFrameBarsX11Test, AltAndTheMenuLettersWorkTheMenuBarOnTheScreen) {
    MainFrame frame;
    apptest::OpenCancelledFirstStart(driver_, frame);
    ASSERT_TRUE(apptest::ShowFrameOnScreen(driver_, frame));
    ToolBarMenu* bar = frame.GetMenuBar();
    ASSERT_NE(bar, nullptr);
    HostWindow* view = frame.GetView();
    ASSERT_NE(view, nullptr);
    view->SetFocus();
    // The buttons' rectangles on the screen, and where the View menu is.
    driver_.Pump();
    std::vector<HostRect> buttons;
    int viewIndex = -1;
    for (int i = 0; i < bar->GetButtonCount(); ++i) {
        const HostRect r = bar->GetItemRect(i);
        const HostPoint a = bar->ClientToScreen({r.left, r.top});
        buttons.push_back({a.x, a.y, a.x + r.Width(), a.y + r.Height()});
        if (bar->GetMenu().At(i).text == u"&View") {
            viewIndex = i;
        }
    }
    ASSERT_GE(viewIndex, 0);
    ASSERT_LT(viewIndex + 1, static_cast<int>(buttons.size()));
    const int last = static_cast<int>(buttons.size()) - 1;
    const long highlight = Rgb(HostSysColors::Get(HostSysColor::Highlight));
    // A point of a button away from its text.
    const auto edgeOf = [&](int i) {
        return RootPixel(buttons[static_cast<size_t>(i)].left + 1,
                         buttons[static_cast<size_t>(i)].top + 1);
    };
    const int top = buttons[0].bottom;
    // The menu of button i is open (its sub-menu may be too), no other button's.
    const auto opensAt = [&](int i) {
        const std::vector<int> lefts = apptest::PopupLefts(top);
        for (int j = 0; j < static_cast<int>(buttons.size()); ++j) {
            const bool open = std::find(lefts.begin(), lefts.end(),
                                        buttons[static_cast<size_t>(j)].left) != lefts.end();
            if (open != (j == i)) {
                return false;
            }
        }
        return true;
    };
    // An item of button i's menu in the highlight colour (the first enabled one, chosen by
    // the keyboard).
    const auto itemSelected = [&](int i) {
        const int x = buttons[static_cast<size_t>(i)].left + 3;
        const std::string column =
            Shell("import -window root -crop 1x400+" + std::to_string(x) + "+" +
                  std::to_string(top) + " -depth 8 rgb:- | od -An -v -tx1 | tr -d ' \\n'");
        char wanted[8];
        std::snprintf(wanted, sizeof wanted, "%06lx", highlight);
        for (size_t at = 0; at + 6 <= column.size(); at += 6) {
            if (column.compare(at, 6, wanted) == 0) {
                return true;
            }
        }
        return false;
    };
    // Esc until no menu is open (a sub-menu that opened with its item closes first).
    const auto escapeAll = [&] {
        if (!apptest::PopupLefts(top).empty()) {
            Shell("xdotool key Escape");
        }
        return apptest::PopupLefts(top).empty();
    };

    std::atomic<bool> done{false};
    std::vector<std::string> failures;
    std::thread user([&] {
        const auto expect = [&](const char* what, const std::function<bool()>& check) {
            if (!x11test::PollUntil(check)) {
                std::string state = std::string(what) + "; menus at the bar's bottom:";
                for (const int left : apptest::PopupLefts(top)) {
                    state += " " + std::to_string(left);
                }
                Shell("import -window root " +
                      OrvShellQuote(::testing::TempDir() + "menu-bar-" +
                                    std::to_string(failures.size()) + ".png"));
                failures.push_back(state);
            }
        };
        Shell("xdotool mousemove 1900 1060");
        Shell("xdotool key alt");
        expect("Alt paints the first button in the highlight colour",
               [&] { return edgeOf(0) == highlight; });
        Shell("xdotool key alt");
        expect("Alt again takes the highlight back", [&] { return edgeOf(0) != highlight; });
        Shell("xdotool key alt+v");
        expect("Alt+V opens the View menu at its button's left edge",
               [&] { return opensAt(viewIndex); });
        expect("the View menu opens with an item in the highlight colour",
               [&] { return itemSelected(viewIndex); });
        Shell("xdotool key Right");
        expect("Right opens the next button's menu", [&] { return opensAt(viewIndex + 1); });
        expect("Escape closes the menus", escapeAll);
        Shell("xdotool key alt+h");
        expect("Alt+H opens the last menu", [&] { return opensAt(last); });
        Shell("xdotool key Right");
        expect("Right after the last opens the first", [&] { return opensAt(0); });
        const HostRect& target = buttons[static_cast<size_t>(viewIndex)];
        Shell("xdotool mousemove " + std::to_string((target.left + target.right) / 2) + " " +
              std::to_string((target.top + target.bottom) / 2));
        expect("the pointer on another button opens its menu", [&] { return opensAt(viewIndex); });
        Shell("xdotool click 1");
        expect("a click on the open button closes it",
               [&] { return apptest::PopupLefts(top).empty(); });
        Shell("xdotool mousemove 1900 1060");
        Shell("xdotool key alt");
        expect("Alt gives the bar the focus", [&] { return edgeOf(0) == highlight; });
        Shell("xdotool key Escape");
        expect("Escape takes the highlight back", [&] { return edgeOf(0) != highlight; });
        done = true;
    });
    const bool finished = driver_.PumpUntil([&] { return done.load(); }, 600000);
    user.join();
    EXPECT_TRUE(finished);
    for (const std::string& failure : failures) {
        ADD_FAILURE() << failure;
    }
    driver_.Pump();
    // Esc gave the focus back to the view.
    EXPECT_EQ(HostWindow::GetFocus(), view->Handle());
    frame.Destroy();
}

}  // namespace
