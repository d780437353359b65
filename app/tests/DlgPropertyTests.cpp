// The information panel's bar over the panel's controller on the real browser core, bus and
// content database: a main browser whose contents view holds two pictures cjpeg made, the view
// engine's 30017 posted on the bus after each selection change, and the bar owned by a shown
// frame of the offscreen platform on the queue's virtual clock. The controller's reads are
// counted as its reader runs them; the stored size as the sqlite3 shell reads the user hive;
// the user's resizes come from the window system, the monitors from the display fake.
#include "app/DlgProperty.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "app/tests/AppContentsBrowser.h"
#include "app/tests/AppTopFrame.h"
#include "framework/SfMonitorManager.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/testing/HostWindowSystemDriver.h"
#include "host/uicore/HostDisplayFake.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvWaitUntil.h"

namespace dlgpropertytest {

class DlgPropertyTest : public apptest::ContentsDbTest {
  protected:
    static void SetUpTestSuite() {
        db_ = new OrvContentDbFixture;
        ASSERT_TRUE(apptest::CreateDbWithStrings(*db_));
        const std::string picture = OrvFixtureFile(
            "bar-picture.jpg", "convert -size 64x48 xc:gray ppm:- | cjpeg -quality 85 > %OUT%");
        ASSERT_FALSE(picture.empty());
        std::string rows;
        for (int i = 0; i < 2; ++i) {
            const std::string path = db_->App().Root() + "/bar" + std::to_string(i) + ".jpg";
            ASSERT_TRUE(OrvCopyFixture(picture, path));
            rows += std::string(i == 0 ? "" : ",") + "(" + std::to_string(i + 1) + ", " +
                    std::to_string(kOrvJpegPicture) + ", '" + path + "', " +
                    OrvRunTool("stat -c %s " + OrvShellQuote(path)) + ")";
        }
        (void)db_->Shell(
            "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize) VALUES " + rows +
            ";");
        ASSERT_TRUE(db_->OpenAllContents(2, &contents_));
    }
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(apptest::ContentsDbTest::SetUp());
        ASSERT_TRUE(apptest::ShowTopFrame(frame_, driver_, {0, 0, 900, 700}));
    }
    void TearDown() override {
        bar_.reset();
        frame_.Destroy();
        HostUiTest::TearDown();
    }

    void MakeBar() {
        bar_ = std::make_unique<DlgProperty>();
        bar_->GetController().SetRoundHookForTesting([this] { rounds_.fetch_add(1); });
        ASSERT_TRUE(bar_->CreateBar(frame_, 200, nullptr));
        ASSERT_NE(bar_->GetPanel(), nullptr);
    }
    // A selection change delivered, then the calls it posted to the bar run.
    void Change(int index) {
        browser_.Select({index});
        ASSERT_TRUE(bus_.Drain(driver_));
    }
    std::string Hex(const std::string& name) const {
        return OrvSqliteShell(db_->App().UserHive(),
                              "SELECT hex(v.data) FROM value v JOIN key k ON v.key = k.id WHERE "
                              "k.folded = 'windowplacement' AND v.folded = '" +
                                  OrvFolded(name) + "';");
    }

    HostWindow frame_;
    std::unique_ptr<DlgProperty> bar_;
    std::atomic<int> rounds_{0};
    HostTestDriver driver_;
    apptest::BusDrain bus_;
};

TEST_F(DlgPropertyTest, TenChangesWithinTheDelayGiveOneRead) {
    ASSERT_NO_FATAL_FAILURE(MakeBar());
    bar_->ShowBar();
    driver_.Pump();
    for (int i = 0; i < 10; ++i) {
        ASSERT_NO_FATAL_FAILURE(Change(i % 2));
        driver_.AdvanceTime(25);
    }
    EXPECT_TRUE(bar_->IsRefreshTimerRunning());
    EXPECT_EQ(rounds_.load(), 0);
    driver_.AdvanceTime(DlgProperty::kRefreshDelayMs);
    EXPECT_FALSE(bar_->IsRefreshTimerRunning());
    ASSERT_TRUE(OrvWaitUntil([&] { return rounds_.load() >= 1; }, "the read"));
    ASSERT_TRUE(bus_.Drain(driver_));
    driver_.AdvanceTime(3 * DlgProperty::kRefreshDelayMs);
    EXPECT_EQ(rounds_.load(), 1);
    // Its rows reached the panel (App(107)): the last selection's file name row.
    ASSERT_TRUE(driver_.PumpUntil([&] { return !bar_->GetPanel()->GetHeader(0).empty; }));
    EXPECT_FALSE(bar_->IsRefreshPending());
}

