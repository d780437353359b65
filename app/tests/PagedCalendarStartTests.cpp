// A later start of the main frame back in the calendar, whose first frame holds the first picture
// of each day and the database's counts by day before the rest is read, with the rest held back:
// the time navigator shows every row's years and months from that frame; select all, the keys'
// moves and a range wait for the rest and then act on every row, and the status bar shows no
// count of a part meanwhile. A saved day view reads every picture of the day it shows first.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "app/BrowserView.h"
#include "app/FfViewStatusBar.h"
#include "app/FolderView.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/TrevaneStatusBar.h"
#include "app/tests/ShellLibraryTest.h"
#include "browser/core/BbCommands.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIObjectTreeNode.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIStyleCalendar.h"
#include "browser/view/BbUIStyleTimeNavigator.h"
#include "browser/view/BbUIView.h"
#include "contentdb/HxDBContentCalendarCounts.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostCommands.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/uicore/HostKeys.h"
#include "platform/XpDateTime.h"
#include "platform/XpResult.h"

namespace pagedcalendartest {

// 24 pictures a day from 2023-03-15 (23 on the first day) to 2023-07-18 (one on the last).
constexpr int kPagedCalendarRows = 3000;
constexpr int kPagedCalendarPerDay = 24;
constexpr int kPagedCalendarDays = 126;

// The date of the shell library's picture `i` (ShellLibraryTest::MakeShellLibrary).
XpDateTime ShellPictureDate(int i) {
    return XpDateTime(45000.0 + static_cast<double>(i) / kPagedCalendarPerDay);
}

// Year * 100 + month (month 0 for the year) to count.
using PeriodCounts = std::map<int32_t, int32_t>;

// The counts of the years and months of every picture of the library.
PeriodCounts LibraryPeriods() {
    PeriodCounts counts;
    for (int i = 1; i <= kPagedCalendarRows; ++i) {
        int year = 0;
        int month = 0;
        (void)ShellPictureDate(i).GetParts(&year, &month, nullptr, nullptr, nullptr, nullptr);
        ++counts[year * 100];
        ++counts[year * 100 + month];
    }
    return counts;
}

class PagedCalendarStartTest : public ShellLibraryTest {
  protected:
    void SetUp() override {
        ShellLibraryTest::SetUp();
        BbCommandEnumContentsPage::HoldPagesForTesting(true);
    }
    void TearDown() override {
        BbCommandEnumContentsPage::HoldPagesForTesting(false);
        ShellLibraryTest::TearDown();
    }

    // The frame started over the library in the calendar at `location`; false when it did not.
    bool StartInTheCalendar(MainFrame& frame, const XpStringT& location) {
        SaveLocation(location);
        if (!frame.Created() || !frame.OpenContentDatabase() || !frame.PrepareContentDatabase() ||
            !frame.CreateAndShow()) {
            return false;
        }
        frame.UnmarkInstance();
        main_ = frame.GetMainView();
        pane_ = main_ != nullptr ? main_->GetContentsPane() : nullptr;
        return pane_ != nullptr && main_->GetFolderPane() != nullptr;
    }

    // The frame started in the year view of January 2023 and ticked until it shows the first
    // picture of each day, the navigator its periods, and awaits the rest.
    ::testing::AssertionResult StartAtTheFirstPictureOfEachDay(MainFrame& frame) {
        if (!StartInTheCalendar(frame, BbUIStyleTimeNavigator::MakeCalendarLocation(
                                           BbUIArrangeType::kCalendarYear, 2023, 1))) {
            return ::testing::AssertionFailure() << "the frame did not start";
        }
        BbUIView& engine = pane_->View();
        return TickUntil(
            *pane_,
            [&] {
                return CalendarRows(BbUIArrangeType::kCalendarYear, 0).first ==
                           kPagedCalendarDays &&
                       engine.IsAwaitingRows() && !NavigatorPeriods().empty();
            },
            "showed the first picture of each day");
    }

    // The calendar's rows in the arrangement `type`, and those dated on `day` (a day number);
    // -1 before the calendar shows that arrangement. The view's lock is taken.
    std::pair<int64_t, int64_t> CalendarRows(int32_t type, int32_t day) {
        BbUIView& engine = pane_->View();
        engine.Lock();
        std::pair<int64_t, int64_t> rows{-1, 0};
        auto* style = dynamic_cast<BbUIStyleCalendar*>(engine.GetStyle());
        if (style != nullptr && style->IsReady() && style->GetArrangeType() == type) {
            BbContentsVector all;
            (void)style->GetContentsList(all, 0, true, nullptr);
            rows.first = static_cast<int64_t>(all.size());
            for (const XpSharedPtr<BbContents>& contents : all) {
                rows.second += HxDBSqlCommandGetContentCountsByDay::DayNumberOf(
                                   contents->GetOriginalDateTime()) == day
                                   ? 1
                                   : 0;
            }
        }
        engine.Unlock();
        return rows;
    }

