// Windows on the offscreen platform: input as the handlers see it (mouse-key flags, message
// times, wheel notches, key codes), the window's own scroll bars, invalidation from other
// threads, placement in work-area coordinates, destruction of window trees and the order of
// the broadcasts. Expected values come from the conventional numbers (mouse-key bits, virtual
// key codes, scroll codes) and the documented clamping rule of scroll positions.
#include "host/ui/HostWindow.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPalette>
#include <QScrollBar>
#include <QWidget>

#include <atomic>
#include <thread>

#include "host/ui/HostControls.h"
#include "host/ui/HostDeferredPositions.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"
#include "host/uicore/HostDisplayFake.h"
#include "host/uicore/HostMessageQueue.h"

namespace {

using uitest::RecordingWindow;

// GoogleTest builds a new fixture object for each test, so each starts with its own driver and no
// state of an earlier test's windows.
class HostWindowTest : public HostUiTest {
  protected:
    HostTestDriver driver;
};

// The cases run in order against one pair of windows. Each point is given in the client
// coordinates of the top window, also when the child is the one to hear of it: the child lies at
// 200,150, so a press at 210,170 reaches it as 10,20.
TEST_F(HostWindowTest, MouseInputCarriesTheFlagsAndTheEventTime) {
    RecordingWindow top;
    ASSERT_TRUE(top.CreateTop({100, 100, 500, 400}));
    RecordingWindow child;
    ASSERT_TRUE(child.CreateChild(top, {200, 150, 300, 250}, 7));
    driver.Show(top);

    using K = HostModifiers;
    struct Case {
        const char* what;
        HostMouseButton button;
        HostPoint at;  // in the top window
        uint32_t mk;
        uint32_t time;
        RecordingWindow* receiver;
        HostPoint point;  // in the receiver
        // The bits add up: left with Shift is 1 + 4 = 0x05, right with Ctrl is 2 + 8 = 0x0A. The
        // X1 button is expected as 0x20. The release passes no modifiers, so its flags are 0: the
        // button that went up no longer counts as held.
        uint32_t flags;   // the mouse-key bits: left 1, right 2, Shift 4, Ctrl 8, middle 0x10
    } const cases[] = {
        {"down",
         HostMouseButton::Left,
         {10, 20},
         K::kLeftButton | K::kShift,
         1234,
         &top,
         {10, 20},
         0x05},
        {"up", HostMouseButton::Left, {11, 21}, 0, 1300, &top, {11, 21}, 0x00},
        {"down",
         HostMouseButton::Right,
         {30, 40},
         K::kRightButton | K::kControl,
         2000,
         &top,
         {30, 40},
         0x0A},
        {"down", HostMouseButton::Middle, {50, 60}, K::kMiddleButton, 2100, &top, {50, 60}, 0x10},
        {"down", HostMouseButton::X1, {50, 60}, K::kXButton1, 2200, &top, {50, 60}, 0x20},
        {"double", HostMouseButton::Left, {12, 22}, K::kLeftButton, 2300, &top, {12, 22}, 0x01},
        // A press over a child goes to the child, in its client coordinates.
        {"down", HostMouseButton::Left, {210, 170}, K::kLeftButton, 2400, &child, {10, 20}, 0x01},
    };
    for (const Case& c : cases) {
        // The count is taken before the input, so the check below demands exactly one more record
        // at the receiver. It also makes sure that back() has an element to return.
        const size_t before = c.receiver->mice.size();
        if (std::string(c.what) == "down") {
            driver.Press(top, c.button, c.at, c.mk, c.time);
        } else if (std::string(c.what) == "up") {
            driver.Release(top, c.button, c.at, c.mk, c.time);
        } else {
            driver.DoubleClick(top, c.button, c.at, c.mk, c.time);
        }
        ASSERT_EQ(c.receiver->mice.size(), before + 1) << c.what << " at " << c.at.x;
        const RecordingWindow::Mouse& m = c.receiver->mice.back();
        EXPECT_EQ(m.what, c.what);
        EXPECT_EQ(m.button, c.button);
        EXPECT_EQ(m.mouse.point, c.point) << c.what << " at " << c.at.x;
        EXPECT_EQ(m.mouse.flags, c.flags) << c.what << " at " << c.at.x;
        EXPECT_EQ(m.mouse.time, c.time);
    }
}

// A notch is 120 units, and a window hears whole notches only. With 100, 20, 100 the first two
// make 120 and are reported, and the last 100 stays as a remainder. With 90, -90, -30 the turn
// drops the 90, then -90 and -30 make one notch of -120. A delta of -360 arrives as three calls of
// -120, not as one.
TEST_F(HostWindowTest, FineWheelDeltasAreSummedToNotches) {
    struct Case {
        std::vector<int> deltas;
        std::vector<int> notches;
    } const cases[] = {
        {{120}, {120}},
        {{40, 40, 40}, {120}},
        {{-360}, {-120, -120, -120}},
        {{100, 20, 100}, {120}},
        {{240, -30}, {120, 120}},
        // A turn the other way starts afresh.
        {{60, -60, 60}, {}},
        {{90, -90, -30}, {-120}},
    };
    for (const Case& c : cases) {
        // A new window for each case keeps the notches of the earlier cases out of the list
        // compared below.
        RecordingWindow w;
        ASSERT_TRUE(w.CreateTop({0, 0, 300, 200}));
        driver.Show(w);
        for (int d : c.deltas) {
            driver.WheelDelta(w, {50, 50}, d);
        }
        EXPECT_EQ(w.wheel, c.notches) << "first delta " << c.deltas.front();
    }
}

// The point lies over the child, which records each notch but answers that it did not use it. Two
// notches down are therefore seen twice by the child and twice by the top window. If a notch went
// on only once per turn of the wheel, the top window's list would be one short.
TEST_F(HostWindowTest, AWheelNotchTheWindowDoesNotUseGoesToItsParent) {
    RecordingWindow top;
    ASSERT_TRUE(top.CreateTop({0, 0, 400, 300}));
    RecordingWindow child;
    ASSERT_TRUE(child.CreateChild(top, {10, 10, 200, 200}, 3));
    child.wheelHandled = false;
    driver.Show(top);
    driver.Wheel(top, {50, 50}, -2);
    EXPECT_EQ(child.wheel, (std::vector<int>{-120, -120}));
    EXPECT_EQ(top.wheel, (std::vector<int>{-120, -120}));
}

// The key code names the key, not the character: A gives 0x41 with and without Shift, and only the
// text differs. Keys without a character (PageDown, Left, F5) must leave the text empty, while
// Return, Escape and Back do deliver their control characters.
TEST_F(HostWindowTest, KeysArriveAsKeyCodesWithTheirCharacters) {
    RecordingWindow w;
    ASSERT_TRUE(w.CreateTop({0, 0, 300, 200}, HostStyle::kOverlapped | HostStyle::kTabStop));
    driver.Show(w);
    // The key cases come after the window is shown and has the focus, as keyboard input goes to
    // the focused window.
    w.SetFocus();
    struct Case {
        HostKey key;
        uint32_t modifiers;
        int code;  // the virtual-key value
        std::u16string text;
    } const cases[] = {
        {HostKey::A, HostModifiers::kShift, 0x41, u"A"},
        {HostKey::A, 0, 0x41, u"a"},
        {HostKey::Digit0, 0, 0x30, u"0"},
        {HostKey::PageDown, 0, 0x22, u""},
        {HostKey::Left, HostModifiers::kControl, 0x25, u""},
        {HostFunctionKey(5), 0, 0x74, u""},
        {HostKey::Return, 0, 0x0D, u"\r"},
        {HostKey::Escape, 0, 0x1B, u"\x1b"},
        {HostKey::Back, 0, 0x08, u"\b"},
    };
    for (const Case& c : cases) {
        // Both records are emptied for each case, so that index 0 is this case's key and the text
        // holds nothing from the one before.
        w.keys.clear();
        w.chars.clear();
        driver.Key(w, c.key, HostModifiers(c.modifiers));
        ASSERT_EQ(w.keys.size(), 1u) << c.code;
        EXPECT_EQ(static_cast<int>(w.keys[0].first), c.code);
        EXPECT_EQ(w.keys[0].second, c.modifiers) << c.code;
        EXPECT_EQ(w.chars, c.text) << c.code;
    }
}

TEST_F(HostWindowTest, OwnScrollBarMovesOnlyWhenTheWindowSetsIt) {
    RecordingWindow w;
    ASSERT_TRUE(w.CreateTop({0, 0, 400, 300}, HostStyle::kOverlapped | HostStyle::kVScroll));
    driver.Show(w);
    w.ShowScrollBar(HostBar::Vertical, true);
    // The test takes hold of the Qt bar itself, to work it as a user would and to compare its
    // value with what the window reports.
    auto* bar = w.OuterWidget()->findChild<QScrollBar*>();
    ASSERT_NE(bar, nullptr);

    // The position stays within [min, max - (page - 1)]; the bar's own maximum is that limit.
    struct Case {
        // Worked limits: 0 to 999 with page 100 ends at 999 - 99 = 900, so 950 becomes 900. Range
        // 0 to 1 with page 2 ends at 0. Page 0 takes nothing off, so 25 in the range 10 to 20
        // becomes 20. Page 1000 covers the whole range and leaves only 0.
        int min, max;
        uint32_t page;
        int pos, expected;
    } const cases[] = {
        {0, 999, 100, 950, 900}, {0, 999, 100, -5, 0}, {0, 999, 100, 400, 400},
        {0, 1, 2, 1, 0},         {10, 20, 0, 25, 20},  {0, 999, 1000, 3, 0},
    };
    for (const Case& c : cases) {
        HostScrollInfo info;
        info.mask = HostScrollInfo::kRange | HostScrollInfo::kPage | HostScrollInfo::kPos;
        info.min = c.min;
        info.max = c.max;
        info.page = c.page;
        info.pos = c.pos;
        EXPECT_EQ(w.SetScrollInfo(HostBar::Vertical, info), c.expected) << c.max << " " << c.pos;
        // The page is made an int before 1 is subtracted, since an unsigned page of 0 would wrap
        // round to a huge number. The outer maximum keeps the limit from falling below the range's
        // start.
        EXPECT_EQ(bar->maximum(),
                  std::max(c.min, c.max - std::max(static_cast<int>(c.page) - 1, 0)));
        EXPECT_EQ(bar->value(), c.expected);
    }

    // The loop left a page that fills the range, so a range with room to move is set again. The
    // mask stays at its default here, and the 500 expected further down depends on that default
    // including the position.
    HostScrollInfo info;
    info.min = 0;
    info.max = 999;
    info.page = 100;
    info.pos = 500;
    w.SetScrollInfo(HostBar::Vertical, info);
    // Emptied here so that the comparison below sees just the four actions that follow.
    w.vscrolls.clear();
    // Qt's own steps (arrow, page, a thumb drag) are reported and taken back.
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderPageStepSub);
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    bar->setSliderPosition(700);
    // The order counts as well as the codes. Only the thumb drag carries a position; the other
    // three report 0.
    EXPECT_EQ(w.vscrolls,
              (std::vector<std::pair<HostScrollCode, int>>{{HostScrollCode::LineDown, 0},
                                                           {HostScrollCode::PageUp, 0},
                                                           {HostScrollCode::Bottom, 0},
                                                           {HostScrollCode::ThumbTrack, 700}}));
    // The bar is back at 500 although the last action asked for 700. The 700 survives only as the
    // track position, and the position moves when the window itself sets it, as the last lines do.
    EXPECT_EQ(bar->value(), 500);
    EXPECT_EQ(w.GetScrollPos(HostBar::Vertical), 500);
    EXPECT_EQ(w.GetScrollInfo(HostBar::Vertical).trackPos, 700);
    EXPECT_EQ(w.SetScrollPos(HostBar::Vertical, 700), 700);
    EXPECT_EQ(bar->value(), 700);
}

