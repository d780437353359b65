// A later start of the main frame back in the grid of every contents, whose first page of rows is
// shown before the rest is read, with the rest held back: the grid's scroll range covers every
// row the database counts from the first frame; select all and End wait for the rest and then
// act on every row, the status bar shows no count of a part meanwhile, and a scroll made into the
// part not read yet stays where it is when the rest joins.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>

#include "app/BaseView.h"
#include "app/BrowserView.h"
#include "app/FfViewStatusBar.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/TrevaneStatusBar.h"
#include "app/tests/ShellLibraryTest.h"
#include "browser/core/BbCommands.h"
#include "browser/core/BbUrl.h"
#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIView.h"
#include "contentdb/HxDBContentPages.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostCommands.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/uicore/HostKeys.h"

namespace {

constexpr int kPagedStartRows = 3000;

class PagedGridStartTest : public ShellLibraryTest {
  protected:
    void SetUp() override {
        ShellLibraryTest::SetUp();
        BbCommandEnumContentsPage::HoldPagesForTesting(true);
    }
    void TearDown() override {
        BbCommandEnumContentsPage::HoldPagesForTesting(false);
        ShellLibraryTest::TearDown();
    }

    // The frame started over the library in the grid of every contents; false when it did not.
    bool StartInTheGrid(MainFrame& frame) {
        XpStringT location = u"hxdb:///AllContents/";
        BbUrlSetQueryValue(location, u"viewdata", u"1/1");
        SaveLocation(location);
        if (!frame.Created() || !frame.OpenContentDatabase() || !frame.PrepareContentDatabase() ||
            !frame.CreateAndShow()) {
            return false;
        }
        frame.UnmarkInstance();
        main_ = frame.GetMainView();
        pane_ = main_ != nullptr ? main_->GetContentsPane() : nullptr;
        return pane_ != nullptr;
    }

    // The grid's rows (the view's lock is taken).
    int64_t GridRows() {
        BbUIView& engine = pane_->View();
        engine.Lock();
        BbUIStyle* style = engine.GetStyle();
        const int64_t rows = style != nullptr && style->IsReady() &&
                                     style->GetStyleType() == BbUIStyleType::kThumbnail
                                 ? style->CountContents(0, true)
                                 : -1;
        engine.Unlock();
        return rows;
    }

    // The cells on the screen (the view's lock is taken).
    int64_t CellsShown() {
        BbUIView& engine = pane_->View();
        engine.Lock();
        int64_t cells = 0;
        if (BbUIStyle* style = engine.GetStyle()) {
            const XpRect& v = style->GetViewRect();
            const XpRect screen(0, 0, v.GetWidth(), v.GetHeight());
            for (const XpSharedPtr<BbUIObject>& child : style->GetLayer3()->GetChildVector()) {
                XpRect inside;
                cells += child && child->AsContents() != nullptr &&
                                 inside.Intersect(child->GetRect(), screen)
                             ? 1
                             : 0;
            }
        }
        engine.Unlock();
        return cells;
    }

    // Ticks until the grid shows its first page alone and awaits the rest.
    ::testing::AssertionResult TickUntilTheFirstPage() {
        return TickUntil(
            *pane_,
            [&] {
                return GridRows() == HxDBSqlCommandGetFirstContentsByFileName::kRows &&
                       pane_->View().IsAwaitingRows() && pane_->ContentSize().cy > 0;
            },
            "showed the first page");
    }

