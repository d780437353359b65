// The first start's registration beside the window, on the real application in temporary
// folders: two folders of pictures made by ImageMagick; the registration is held before its
// second folder (by the consistency task's folder hook, until the test lets it go or the task is
// stopped), so that what the window does while it runs is seen without waiting for a time. The
// grid shows the first folder's pictures and selects one on a click while the status bar shows
// the registration's figure; a frame closed while the registration runs keeps what was stored,
// and the next start's check adds the rest, every picture once (counted with sqlite3).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include "app/BrowserView.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/TrevaneStatusBar.h"
#include "app/tests/AppStartupCheckEnds.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbDiskCache.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIView.h"
#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxContentTaskDBConsistency.h"
#include "framework/FfApplication.h"
#include "framework/IXfNotificationObserver.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostDialog.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "ui/DlgInitDBConfirm.h"
#include "ui/DlgProgress.h"

namespace {

constexpr int kFirstFolderPictures = 6;
constexpr int kSecondFolderPictures = 3;

// Holds the registration before each folder once a picture is stored, until released or until
// the task is asked to stop; tells when it holds.
class RegistrationGate {
  public:
    explicit RegistrationGate(std::string database) : database_(std::move(database)) {
        HxContentTaskDBConsistency::SetFolderHookForTesting(
            [this](size_t, const std::function<bool()>& stopped) { Hold(stopped); });
    }
    ~RegistrationGate() { HxContentTaskDBConsistency::SetFolderHookForTesting({}); }
    RegistrationGate(const RegistrationGate&) = delete;
    RegistrationGate& operator=(const RegistrationGate&) = delete;

    bool IsHolding() const { return holding_.load(); }
    void Release() {
        const std::lock_guard<std::mutex> lock(lock_);
        released_ = true;
        changed_.notify_all();
    }

  private:
    void Hold(const std::function<bool()>& stopped) {
        if (OrvSqliteShell(database_, "SELECT COUNT(*) FROM Content;") == "0\n") {
            return;
        }
        std::unique_lock<std::mutex> lock(lock_);
        holding_ = true;
        // The stop request has no signal of its own: it is looked at every 10 ms.
        while (!released_ && !stopped()) {
            changed_.wait_for(lock, std::chrono::milliseconds(10));
        }
        holding_ = false;
    }

    std::string database_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool released_ = false;
    std::atomic<bool> holding_{false};
};

class MainFrameBackgroundRegistrationTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
        const std::string pictures = app_.HomeFolder() + "/Pictures";
        std::string make = "mkdir -p " + OrvShellQuote(pictures + "/First") + " " +
                           OrvShellQuote(pictures + "/Second");
        for (int i = 0; i < kFirstFolderPictures + kSecondFolderPictures; ++i) {
            const bool first = i < kFirstFolderPictures;
            make += " && convert -size 64x48 xc:'#" + std::string(first ? "c03030" : "3030c0") +
                    "' " +
                    OrvShellQuote(pictures + (first ? "/First" : "/Second") + "/IMG_" +
                                  std::to_string(i) + ".jpg");
        }
        int status = -1;
        OrvRunForOutput(make, &status);
        ASSERT_EQ(status, 0);
    }
    std::string File() const { return app_.DataFolder() + "/Kivo Corporation/Orvanta/hxdb.sd3"; }
    std::string Sql(const std::string& statement) const {
        return OrvSqliteShell(File(), statement);
    }

    // The first start up to its window, the question confirmed: no progress dialog shows.
    void StartFirst(MainFrame& frame) {
        ASSERT_TRUE(frame.Created());
        ASSERT_TRUE(frame.OpenContentDatabase());
        driver_.WhenModal(DlgInitDBConfirm::kTemplateId,
                          [](HostDialog& d) { d.EndDialog(HostDialogId::kOk); });
        driver_.WhenModal(DlgProgress::kTemplateId, [](HostDialog&) { FAIL(); });
        ASSERT_TRUE(frame.PrepareContentDatabase());
        ASSERT_TRUE(frame.CreateAndShow());
        frame.UnmarkInstance();  // no second start of another test finds this frame
    }
    // The views' ticks (33 ms of virtual time) go on until `done`, for at most a minute.
    bool TickUntil(const std::function<bool()>& done) {
        return driver_.PumpUntil(
            [&] {
                driver_.AdvanceTime(33);
                return done();
            },
            60000);
    }

    FfTestApplication app_;
    HostTestDriver driver_;
};