// All hundred calls must be accepted, yet they share one pending message and so lead to one paint.
TEST_F(HostWindowTest, InvalidationFromAnotherThreadIsOnePaint) {
    RecordingWindow w;
    ASSERT_TRUE(w.CreateTop({0, 0, 300, 200}));
    driver.Show(w);
    // Read after the window is shown, so the paint that showing caused is not counted.
    const int before = w.paints;
    const HostWindowHandle h = w.Handle();
    std::atomic<int> accepted{0};
    std::thread worker([&] {
        for (int i = 0; i < 100; ++i) {
            accepted += HostWindow::InvalidateFromAnyThread(h) ? 1 : 0;
        }
    });
    // The worker is joined before the main thread pumps. Pumping while it still posted could
    // handle one request and let a later one start a second paint.
    worker.join();
    EXPECT_EQ(accepted.load(), 100);
    EXPECT_TRUE(HostMessageQueue::Instance().IsPending(h, HostMsg::kInvalidate));
    driver.Pump();
    EXPECT_EQ(w.paints, before + 1);
    w.Destroy();
    // The handle was copied before the window went, and a handle whose window is destroyed must be
    // refused with false.
    EXPECT_FALSE(HostWindow::InvalidateFromAnyThread(h));
}

// Work-area coordinates differ from screen coordinates by the distance between the monitor's
// corner and its work area's corner: 40 down on the left monitor, 1980 - 1920 = 60 across on the
// right one. So 100,100 lies at 100,140 on the screen, and 2000,50 at 2060,50.
TEST_F(HostWindowTest, PlacementIsInTheWorkAreaCoordinatesOfItsMonitor) {
    // Left: a panel along the top; right: a panel along its left edge.
    HostUiTestEnvironment::Display().SetMonitors(
        {{{0, 0, 1920, 1080}, {0, 40, 1920, 1080}, true},
         {{1920, 0, 3840, 1080}, {1980, 0, 3840, 1080}, false}});
    struct Case {
        HostRect normal;  // work-area coordinates
        HostRect screen;  // where the window lies
    } const cases[] = {
        {{100, 100, 500, 400}, {100, 140, 500, 440}},
        {{2000, 50, 2600, 450}, {2060, 50, 2660, 450}},
    };
    for (const Case& c : cases) {
        RecordingWindow w;
        // The window starts on the left monitor in both cases. The second case thus shows that the
        // offset comes from the monitor of the rectangle asked for, not from the one the window is
        // on; the left one's would give 2000,90.
        ASSERT_TRUE(w.CreateTop({0, 0, 200, 100}));
        w.SetPlacement({HostShow::Normal, c.normal});
        EXPECT_EQ(w.GetWindowRect(), c.screen);
        // Reading the placement takes the same offset off again, so the rectangle comes back
        // unchanged.
        EXPECT_EQ(w.GetPlacement(), (HostPlacement{HostShow::Normal, c.normal}));
    }
}