    // The time navigator's years and months with their counts (the folder view's lock is taken).
    PeriodCounts NavigatorPeriods() {
        BbUIView& folders = main_->GetFolderPane()->View();
        folders.Lock();
        PeriodCounts counts;
        auto* navigator = dynamic_cast<BbUIStyleTimeNavigator*>(folders.GetStyle());
        const XpSharedPtr<BbUIObjectTreeNode> root = navigator != nullptr && navigator->IsReady()
                                                         ? navigator->GetRootNode()
                                                         : XpSharedPtr<BbUIObjectTreeNode>();
        if (root) {
            for (const XpSharedPtr<BbUIObject>& yearNode : root->GetChildVector()) {
                auto* node = static_cast<BbUIObjectTreeNode*>(yearNode.get());
                if (const auto* year =
                        dynamic_cast<const BbUIObjectButtonYear*>(node->GetButton().get())) {
                    counts[(year->GetCommandParam() >> 16) * 100] = year->GetCount();
                }
                for (const XpSharedPtr<BbUIObject>& monthNode : node->GetChildVector()) {
                    const auto* month = dynamic_cast<const BbUIObjectButtonMonth*>(
                        static_cast<BbUIObjectTreeNode*>(monthNode.get())->GetButton().get());
                    if (month != nullptr) {
                        const int32_t param = month->GetCommandParam();
                        counts[(param >> 16) * 100 + ((param >> 8) & 0xFF)] = month->GetCount();
                    }
                }
            }
        }
        folders.Unlock();
        return counts;
    }

    // The pictures of the day view's layer 4 on the screen with the lowest and the highest
    // ContentID: each its id and its centre in the pane (the view's lock is taken).
    std::pair<std::pair<int32_t, HostPoint>, std::pair<int32_t, HostPoint>> DayViewEnds() {
        BbUIView& engine = pane_->View();
        engine.Lock();
        std::pair<int32_t, HostPoint> low{0, HostPoint{}};
        std::pair<int32_t, HostPoint> high{0, HostPoint{}};
        BbUIStyle* style = engine.GetStyle();
        const XpSharedPtr<BbUIObjectComposite> layer4 =
            style != nullptr ? style->GetLayer4() : XpSharedPtr<BbUIObjectComposite>();
        if (layer4) {
            const XpRect& v = style->GetViewRect();
            const XpRect screen(0, 0, v.GetWidth(), v.GetHeight());
            for (const XpSharedPtr<BbUIObject>& child : layer4->GetChildVector()) {
                const BbUIObjectContents* cell = child ? child->AsContents() : nullptr;
                XpRect inside;
                if (cell == nullptr || child->GetOpacity() == 0 ||
                    !inside.Intersect(child->GetRect(), screen) || inside != child->GetRect()) {
                    continue;
                }
                const int32_t id = cell->GetContentsPointer()->GetContentId();
                const XpRect& r = child->GetRect();
                const HostPoint centre{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
                if (low.first == 0 || id < low.first) {
                    low = {id, centre};
                }
                if (id > high.first) {
                    high = {id, centre};
                }
            }
        }
        engine.Unlock();
        return {low, high};
    }

    // "<selected>/<shown>" as the status bar counts every row.
    static XpStringT EveryRowCounted() {
        XpStringT counted;
        counted.Format(XfGetString(u"StringFormat/NumPerNum").GetCStr(), kPagedCalendarRows,
                       kPagedCalendarRows);
        return counted;
    }

    MainView* main_ = nullptr;
    BrowserView* pane_ = nullptr;
};

TEST_F(PagedCalendarStartTest, TheNavigatorCountsEveryRowFromTheFirstFrameAndSelectAllWaits) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kPagedCalendarRows, kPagedCalendarPerDay));
    MainFrame frame;
    // The first frame: the first picture of each day, and the navigator's periods of every row.
    ASSERT_TRUE(StartAtTheFirstPictureOfEachDay(frame));
    BbUIView& engine = pane_->View();
    const PeriodCounts every = LibraryPeriods();
    EXPECT_EQ(NavigatorPeriods(), every);

    // Select all waits for the rest; the status bar shows no count of the first pictures.
    pane_->Activate();
    ASSERT_TRUE(main_->RouteCommand(kCmdSelectAll, HostCommandKind::Execute, nullptr));
    ASSERT_TRUE(TickUntil(
        *pane_, [] { return true; }, "drew after select all"));
    EXPECT_EQ(engine.GetSelectionCount(), 0);
    FfViewStatusBar& status = frame.GetStatusBar()->GetController();
    EXPECT_EQ(status.GetPaneText(0), XpStringT());

    BbCommandEnumContentsPage::HoldPagesForTesting(false);
    ASSERT_TRUE(TickUntil(
        *pane_,
        [&] {
            return CalendarRows(BbUIArrangeType::kCalendarYear, 0).first == kPagedCalendarRows &&
                   engine.GetSelectionCount() == kPagedCalendarRows &&
                   status.GetPaneText(0) == EveryRowCounted();
        },
        "selected and counted every row once the rest joined"));
    EXPECT_EQ(ShownAndSelected(engine),
              (std::pair<int64_t, int64_t>{kPagedCalendarRows, kPagedCalendarRows}));
    EXPECT_EQ(NavigatorPeriods(), every);
    frame.Destroy();
}