TEST_F(DlgPropertyTest, AHiddenBarReadsNothingAndCatchesUpWhenShown) {
    ASSERT_NO_FATAL_FAILURE(MakeBar());
    ASSERT_FALSE(bar_->IsVisible());
    for (int i = 0; i < 3; ++i) {
        ASSERT_NO_FATAL_FAILURE(Change(i % 2));
    }
    driver_.AdvanceTime(2 * DlgProperty::kRefreshDelayMs);
    EXPECT_FALSE(bar_->IsRefreshTimerRunning());
    EXPECT_TRUE(bar_->IsRefreshPending());
    EXPECT_EQ(rounds_.load(), 0);
    bar_->ShowBar();
    EXPECT_TRUE(bar_->IsRefreshTimerRunning());
    driver_.AdvanceTime(DlgProperty::kRefreshDelayMs - 1);
    EXPECT_EQ(rounds_.load(), 0);
    driver_.AdvanceTime(1);
    ASSERT_TRUE(OrvWaitUntil([&] { return rounds_.load() == 1; }, "the caught-up read"));
}

TEST_F(DlgPropertyTest, TheSizeSurvivesARestart) {
    ASSERT_NO_FATAL_FAILURE(MakeBar());
    bar_->ShowBar();
    const HostRect r = bar_->GetWindowRect();
    bar_->Move(HostRect{r.left, r.top, r.left + 333, r.top + 444});
    driver_.Pump();
    EXPECT_EQ(bar_->GetStoredWidth(), 333);
    EXPECT_EQ(bar_->GetStoredHeight(), 444);
    bar_.reset();
    EXPECT_EQ(Hex("Property_Width"), OrvDwordHex(333) + "\n");
    EXPECT_EQ(Hex("Property_Height"), OrvDwordHex(444) + "\n");
    ASSERT_NO_FATAL_FAILURE(MakeBar());
    EXPECT_EQ(bar_->GetStoredWidth(), 333);
    EXPECT_EQ(bar_->GetStoredHeight(), 444);
    bar_->ShowBar();
    driver_.Pump();
    EXPECT_EQ(bar_->GetWindowRect().Width(), 333);
    EXPECT_EQ(bar_->GetWindowRect().Height(), 444);
    // The panel fills the client area inflated by -2.
    const HostRect client = bar_->GetClientRect();
    EXPECT_EQ(bar_->GetPanel()->GetClientRect().Width() + 4, client.Width());
}