// The limits apply to the outer size, in both directions: 400 x 300 is raised to 880 x 560, 900 x
// 600 lies between the limits and stays, and 4000 x 3000 is cut to 1920 x 1080.
TEST_F(HostWindowTest, TheTrackingSizeLimitsHoldForResizes) {
    RecordingWindow w;
    w.limits.minTrackSize = {880, 560};
    w.limits.maxTrackSize = {1920, 1080};
    ASSERT_TRUE(w.CreateTop({0, 0, 1000, 700}));
    struct Case {
        HostRect asked;
        int width, height;
    } const cases[] = {
        {{0, 0, 400, 300}, 880, 560},
        {{0, 0, 900, 600}, 900, 600},
        {{0, 0, 4000, 3000}, 1920, 1080},
    };
    for (const Case& c : cases) {
        w.Move(c.asked);
        EXPECT_EQ(w.GetWindowRect().Width(), c.width);
        EXPECT_EQ(w.GetWindowRect().Height(), c.height);
    }
}

// Destroying the top window takes its two children and also the top level it owns. Each must
// record exactly one event, so a window reached by two routes would fail here.
TEST_F(HostWindowTest, DestroyTakesTheChildrenAndDropsTheirMessages) {
    RecordingWindow top;
    top.name = "top";
    ASSERT_TRUE(top.CreateTop({0, 0, 300, 200}));
    RecordingWindow a;
    a.name = "a";
    ASSERT_TRUE(a.CreateChild(top, {0, 0, 50, 50}, 1));
    RecordingWindow b;
    b.name = "b";
    ASSERT_TRUE(b.CreateChild(top, {60, 0, 110, 50}, 2));
    RecordingWindow owned;
    owned.name = "owned";
    ASSERT_TRUE(owned.CreateTop({10, 10, 100, 100}, HostStyle::kOverlapped, &top));

    // Its destructor counts, so a total of 1 means the payload was freed and freed once. It can be
    // copied, and a temporary copy made on the way would raise the total too.
    struct Counted {
        explicit Counted(int* n) : n_(n) {}
        ~Counted() { ++*n_; }
        int* n_;
    };
    int freed = 0;
    // The handle is kept apart because it is looked up after the window is gone, when it must lead
    // to no window.
    const HostWindowHandle ha = a.Handle();
    ASSERT_TRUE(HostMessageQueue::Instance().Post(ha, HostMsg::App(1), 0, 0,
                                                  HostPayload::Make<Counted>(&freed)));
    top.Destroy();
    for (auto* w : {&top, &owned, &b, &a}) {
        ASSERT_EQ(w->events.size(), 1u) << w->name;
        EXPECT_FALSE(w->IsCreated()) << w->name;
    }
    // Checked before the pump: the payload is freed by the destruction itself, not when the queue
    // is next worked through.
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(HostWindow::FromHandle(ha), nullptr);
    driver.Pump();
    EXPECT_TRUE(a.mice.empty());
}

