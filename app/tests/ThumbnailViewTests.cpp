// The thumbnail strip that dialogs embed, over a thumbnail-list view of a content database (20
// rows the sqlite3 shell writes, pictures that ImageMagick makes): its back buffer follows the
// largest monitor of the display, SelectItem ignores indexes outside the list and leaves one
// item selected in the list's single-selection style, and the settled window shows its back
// buffer (ImageMagick's compare counts no differing pixel).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "app/ThumbnailView.h"
#include "app/tests/AppTopFrame.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbCore.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIViewThumbnailList.h"
#include "browser/view/tests/BbViewTestSupport.h"
#include "framework/FfApplication.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostClock.h"
#include "host/uicore/HostDisplayFake.h"
#include "testing/OrvContentDbFixture.h"
#include "testing/OrvShell.h"

namespace {

// One database and its picture files are made once for the suite, and each test then builds its
// own browser, list view, top frame and strip over the same rows. Calls go in through the strip,
// while results are read back from the view it was given: the style's row objects for selection
// and focus, the screen's pixmap for the back buffer. The helpers use the style unchecked, so
// SetUp hands over the contents, lays out the strip and then requires a ready style. The pixel
// test also advances virtual time itself, tick by tick, until the view has settled.
constexpr int kStripCount = 20;

// The work area is 40 pixels shorter than the monitor, so a buffer sized by it would be 1040 high
// on a 1080 monitor and fail the first test's check for 1080.
HostMonitor StripMonitor(int cx, int cy) {
    HostMonitor m;
    m.rect = {0, 0, cx, cy};
    m.workArea = {0, 0, cx, cy - 40};
    m.primary = true;
    return m;
}

class ThumbnailViewTest : public HostUiTest {
  protected:
    static void SetUpTestSuite() {
        db_ = new OrvContentDbFixture;
        ASSERT_TRUE(db_->Create());
        dir_ = ::testing::TempDir() + "thumbnail-view";
        std::vector<std::string> rows;
        // The commands are chained with && into one shell call, so a single failed picture makes
        // the whole status nonzero.
        std::string make = "mkdir -p " + OrvShellQuote(dir_);
        for (int i = 1; i <= kStripCount; ++i) {
            const std::string file = dir_ + "/p" + std::to_string(i) + ".jpg";
            make += " && " + OrvContentDbFixture::PictureCommand(file, "160x120");
            rows.push_back(OrvContentDbFixture::PictureRow(i, file, 160, 120));
        }
        int status = 0;
        (void)OrvRunForOutput(make, &status);
        ASSERT_EQ(status, 0);
        db_->InsertPictures(rows);
    }
    // Runs after the last test's fixture is destroyed, so the contents and browser a test holds
    // are released before the database goes.
    static void TearDownTestSuite() {
        delete db_;
        db_ = nullptr;
    }

    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_NE(db_, nullptr);
        ASSERT_TRUE(db_->OpenAllContents(kStripCount, &contents_));
        // Set before the strip is created, so the buffer height a test expects does not depend on
        // the monitors an earlier test left.
        HostUiTestEnvironment::Display().SetMonitors({StripMonitor(1920, 1080)});
        // The owner's pattern: a thumbnail-list view with a browser of its own.
        browser_ = FfGetApplication()->GetBrowserManager()->CreateBrowserForThumbnailList();
        view_ = XfMakeSharedView<BbUIViewThumbnailList>();
        browser_->SetView(view_);
        ASSERT_TRUE(apptest::ShowTopFrame(frame_, driver_, {0, 0, 240, 420}));
        strip_ = std::make_unique<ThumbnailView>(view_);
        ASSERT_TRUE(strip_->Create({0, 0, 220, 400}, &frame_, 1));
        view_->SetContents(contents_);
        strip_->UpdateLayout();
        ASSERT_TRUE(view_->HasReadyStyle());
    }
    void TearDown() override {
        // The strip is a child window of the frame and goes first; the browser is removed once no
        // window shows its view.
        strip_.reset();
        frame_.Destroy();
        FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser_.get());
        HostUiTestEnvironment::Display().SetMonitors({StripMonitor(1920, 1080)});
        HostUiTest::TearDown();
    }

    // The indexes of the selected objects of the list.
    std::vector<int> Selected() const {
        // Filled in ascending row order, so a test can compare it directly with a literal list; an
        // empty result means nothing is selected.
        std::vector<int> out;
        BbUIStyle* style = view_->GetStyle();
        for (uint32_t i = 0; i < style->GetLayer1()->GetChildCount(); ++i) {
            if (style->GetRowObject(i)->IsSelected()) {
                out.push_back(static_cast<int>(i));
            }
        }
        return out;
    }
    // A borrowed pointer, used to compare identity; the style's objects keep the ownership.
    const BbUIObject* Focus() const { return view_->GetStyle()->GetFocusObject().get(); }

    static OrvContentDbFixture* db_;
    static std::string dir_;
    XpSharedPtr<BbContentsVector> contents_;
    XpSharedPtr<BbBrowser> browser_;
    XpSharedPtr<BbUIViewThumbnailList> view_;
    HostWindow frame_;
    HostTestDriver driver_;
    std::unique_ptr<ThumbnailView> strip_;
};

OrvContentDbFixture* ThumbnailViewTest::db_ = nullptr;
std::string ThumbnailViewTest::dir_;

