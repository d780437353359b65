// The main frame's status and information bars on the real application in temporary folders:
// the status bar made with the window, docked along the client area's bottom under the view, its
// controller a contents observer of the browser core from then on; the information panel's bar
// floated by its command at the primary work area's top right the first time, its state (shown,
// where it floats) saved when the window closes and back when it opens again, as the sqlite3
// shell reads and writes the user hive; both bars' contents observers away while the close runs
// and back when the window survives it; both bars gone with the window.
#include <gtest/gtest.h>

#include "app/MainFrame.h"
#include "app/tests/AppMainFramePlacement.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostMessageQueue.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"

namespace mainframestatusbartest {

class MainFrameStatusBarTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
    }

    // A value of "WindowPlacement" written with the sqlite3 shell.
    void WritePlacementValue(const std::string& name, uint32_t value) {
        int status = -1;
        (void)OrvSqliteShell(app_.UserHive(),
                             ".timeout 10000\nUPDATE value SET data = X'" + OrvDwordHex(value) +
                                 "' WHERE key = (SELECT id FROM key WHERE folded = "
                                 "'windowplacement') AND folded = '" +
                                 OrvFolded(name) + "';",
                             &status);
        ASSERT_EQ(status, 0);
    }

    FfTestApplication app_;
    HostTestDriver driver_;
};

// A frame whose close the framework refuses while `refuse` holds; it notes whether the bars'
// controllers observed the contents while the close ran.
class RefusingFrame final : public MainFrame {
  public:
    bool refuse = true;
    bool statusObserved = true;
    bool panelObserved = true;

  protected:
    void CloseFrame() override {
        statusObserved = GetStatusBar()->GetController().IsRegistered();
        panelObserved = GetPropertyBar()->GetController().IsRegistered();
        if (!refuse) {
            MainFrame::CloseFrame();
        }
    }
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

TEST_F(MainFrameStatusBarTest, ThePanelsStateIsSavedOnClosingAndBackWhenTheWindowOpens) {
    SfMonitorManager* monitors = nullptr;
    XpRect work;
    struct Case {
        const char* what;
        bool shown;
    } const cases[] = {{"shown", true}, {"hidden", false}};
    for (const Case& c : cases) {
        HostRect placed;
        {
            MainFrame frame;
            ASSERT_NO_FATAL_FAILURE(apptest::OpenCancelledFirstStart(driver_, frame));
            DlgProperty* bar = frame.GetPropertyBar();
            ASSERT_TRUE(frame.RouteCommand(kCmdInformation, HostCommandKind::Execute, nullptr));
            driver_.Pump();
            const HostRect r = bar->GetWindowRect();
            placed = HostRect{120, 140, 120 + r.Width(), 140 + r.Height()};
            bar->Move(placed);
            if (!c.shown) {
                bar->Show(HostShow::Hide);
            }
            driver_.Pump();
            (void)HostMessageQueue::Instance().Send(frame.Handle(), HostMsg::kClose);
            driver_.Pump();
            ASSERT_FALSE(frame.IsCreated());
        }
        const std::string hive = app_.UserHive();
        EXPECT_EQ(apptest::PlacementValue(hive, "Property_Visible"), c.shown ? 1 : 0) << c.what;
        EXPECT_EQ((HostRect{apptest::PlacementValue(hive, "Property_Left"),
                            apptest::PlacementValue(hive, "Property_Top"),
                            apptest::PlacementValue(hive, "Property_Right"),
                            apptest::PlacementValue(hive, "Property_Bottom")}),
                  placed)
            << c.what;

        MainFrame frame;
        ASSERT_NO_FATAL_FAILURE(apptest::OpenCancelledFirstStart(driver_, frame));
        DlgProperty* bar = frame.GetPropertyBar();
        EXPECT_EQ(bar->IsVisible(), c.shown) << c.what;
        EXPECT_TRUE(bar->HasFloated()) << c.what;
        EXPECT_EQ(bar->GetWindowRect(), placed) << c.what;
        // The command shows it where it was.
        ASSERT_TRUE(frame.RouteCommand(kCmdInformation, HostCommandKind::Execute, nullptr));
        driver_.Pump();
        EXPECT_TRUE(bar->IsVisible()) << c.what;
        EXPECT_EQ(bar->GetWindowRect(), placed) << c.what;
        monitors = &frame.GetMonitorManager();
        work = monitors->GetWorkArea(monitors->GetPrimaryIndex());
        (void)HostMessageQueue::Instance().Send(frame.Handle(), HostMsg::kClose);
        driver_.Pump();
    }

    // A rectangle the monitors do not show comes back inside the primary work area.
    ASSERT_NO_FATAL_FAILURE(WritePlacementValue("Property_Left", 20000));
    ASSERT_NO_FATAL_FAILURE(WritePlacementValue("Property_Right", 20300));
    MainFrame frame;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenCancelledFirstStart(driver_, frame));
    const HostRect r = frame.GetPropertyBar()->GetWindowRect();
    EXPECT_EQ(r.Width(), 300);
    EXPECT_GE(r.left, work.left);
    EXPECT_LE(r.right, work.right);
    (void)HostMessageQueue::Instance().Send(frame.Handle(), HostMsg::kClose);
    driver_.Pump();
}

TEST_F(MainFrameStatusBarTest, BothObserversLeaveWhileTheCloseRunsAndComeBackWhenTheWindowStays) {
    RefusingFrame frame;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenCancelledFirstStart(driver_, frame));
    FfViewStatusBar& status = frame.GetStatusBar()->GetController();
    FfViewProperty& panel = frame.GetPropertyBar()->GetController();
    ASSERT_TRUE(status.IsRegistered());
    ASSERT_TRUE(panel.IsRegistered());

    (void)HostMessageQueue::Instance().Send(frame.Handle(), HostMsg::kClose);
    driver_.Pump();
    ASSERT_TRUE(frame.IsCreated());
    EXPECT_FALSE(frame.statusObserved);
    EXPECT_FALSE(frame.panelObserved);
    EXPECT_TRUE(status.IsRegistered());
    EXPECT_TRUE(panel.IsRegistered());

    frame.refuse = false;
    frame.statusObserved = true;
    frame.panelObserved = true;
    (void)HostMessageQueue::Instance().Send(frame.Handle(), HostMsg::kClose);
    driver_.Pump();
    EXPECT_FALSE(frame.IsCreated());
    EXPECT_FALSE(frame.statusObserved);
    EXPECT_FALSE(frame.panelObserved);
}

}  // namespace mainframestatusbartest
