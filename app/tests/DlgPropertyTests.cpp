// The information panel's bar over the panel's controller on the real browser core, bus and
// content database: a main browser whose contents view holds two pictures cjpeg made, the view
// engine's 30017 posted on the bus after each selection change, and the bar owned by a shown
// frame of the offscreen platform on the queue's virtual clock. The controller's reads are
// counted as its reader runs them; the stored size as the sqlite3 shell reads the user hive.
#include "app/DlgProperty.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "app/tests/AppContentsBrowser.h"
#include "app/tests/AppTopFrame.h"
#include "framework/SfMonitorManager.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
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

}  // namespace dlgpropertytest