TEST_F(ThumbnailViewTest, WantsBothTooltipsAndABufferAsHighAsTheLargestMonitor) {
    EXPECT_TRUE(strip_->WantsInplaceToolTip());
    EXPECT_TRUE(strip_->WantsContentsToolTip());
    const XpPixmapBgr24* buffer = view_->GetScreen().GetPixmap();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetWidth(), ThumbnailView::kBackBufferWidth);
    EXPECT_EQ(buffer->GetHeight(), 1080);

    HostUiTestEnvironment::Display().SetMonitors(
        {StripMonitor(1920, 1080), StripMonitor(2560, 1440)});
    frame_.BroadcastDisplayChange();
    // Fetched again after the broadcast, because the pointer taken before need not outlive a
    // change of size. The height follows the larger monitor, 1440 rather than 1080, and the width
    // stays 600.
    buffer = view_->GetScreen().GetPixmap();
    ASSERT_NE(buffer, nullptr);
    EXPECT_EQ(buffer->GetWidth(), 600);
    EXPECT_EQ(buffer->GetHeight(), 1440);
}

TEST_F(ThumbnailViewTest, SelectItemOutsideTheListChangesNothing) {
    // Starting with row 3 selected and focused lets the loop notice a lost selection as well as an
    // added one.
    strip_->SelectItem(3, true, true);
    const BbUIObject* focus = Focus();
    ASSERT_EQ(Selected(), std::vector<int>{3});
    ASSERT_EQ(focus, view_->GetStyle()->GetRowObject(3).get());
    // Valid indexes are 0 to 19, so these are one below the range, the first past its end (20) and
    // one well beyond (25).
    for (const int index : {-1, kStripCount, kStripCount + 5}) {
        for (const bool select : {true, false}) {
            strip_->SelectItem(index, select, true);
            EXPECT_EQ(Selected(), std::vector<int>{3}) << index << " " << select;
            EXPECT_EQ(Focus(), focus) << index << " " << select;
        }
    }
}

TEST_F(ThumbnailViewTest, ASingleSelectionStyleKeepsExactlyTheLastSelectedItem) {
    struct Step {
        int index;
        bool select;
        bool makeCurrent;
        std::vector<int> selected;
        // The steps build on each other: deselecting 19 empties the selection but leaves the focus
        // on row 19, and the next step moves both to row 5.
        int focus;  // -1: unchanged from the step before
    } const steps[] = {
        // Selecting alone (7) also makes the object the focus of a single selection.
        {0, true, true, {0}, 0},    {7, true, false, {7}, 7},   {12, true, true, {12}, 12},
        {19, true, true, {19}, 19}, {19, false, false, {}, -1}, {5, true, true, {5}, 5},
    };
    for (const Step& s : steps) {
        // Read before the call, since a step marked -1 is checked against the focus as it was
        // then.
        const BbUIObject* before = Focus();
        strip_->SelectItem(s.index, s.select, s.makeCurrent);
        EXPECT_EQ(Selected(), s.selected) << s.index;
        const BbUIObject* expected =
            s.focus < 0 ? before
                        : view_->GetStyle()->GetRowObject(static_cast<uint32_t>(s.focus)).get();
        EXPECT_EQ(Focus(), expected) << s.index;
    }
    // Checks the same state through the view's own selection: the last step chose row 5, so the
    // one entry must be the very object at index 5 of the contents.
    BbContentsVector selection;
    ASSERT_TRUE(view_->GetSelection(selection));
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_EQ(selection[0].get(), (*contents_)[5].get());
}

TEST_F(ThumbnailViewTest, TheSettledStripShowsItsBackBuffer) {
    // Thumbnail reads run in real time, which ticking the virtual clock does not hurry, so they
    // must end before the settling loop.
    ASSERT_TRUE(BbGetCore()->GetCommandScheduler().WaitUntilDrained(std::chrono::seconds(60)))
        << "the thumbnail reads did not end";
    strip_->SelectItem(1, true, true);
    view_->Invalidate(true);
    HostManualClock& clock = HostUiTestEnvironment::Clock();
    bool settled = false;
    for (int tick = 0; tick < 1000 && !settled; ++tick) {
        // Time is advanced only once a thread sleeps on the manual clock; otherwise a tick could
        // pass before anyone waits for it.
        ASSERT_TRUE(clock.WaitForSleepers(1, 5000));
        driver_.AdvanceTime(BaseView::kTickMs);
        driver_.Pump();
        // Both conditions are needed: a view at rest may still have a redraw outstanding, and the
        // window would then lag behind the buffer.
        settled = view_->IsSettled() && !view_->IsRedrawPending();
    }
    ASSERT_TRUE(settled) << "the strip never settled";
    const HostRect c = strip_->GetClientRect();
    ASSERT_TRUE(driver_.GrabToFile(*strip_, dir_ + "/window.png"));
    ASSERT_TRUE(bbviewtest::WritePng(*view_->GetScreen().GetPixmap(), dir_ + "/buffer.png"));
    // The buffer is larger than the window, so its top left corner is cut to the client size, and
    // +repage drops the leftover canvas offset. The metric is printed to the error stream, hence
    // the redirection; a failed crop stops the chain and yields no "0".
    const std::string differing = OrvRunForOutput(
        "cd " + OrvShellQuote(dir_) + " && convert buffer.png -crop " + std::to_string(c.Width()) +
        "x" + std::to_string(c.Height()) +
        "+0+0 +repage block.png && compare -metric AE window.png block.png null: 2>&1");
    EXPECT_EQ(differing, "0");
    // Two equally blank images would also match, so the block must hold more than 10 colours.
    // -unique-colors leaves one pixel per colour in a single row, which makes the width the count.
    const std::string colours = OrvRunForOutput("cd " + OrvShellQuote(dir_) +
                                                " && convert block.png -unique-colors "
                                                "-format %w info:");
    EXPECT_GT(std::stoi(colours), 10);
}

}  // namespace
