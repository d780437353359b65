// The tool bar whose buttons change their enabled state at most once per update: inside a scope
// the enables are recorded and reach the bar at the end, one per command in ascending order
// with its last state; outside a scope each reaches the bar at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "app/FlickerFreeToolBarCtrl.h"
#include "app/tests/AppTopFrame.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"

namespace {

using EnableCall = std::pair<uint32_t, bool>;

// The bar with a log of the enables that reach it.
class LoggingBar final : public FlickerFreeToolBarCtrl {
  public:
    std::vector<EnableCall> calls;

  protected:
    bool ApplyEnable(uint32_t command, bool enable) override {
        calls.emplace_back(command, enable);
        return FlickerFreeToolBarCtrl::ApplyEnable(command, enable);
    }
};

class FlickerFreeToolBarCtrlTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(apptest::ShowTopFrame(frame_, driver_, {0, 0, 300, 60}));
        ASSERT_TRUE(bar_.CreateBar(frame_, 1));
        for (const uint32_t command : {1000u, 1001u, 1002u}) {
            HostToolButton button;
            button.command = command;
            bar_.AddButton(button);
        }
        ASSERT_TRUE(bar_.HostToolBarCtrl::EnableButton(1000, false));
    }
    void TearDown() override {
        frame_.Destroy();
        HostUiTest::TearDown();
    }

    HostWindow frame_;
    HostTestDriver driver_;
    LoggingBar bar_;
};

TEST_F(FlickerFreeToolBarCtrlTest, AScopeSendsOneEnablePerButtonWithItsLastStateInIdOrder) {
    {
        FlickerFreeEnableScope scope(bar_);
        EXPECT_TRUE(bar_.IsDeferring());
        EXPECT_TRUE(bar_.EnableButton(1001, true));
        EXPECT_TRUE(bar_.EnableButton(1001, false));
        EXPECT_TRUE(bar_.EnableButton(1000, true));
        // Nothing has reached the bar yet.
        EXPECT_TRUE(bar_.calls.empty());
        EXPECT_FALSE(bar_.IsButtonEnabled(1000));
        EXPECT_TRUE(bar_.IsButtonEnabled(1001));
    }
    EXPECT_FALSE(bar_.IsDeferring());
    EXPECT_EQ(bar_.calls, (std::vector<EnableCall>{{1000, true}, {1001, false}}));
    EXPECT_TRUE(bar_.IsButtonEnabled(1000));
    EXPECT_FALSE(bar_.IsButtonEnabled(1001));
    EXPECT_TRUE(driver_.ToolBarButton(bar_, 1000).enabled);
    EXPECT_FALSE(driver_.ToolBarButton(bar_, 1001).enabled);

    // The next update starts from an empty record.
    bar_.calls.clear();
    {
        FlickerFreeEnableScope scope(bar_);
        EXPECT_TRUE(bar_.EnableButton(1002, false));
    }
    EXPECT_EQ(bar_.calls, (std::vector<EnableCall>{{1002, false}}));
}

TEST_F(FlickerFreeToolBarCtrlTest, OutsideAScopeEachEnableReachesTheBarAtOnce) {
    EXPECT_TRUE(bar_.EnableButton(1001, false));
    EXPECT_FALSE(bar_.IsButtonEnabled(1001));
    EXPECT_TRUE(bar_.EnableButton(1001, true));
    EXPECT_TRUE(bar_.EnableButton(1000, true));
    // An unknown command is the bar's answer.
    EXPECT_FALSE(bar_.EnableButton(4242, true));
    EXPECT_EQ(bar_.calls,
              (std::vector<EnableCall>{{1001, false}, {1001, true}, {1000, true}, {4242, true}}));
    EXPECT_TRUE(bar_.IsButtonEnabled(1000));
    EXPECT_TRUE(bar_.IsButtonEnabled(1001));
}

}  // namespace