TEST_F(PagedCalendarStartTest, ASavedDayViewReadsItsDayFirstAndItsRangeWaitsForTheRest) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kPagedCalendarRows, kPagedCalendarPerDay));
    MainFrame frame;
    // The day view of 2023-05-01, in the middle of the library.
    ASSERT_TRUE(StartInTheCalendar(frame, BbUIStyleTimeNavigator::MakeCalendarLocation(
                                              BbUIArrangeType::kCalendarDay, 2023, 5)));
    BbUIView& engine = pane_->View();
    const int32_t shown =
        HxDBSqlCommandGetContentCountsByDay::DayNumberOf(XpDateTime(2023, 5, 1, 0, 0, 0));
    // The first frame: every picture of the day shown, the rest not yet.
    ASSERT_TRUE(TickUntil(
        *pane_,
        [&] {
            const std::pair<int64_t, int64_t> rows =
                CalendarRows(BbUIArrangeType::kCalendarDay, shown);
            return rows.first > 0 && rows.second == kPagedCalendarPerDay && engine.IsAwaitingRows();
        },
        "showed the day's pictures"));
    EXPECT_LT(CalendarRows(BbUIArrangeType::kCalendarDay, shown).first, kPagedCalendarRows);

    // End and Shift+Home, a range across every day, wait for the rest.
    pane_->SetFocus();
    driver_.Key(*pane_, HostKey::End);
    driver_.Key(*pane_, HostKey::Home, HostModifiers(HostModifiers::kShift));
    ASSERT_TRUE(TickUntil(
        *pane_, [] { return true; }, "drew after the keys"));
    EXPECT_EQ(engine.GetSelectionCount(), 0);
    FfViewStatusBar& status = frame.GetStatusBar()->GetController();
    EXPECT_EQ(status.GetPaneText(0), XpStringT());

    BbCommandEnumContentsPage::HoldPagesForTesting(false);
    ASSERT_TRUE(TickUntil(
        *pane_,
        [&] {
            return CalendarRows(BbUIArrangeType::kCalendarDay, shown).first == kPagedCalendarRows &&
                   engine.GetSelectionCount() == kPagedCalendarRows &&
                   status.GetPaneText(0) == EveryRowCounted();
        },
        "selected the range of every row once the rest joined"));
    frame.Destroy();
}

TEST_F(PagedCalendarStartTest, AShiftClickInTheDayViewWaitsForTheRestAndSelectsTheRange) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kPagedCalendarRows, kPagedCalendarPerDay));
    MainFrame frame;
    ASSERT_TRUE(StartInTheCalendar(frame, BbUIStyleTimeNavigator::MakeCalendarLocation(
                                              BbUIArrangeType::kCalendarDay, 2023, 5)));
    BbUIView& engine = pane_->View();
    ASSERT_TRUE(TickUntil(
        *pane_,
        [&] {
            const auto ends = DayViewEnds();
            return engine.IsAwaitingRows() && ends.second.first > ends.first.first;
        },
        "showed pictures of the day view"));
    const auto [from, to] = DayViewEnds();

    // A click selects a picture shown at once; a Shift+click's range waits for the rest.
    driver_.Press(*pane_, HostMouseButton::Left, from.second, HostModifiers::kLeftButton);
    driver_.Release(*pane_, HostMouseButton::Left, from.second);
    ASSERT_TRUE(TickUntil(
        *pane_, [&] { return engine.GetSelectionCount() == 1; }, "selected the picture clicked"));
    driver_.Press(*pane_, HostMouseButton::Left, to.second,
                  HostModifiers::kLeftButton | HostModifiers::kShift);
    driver_.Release(*pane_, HostMouseButton::Left, to.second, HostModifiers::kShift);
    ASSERT_TRUE(TickUntil(
        *pane_, [] { return true; }, "drew after the Shift+click"));
    EXPECT_EQ(engine.GetSelectionCount(), 1);

    // The pictures are dated in the order of their ids: the range holds every id between.
    BbCommandEnumContentsPage::HoldPagesForTesting(false);
    ASSERT_TRUE(TickUntil(
        *pane_,
        [&] {
            return CalendarRows(BbUIArrangeType::kCalendarDay, 0).first == kPagedCalendarRows &&
                   engine.GetSelectionCount() == to.first - from.first + 1;
        },
        "selected the range once the rest joined"));
    frame.Destroy();
}

