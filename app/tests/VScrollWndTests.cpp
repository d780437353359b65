// The scrolling window base on the window layer and virtual time: which bars a content size
// brings, the clamp of ScrollBy, the wheel's page step, middle-button panning through the anchor
// (the dead zone, the speed, the axes of its kind, the end by a click) and the auto-scroller's
// periods by distance.
#include <gtest/gtest.h>

#include <memory>

#include "app/VScrollWnd.h"
#include "host/ui/HostInputState.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostDisplayFake.h"
#include "ui/MouseAnchorWnd.h"

namespace {

class Panel final : public VScrollWnd {
  public:
    Panel() : VScrollWnd(false) {}
    // Ends the window while the object is still a Panel, before the base parts are taken down.
    ~Panel() override { Destroy(); }
};

class VScrollWndTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        HostCreateParams top;
        top.rect = {100, 100, 500, 400};
        top.style = HostStyle::kOverlapped;
        ASSERT_TRUE(frame_.Create(top));
        // The usual panel may show both bars; a test that needs another set calls Make again.
        Make(HostStyle::kHScroll | HostStyle::kVScroll);
        driver_.Show(frame_);
    }
    void TearDown() override {
        // Gives the mouse key flags back to their normal source. A held button set by one test
        // would otherwise be seen by the next.
        HostInputState::OverrideMouseKeyFlags(std::nullopt);
        panel_.reset();
        frame_.Destroy();
        HostUiTest::TearDown();
    }
    // Makes a child of 200 x 100 pixels that may show the given bars. The numbers in the tests
    // below are chosen against this size. A second call replaces the panel, so pointers to the
    // first one, or to its anchor, must not be kept.
    void Make(uint32_t bars) {
        panel_ = std::make_unique<Panel>();
        HostCreateParams p;
        p.parent = &frame_;
        p.rect = {0, 0, 200, 100};
        p.style = HostStyle::kChild | HostStyle::kVisible | bars;
        ASSERT_TRUE(panel_->Create(p));
    }
    // The panel's client point on the screen.
    void PointerAt(HostPoint client) {
        // The display takes screen points while the tests think in client points, hence the
        // conversion.
        HostUiTestEnvironment::Display().SetCursorPosition(panel_->ClientToScreen(client));
    }

    HostWindow frame_;
    std::unique_ptr<Panel> panel_;
    HostTestDriver driver_;
};

TEST_F(VScrollWndTest, BarsFollowTheContentAndScrollByStopsAtTheEnds) {
    // Read and not written as a number, because the third case depends on the real width of the
    // bar.
    const int vbar = HostMetrics::Get(HostMetric::VScrollWidth);
    struct Case {
        HostSize content;
        bool horizontal;
        bool vertical;
    };
    // Content of exactly 200 x 100 still fits without bars. In the third case the height calls for
    // the vertical bar, which narrows the view: with a bar of 17 pixels 183 remain for a content
    // of 192, so the horizontal one follows. In the fourth the 150 pixels still fit beside the
    // bar.
    const Case cases[] = {
        {{150, 80}, false, false},           {{200, 100}, false, false},
        {{200 - vbar / 2, 300}, true, true},  // the vertical bar brings the horizontal one
        {{150, 300}, false, true},           {{400, 50}, true, false},
    };
    for (const Case& c : cases) {
        // The content size, then the page step and the line step, each as width and height.
        panel_->UpdateScrollBars(c.content, {100, 50}, {10, 5});
        EXPECT_EQ(panel_->IsScrollBarVisible(HostBar::Horizontal), c.horizontal)
            << c.content.cx << "x" << c.content.cy;
        EXPECT_EQ(panel_->IsScrollBarVisible(HostBar::Vertical), c.vertical)
            << c.content.cx << "x" << c.content.cy;
        if (!c.vertical) {
            const HostScrollInfo info = panel_->GetScrollInfo(HostBar::Vertical);
            EXPECT_EQ(info.min, 0);
            // An unneeded bar gets the range 0 to 1 with a page of 2. The last position, max -
            // page + 1, is then 0, and that is why the ScrollBy below goes nowhere.
            EXPECT_EQ(info.max, 1);
            EXPECT_EQ(info.page, 2u);
            panel_->ScrollBy(0, 10);
            EXPECT_EQ(panel_->GetVertScrollPos(), 0);
        }
    }
    panel_->UpdateScrollBars({1000, 1000}, {100, 50}, {10, 5});
    const HostScrollInfo v = panel_->GetScrollInfo(HostBar::Vertical);
    const HostScrollInfo h = panel_->GetScrollInfo(HostBar::Horizontal);
    panel_->ScrollBy(5000, 5000);
    // The last position is the one that shows the final page. With a range of 0 to 999 and a page
    // of 83, for example, it is 917, where 917 to 999 are in view.
    EXPECT_EQ(panel_->GetVertScrollPos(), v.max - static_cast<int>(v.page) + 1);
    EXPECT_EQ(panel_->GetHorzScrollPos(), h.max - static_cast<int>(h.page) + 1);
    panel_->ScrollBy(-6000, -6000);
    EXPECT_EQ(panel_->GetScrollPosition(), (HostPoint{0, 0}));
}