TEST_F(DlgPropertyTest, FloatingToTheContentStaysInsideTheMonitorsWorkArea) {
    SfMonitorManager monitors;
    monitors.Refresh();
    bar_ = std::make_unique<DlgProperty>();
    ASSERT_TRUE(bar_->CreateBar(frame_, 200, &monitors));
    bar_->ShowBar();
    driver_.Pump();
    // The display fake answers where a window lies as the test tells it.
    HostDisplayFake& display = HostUiTestEnvironment::Display();
    display.SetWindowRect(bar_->Handle(), bar_->GetWindowRect());
    const int index = monitors.GetIndexOfWindow(bar_->Handle());
    ASSERT_GE(index, 0);
    const XpRect work = monitors.GetWorkArea(index);
    PropertyWnd& panel = *bar_->GetPanel();
    struct Case {
        const char* what;
        HostPoint at;       // where the bar is before it floats
        int contentHeight;  // of the panel
    } const cases[] = {
        {"a short content in place", {work.left + 100, work.top + 100}, 200},
        {"a content taller than the work area", {work.left + 100, work.top + 100}, 5000},
        {"half off the right edge", {work.right - 100, work.top + 100}, 200},
        {"below the bottom", {work.left + 100, work.bottom - 50}, 300},
    };
    for (const Case& c : cases) {
        const HostRect r = bar_->GetWindowRect();
        bar_->Move(HostRect{c.at.x, c.at.y, c.at.x + r.Width(), c.at.y + r.Height()});
        driver_.Pump();
        display.SetWindowRect(bar_->Handle(), bar_->GetWindowRect());
        bar_->FloatInRect(HostRect{0, 0, panel.GetViewRect().Width(), c.contentHeight});
        driver_.Pump();
        const HostRect outer = bar_->GetWindowRect();
        EXPECT_GE(outer.left, work.left) << c.what;
        EXPECT_GE(outer.top, work.top) << c.what;
        EXPECT_LE(outer.right, work.right) << c.what;
        EXPECT_LE(outer.bottom, work.bottom) << c.what;
        EXPECT_EQ(bar_->GetStoredWidth(), outer.Width()) << c.what;
        EXPECT_EQ(bar_->GetStoredHeight(), outer.Height()) << c.what;
        if (c.contentHeight < work.bottom - work.top - 100) {
            // The client area takes the content, grown by 4 and shrunk by the frame's 2 on
            // each side.
            EXPECT_EQ(bar_->GetClientRect().Height(), c.contentHeight) << c.what;
        } else {
            EXPECT_GE(outer.bottom, work.bottom - 4) << c.what;
        }
    }
}

TEST_F(DlgPropertyTest, WithoutAStoredSizeTheBarIsThePanelsIdealHeightPlus4) {
    int status = -1;
    (void)OrvSqliteShell(db_->App().UserHive(),
                         ".timeout 10000\nDELETE FROM value WHERE key = (SELECT id FROM key WHERE "
                         "folded = 'windowplacement') AND folded IN ('property_width', "
                         "'property_height');",
                         &status);
    ASSERT_EQ(status, 0);
    ASSERT_NO_FATAL_FAILURE(MakeBar());
    EXPECT_EQ(bar_->GetStoredWidth(), 0);
    EXPECT_EQ(bar_->GetStoredHeight(), 0);
    bar_->ShowBar();
    driver_.Pump();
    const int ideal = bar_->GetPanel()->GetPreferredHeight();
    EXPECT_EQ(bar_->GetWindowRect().Height(), ideal + 4);
    EXPECT_EQ(bar_->GetStoredHeight(), ideal + 4);
}

TEST_F(DlgPropertyTest, ADraggedSideOf100OrLessKeepsTheStoredSizeALongerOneBecomesIt) {
    ASSERT_NO_FATAL_FAILURE(MakeBar());
    bar_->ShowBar();
    bar_->Move(HostRect{100, 100, 433, 544});
    driver_.Pump();
    ASSERT_EQ(bar_->GetStoredWidth(), 333);
    ASSERT_EQ(bar_->GetStoredHeight(), 444);
    struct Case {
        const char* what;
        uint32_t side;  // the side the user drags
        int length;     // of the dragged dimension when the drag ends
        int width;      // the bar's outer size afterwards, which is the stored size
        int height;
    } const cases[] = {
        {"the right side to 90", HostSizingEdge::kRight, 90, 333, 444},
        {"the right side to 100", HostSizingEdge::kRight, 100, 333, 444},
        {"the right side to 250", HostSizingEdge::kRight, 250, 250, 444},
        {"the bottom to 60", HostSizingEdge::kBottom, 60, 250, 444},
        {"the bottom to 180", HostSizingEdge::kBottom, 180, 250, 180},
        {"the left side to 80", HostSizingEdge::kLeft, 80, 250, 180},
        {"the top to 101", HostSizingEdge::kTop, 101, 250, 101},
    };
    for (const Case& c : cases) {
        const HostRect r = bar_->GetWindowRect();
        HostRect dragged = r;
        if (c.side == HostSizingEdge::kRight) {
            dragged.right = r.left + c.length;
        } else if (c.side == HostSizingEdge::kLeft) {
            dragged.left = r.right - c.length;
        } else if (c.side == HostSizingEdge::kBottom) {
            dragged.bottom = r.top + c.length;
        } else {
            dragged.top = r.bottom - c.length;
        }
        HostResizeByWindowSystem(*bar_, dragged);
        driver_.Pump();
        const HostRect now = bar_->GetWindowRect();
        EXPECT_EQ(now.Width(), c.width) << c.what;
        EXPECT_EQ(now.Height(), c.height) << c.what;
        EXPECT_EQ(bar_->GetStoredWidth(), c.width) << c.what;
        EXPECT_EQ(bar_->GetStoredHeight(), c.height) << c.what;
        // The sides the user did not drag stay where they were.
        if (c.side == HostSizingEdge::kLeft) {
            EXPECT_EQ(now.right, r.right) << c.what;
        } else if (c.side == HostSizingEdge::kTop) {
            EXPECT_EQ(now.bottom, r.bottom) << c.what;
        } else {
            EXPECT_EQ(now.left, r.left) << c.what;
            EXPECT_EQ(now.top, r.top) << c.what;
        }
    }
}