// The handler destroys the button's parent, and the button with it, while the button's own click
// is still being delivered. The code that returns from the handler then runs on a button without a
// window. The C++ objects live until the test ends; only their windows go.
TEST_F(HostWindowTest, AControlThatEndsItsWindowFromItsOwnClickIsSafe) {
    RecordingWindow top;
    ASSERT_TRUE(top.CreateTop({0, 0, 300, 200}));
    HostButton button;
    HostCreateParams p;
    p.parent = &top;
    p.rect = {10, 10, 90, 40};
    p.style = HostStyle::kChild | HostStyle::kVisible;
    p.controlId = 5;
    ASSERT_TRUE(button.Create(p));
    std::vector<uint32_t> commands;
    top.command = [&](uint32_t id, HostNotifyCode code, HostWindow*) {
        commands.push_back(id);
        EXPECT_EQ(code, HostNotify::kClicked);
        top.Destroy();
    };
    driver.Show(top);
    driver.Click(button);
    // A second pump lets anything the click left queued run after the destruction. The command
    // must still have come exactly once.
    driver.Pump();
    EXPECT_EQ(commands, (std::vector<uint32_t>{5}));
    EXPECT_FALSE(top.IsCreated());
    EXPECT_FALSE(button.IsCreated());
}

// Changing the application's palette is the outside trigger. Each of the two frames and the
// windows below the first must hear of it once, whatever their depth.
TEST_F(HostWindowTest, SettingChangesReachEachFrameThenItsDescendants) {
    std::vector<std::string> log;
    RecordingWindow first, second, child, grandchild;
    first.name = "first";
    second.name = "second";
    child.name = "child";
    grandchild.name = "grandchild";
    ASSERT_TRUE(first.CreateTop({0, 0, 300, 200}));
    ASSERT_TRUE(second.CreateTop({0, 0, 300, 200}));
    ASSERT_TRUE(child.CreateChild(first, {0, 0, 100, 100}, 1));
    ASSERT_TRUE(grandchild.CreateChild(child, {0, 0, 50, 50}, 1));
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Button, QColor(10, 20, 30));
    QApplication::setPalette(palette);
    driver.Pump();
    auto events = [](RecordingWindow& w) { return w.events; };
    EXPECT_EQ(events(first), (std::vector<std::string>{"setting first"}));
    EXPECT_EQ(events(child), (std::vector<std::string>{"setting child"}));
    EXPECT_EQ(events(grandchild), (std::vector<std::string>{"setting grandchild"}));
    EXPECT_EQ(events(second), (std::vector<std::string>{"setting second"}));
    // The broadcast itself, in order: a frame, then its descendants.
    for (auto* w : {&first, &second, &child, &grandchild}) {
        w->events.clear();
    }
    // The windows' own event lists cannot show who came first, so these windows write their names
    // into one shared log.
    struct Order final : RecordingWindow {
        std::vector<std::string>* log;
        void OnSettingChange() override { log->push_back(name); }
    };
    Order top, inner;
    top.name = "top";
    inner.name = "inner";
    // The log pointer has no initial value and is followed whenever a setting change arrives, so
    // it is set before the windows are created.
    top.log = &log;
    inner.log = &log;
    ASSERT_TRUE(top.CreateTop({0, 0, 100, 100}));
    ASSERT_TRUE(inner.CreateChild(top, {0, 0, 10, 10}, 1));
    top.BroadcastSettingChange();
    EXPECT_EQ(log, (std::vector<std::string>{"top", "inner"}));
}

