// The main frame's status bar on the real application in temporary folders: made with the
// window, docked along the client area's bottom under the view, its controller a contents
// observer of the browser core from then on, and gone with the window.
#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/tests/AppMainFramePlacement.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostMessageQueue.h"
#include "testing/FfTestApplication.h"

namespace mainframestatusbartest {

class MainFrameStatusBarTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
    }

    FfTestApplication app_;
    HostTestDriver driver_;
};

TEST_F(MainFrameStatusBarTest, TheBarIsDockedAtTheBottomWhileTheWindowLives) {
    MainFrame frame;
    EXPECT_EQ(frame.GetStatusBar(), nullptr);
    ASSERT_NO_FATAL_FAILURE(apptest::OpenCancelledFirstStart(driver_, frame));
    TrevaneStatusBar* bar = frame.GetStatusBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->GetControlId(), MainFrame::kIdStatusBar);
    EXPECT_TRUE(bar->GetController().IsRegistered());
    // Along the whole bottom of the client area, the view above it.
    const HostRect client = frame.GetClientRect();
    const HostRect screen = bar->GetWindowRect();
    const HostPoint topLeft = frame.ScreenToClient(HostPoint{screen.left, screen.top});
    const HostRect rect{topLeft.x, topLeft.y, topLeft.x + screen.Width(),
                        topLeft.y + screen.Height()};
    EXPECT_EQ(rect, (HostRect{0, client.bottom - bar->GetPreferredHeight(), client.right,
                              client.bottom}));
    const int width = bar->GetClientRect().Width();
    EXPECT_EQ(bar->GetParts(), (std::vector<int>{width - 200, width - 100, -1}));

    (void)HostMessageQueue::Instance().Send(frame.Handle(), HostMsg::kClose);
    driver_.Pump();
    ASSERT_FALSE(frame.IsCreated());
    EXPECT_EQ(frame.GetStatusBar(), nullptr);
}

}  // namespace mainframestatusbartest