TEST_F(VScrollWndTest, WheelNotchesScrollLinesOrAPage) {
    panel_->UpdateScrollBars({150, 1000}, {100, 50}, {10, 7});
    HostMetrics::OverrideWheelScrollLines(3);
    driver_.Wheel(*panel_, {10, 10}, -1);
    // One notch is three lines of 7 pixels.
    EXPECT_EQ(panel_->GetVertScrollPos(), 21);
    // Eight fine deltas of 15 are one notch.
    for (int i = 0; i < 8; ++i) {
        // A single delta of 15 is an eighth of the 120 that make a notch, worth 0.375 of a line.
        // The parts have to be saved up between the messages to reach the 21 pixels that bring 21
        // to 42.
        driver_.WheelDelta(*panel_, {10, 10}, -15);
    }
    EXPECT_EQ(panel_->GetVertScrollPos(), 42);
    HostMetrics::OverrideWheelScrollLines(HostMetrics::kWheelPageScroll);
    driver_.Wheel(*panel_, {10, 10}, -1);
    // In page mode a notch moves by the page height of 50 instead of lines: 42 to 92, and back
    // again with the notch upwards.
    EXPECT_EQ(panel_->GetVertScrollPos(), 92);
    driver_.Wheel(*panel_, {10, 10}, 1);
    EXPECT_EQ(panel_->GetVertScrollPos(), 42);
}

TEST_F(VScrollWndTest, MiddleClickPansAndCtrlPassesItOn) {
    panel_->UpdateScrollBars({1000, 1000}, {100, 50}, {10, 7});
    driver_.Press(*panel_, HostMouseButton::Middle, {50, 40},
                  HostModifiers::kMiddleButton | HostModifiers::kControl);
    // With Ctrl held the panel must not start panning.
    EXPECT_EQ(panel_->GetAnchor(), nullptr);
    driver_.Release(*panel_, HostMouseButton::Middle, {50, 40}, HostModifiers::kControl);

    // The messages carry their own point, and the pointer on the display is separate from them.
    // Both are set to the same place before the press.
    PointerAt({50, 40});
    driver_.Press(*panel_, HostMouseButton::Middle, {50, 40}, HostModifiers::kMiddleButton);
    MouseAnchorWnd* anchor = panel_->GetAnchor();
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->Kind(), MouseAnchorKind::kBoth);
    EXPECT_TRUE(anchor->HasCapture());
    // Released inside the dead zone: the lasting mode.
    driver_.Release(*anchor, HostMouseButton::Middle, {17, 17});
    driver_.AdvanceTime(MouseAnchorWnd::kTickMs);
    ASSERT_EQ(panel_->GetAnchor(), anchor);
    EXPECT_EQ(panel_->GetScrollPosition(), (HostPoint{0, 0}));

    // 100 pixels below the anchor: 20 a tick, downwards, with the down cursor.
    const HostRect w = anchor->GetWindowRect();
    // The column of the anchor's centre point keeps the horizontal distance at zero, so only the
    // vertical speed is measured.
    HostUiTestEnvironment::Display().SetCursorPosition({anchor->ScreenPoint().x, w.bottom + 100});
    driver_.AdvanceTime(MouseAnchorWnd::kTickMs);
    EXPECT_EQ(panel_->GetScrollPosition(), (HostPoint{0, 20}));
    EXPECT_EQ(anchor->ShownCursorId(), MouseAnchorCursor::kDown);
    driver_.AdvanceTime(MouseAnchorWnd::kTickMs);
    EXPECT_EQ(panel_->GetVertScrollPos(), 40);

    // Any click ends it at the next tick.
    driver_.Press(*anchor, HostMouseButton::Left, {5, 5}, HostModifiers::kLeftButton);
    // The pointer is still 100 pixels below, yet the position must stay at 40: the tick that ends
    // the panning no longer scrolls.
    driver_.AdvanceTime(MouseAnchorWnd::kTickMs);
    driver_.Pump();
    EXPECT_EQ(panel_->GetAnchor(), nullptr);
    EXPECT_EQ(panel_->GetVertScrollPos(), 40);
}

