// The main frame's status and information bars on the real application in temporary folders:
// the status bar made with the window, docked along the client area's bottom under the view, its
// controller a contents observer of the browser core from then on; the information panel's bar
// floated by its command at the primary work area's top right the first time; both gone with
// the window.
#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/tests/AppMainFramePlacement.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostResourceIds.h"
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

TEST_F(MainFrameStatusBarTest, TheInformationCommandFloatsThePanelAtTheWorkAreasTopRightOnce) {
    MainFrame frame;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenCancelledFirstStart(driver_, frame));
    DlgProperty* bar = frame.GetPropertyBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->IsVisible());
    EXPECT_FALSE(bar->HasFloated());
    ASSERT_TRUE(frame.RouteCommand(kCmdInformation, HostCommandKind::Execute, nullptr));
    driver_.Pump();
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_TRUE(bar->HasFloated());
    SfMonitorManager& monitors = frame.GetMonitorManager();
    const XpRect work = monitors.GetWorkArea(monitors.GetPrimaryIndex());
    const HostRect r = bar->GetWindowRect();
    EXPECT_EQ(r.right, work.right - 2 * HostMetrics::Get(HostMetric::FrameWidth));
    EXPECT_EQ(r.top, work.top);
    // Hidden and asked again: shown where it was, not floated anew.
    bar->Show(HostShow::Hide);
    bar->Move(HostRect{40, 60, 40 + r.Width(), 60 + r.Height()});
    ASSERT_TRUE(frame.RouteCommand(kCmdInformation, HostCommandKind::Execute, nullptr));
    driver_.Pump();
    EXPECT_TRUE(bar->IsVisible());
    EXPECT_EQ(bar->GetWindowRect().left, 40);

    (void)HostMessageQueue::Instance().Send(frame.Handle(), HostMsg::kClose);
    driver_.Pump();
    EXPECT_EQ(frame.GetPropertyBar(), nullptr);
}

}  // namespace mainframestatusbartest