// Showing the hidden pictures reads the calendar again for the navigator while the first
// frame's rest is held: that reading holds every row, which the calendar takes too, and what
// waited for the rest runs on them.
TEST_F(PagedCalendarStartTest, ReadingTheCalendarAgainForTheNavigatorEndsTheWait) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kPagedCalendarRows, kPagedCalendarPerDay));
    MainFrame frame;
    ASSERT_TRUE(StartAtTheFirstPictureOfEachDay(frame));
    BbUIView& engine = pane_->View();
    pane_->Activate();
    ASSERT_TRUE(main_->RouteCommand(kCmdSelectAll, HostCommandKind::Execute, nullptr));
    ASSERT_TRUE(main_->RouteCommand(kCmdHiddenContents, HostCommandKind::Execute, nullptr));
    ASSERT_TRUE(TickUntil(
        *pane_,
        [&] {
            return CalendarRows(BbUIArrangeType::kCalendarYear, 0).first == kPagedCalendarRows &&
                   !engine.IsAwaitingRows() && engine.GetSelectionCount() == kPagedCalendarRows;
        },
        "took every row and selected them"));
    EXPECT_EQ(NavigatorPeriods(), LibraryPeriods());
    // The held pages of the first reading go (they find it read again) before their reader.
    BbCommandEnumContentsPage::HoldPagesForTesting(false);
    frame.Destroy();
}

// What waits for the calendar's rows is dropped when the browser goes elsewhere: the grid of
// every contents, read in pages too, selects nothing once its own rest has joined; the
// calendar's own pages stop, and a return reads it whole.
TEST_F(PagedCalendarStartTest, GoingElsewhereDropsWhatWaitsForTheCalendarsRows) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kPagedCalendarRows, kPagedCalendarPerDay));
    MainFrame frame;
    ASSERT_TRUE(StartAtTheFirstPictureOfEachDay(frame));
    BbUIView& engine = pane_->View();
    pane_->Activate();
    ASSERT_TRUE(main_->RouteCommand(kCmdSelectAll, HostCommandKind::Execute, nullptr));
    ASSERT_EQ(main_->GetBrowser()->Navigate(u"hxdb:///AllContents/", true), kXpOk);
    BbCommandEnumContentsPage::HoldPagesForTesting(false);
    ASSERT_TRUE(TickUntil(
        *pane_,
        [&] {
            engine.Lock();
            BbUIStyle* style = engine.GetStyle();
            const bool grid = style != nullptr && style->IsReady() &&
                              style->GetStyleType() == BbUIStyleType::kThumbnail &&
                              style->CountContents(0, true) == kPagedCalendarRows;
            engine.Unlock();
            return grid && !engine.IsAwaitingRows();
        },
        "showed every row in the grid"));
    EXPECT_EQ(engine.GetSelectionCount(), 0);
    // The calendar's pages stopped when it was left: it keeps its first page, and a return
    // reads it whole.
    const auto calendarRows = [&engine] {
        engine.Lock();
        BbUIStyle* calendar = engine.FindStyle(BbUIStyleType::kCalendar);
        const int64_t rows = calendar != nullptr ? calendar->CountContents(0, true) : -1;
        engine.Unlock();
        return rows;
    };
    EXPECT_EQ(calendarRows(), kPagedCalendarDays);
    ASSERT_EQ(main_->GetBrowser()->Navigate(BbUIStyleTimeNavigator::MakeCalendarLocation(
                                                BbUIArrangeType::kCalendarYear, 2023, 1),
                                            true),
              kXpOk);
    ASSERT_TRUE(TickUntil(
        *pane_,
        [&] {
            return CalendarRows(BbUIArrangeType::kCalendarYear, 0).first == kPagedCalendarRows &&
                   NavigatorPeriods() == LibraryPeriods();
        },
        "read the calendar whole on return"));
    frame.Destroy();
}

}  // namespace pagedcalendartest
