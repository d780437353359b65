// Tooltips in virtual time: the initial delay (800 ms, not a moment before), whole texts from
// the callback, the same tip kept within a tool, pops on leaving, on a press and after the
// auto-pop delay, the reshow delay between tools, a show handler that places the tip itself,
// an inactive control, the maximum width breaking lines, the tip's own font, and the tip
// effects the desktop asks for.
#include "host/ui/HostToolTipCtrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/ui/HostMetrics.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"

namespace {

// The tests move the pointer over a view with two tool areas and step the driver's clock, so each
// delay can be checked to the millisecond without waiting. The view owns the tip control and
// answers its notifications: it supplies the text when asked and may place the tip itself. It also
// records every code and each tool that asked for text, in order. The tools cover x from 0 to 100
// and from 200 to 300, and the gap between them is where tests put the pointer to leave both.
class TipView : public HostWindow {
  public:
    std::u16string text;
    std::vector<int32_t> codes;
    std::vector<uintptr_t> asked;
    bool placeItself = false;
    HostToolTipCtrl* tips = nullptr;

  protected:
    bool OnNotify(HostNotification& n, intptr_t& result) override {
        // Only notifications sent by a tip control have the type cast to below; others are left
        // unhandled.
        auto* tip = dynamic_cast<HostToolTipCtrl*>(n.from);
        if (tip == nullptr) {
            return false;
        }
        auto& t = static_cast<HostToolTipNotification&>(n);
        codes.push_back(t.code);
        result = 0;
        if (t.code == HostToolTipNotification::kGetDispInfo) {
            asked.push_back(t.toolId);
            // The suffix lets a test tell from the shown text which of the two tools it belongs
            // to.
            t.text = text + (t.toolId == 2 ? u" (second)" : u"");
        } else if (t.code == HostToolTipNotification::kShow && placeItself) {
            // The handler moves the tip first and then answers 1, which tells the control to leave
            // it where it is; 0 leaves the placing to the control.
            tip->Move({5, 6, 5 + 40, 6 + 30});
            result = 1;
        }
        return true;
    }
};

class HostToolTipCtrlTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        HostCreateParams p;
        p.rect = {100, 100, 600, 500};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(view.Create(p));
        ASSERT_TRUE(tips.CreateToolTip(&view, HostToolTipStyle::kNoPrefix));
        view.tips = &tips;
        tips.SetDelayTime(HostToolTipDelay::Initial, 800);
        // Longer than any wait in the tests that keep this value, so a tip that vanishes there was
        // not ended by the auto-pop.
        tips.SetDelayTime(HostToolTipDelay::AutoPop, 32767);
        for (uintptr_t id : {1, 2}) {
            HostToolInfo tool;
            // The control watches the view's input itself, so the tests only move the pointer and
            // relay nothing.
            tool.flags = HostToolFlags::kSubclass;
            tool.window = &view;
            tool.id = id;
            tool.rect = id == 1 ? HostRect{0, 0, 100, 100} : HostRect{200, 0, 300, 100};
            // No text is stored with the tool; the control asks the view for it by notification,
            // which is what fills asked.
            tool.textCallback = true;
            tips.AddTool(tool);
        }
        // Longer than any fixed text buffer: the tip must show all of it.
        view.text = u"A picture taken on a long summer evening by the lake";
        // 52 characters, eight times 17 and the closing 12 make a text of 200.
        for (int i = 0; i < 8; ++i) {
            view.text += u", with more words";
        }
        view.text += u" and the end";
        driver.Show(view);
    }
    void TearDown() override {
        view.Destroy();
        HostUiTest::TearDown();
    }

    HostTestDriver driver;
    TipView view;
    HostToolTipCtrl tips;
};

TEST_F(HostToolTipCtrlTest, TheTipShowsAfterTheInitialDelayAndNotBefore) {
    driver.Move(view, {10, 10});
    driver.AdvanceTime(799);
    EXPECT_FALSE(tips.IsTipShown());
    EXPECT_TRUE(view.asked.empty());  // the text is asked for when the tip shows
    // 799 and 1 make exactly 800, which pins the delay from both sides.
    driver.AdvanceTime(1);
    ASSERT_TRUE(tips.IsTipShown());
    EXPECT_EQ(tips.GetShownText(), view.text);
    EXPECT_TRUE(tips.IsVisible());
    // Below the pointer, inside the work area.
    const HostRect r = tips.GetWindowRect();
    const HostPoint pointer = view.ClientToScreen({10, 10});
    EXPECT_GT(r.top, pointer.y);
    EXPECT_LE(r.right, 1920);

    // Within the same tool it stays; leaving every tool pops it.
    driver.Move(view, {50, 60});
    driver.AdvanceTime(1000);
    EXPECT_TRUE(tips.IsTipShown());
    // A count of 1 shows that the tip stayed up the whole time and was not popped and shown again,
    // which would have asked for the text twice.
    EXPECT_EQ(view.asked.size(), 1u);
    driver.Move(view, {150, 10});
    EXPECT_FALSE(tips.IsTipShown());
    EXPECT_FALSE(tips.IsVisible());
    EXPECT_EQ(view.codes.back(), HostToolTipNotification::kPop);
}

