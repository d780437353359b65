// Menu models, accelerator tables with their key texts, and the display's monitor look-ups.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/uicore/HostAccelerators.h"
#include "host/uicore/HostDisplayFake.h"
#include "host/uicore/HostMenu.h"

namespace {

// Checks menus, shortcut tables and the choice of a monitor as plain objects, without a real
// window or screen. SortMenu builds what the menu tests share: a command at position 0, a
// separator at 1 and a popup at 2 whose sub-menu holds 32946 and 32947. The accelerator tests go
// from text to key and back, then look keys up in a table. A presenter and a display are installed
// as raw pointers to local objects, so the test that installs one takes it out again before that
// object dies.
HostMenu SortMenu() {
    HostMenu sort;
    sort.Append(HostMenuItem::Command(32946, u"&Date taken"));
    sort.Append(HostMenuItem::Command(32947, u"&Name"));
    HostMenu menu;
    menu.Append(HostMenuItem::Command(32964, u"&Open"));
    menu.Append(HostMenuItem::Separator());
    menu.Append(HostMenuItem::Popup(u"&Sort by", std::move(sort)));
    return menu;
}

TEST(HostMenu, PositionsIdsAndTheDepthFirstSearch) {
    HostMenu menu = SortMenu();
    ASSERT_EQ(menu.Count(), 3);
    EXPECT_EQ(menu.IdAt(0), 32964u);
    EXPECT_EQ(menu.IdAt(1), 0u);
    EXPECT_EQ(menu.IdAt(2), HostMenu::kPopupId);
    // A position past the end answers 0, the same as the separator at position 1.
    EXPECT_EQ(menu.IdAt(3), 0u);
    EXPECT_EQ(menu.PositionOf(32947), -1);  // only in the sub-menu
    ASSERT_NE(menu.Find(32947), nullptr);
    EXPECT_EQ(menu.Find(32947)->text, u"&Name");
    EXPECT_EQ(menu.Find(1), nullptr);
    EXPECT_EQ(menu.SubMenuAt(2)->PositionOf(32947), 1);
    EXPECT_EQ(menu.SubMenuAt(0), nullptr);

    menu.Insert(1, HostMenuItem::Command(32961, u"&Delete"));
    // A position beyond the end appends: with four items present, 99 puts the separator at
    // position 4.
    menu.Insert(99, HostMenuItem::Separator());
    EXPECT_EQ(menu.IdAt(1), 32961u);
    EXPECT_EQ(menu.Count(), 5);
    // The later position goes first, so that removing it doesn't shift the other. Without the
    // items at 4 and 0, Delete moves from 1 to 0.
    menu.Remove(4);
    menu.Remove(0);
    EXPECT_EQ(menu.IdAt(0), 32961u);
    EXPECT_EQ(menu.Count(), 3);
}

TEST(HostMenu, ACopyIsIndependentOfItsOriginal) {
    const HostMenu original = SortMenu();
    HostMenu copy = original;
    // Changes an item inside the sub-menu, which would show in the original too if a copy shared
    // its sub-menus.
    copy.Find(32946)->checked = true;
    copy.SubMenuAt(2)->Remove(1);
    EXPECT_FALSE(original.Find(32946)->checked);
    EXPECT_EQ(original.SubMenuAt(2)->Count(), 2);
    EXPECT_EQ(copy.SubMenuAt(2)->Count(), 1);
}

TEST(HostMenu, TrackGoesThroughTheInstalledPresenter) {
    const HostMenu menu = SortMenu();
    EXPECT_EQ(menu.Track(0, {1, 2}, nullptr, HostWindowHandle()), 0u);  // none installed
    struct Presenter : IHostMenuPresenter {
        uint32_t flags = 0;
        HostPoint point;
        HostRect exclude;
        int count = 0;
        uint32_t Track(const HostMenu& m, uint32_t f, HostPoint p, const HostRect* e,
                       HostWindowHandle) override {
            count = m.Count();
            flags = f;
            point = p;
            // The rectangle is optional and belongs to the caller, so its value is copied rather
            // than the pointer kept.
            exclude = e ? *e : HostRect{};
            return 32946;
        }
    } presenter;
    // SetPresenter hands back the previous presenter; null here also shows that no earlier test
    // left one installed.
    EXPECT_EQ(HostMenu::SetPresenter(&presenter), nullptr);
    const HostRect button{10, 20, 34, 44};
    EXPECT_EQ(menu.Track(HostTrack::kVertical | HostTrack::kReturnCommand, {10, 44}, &button,
                         HostWindowHandle()),
              32946u);
    EXPECT_EQ(presenter.count, 3);
    // Compared with a literal, so a changed value of either flag constant is noticed as well as a
    // flag lost on the way.
    EXPECT_EQ(presenter.flags, 0x140u);
    EXPECT_EQ(presenter.point, (HostPoint{10, 44}));
    EXPECT_EQ(presenter.exclude, button);
    EXPECT_EQ(HostMenu::SetPresenter(nullptr), &presenter);
}

TEST(HostAccelerators, KeyTextsReadAndWriteBack) {
    struct Case {
        const char* text;
        HostKey key;
        uint32_t modifiers;
        const char* written;  // null: as given
    };
    // Some keys are given as numbers to pin the codes themselves. Function keys are consecutive:
    // F6 is 0x75, so F11 is 0x75 + 5 = 0x7A. The lower-case row shows that reading ignores case
    // and the order of modifiers, while writing uses one fixed form.
    const Case cases[] = {
        {"Ctrl+A", HostKey::A, HostModifiers::kControl, nullptr},
        {"Ctrl+Shift+I", HostKeyOf('I'), HostModifiers::kControl | HostModifiers::kShift, nullptr},
        {"shift+ctrl+a", HostKey::A, HostModifiers::kControl | HostModifiers::kShift,
         "Ctrl+Shift+A"},
        {"Alt+Left", HostKey::Left, HostModifiers::kAlt, nullptr},
        {"Delete", HostKey::Delete, 0, nullptr},
        {"F5", HostFunctionKey(5), 0, nullptr},
        {"Shift+F6", static_cast<HostKey>(0x75), HostModifiers::kShift, nullptr},
        {"F11", static_cast<HostKey>(0x7A), 0, nullptr},
        {"Ctrl+Num7", static_cast<HostKey>(0x67), HostModifiers::kControl, nullptr},
        {"PageDown", static_cast<HostKey>(0x22), 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        HostKey key = HostKey::None;
        HostModifiers modifiers;
        ASSERT_TRUE(HostAccelerators::ParseKeys(c.text, key, modifiers));
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(modifiers.Bits(), c.modifiers);
        EXPECT_EQ(HostAccelerators::FormatKeys(key, modifiers), c.written ? c.written : c.text);
    }
    // In turn: no text, a modifier without a key, a modifier given twice, an unknown modifier,
    // function keys above and below the range, a key name with an extra letter, and a lone plus
    // sign.
    for (const char* bad : {"", "Ctrl+", "Ctrl+Ctrl+A", "Hyper+A", "F25", "F0", "Enterr", "+"}) {
        HostKey key;
        HostModifiers modifiers;
        EXPECT_FALSE(HostAccelerators::ParseKeys(bad, key, modifiers)) << bad;
    }
}

TEST(HostAccelerators, TheModifiersMustMatchExactlyAndButtonsDoNotCount) {
    HostAccelerators table(
        {{HostKey::A, HostModifiers(HostModifiers::kControl), 32987},
         {HostKey::A, HostModifiers(HostModifiers::kControl | HostModifiers::kShift), 32986},
         {HostKey::A, HostModifiers(HostModifiers::kControl), 1}});
    EXPECT_EQ(table.Entries().size(), 2u);  // the second Ctrl+A kept the first command
    EXPECT_EQ(table.Find(HostKey::A, HostModifiers(HostModifiers::kControl)), 32987u);
    EXPECT_EQ(
        table.Find(HostKey::A, HostModifiers(HostModifiers::kControl | HostModifiers::kLeftButton)),
        32987u);
    EXPECT_EQ(
        table.Find(HostKey::A, HostModifiers(HostModifiers::kControl | HostModifiers::kShift)),
        32986u);
    EXPECT_EQ(table.Find(HostKey::A, HostModifiers()), 0u);
    // An extra modifier is no match either: Ctrl+Alt+A must not fall back to the entry for Ctrl+A.
    EXPECT_EQ(table.Find(HostKey::A, HostModifiers(HostModifiers::kControl | HostModifiers::kAlt)),
              0u);
}

TEST(HostDisplay, MonitorsOfPointsRectanglesAndWindows) {
    HostDisplayFake display;
    EXPECT_EQ(display.PrimaryMonitor(), 0);
    // Two monitors side by side, the primary one second in platform order.
    display.SetMonitors({{{1920, 0, 3200, 1024}, {1920, 0, 3200, 1000}, false},
                         {{0, 0, 1920, 1080}, {0, 30, 1920, 1080}, true}});
    // The index is the place in the list given to SetMonitors, so the primary monitor need not be
    // 0.
    EXPECT_EQ(display.PrimaryMonitor(), 1);
    struct PointCase {
        HostPoint p;
        int monitor;
    };
    // Right and bottom edges are exclusive: x 1920 is on monitor 0, x 1919 on monitor 1. The last
    // three points are on no monitor and go to the nearest. (2500, 1050) lies just under the 1024
    // high monitor 0 but about 580 to the right of monitor 1.
    for (const PointCase& c :
         {PointCase{{100, 100}, 1}, PointCase{{1920, 0}, 0}, PointCase{{1919, 1079}, 1},
          PointCase{{2500, 1050}, 0}, PointCase{{-50, 500}, 1}, PointCase{{5000, 10}, 0}}) {
        EXPECT_EQ(display.MonitorFromPoint(c.p), c.monitor) << c.p.x << "," << c.p.y;
    }
    // The larger overlap decides: 1800 to 2100 has 120 columns on monitor 1 and 180 on monitor 0.
    // In the next line the shares are 220 and 80, so monitor 1 wins.
    EXPECT_EQ(display.MonitorFromRect({1800, 0, 2100, 100}), 0);  // mostly on the right one
    EXPECT_EQ(display.MonitorFromRect({1700, 0, 2000, 100}), 1);
    EXPECT_EQ(display.MonitorFromRect({3300, 2000, 3400, 2100}), 0);  // off screen: nearest

    // Slot 5, generation 1. The fake uses the handle only as a key, so no receiver has to exist
    // behind it.
    const HostWindowHandle window = HostWindowHandle::FromValue(uint64_t{5} << 32 | 1);
    EXPECT_EQ(display.MonitorFromWindow(window), -1);
    display.SetWindowRect(window, {2000, 100, 2400, 400});
    EXPECT_EQ(display.MonitorFromWindow(window), 0);

    display.SetMonitors({});
    EXPECT_EQ(display.MonitorFromPoint({0, 0}), -1);
    EXPECT_EQ(display.PrimaryMonitor(), -1);

    EXPECT_EQ(IHostDisplay::Install(&display), nullptr);
    EXPECT_EQ(IHostDisplay::Installed(), &display);
    EXPECT_EQ(IHostDisplay::Install(nullptr), &display);
}

}  // namespace