// Three moves are collected and applied by End. One window is destroyed between the two steps, so
// End has to pass over it and still move the others.
TEST_F(HostWindowTest, DeferredPositionsMoveTogetherAndSkipWindowsThatWent) {
    RecordingWindow top;
    ASSERT_TRUE(top.CreateTop({0, 0, 600, 400}));
    RecordingWindow a, b, c;
    ASSERT_TRUE(a.CreateChild(top, {0, 0, 10, 10}, 1));
    ASSERT_TRUE(b.CreateChild(top, {0, 0, 10, 10}, 2));
    ASSERT_TRUE(c.CreateChild(top, {0, 0, 10, 10}, 3));
    // Qt keeps child widgets in stacking order, and raising one moves it to the end of this list.
    // The positions are noted now to show later that moving does not restack.
    const QObjectList stacking = top.ClientWidget()->children();
    {
        HostDeferredPositions batch;
        batch.Add(&a, {10, 20, 110, 220});
        batch.Add(&b, {200, 20, 300, 220});
        batch.Add(&c, {400, 20, 500, 220});
        c.Destroy();
        batch.End();
    }
    // The window rectangle is in screen coordinates, so it is turned into the top window's client
    // coordinates, the ones the batch was given.
    const auto topLeft = [&](RecordingWindow& w) {
        const HostRect r = w.GetWindowRect();
        return top.ScreenToClient({r.left, r.top});
    };
    EXPECT_EQ(topLeft(a), (HostPoint{10, 20}));
    EXPECT_EQ(topLeft(b), (HostPoint{200, 20}));
    // From 10,20 to 110,220 is 100 x 200, so the size was applied along with the position.
    EXPECT_EQ(a.GetClientRect(), (HostRect{0, 0, 100, 200}));
    QObjectList after = top.ClientWidget()->children();
    // The destroyed window was created last and stood behind these two in the list, so its removal
    // shifts neither index.
    EXPECT_EQ(after.indexOf(a.OuterWidget()), stacking.indexOf(a.OuterWidget()));
    EXPECT_EQ(after.indexOf(b.OuterWidget()), stacking.indexOf(b.OuterWidget()));
}

}  // namespace