TEST_F(HostToolTipCtrlTest, AnotherToolWhileATipIsUpShowsAfterTheReshowDelay) {
    tips.SetDelayTime(HostToolTipDelay::Reshow, 100);
    driver.Move(view, {10, 10});
    driver.AdvanceTime(800);
    ASSERT_TRUE(tips.IsTipShown());
    // Goes straight from one tool to the other without touching the gap. The first tip goes at
    // once, and the second needs only the 100 ms of the reshow delay instead of the initial 800.
    driver.Move(view, {210, 10});
    EXPECT_FALSE(tips.IsTipShown());
    driver.AdvanceTime(99);
    EXPECT_FALSE(tips.IsTipShown());
    driver.AdvanceTime(1);
    ASSERT_TRUE(tips.IsTipShown());
    EXPECT_EQ(tips.GetShownText(), view.text + u" (second)");
}

TEST_F(HostToolTipCtrlTest, APressOrTheAutoPopEndsTheTipUntilThePointerLeaves) {
    tips.SetDelayTime(HostToolTipDelay::AutoPop, 3000);
    driver.Move(view, {10, 10});
    driver.AdvanceTime(800);
    ASSERT_TRUE(tips.IsTipShown());
    // The auto-pop time runs from the moment the tip appears: it is still up 2999 ms later and
    // gone at 3000.
    driver.AdvanceTime(2999);
    EXPECT_TRUE(tips.IsTipShown());
    driver.AdvanceTime(1);
    EXPECT_FALSE(tips.IsTipShown());
    driver.Move(view, {20, 20});
    // 2000 ms would be enough for the initial delay to pass, had the move inside the tool started
    // it again.
    driver.AdvanceTime(2000);
    EXPECT_FALSE(tips.IsTipShown());  // still the same tool

    driver.Move(view, {150, 10});  // leave, come back
    driver.Move(view, {10, 10});
    driver.AdvanceTime(800);
    ASSERT_TRUE(tips.IsTipShown());
    driver.Press(view, HostMouseButton::Left, {10, 10}, HostModifiers::kLeftButton);
    driver.Release(view, HostMouseButton::Left, {10, 10});
    EXPECT_FALSE(tips.IsTipShown());
    // After the press the pointer rests in the same tool, and time alone must not bring the tip
    // back.
    driver.AdvanceTime(2000);
    EXPECT_FALSE(tips.IsTipShown());

    // Pressing while waiting cancels the delay too.
    driver.Move(view, {150, 10});
    driver.Move(view, {10, 10});
    driver.AdvanceTime(400);
    driver.Press(view, HostMouseButton::Left, {10, 10}, HostModifiers::kLeftButton);
    // 400 ms before the press and 1000 after it go well past the 800 at which the tip would have
    // shown.
    driver.AdvanceTime(1000);
    EXPECT_FALSE(tips.IsTipShown());
}

TEST_F(HostToolTipCtrlTest, AShowHandlerThatPlacesTheTipKeepsItsPlace) {
    view.placeItself = true;
    driver.Move(view, {10, 10});
    driver.AdvanceTime(800);
    ASSERT_TRUE(tips.IsTipShown());
    EXPECT_EQ(tips.GetWindowRect(), (HostRect{5, 6, 45, 36}));
    // The text is fetched before the show notification, so the tip already has its text when the
    // handler places it.
    const std::vector<int32_t> expected = {HostToolTipNotification::kGetDispInfo,
                                           HostToolTipNotification::kShow};
    EXPECT_EQ(view.codes, expected);
}

TEST_F(HostToolTipCtrlTest, AnInactiveControlShowsNothingAndActivatingReArmsIt) {
    tips.Activate(false);
    driver.Move(view, {10, 10});
    driver.AdvanceTime(5000);
    EXPECT_FALSE(tips.IsTipShown());
    tips.Activate(true);
    // A small move inside the same tool is enough after activation; the pointer need not leave and
    // come back.
    driver.Move(view, {12, 10});
    driver.AdvanceTime(800);
    EXPECT_TRUE(tips.IsTipShown());
}