TEST_F(VScrollWndTest, AVerticalAnchorNeverScrollsSideways) {
    // Without the horizontal style the anchor becomes a vertical one, although the content below
    // is 1000 wide and would have room to move sideways.
    Make(HostStyle::kVScroll);
    panel_->UpdateScrollBars({1000, 1000}, {100, 50}, {10, 7});
    PointerAt({50, 40});
    driver_.Press(*panel_, HostMouseButton::Middle, {50, 40}, HostModifiers::kMiddleButton);
    MouseAnchorWnd* anchor = panel_->GetAnchor();
    ASSERT_NE(anchor, nullptr);
    EXPECT_EQ(anchor->Kind(), MouseAnchorKind::kVertical);
    driver_.Release(*anchor, HostMouseButton::Middle, {16, 16});
    const HostRect w = anchor->GetWindowRect();
    struct Case {
        HostPoint pointer;
        uint32_t cursor;
    };
    // In the first two cases the pointer is beside the anchor at its own height, so nothing moves
    // and the cursor is the one of the kind. The last two are 50 pixels below and above, which
    // gives 10 a tick, and the 100 pixels to the side must not count. Down has to come before up:
    // at position 0 an upward tick would be clamped, and the sum would end at 10.
    const Case cases[] = {
        {{w.right + 100, w.top + 10}, MouseAnchorKind::kVertical},
        {{w.left - 100, w.top + 10}, MouseAnchorKind::kVertical},
        {{w.right + 100, w.bottom + 50}, MouseAnchorCursor::kDown},
        {{w.left - 100, w.top - 50}, MouseAnchorCursor::kUp},
    };
    for (const Case& c : cases) {
        HostUiTestEnvironment::Display().SetCursorPosition(c.pointer);
        driver_.AdvanceTime(MouseAnchorWnd::kTickMs);
        EXPECT_EQ(anchor->ShownCursorId(), c.cursor) << c.pointer.x << "," << c.pointer.y;
        EXPECT_EQ(panel_->GetHorzScrollPos(), 0);
    }
    EXPECT_EQ(panel_->GetVertScrollPos(), 0);  // 10 down, then 10 up
}

TEST_F(VScrollWndTest, AutoScrollPeriodsGrowWithTheDistance) {
    panel_->UpdateScrollBars({150, 10000}, {100, 50}, {10, 7});
    const HostRect c = panel_->GetClientRect();
    // The auto-scroller runs only while a mouse button is held, so the left one is reported as
    // down.
    HostInputState::OverrideMouseKeyFlags(HostModifiers::kLeftButton);
    struct Case {
        int beyond;       // pixels below the inner rectangle
        uint32_t period;  // of the repeating timer
    };
    // The farther the pointer, the shorter the period: 100 ms at 30 pixels, 60 at 60 and 20 at
    // 120.
    const Case cases[] = {{120, 20}, {30, 100}, {60, 60}};
    for (const Case& k : cases) {
        // Each case starts from the top, so that one line makes 7 and two make 14.
        panel_->SetScrollPosition({0, 0});
        // The inner rectangle ends kInset above the client's bottom edge, and the distance is
        // counted from there, not from the edge itself.
        const HostPoint at{50, c.bottom - AutoScroll::kInset + k.beyond};
        PointerAt(at);
        panel_->GetAutoScroll().Track(at);
        ASSERT_TRUE(panel_->GetAutoScroll().IsTimerStarted());
        // The first step comes after a fixed time that does not depend on the distance. Only the
        // steps after it use the period of the case.
        driver_.AdvanceTime(AutoScrollT::kFirstPeriodMs);
        EXPECT_EQ(panel_->GetVertScrollPos(), 7) << k.beyond;
        // One millisecond short of the period nothing may move, and the last millisecond brings
        // the step; together they pin the period exactly.
        driver_.AdvanceTime(k.period - 1);
        EXPECT_EQ(panel_->GetVertScrollPos(), 7) << k.beyond;
        driver_.AdvanceTime(1);
        EXPECT_EQ(panel_->GetVertScrollPos(), 14) << k.beyond;
        // Back inside: the timer stops.
        panel_->GetAutoScroll().Track({50, 50});
        EXPECT_FALSE(panel_->GetAutoScroll().IsTimerStarted());
        driver_.AdvanceTime(200);
        EXPECT_EQ(panel_->GetVertScrollPos(), 14) << k.beyond;
    }
    // Released button: the timer procedure stops scrolling.
    PointerAt({50, c.bottom + 100});
    panel_->GetAutoScroll().Track({50, c.bottom + 100});
    HostInputState::OverrideMouseKeyFlags(0);
    // Read after Track and compared after 300 ms, longer than any period in the table. The content
    // of 10000 leaves plenty of room below, so a standstill cannot come from the end of the range.
    const int before = panel_->GetVertScrollPos();
    driver_.AdvanceTime(300);
    EXPECT_EQ(panel_->GetVertScrollPos(), before);
}

}  // namespace
