// A later start of the main frame back in the grid of every contents, whose first page of rows is
// shown before the rest is read, with the rest held back: the grid's scroll range covers every
// row the database counts from the first frame; select all and End wait for the rest and then
// act on every row, the status bar shows no count of a part meanwhile, and a scroll made into the
// part not read yet stays where it is when the rest joins. The key moves and a click past the rows
// read wait too and land where they do over every row; opening the viewer takes every row. A
// registered folder of more rows than a page starts the same way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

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
#include "browser/view/BbUIRowTable.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIView.h"
#include "contentdb/HxDBContentPages.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostCommands.h"
#include "host/ui/HostResourceIds.h"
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
        MainViewSetOpenViewerFn(nullptr);
        BbCommandEnumContentsPage::HoldPagesForTesting(false);
        ShellLibraryTest::TearDown();
    }

    // The frame started over the library in the grid of every contents (or of the location);
    // false when it did not.
    bool StartInTheGrid(MainFrame& frame, const char16_t* at = u"hxdb:///AllContents/") {
        XpStringT location = at;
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
                return GridRows() == HxDBSqlCommandGetFirstContents::kRows &&
                       pane_->View().IsAwaitingRows() && pane_->ContentSize().cy > 0;
            },
            "showed the first page");
    }

    // The grid's slots from its geometry and the centre of the first row's cell, content
    // coordinates (the view's lock is taken).
    struct PagedGridSlots {
        int32_t columns = 0;
        int32_t pitch = 0;
        int32_t linePitch = 0;
        HostPoint first{0, 0};
        // The centre of the cell row `row` takes in the one group of the grid.
        HostPoint CentreOf(int64_t row) const {
            return HostPoint{first.x + static_cast<int32_t>(row % columns) * pitch,
                             first.y + static_cast<int32_t>(row / columns) * linePitch};
        }
    };
    PagedGridSlots Slots() {
        BbUIView& engine = pane_->View();
        engine.Lock();
        PagedGridSlots slots;
        BbUIStyle* style = engine.GetStyle();
        BbUIRowTable* table = style != nullptr ? BbUIRowTable::Of(style->GetLayer1()) : nullptr;
        if (table != nullptr && table->HasGeometry() && table->GetRowCount() > 0) {
            const BbUIGridGeometry& geometry = table->GetGeometry();
            slots.columns = geometry.GetColumns();
            slots.pitch = geometry.GetPitch();
            slots.linePitch = geometry.GetLinePitch();
            const XpRect r = table->GetRowRect(0);
            slots.first = HostPoint{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        }
        engine.Unlock();
        return slots;
    }

    // The index in the grid's order of the one selected row, and whether its cell is on the
    // screen; -1 unless exactly one row is selected (the view's lock is taken).
    std::pair<int64_t, bool> SelectedRow() {
        BbUIView& engine = pane_->View();
        engine.Lock();
        std::pair<int64_t, bool> found{-1, false};
        BbContentsVector rows;
        BbContentsVector selected;
        BbUIStyle* style = engine.GetStyle();
        if (style != nullptr && engine.GetSelection(selected) && selected.size() == 1) {
            (void)style->GetContentsList(rows, 0, false, nullptr);
            for (size_t i = 0; i < rows.size(); ++i) {
                if (rows[i] == selected.front()) {
                    found.first = static_cast<int64_t>(i);
                }
            }
            const XpRect& v = style->GetViewRect();
            const XpRect screen(0, 0, v.GetWidth(), v.GetHeight());
            for (const XpSharedPtr<BbUIObject>& child : style->GetLayer3()->GetChildVector()) {
                const BbUIObjectContents* cell = child ? child->AsContents() : nullptr;
                XpRect inside;
                if (cell != nullptr && cell->GetContentsPointer() == selected.front().get() &&
                    inside.Intersect(child->GetRect(), screen)) {
                    found.second = true;
                }
            }
        }
        engine.Unlock();
        return found;
    }

    // A left click at a point of the grid's content (what the pane shows at its scroll).
    void ClickAt(const HostPoint& content) {
        const HostPoint scroll = pane_->GetScrollPosition();
        const HostPoint client{content.x - scroll.x, content.y - scroll.y + pane_->HeaderHeight()};
        driver_.Press(*pane_, HostMouseButton::Left, client);
        driver_.Release(*pane_, HostMouseButton::Left, client);
    }

    // The frame started in the grid and ticked until it shows its first page and awaits the rest.
    ::testing::AssertionResult StartAtTheFirstPage(MainFrame& frame) {
        if (!StartInTheGrid(frame)) {
            return ::testing::AssertionFailure() << "the frame did not start";
        }
        return TickUntilTheFirstPage();
    }

    MainView* main_ = nullptr;
    BrowserView* pane_ = nullptr;
};