TEST_F(HostToolTipCtrlTest, RelayedInputDrivesAToolOfAWholeWindow) {
    HostWindow other;
    HostCreateParams p;
    p.parent = &view;
    p.rect = {300, 200, 400, 300};
    p.style = HostStyle::kChild | HostStyle::kVisible;
    ASSERT_TRUE(other.Create(p));
    HostToolInfo tool;
    tool.flags = HostToolFlags::kIdIsWindow;  // not watched: its owner relays
    tool.window = &other;
    tool.id = 7;
    tool.text = u"fixed text";
    tips.AddTool(tool);
    HostInput move;
    move.kind = HostInput::Kind::MouseMove;
    move.target = &other;
    move.point = {90, 90};
    // The input is built by hand, so the screen position must be worked out from the local point
    // for the two to agree.
    move.screen = other.ClientToScreen(move.point);
    tips.RelayEvent(move);
    driver.AdvanceTime(800);
    ASSERT_TRUE(tips.IsTipShown());
    EXPECT_EQ(tips.GetShownText(), u"fixed text");
    // This tool carries its own text, so the view is never asked for one.
    EXPECT_TRUE(view.asked.empty());
    // A copy keeps the target and both positions, so only the kind of input differs from the move.
    HostInput press = move;
    press.kind = HostInput::Kind::MouseDown;
    tips.RelayEvent(press);
    EXPECT_FALSE(tips.IsTipShown());
    // This window is local to the test but a child of the view and a tool of the control, so it is
    // destroyed while both still exist.
    other.Destroy();
}

TEST_F(HostToolTipCtrlTest, AMaximumWidthBreaksTheTextIntoLines) {
    driver.Move(view, {10, 10});
    driver.AdvanceTime(800);
    ASSERT_TRUE(tips.IsTipShown());
    const HostRect wide = tips.GetWindowRect();
    // Leaving the tool ends the first tip, so the next one is laid out afresh with the new maximum
    // width.
    driver.Move(view, {150, 10});

    tips.SetMaxTipWidth(200);
    driver.Move(view, {10, 10});
    driver.AdvanceTime(800);
    ASSERT_TRUE(tips.IsTipShown());
    const HostRect narrow = tips.GetWindowRect();
    // With false, AdjustRect turns the window's rectangle into that of the text, so the limit of
    // 200 applies to the text without the margins.
    EXPECT_LE(tips.AdjustRect(narrow, false).Width(), 200 + 0);
    EXPECT_GT(narrow.Height(), wide.Height());
    EXPECT_EQ(tips.GetShownText(), view.text);  // the text is whole, only laid out in lines
}

TEST_F(HostToolTipCtrlTest, ATipInItsOwnFontIsThatFontsHeightPlusTheMargins) {
    view.text = u"In place";
    const HostFont big(u"DejaVu Sans", -24);
    tips.SetFont(big);
    EXPECT_EQ(tips.GetFont(), big);
    driver.Move(view, {10, 10});
    driver.AdvanceTime(800);
    ASSERT_TRUE(tips.IsTipShown());
    const HostRect text = tips.AdjustRect(tips.GetWindowRect(), false);
    // No maximum width is set here, so the text stays on one line and its area is exactly one line
    // height by the width of the text.
    EXPECT_EQ(text.Height(), big.Metrics().height);
    EXPECT_EQ(text.Width(), big.TextWidth(view.text));
    // Makes sure the chosen font is taller than the stock status font; with equal heights the
    // check above could pass without the new font being used.
    EXPECT_GT(big.Metrics().height, HostFonts::Stock(HostStockFont::Status).Metrics().height);
}

// All four combinations are tried, so two settings that were swapped or tied together would show
// up in the mixed pairs.
TEST(HostMetricsTipEffectsTest, TestsSetTheTipEffects) {
    for (const bool animation : {false, true}) {
        for (const bool fade : {false, true}) {
            HostMetrics::OverrideToolTipEffects(animation, fade);
            EXPECT_EQ(HostMetrics::ToolTipAnimation(), animation);
            EXPECT_EQ(HostMetrics::ToolTipFade(), fade);
        }
    }
    // The overrides outlive a single call, so they are cleared here to keep them from reaching
    // later tests.
    HostMetrics::ClearOverrides();
}

}  // namespace