    MainView* main_ = nullptr;
    BrowserView* pane_ = nullptr;
};

TEST_F(PagedGridStartTest, SelectAllWaitsForTheRestAndTheScrollRangeAndPlaceHoldForEveryRow) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kPagedStartRows, 1440));
    MainFrame frame;
    ASSERT_TRUE(StartInTheGrid(frame));
    BbUIView& engine = pane_->View();
    ASSERT_TRUE(TickUntilTheFirstPage());
    // The extent of every row the database counts, from the frame that shows the first page.
    const HostSize awaited = pane_->ContentSize();

    // A scroll to the middle of the range, far past the rows there are.
    const HostPoint middle{0, awaited.cy / 2};
    pane_->SetScrollPosition(middle);
    ASSERT_EQ(pane_->GetScrollPosition(), middle);
    ASSERT_TRUE(TickUntil(
        *pane_, [] { return true; }, "drew the scrolled view"));

    // Select all waits for the rest; the status bar shows no count of the first page meanwhile.
    pane_->Activate();
    ASSERT_TRUE(main_->RouteCommand(kCmdSelectAll, HostCommandKind::Execute, nullptr));
    ASSERT_TRUE(TickUntil(
        *pane_, [] { return true; }, "drew after select all"));
    EXPECT_EQ(engine.GetSelectionCount(), 0);
    FfViewStatusBar& status = frame.GetStatusBar()->GetController();
    EXPECT_EQ(status.GetPaneText(0), XpStringT());

    BbCommandEnumContentsPage::HoldPagesForTesting(false);
    XpStringT counted;
    counted.Format(XfGetString(u"StringFormat/NumPerNum").GetCStr(), kPagedStartRows,
                   kPagedStartRows);
    // Every row selected and counted, in the range laid out from the first frame.
    ASSERT_TRUE(TickUntil(
        *pane_,
        [&] {
            return GridRows() == kPagedStartRows && engine.GetSelectionCount() == kPagedStartRows &&
                   status.GetPaneText(0) == counted && pane_->ContentSize().cy == awaited.cy;
        },
        "selected and counted every row once the rest joined"));
    EXPECT_EQ(ShownAndSelected(engine),
              (std::pair<int64_t, int64_t>{kPagedStartRows, kPagedStartRows}));
    // The view stayed where the user scrolled it, and shows the rows there now.
    EXPECT_EQ(pane_->GetScrollPosition(), middle);
    EXPECT_TRUE(TickUntil(
        *pane_, [&] { return CellsShown() > 0; }, "showed the rows at the scrolled place"));
    frame.Destroy();
}

TEST_F(PagedGridStartTest, EndWaitsForTheRestAndShowsTheLastRow) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kPagedStartRows, 1440));
    MainFrame frame;
    ASSERT_TRUE(StartInTheGrid(frame));
    BbUIView& engine = pane_->View();
    ASSERT_TRUE(TickUntilTheFirstPage());

    pane_->SetFocus();
    driver_.Key(*pane_, HostKey::End);
    ASSERT_TRUE(TickUntil(
        *pane_, [] { return true; }, "drew after End"));
    EXPECT_EQ(engine.GetSelectionCount(), 0);
    EXPECT_EQ(pane_->GetScrollPosition(), (HostPoint{0, 0}));

    BbCommandEnumContentsPage::HoldPagesForTesting(false);
    ASSERT_TRUE(TickUntil(
        *pane_,
        [&] {
            return GridRows() == kPagedStartRows && engine.GetSelectionCount() == 1 &&
                   LastGridRowShown(engine);
        },
        "selected the last row of every row and showed it"));
    frame.Destroy();
}

// A scroll to the end of the range made around the moment the rest joins stays at the end and
// shows the last row loaded in place.
TEST_F(PagedGridStartTest, AScrollToTheEndAroundTheJoinStaysThere) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kPagedStartRows, 1440));
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        BbCommandEnumContentsPage::HoldPagesForTesting(true);
        MainFrame frame;
        ASSERT_TRUE(StartInTheGrid(frame));
        BbUIView& engine = pane_->View();
        ASSERT_TRUE(TickUntilTheFirstPage());
        if (variant == 0) {
            pane_->ScrollBy(0, pane_->ContentSize().cy);
            ASSERT_TRUE(TickUntil(
                *pane_, [] { return true; }, "drew the scrolled view"));
            BbCommandEnumContentsPage::HoldPagesForTesting(false);
        } else if (variant == 1) {
            BbCommandEnumContentsPage::HoldPagesForTesting(false);
            pane_->ScrollBy(0, pane_->ContentSize().cy);
        } else {
            BbCommandEnumContentsPage::HoldPagesForTesting(false);
            ASSERT_TRUE(TickUntil(
                *pane_, [&] { return !engine.IsAwaitingRows(); }, "joined"));
            pane_->ScrollBy(0, pane_->ContentSize().cy);
        }
        ASSERT_TRUE(TickUntil(
            *pane_,
            [&] {
                return GridRows() == kPagedStartRows && engine.IsSettled() &&
                       !engine.IsRedrawPending() && LastGridRowShown(engine);
            },
            "showed the last row"));
        EXPECT_GT(pane_->GetScrollPosition().y, 0);
        engine.Lock();
        EXPECT_EQ(engine.GetStyle()->GetViewRect().top, pane_->GetVertScrollPos());
        engine.Unlock();
        frame.Destroy();
    }
}

}  // namespace