TEST_F(PagedGridStartTest, SelectAllWaitsForTheRestAndTheScrollRangeAndPlaceHoldForEveryRow) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kPagedStartRows, 1440));
    MainFrame frame;
    ASSERT_TRUE(StartAtTheFirstPage(frame));
    BbUIView& engine = pane_->View();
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
    ASSERT_TRUE(StartAtTheFirstPage(frame));
    BbUIView& engine = pane_->View();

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

// A frame closed while its pages are held takes them with its reader: the release after it reads
// nothing that went.
TEST_F(PagedGridStartTest, PagesHeldWhenTheFrameClosesGoWithIt) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kPagedStartRows, 1440));
    {
        MainFrame frame;
        ASSERT_TRUE(StartAtTheFirstPage(frame));
        frame.Destroy();
    }
    BbCommandEnumContentsPage::HoldPagesForTesting(false);
}

// A scroll to the end of the range made around the moment the rest joins stays at the end and
// shows the last row loaded in place.
TEST_F(PagedGridStartTest, AScrollToTheEndAroundTheJoinStaysThere) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kPagedStartRows, 1440));
    for (int variant = 0; variant < 3; ++variant) {
        SCOPED_TRACE(variant);
        BbCommandEnumContentsPage::HoldPagesForTesting(true);
        MainFrame frame;
        ASSERT_TRUE(StartAtTheFirstPage(frame));
        BbUIView& engine = pane_->View();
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
            "showed the last row"))
            << [&] {
                   engine.Lock();
                   BbUIStyle* st = engine.GetStyle();
                   BbContentsVector rows;
                   (void)st->GetContentsList(rows, 0, false, nullptr);
                   std::string d = "rows " + std::to_string(GridRows()) + " list " +
                                   std::to_string(rows.size()) + " settled " +
                                   std::to_string(engine.IsSettled()) + " redraw " +
                                   std::to_string(engine.IsRedrawPending()) + " scroll " +
                                   std::to_string(pane_->GetVertScrollPos()) + " view " +
                                   std::to_string(st->GetViewRect().top) + ".." +
                                   std::to_string(st->GetViewRect().bottom) + " content " +
                                   std::to_string(pane_->ContentSize().cy) + " awaiting " +
                                   std::to_string(engine.IsAwaitingRows());
                   engine.Unlock();
                   return d;
               }();
        EXPECT_GT(pane_->GetScrollPosition().y, 0);
        engine.Lock();
        EXPECT_EQ(engine.GetStyle()->GetViewRect().top, pane_->GetVertScrollPos());
        engine.Unlock();
        frame.Destroy();
    }
}

}  // namespace

namespace {

TEST_F(PagedGridStartTest, KeyMovesWaitForTheRestAndLandWhereTheyDoOverEveryRow) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kPagedStartRows, 1440));
    MainFrame frame;
    ASSERT_TRUE(StartAtTheFirstPage(frame));
    BbUIView& engine = pane_->View();
    const PagedGridSlots slots = Slots();
    ASSERT_GT(slots.columns, 0);

    // A click on a row there is acts at once.
    pane_->SetFocus();
    ClickAt(slots.first);
    ASSERT_TRUE(TickUntil(
        *pane_, [&] { return SelectedRow().first == 0; }, "selected the first row at once"));

    // Page Downs past the first page's rows, then two lines down: they wait.
    const int64_t perScreen =
        int64_t{slots.columns} * std::max(1, pane_->GetClientRect().Height() / slots.linePitch);
    const int64_t pages = HxDBSqlCommandGetFirstContents::kRows / perScreen + 2;
    std::vector<HostKey> keys(static_cast<size_t>(pages), HostKey::PageDown);
    keys.push_back(HostKey::Down);
    keys.push_back(HostKey::Down);
    for (const HostKey key : keys) {
        driver_.Key(*pane_, key);
    }
    ASSERT_TRUE(TickUntil(
        *pane_, [] { return true; }, "drew after the keys"));
    EXPECT_EQ(SelectedRow().first, 0);
    EXPECT_TRUE(engine.IsWaitingForRows());

    BbCommandEnumContentsPage::HoldPagesForTesting(false);
    ASSERT_TRUE(TickUntil(
        *pane_,
        [&] {
            return GridRows() == kPagedStartRows && !engine.IsWaitingForRows() &&
                   SelectedRow().second;
        },
        "moved through every row once the rest joined"));
    const int64_t landed = SelectedRow().first;
    EXPECT_GT(landed, HxDBSqlCommandGetFirstContents::kRows);

    // The same keys over every row, each once the last one's row is shown, land there too.
    driver_.Key(*pane_, HostKey::Home);
    ASSERT_TRUE(TickUntil(
        *pane_,
        [&] {
            return SelectedRow() == std::pair<int64_t, bool>{0, true};
        },
        "went back to the first row"));
    for (const HostKey key : keys) {
        const int64_t before = SelectedRow().first;
        driver_.Key(*pane_, key);
        ASSERT_TRUE(TickUntil(
            *pane_,
            [&] {
                const std::pair<int64_t, bool> now = SelectedRow();
                return now.first != before && now.second;
            },
            "moved over every row"));
    }
    EXPECT_EQ(SelectedRow().first, landed);
    frame.Destroy();
}