// The first folder's pictures are in the grid, each cell with its thumbnail, while the second
// folder waits; a click on a cell selects it; the status bar shows the registration's figure
// until the registration has ended, and then the library holds every picture.
TEST_F(MainFrameBackgroundRegistrationTest, TheGridShowsTheFirstFolderAndAnswersAClickMeanwhile) {
    RegistrationGate gate(File());
    MainFrame frame;
    ASSERT_NO_FATAL_FAILURE(StartFirst(frame));
    ASSERT_TRUE(driver_.PumpUntil([&] { return gate.IsHolding(); }, 60000));
    EXPECT_TRUE(frame.IsRegistering());
    ASSERT_NE(frame.GetStatusBar(), nullptr);
    const std::string title = XpToUtf8(XfGetString(u"Messages/ContentRegister/Progress/Title"));
    ASSERT_FALSE(title.empty());
    // The first part of the bar, as it is set and drawn.
    const auto figure = [&] {
        const std::u16string text(frame.GetStatusBar()->GetText(0));
        return XpToUtf8(XpStringT(text.c_str()));
    };
    EXPECT_TRUE(TickUntil([&] { return figure().rfind(title, 0) == 0; })) << figure();
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Content;"), std::to_string(kFirstFolderPictures) + "\n");

    // The folder as the folder pane opens it.
    const std::string keyword = Sql("SELECT DISTINCT KeywordID FROM ContentKeywordRelation;");
    ASSERT_FALSE(keyword.empty());
    BbBrowserForMainView& browser = *frame.GetMainView()->GetBrowser();
    ASSERT_EQ(browser.Navigate(
                  XpFromUtf8("hxdb:///Tag/" + keyword.substr(0, keyword.size() - 1) + "/"), true),
              kXpOk);
    BrowserView& pane = *frame.GetMainView()->GetContentsPane();
    BbUIView& grid = pane.View();
    BbContentsVector shown;
    ASSERT_TRUE(TickUntil([&] {
        shown.clear();
        (void)browser.GetShownContents(shown, 0, 1, nullptr);
        if (!browser.IsThumbnailView() || shown.size() != kFirstFolderPictures) {
            return false;
        }
        for (const XpSharedPtr<BbContents>& contents : shown) {
            const XpSharedPtr<BbUIObject> cell = grid.FindContentsObject(contents);
            if (!cell || cell->GetRect().IsEmpty() || contents->GetThumbnailState() != 1 ||
                XpToUtf8(contents->GetFilePath()).find("/Pictures/First/") == std::string::npos) {
                return false;
            }
        }
        return true;
    })) << shown.size()
        << " shown";
    EXPECT_TRUE(gate.IsHolding());

    const XpRect cell = grid.FindContentsObject(shown[1])->GetRect();
    const XpRect view = grid.GetStyle()->GetViewRect();
    const HostPoint centre{(cell.left + cell.right) / 2 - view.left,
                           (cell.top + cell.bottom) / 2 - view.top};
    driver_.Press(pane, HostMouseButton::Left, centre, HostModifiers::kLeftButton);
    driver_.Release(pane, HostMouseButton::Left, centre);
    EXPECT_TRUE(TickUntil([&] {
        BbContentsVector selected;
        (void)browser.GetSelectedContents(selected);
        return selected.size() == 1 && selected[0] == shown[1];
    })) << browser.GetSelectionCount();
    EXPECT_TRUE(frame.IsRegistering());

    gate.Release();
    EXPECT_TRUE(TickUntil([&] {
        return !frame.IsRegistering() && frame.GetStatusBar()->GetProgressText().IsEmpty() &&
               figure().rfind(title, 0) == std::string::npos;
    })) << figure();
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Content;"),
              std::to_string(kFirstFolderPictures + kSecondFolderPictures) + "\n");
    EXPECT_FALSE(frame.IsStartupCheckPending());
    EXPECT_EQ(driver_.DropModalAnswers(DlgProgress::kTemplateId), 1u);  // never shown
    frame.Destroy();
}

// A close while the registration runs keeps the folder it stored whole and registers nothing
// half; the next start asks nothing and its start-up check adds the rest, every picture once.
TEST_F(MainFrameBackgroundRegistrationTest, AFrameClosedMeanwhileLosesNothingAtTheNextStart) {
    {
        RegistrationGate gate(File());
        MainFrame frame;
        ASSERT_NO_FATAL_FAILURE(StartFirst(frame));
        ASSERT_TRUE(driver_.PumpUntil([&] { return gate.IsHolding(); }, 60000));
        ASSERT_TRUE(frame.IsRegistering());
        frame.Destroy();  // stops the content-command thread, and with it the registration
        EXPECT_EQ(driver_.DropModalAnswers(DlgProgress::kTemplateId), 1u);  // never shown
    }
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Content;"), std::to_string(kFirstFolderPictures) + "\n");
    EXPECT_EQ(Sql("PRAGMA integrity_check;"), "ok\n");

    apptest::StartupCheckEnds ends;
    MainFrame next;
    ASSERT_TRUE(next.Created());
    ASSERT_TRUE(next.OpenContentDatabase());
    ASSERT_TRUE(next.PrepareContentDatabase());  // no question (an unexpected box fails)
    EXPECT_FALSE(next.IsRegistering());
    ASSERT_TRUE(next.IsStartupCheckPending());
    XfGetNotificationManager()->AddObserver(&ends);
    ASSERT_TRUE(next.CreateAndShow());
    next.UnmarkInstance();
    FfGetApplication()->GetDiskCache()->JoinLoader();
    driver_.AdvanceTime(MainFrame::kStartupCheckPeriodMs);
    EXPECT_TRUE(driver_.PumpUntil([&] { return ends.done.load() > 0; }, 60000));
    next.Destroy();
    XfGetNotificationManager()->RemoveObserver(&ends);
    const std::string all = std::to_string(kFirstFolderPictures + kSecondFolderPictures) + "\n";
    EXPECT_EQ(Sql("SELECT COUNT(*) FROM Content;"), all);
    EXPECT_EQ(Sql("SELECT COUNT(DISTINCT FullPath) FROM Content;"), all);
    EXPECT_EQ(Sql("PRAGMA integrity_check;"), "ok\n");
}

}  // namespace