TEST_F(DlgPropertyTest, ExpandingALongGroupGrowsTheBarUpToTheMonitorsWorkArea) {
    // A small monitor whose work area ends above a panel of 40 pixels.
    HostDisplayFake& display = HostUiTestEnvironment::Display();
    const std::vector<HostMonitor> saved = display.Monitors();
    const HostMonitor small{{0, 0, 800, 240}, {0, 0, 800, 200}, true};
    display.SetMonitors({small});
    SfMonitorManager monitors;
    monitors.Refresh();
    bar_ = std::make_unique<DlgProperty>();
    ASSERT_TRUE(bar_->CreateBar(frame_, 200, &monitors));
    bar_->Move(HostRect{300, 10, 560, 110});
    bar_->ShowBar();
    driver_.Pump();
    display.SetWindowRect(bar_->Handle(), bar_->GetWindowRect());
    PropertyWnd& panel = *bar_->GetPanel();
    // One picture's rows in the panel.
    ASSERT_NO_FATAL_FAILURE(Change(0));
    driver_.AdvanceTime(DlgProperty::kRefreshDelayMs);
    ASSERT_TRUE(driver_.PumpUntil([&] { return !panel.GetHeader(kFfPropertyGroupGeneral).empty; }));
    const auto clickHeader = [&](int group) {
        const HostRect h = panel.GetHeader(group).rect;
        const HostPoint s = panel.GetScrollPosition();
        const HostPoint at{h.left + 20 - s.x, h.top + 2 - s.y};
        driver_.Press(panel, HostMouseButton::Left, at);
        driver_.Release(panel, HostMouseButton::Left, at);
        driver_.Pump();
        display.SetWindowRect(bar_->Handle(), bar_->GetWindowRect());
    };
    FfViewProperty& controller = bar_->GetController();
    // Collapsed, the general group leaves a bar as tall as its content: the client area
    // takes the panel's content, grown by 4 and shrunk by the frame's 2 on each side.
    if (controller.IsGroupExpanded(kFfPropertyGroupGeneral)) {
        clickHeader(kFfPropertyGroupGeneral);
    }
    ASSERT_FALSE(controller.IsGroupExpanded(kFfPropertyGroupGeneral));
    const HostRect collapsed = bar_->GetWindowRect();
    EXPECT_EQ(bar_->GetClientRect().Height(), panel.ContentSize().cy);
    EXPECT_LT(collapsed.bottom, small.workArea.bottom);
    // Expanded, its rows are more than the work area holds: the bar grows down to the work
    // area's end, and no further.
    clickHeader(kFfPropertyGroupGeneral);
    ASSERT_TRUE(controller.IsGroupExpanded(kFfPropertyGroupGeneral));
    ASSERT_GT(panel.ContentSize().cy + 4, small.workArea.Height());
    const HostRect expanded = bar_->GetWindowRect();
    EXPECT_GT(expanded.Height(), collapsed.Height());
    EXPECT_GE(expanded.top, small.workArea.top);
    EXPECT_LE(expanded.bottom, small.workArea.bottom);
    EXPECT_GE(expanded.bottom, small.workArea.bottom - 4);
    EXPECT_EQ(bar_->GetStoredHeight(), expanded.Height());
    display.SetMonitors(saved);
}

}  // namespace dlgpropertytest