TEST_F(PagedGridStartTest, AClickPastTheRowsReadSelectsTheRowThereOnceTheRestJoined) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kPagedStartRows, 1440));
    MainFrame frame;
    ASSERT_TRUE(StartAtTheFirstPage(frame));
    BbUIView& engine = pane_->View();
    const PagedGridSlots slots = Slots();
    ASSERT_GT(slots.columns, 0);

    // Scrolled to where row 900 will be, and a click on its cell.
    constexpr int64_t kRow = 900;
    const HostPoint centre = slots.CentreOf(kRow);
    const int32_t top = std::max(0, centre.y - slots.linePitch);
    ASSERT_TRUE(TickUntil(
        *pane_, [&] { return pane_->ContentSize().cy > slots.CentreOf(kPagedStartRows - 1).y; },
        "laid out the extent of every row"));
    pane_->SetScrollPosition(HostPoint{0, top});
    ASSERT_TRUE(TickUntil(
        *pane_, [&] { return engine.GetArrangerRect().top == top; }, "drew the scrolled view"));
    pane_->SetFocus();
    ClickAt(centre);
    ASSERT_TRUE(TickUntil(
        *pane_, [] { return true; }, "drew after the click"));
    EXPECT_EQ(engine.GetSelectionCount(), 0);
    EXPECT_TRUE(engine.IsWaitingForRows());

    BbCommandEnumContentsPage::HoldPagesForTesting(false);
    ASSERT_TRUE(TickUntil(
        *pane_,
        [&] {
            return GridRows() == kPagedStartRows && !engine.IsWaitingForRows() &&
                   SelectedRow() == std::pair<int64_t, bool>{kRow, true};
        },
        "selected the row clicked once the rest joined"));
    EXPECT_EQ(engine.GetSelectionCount(), 1);
    frame.Destroy();
}

TEST_F(PagedGridStartTest, SelectAllThenOpenOpensTheViewerOnEveryRow) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kPagedStartRows, 1440));
    struct PagedGridOpened {
        size_t count = 0;
        int calls = 0;
    } opened;
    MainViewSetOpenViewerFn([&](const BbContentsVector& list, int32_t, double, bool) {
        opened.count = list.size();
        ++opened.calls;
    });
    MainFrame frame;
    ASSERT_TRUE(StartAtTheFirstPage(frame));

    pane_->Activate();
    ASSERT_TRUE(main_->RouteCommand(kCmdSelectAll, HostCommandKind::Execute, nullptr));
    ASSERT_TRUE(main_->RouteCommand(kCmdOpen, HostCommandKind::Execute, nullptr));
    ASSERT_TRUE(TickUntil(
        *pane_, [] { return true; }, "drew after open"));
    EXPECT_EQ(opened.calls, 0);

    BbCommandEnumContentsPage::HoldPagesForTesting(false);
    EXPECT_TRUE(TickUntil(
        *pane_, [&] { return opened.calls == 1; }, "opened the viewer"));
    EXPECT_EQ(opened.count, static_cast<size_t>(kPagedStartRows));
    frame.Destroy();
}

// A registered folder of 2,000 of the rows: its grid shows its first page, waits for the rest,
// then holds every row of the folder.
TEST_F(PagedGridStartTest, AFolderOfMoreRowsThanAPageShowsItsFirstPageThenEveryRowOfIt) {
    constexpr int kFolderRows = 2000;
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kPagedStartRows, 1440));
    int status = -1;
    (void)OrvSqliteShell(File(),
                         "INSERT INTO KeywordList (KeywordID, DisplayName) VALUES (1, 'Pictures');"
                         "INSERT INTO RegisteredFolders (FolderPath, KeywordID) VALUES ('" +
                             Folder() +
                             "', 1);"
                             "INSERT INTO ContentKeywordRelation (ContentID, KeywordID) SELECT "
                             "ContentID, 1 FROM Content WHERE ContentID <= " +
                             std::to_string(kFolderRows) + ";",
                         &status);
    ASSERT_EQ(status, 0);
    MainFrame frame;
    ASSERT_TRUE(StartInTheGrid(frame, u"hxdb:///Tag/1/"));
    ASSERT_TRUE(TickUntilTheFirstPage());

    BbCommandEnumContentsPage::HoldPagesForTesting(false);
    ASSERT_TRUE(TickUntil(
        *pane_, [&] { return GridRows() == kFolderRows && !pane_->View().IsAwaitingRows(); },
        "held every row of the folder"));
    frame.Destroy();
}

}  // namespace
