// The calendar objects and the calendar style: month lengths and weekdays (checked against
// date(1)), the days' runs of rows, the date range and the clamping of the current date,
// the view-state texts (a restored day clamped to its month, a month and year out of every range
// clamped before use, the level of one restored before the tree is built kept), the previous and
// next commands at the range's edges, the day view's scope of adjacent days, re-dating and removal,
// and the packed dates of the notifications.
#include "browser/view/BbUIStyleCalendar.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "browser/view/tests/BbCalendarTestSupport.h"
#include "browser/view/tests/BbViewTestSupport.h"
#include "framework/FfApplication.h"
#include "framework/IXfNotificationObserver.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "platform/XpSingleLock.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "testing/OrvWaitUntil.h"

namespace calendarstyletest {

using bbcalendartest::BuildAs;
using bbcalendartest::DatedPicture;
using bbcalendartest::DatedPictures;
using bbcalendartest::DateText;
using bbcalendartest::FixedNow;

// The calendar's notifications (30009 and 30015) with their values, once a marker posted after
// them has come through.
class CalendarNotes {
  public:
    // Turns the two calendar notifications into short texts in the order they came and drops other
    // ids, so a test can compare a whole sequence at once. Draining also empties the past: tests
    // call it once after setup to leave out what the setup sent.
    std::vector<std::string> Drain() {
        std::vector<std::string> notes;
        for (const bbviewtest::Seen& seen : log_.Drain()) {
            if (seen.id == kBbUICalendarDateChanged) {
                const XpSharedPtr<XfData<int32_t>> data(seen.data);
                // A notification without data reads as -1, so a missing value fails the comparison
                // with a readable text instead of ending the test run.
                notes.push_back("date " + std::to_string(data ? data->value : -1));
            } else if (seen.id == kBbUIRequestArrangeType) {
                const XpSharedPtr<XfData<BbUIUpdateArrangerData>> data(seen.data);
                // The flag is spelled out because it tells a change asked for by a command from
                // one asked for by a restored state; the tests below expect it in the first case
                // and not in the second.
                notes.push_back("arrange " + std::to_string(data ? data->value.type : -1) +
                                (data && data->value.flag ? " by command" : ""));
            }
        }
        return notes;
    }

  private:
    bbviewtest::NotificationLog log_;
};

class CalendarStyleTest : public ::testing::Test {
  protected:
    // Runs after the members are constructed, so the style exists before the application is
    // created. A failed creation ends the test before its body.
    void SetUp() override { ASSERT_NE(app_.Create(), nullptr); }
    // Declared ahead of the style so that it is destroyed after it.
    FfTestApplication app_;
    // Takes its clock from FixedNow, which makes the default current date 2008-05-17 14:03:00 in
    // the expectations below.
    BbUIStyleCalendar style_{&FixedNow};
};

TEST(CalendarObjectsTest, MonthsHaveTheirDaysAndWeekdaysAgreeWithDate) {
    // One year for each branch of the leap rule: 2000 divides by 400, 2100 by 100 but not by 400,
    // 2008 by 4 alone, and 2007 by none of them.
    for (int year : {2000, 2007, 2008, 2100}) {
        BbUIObjectYear object(year);
        ASSERT_EQ(object.GetChildCount(), 12u);
        const bool leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        EXPECT_EQ(object.GetMonthObject(2)->GetChildCount(), leap ? 29u : 28u) << year;
        EXPECT_EQ(object.IsLeapYear(), leap) << year;
    }
    BbUIObjectYear y2000(2000);
    // The days lie on both sides of the leap day, so a weekday count that left out 29 February
    // would already be wrong on 1 March.
    const struct { int month, day; } days[] = {{1, 1}, {3, 1}, {2, 29}, {12, 31}};
    for (const auto& d : days) {
        char command[64];
        // The doubled percent sign leaves %w for date, which prints 0 for Sunday up to 6 for
        // Saturday, the same numbering as GetWeekday.
        std::snprintf(command, sizeof command, "date -d 2000-%02d-%02d +%%w", d.month, d.day);
        const int expected = std::stoi(OrvRunForOutput(command));
        EXPECT_EQ(y2000.GetMonthObject(d.month)->GetDayObject(d.day)->GetWeekday(), expected)
            << d.month << "/" << d.day;
    }
    // Fixed values beside the ones from the command: 1 January 2000 was a Saturday, 6, and 1 March
    // a Wednesday, 3. The year's first weekday is that of its 1 January.
    EXPECT_EQ(y2000.GetMonthObject(1)->GetDayObject(1)->GetWeekday(), 6);
    EXPECT_EQ(y2000.GetMonthObject(3)->GetDayObject(1)->GetWeekday(), 3);
    EXPECT_EQ(y2000.GetFirstWeekday(), 6);
}

TEST_F(CalendarStyleTest, DayRowsAreOrderedByDateAndMakeTheirObjectsWhenAsked) {
    const XpSharedPtr<BbContents> noon = DatedPicture({2008, 5, 17, 12}, 1);
    // Same moment as the picture before it, so the order of these two shows how a tie is settled:
    // as in the list handed in.
    const XpSharedPtr<BbContents> noonToo = DatedPicture({2008, 5, 17, 12}, 2);
    const XpSharedPtr<BbContents> morning = DatedPicture({2008, 5, 17, 9}, 3);
    const XpSharedPtr<BbContents> other = DatedPicture({2008, 5, 18, 8}, 4);
    // The morning picture is listed after the noon ones, so the order by time has to come from the
    // build.
    BuildAs(style_, XpMakeShared<BbContentsVector>(BbContentsVector{noon, noonToo, morning, other}),
            BbUIArrangeType::kCalendarYear);
    XpSingleLock lock(&style_.GetLock());
    BbUIObjectDay& day = *style_.FindDay(2008, 5, 17);
    ASSERT_EQ(day.GetContentsCount(), 3);
    EXPECT_EQ(style_.FindDay(2008, 5, 18)->GetContentsCount(), 1);
    // The days share one table of rows, each owning a run of it. The 18th starts right behind the
    // three rows of the 17th.
    EXPECT_EQ(style_.FindDay(2008, 5, 18)->GetFirstRow(), day.GetFirstRow() + 3);
    // The key holds the hour above the low 16 bits: nine o'clock is 9 * 65536 = 589824. Comparing
    // keys as plain numbers therefore orders the pictures of a day by time.
    EXPECT_EQ(day.GetTimeKeyAt(0), 9 * 65536);
    EXPECT_EQ(day.GetTimeKeyAt(1), 12 * 65536);
    // An object is made from its row when asked for, and kept by the table.
    ASSERT_NE(day.GetContentsObjectAt(0), nullptr);
    EXPECT_EQ(day.GetContentsObjectAt(0)->GetContentsPointer(), morning.get());
    EXPECT_EQ(day.GetContentsObjectAt(1)->GetContentsPointer(), noon.get());
    EXPECT_EQ(day.GetContentsObjectAt(2)->GetContentsPointer(), noonToo.get());
    // Asking twice gives the same object. A new one on each call would lose what was set on the
    // first.
    EXPECT_EQ(day.GetContentsAt(0).get(), day.GetContentsAt(0).get());
    // Valid indexes are 0 to 2 here; the one after the last gives an empty pointer.
    EXPECT_FALSE(day.GetContentsAt(3));
    BbUIRowTable* table = style_.Table();
    ASSERT_NE(table, nullptr);
    (void)table->ModifyFlags(day.GetFirstRow() + 2, BbUIFlag::kFilteredOut, 0, 0);
    // The filter flag set on the table's row is seen by the day and the year without an object
    // being touched: 3 - 1 = 2 for the day and 4 - 1 = 3 for the year.
    EXPECT_EQ(day.CountVisibleContents(), 2);
    EXPECT_EQ(style_.FindYear(2008)->CountVisibleContents(), 3);

    // A picture of the same day that was never added is not found. Removal goes by the contents
    // itself, not by its date.
    EXPECT_FALSE(style_.RemoveContents(DatedPicture({2008, 5, 17}, 9)));
    EXPECT_EQ(day.GetContentsCount(), 3);
    EXPECT_TRUE(style_.RemoveContents(noon));
    ASSERT_EQ(day.GetContentsCount(), 2);
    EXPECT_EQ(day.GetContentsObjectAt(1)->GetContentsPointer(), noonToo.get());
    // Taking a row out of one day shifts the runs of the days after it, so a first row noted
    // before a removal must be read again.
    EXPECT_EQ(style_.FindDay(2008, 5, 18)->GetFirstRow(), day.GetFirstRow() + 2);
}

TEST_F(CalendarStyleTest, RangeCoversTheContentsYearsAndTheCurrentDateIsClampedToTheirDates) {
    const struct {
        std::vector<bbcalendartest::Date> dates;
        XpDateTime current;  // set before the build; invalid keeps the clock's
        int years;
        const char* begin;
        const char* end;
        const char* clamped;
        // Counts what ended up in a day, which is less than the number of dates when some lie
        // outside the years the tree can have.
        int filed;
    } rows[] = {
        {{{2007, 6, 1}, {2009, 3, 1}},
         XpDateTime(),
         3,
         "2007-01-01 00:00:00",
         "2009-12-31 23:59:59",
         "2008-05-17 14:03:00",
         2},
        {{},
         XpDateTime(2001, 1, 1, 0, 0, 0),
         1,
         "2008-01-01 00:00:00",
         "2008-12-31 23:59:59",
         "2008-05-17 14:03:00",
         0},
        {{{2007, 1, 2}, {2008, 6, 30, 15}},
         XpDateTime(2010, 3, 1, 0, 0, 0),
         2,
         "2007-01-01 00:00:00",
         "2008-12-31 23:59:59",
         "2008-06-30 15:00:00",
         2},
        // Dates before 1900 and from 2101 on neither widen the range nor are filed.
        {{{1850, 1, 1}, {2005, 4, 4}, {2101, 1, 1, 0}},
         XpDateTime(),
         1,
         "2005-01-01 00:00:00",
         "2005-12-31 23:59:59",
         "2005-04-04 12:00:00",
         1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.begin);
        // A new style for each row, because the current date left by one row would change the
        // clamping in the next.
        BbUIStyleCalendar style(&FixedNow);
        if (r.current.IsValid()) {
            {
                // The inner scope gives the lock back before the tree is built.
                XpSingleLock lock(&style.GetLock());
                style.SetCurrentDate(r.current, false);
            }
        }
        style.BuildTree(DatedPictures(r.dates));
        // The range has no gaps: contents in 2007 and 2009 give three years, with an empty 2008
        // between them. Without contents the clock's year stands alone.
        EXPECT_EQ(style.GetYears()->GetChildCount(), static_cast<uint32_t>(r.years));
        EXPECT_EQ(DateText(style.GetRangeBegin()), r.begin);
        EXPECT_EQ(DateText(style.GetRangeEnd()), r.end);
        // With contents, the date is held between the first and the last of them, time included:
        // 2010-03-01 becomes 2008-06-30 15:00. With an empty list the 2001 date gives way to the
        // clock's.
        EXPECT_EQ(DateText(style.GetCurrentDate()), r.clamped);
        // The layer keeps rows for all contents, filed or not, so the dates of 1850 and 2101 still
        // count here.
        EXPECT_EQ(style.GetLayer1()->GetChildCount(), r.dates.size());
        int filed = 0;
        for (const XpSharedPtr<BbUIObject>& y : style.GetYears()->GetChildVector()) {
            filed += static_cast<BbUIObjectYear&>(*y).CountVisibleContents();
        }
        EXPECT_EQ(filed, r.filed);
    }
}

TEST_F(CalendarStyleTest, ViewStatesSaveTheDateAndRestoreItClampedIntoTheTree) {
    BuildAs(style_, DatedPictures({{2008, 1, 5}, {2008, 11, 3}}), BbUIArrangeType::kCalendarMonth);
    // After a leading 2 come the arrangement, 4 for the month view, and then year, month, day,
    // hour, minute and second without padding.
    EXPECT_EQ(XpStringT(style_.SaveViewState()).ToMultiByte().GetCStr(),
              std::string("2/4/2008/5/17/14/3/0"));
    // The rows build on each other, as one style is used for all. A refused text must leave the
    // date of the row before, which is why the last two still expect 2008-01-01.
    const struct {
        const char16_t* text;
        bool applied;
        const char* date;
    } rows[] = {
        {u"2/5/2008/2/30/10/0/0", true, "2008-02-29 10:00:00"},
        {u"2/4/2500/13/40/0/0/0", true, "2008-12-31 00:00:00"},
        {u"2/4/1200/0/0/0/0/0", true, "2008-01-01 00:00:00"},
        {u"1/4/2008/5/17/14/3/0", false, "2008-01-01 00:00:00"},
        {u"2/4/2008/5/17", false, "2008-01-01 00:00:00"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(XpStringT(r.text).ToMultiByte().GetCStr());
        // Each part is clamped by itself: 30 February becomes the 29th in 2008, and year 2500,
        // month 13, day 40 becomes 2008-12-31. A text with another leading number or without the
        // time parts is refused as a whole.
        EXPECT_EQ(style_.RestoreViewState(r.text), r.applied);
        EXPECT_EQ(DateText(style_.GetCurrentDate()), r.date);
    }
    // Before the tree exists only the years the tree can have bound the date.
    BbUIStyleCalendar fresh(&FixedNow);
    EXPECT_TRUE(fresh.RestoreViewState(u"2/4/2500/13/40/0/0/0"));
    // With no tree the upper bound is 2100 instead of the last year of the contents; month 13 and
    // day 40 come down to 12 and 31 as before.
    EXPECT_EQ(DateText(fresh.GetCurrentDate()), "2100-12-31 00:00:00");
}

TEST_F(CalendarStyleTest, AStateRestoredBeforeTheTreeIsBuiltKeepsItsLevel) {
    // Both dates are those of the first or last picture, at noon, so the clamping during the build
    // leaves them alone and the saved text can be compared with the restored one.
    const struct {
        const char16_t* text;
        int32_t level;
    } rows[] = {
        {u"2/4/2008/11/3/12/0/0", BbUIArrangeType::kCalendarMonth},
        {u"2/5/2008/1/5/12/0/0", BbUIArrangeType::kCalendarDay},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.level);
        BbUIStyleCalendar style(&FixedNow);
        (void)style.SetArrangeType(BbUIArrangeType::kCalendarYear);
        CalendarNotes notes;
        (void)notes.Drain();
        // Makes sure the restore really meets a style without a tree, the state this case is
        // about.
        ASSERT_FALSE(style.IsReady());
        EXPECT_TRUE(style.RestoreViewState(r.text));
        // The level is asked of the view; its window sets it, as on a request of the ready tree.
        const std::vector<std::string> asked = {"arrange " + std::to_string(r.level)};
        EXPECT_EQ(notes.Drain(), asked);
        (void)style.SetArrangeType(r.level);
        style.BuildTree(DatedPictures({{2008, 1, 5}, {2008, 11, 3}}));
        // The style is not ready before the build; readiness is checked once the tree is built and
        // this preparation has run.
        style.PrepareArrange(true);
        ASSERT_TRUE(style.IsReady());
        EXPECT_EQ(style.GetArrangeType(), r.level);
        // Saving gives back the very text that was restored, so neither the build nor the
        // preparation changed level or date.
        EXPECT_EQ(XpToUtf8(style.SaveViewState()), XpToUtf8(XpStringT(r.text)));
    }
}

TEST_F(CalendarStyleTest, PreviousAndNextMoveByTheViewAndStopAtTheRange) {
    BuildAs(style_, DatedPictures({{2007, 3, 1}, {2008, 1, 20}, {2008, 1, 25}}),
            BbUIArrangeType::kCalendarMonth);
    {
        XpSingleLock lock(&style_.GetLock());
        // The current date is set under the style's lock, in a scope that ends before the command
        // is sent.
        style_.SetCurrentDateParts(2008, 1, 20, 9, 0, 0, false);
    }
    EXPECT_TRUE(style_.OnNotification(BbUICalendarCommand::kPrevious, nullptr, nullptr));
    // The month view steps by calendar months, empty or not, and lands on the first day with the
    // time kept: 20 January 2008 goes to 1 December 2007, across the year.
    EXPECT_EQ(DateText(style_.GetCurrentDate()), "2007-12-01 09:00:00");
    EXPECT_TRUE(style_.OnNotification(BbUICalendarCommand::kNext, nullptr, nullptr));
    EXPECT_EQ(DateText(style_.GetCurrentDate()), "2008-01-01 09:00:00");

    (void)style_.SetArrangeType(BbUIArrangeType::kCalendarYear);
    {
        XpSingleLock lock(&style_.GetLock());
        style_.SetCurrentDateParts(2007, 6, 1, 0, 0, 0, false);
    }
    EXPECT_TRUE(style_.OnNotification(BbUICalendarCommand::kPrevious, nullptr, nullptr));
    // 2007 is the first year of the range, so the date stays. The command still returns true,
    // because it was handled.
    EXPECT_EQ(DateText(style_.GetCurrentDate()), "2007-06-01 00:00:00");
    // The year view is the outermost level, so zooming out is not handled there and returns false.
    EXPECT_FALSE(style_.OnNotification(BbUICalendarCommand::kZoomOut, nullptr, nullptr));

    (void)style_.SetArrangeType(BbUIArrangeType::kCalendarDay);
    {
        XpSingleLock lock(&style_.GetLock());
        style_.SetCurrentDateParts(2008, 1, 20, 9, 0, 0, false);
    }
    EXPECT_TRUE(style_.OnNotification(BbUICalendarCommand::kNext, nullptr, nullptr));
    // The day view steps to the next day that has contents, from the 20th straight to the 25th,
    // with the time kept.
    EXPECT_EQ(DateText(style_.GetCurrentDate()), "2008-01-25 09:00:00");
    EXPECT_TRUE(style_.OnNotification(BbUICalendarCommand::kPrevious, nullptr, nullptr));
    EXPECT_TRUE(style_.OnNotification(BbUICalendarCommand::kPrevious, nullptr, nullptr));
    // Two steps back from the 25th: first to the 20th, then over all the empty days to 1 March
    // 2007.
    EXPECT_EQ(DateText(style_.GetCurrentDate()), "2007-03-01 09:00:00");
    // A date packed in the command's data.
    EXPECT_TRUE(style_.OnNotification(BbUICalendarCommand::kMonthView, nullptr,
                                      XpSharedPtr<XfObject>(XpMakeShared<XfData<int32_t>>(
                                          BbUIStyleCalendar::PackDate(2007, 9, 3)))));
    // The packed value carries year, month and day but no time, so nine o'clock stays from before.
    EXPECT_EQ(DateText(style_.GetCurrentDate()), "2007-09-03 09:00:00");
}

TEST_F(CalendarStyleTest, DayViewScopeIsTheRunOfAdjacentDaysWithContents) {
    // The 13th has no picture, so the 14th lies next to the others without belonging to their run.
    BuildAs(style_, DatedPictures({{2008, 5, 10}, {2008, 5, 11}, {2008, 5, 12, 23}, {2008, 5, 14}}),
            BbUIArrangeType::kCalendarDay);
    {
        XpSingleLock lock(&style_.GetLock());
        style_.SetCurrentDateParts(2008, 5, 11, 8, 0, 0, false);
    }
    XpDateTime first;
    XpDateTime last;
    // The run grows in both directions from the current day, the 11th, until a day without
    // contents: from the 10th to the 12th. Both ends are given as midnight of their day, although
    // the last picture was taken at 23 hours.
    ASSERT_TRUE(style_.GetConsecutiveDays(style_.GetCurrentDate(), first, last));
    EXPECT_EQ(DateText(first), "2008-05-10 00:00:00");
    EXPECT_EQ(DateText(last), "2008-05-12 00:00:00");
    BbContentsVector scoped;
    // The list carries the result here: the call returns -1 and still fills in the three contents
    // of the run.
    EXPECT_EQ(style_.GetContentsList(scoped, 1, false, nullptr), -1);
    EXPECT_EQ(scoped.size(), 3u);
    // Bit 0x200 limits the selection to the current run, so three of the four pictures are
    // selected.
    style_.SelectAll(0x200 | BbUISelectMode::kSelect);
    BbContentsVector selected;
    ASSERT_TRUE(style_.GetSelectedContents(selected));
    EXPECT_EQ(selected.size(), 3u);
    // The selection comes in date order, so its last entry is the picture of the 12th.
    EXPECT_EQ(selected.back()->GetOriginalDateTime().GetDay(), 12);
    // A day without a neighbour is its own scope.
    {
        XpSingleLock lock(&style_.GetLock());
        style_.SetCurrentDateParts(2008, 5, 14, 8, 0, 0, false);
    }
    // Emptied so that the size below counts the second call's contents alone.
    scoped.clear();
    (void)style_.GetContentsList(scoped, 1, false, nullptr);
    EXPECT_EQ(scoped.size(), 1u);
}

TEST_F(CalendarStyleTest, ReDatedContentsMoveToTheirNewDayAndRemovalFindsUndatedOnes) {
    const XpSharedPtr<BbContentsVector> list = DatedPictures({{2008, 5, 10}, {2008, 5, 11}});
    // Goes into the list without being given a date, so it gets a row but belongs to no day.
    XpSharedPtr<BbContents> undated = bbstyletest::Picture("undated.jpg", 640, 480);
    list->push_back(undated);
    BuildAs(style_, list, BbUIArrangeType::kCalendarDay);
    const XpSharedPtr<BbContents> moved = (*list)[0];
    moved->SetOriginalDateTime(XpDateTime(2008, 7, 1, 10, 0, 0));
    // By now the contents carries just its new date, so the style has to find the old day from its
    // own records. Without this call the row would stay filed under 10 May.
    style_.UpdateContents(moved);
    EXPECT_EQ(style_.FindDay(2008, 5, 10)->GetContentsCount(), 0);
    ASSERT_EQ(style_.FindDay(2008, 7, 1)->GetContentsCount(), 1);
    EXPECT_EQ(style_.FindDay(2008, 7, 1)->GetContentsAt(0)->GetContentsPointer(), moved.get());
    // Moving a picture changes neither the number of rows nor the undated one among them.
    EXPECT_EQ(style_.GetLayer1()->GetChildCount(), 3u);
    // The counts follow the move: out of the day it was filed under, into its new one; the
    // undated contents is counted nowhere.
    {
        XpSingleLock lock(&style_.GetLock());
        const BbUICalendarCounts& counts = style_.GetVisibleCounts();
        EXPECT_EQ(counts.GetDayCount(2008, 5, 10), 0);
        EXPECT_EQ(counts.GetDayCount(2008, 5, 11), 1);
        EXPECT_EQ(counts.GetMonthCount(2008, 5), 1);
        EXPECT_EQ(counts.GetDayCount(2008, 7, 1), 1);
        EXPECT_EQ(counts.GetYearCount(2008), 2);
        EXPECT_EQ(counts.GetTotal(), 2);
        // Both searches skip empty days and answer with midnight, whatever the time of the date
        // they start from.
        EXPECT_EQ(DateText(style_.FindNextDayWithContents(XpDateTime(2008, 5, 11, 9, 0, 0))),
                  "2008-07-01 00:00:00");
        EXPECT_EQ(DateText(style_.FindPreviousDayWithContents(XpDateTime(2008, 7, 1, 9, 0, 0))),
                  "2008-05-11 00:00:00");
    }

    // An undated contents cannot be reached through a day, so removal has to look through the
    // rows. A second removal finds nothing and returns false.
    EXPECT_TRUE(style_.RemoveContents(undated));
    EXPECT_EQ(style_.GetLayer1()->GetChildCount(), 2u);
    EXPECT_FALSE(style_.RemoveContents(undated));
}

TEST_F(CalendarStyleTest, TheCountsLeaveOutFilteredRowsAndUnfiledDates) {
    const XpSharedPtr<BbContentsVector> list =
        DatedPictures({{1850, 1, 2}, {2008, 5, 10}, {2008, 5, 10, 9}, {2008, 5, 11}});
    BuildAs(style_, list, BbUIArrangeType::kCalendarMonth);
    BbUIRowTable* table = BbUIRowTable::Of(style_.GetLayer1());
    ASSERT_NE(table, nullptr);
    // Takes the lock for each reading and copies the numbers out, so it is free again when the
    // style is updated between the two readings.
    const auto counts = [&] {
        XpSingleLock lock(&style_.GetLock());
        const BbUICalendarCounts& c = style_.GetVisibleCounts();
        return std::vector<int32_t>{c.GetDayCount(2008, 5, 10), c.GetDayCount(2008, 5, 11),
                                    c.GetMonthCount(2008, 5), c.GetTotal()};
    };
    // Two on the 10th and one on the 11th make three for the month and in total; the picture of
    // 1850 is in none of these numbers.
    EXPECT_EQ(counts(), (std::vector<int32_t>{2, 1, 3, 3}));
    // One row of the 10th filtered out: the counts are taken again when the contents change.
    const int64_t row = table->IndexOfContents((*list)[2].get());
    ASSERT_GE(row, 0);
    (void)table->ModifyFlags(static_cast<uint32_t>(row), BbUIFlag::kFilteredOut, 0, 0);
    // Updating a picture of another day is enough to bring the counts of the 10th up to date: 1,
    // 1, 2 and 2.
    style_.UpdateContents((*list)[3]);
    EXPECT_EQ(counts(), (std::vector<int32_t>{1, 1, 2, 2}));
}

TEST_F(CalendarStyleTest, AddedContentsWidenTheRangeByWholeYears) {
    BuildAs(style_, DatedPictures({{2008, 5, 17}}), BbUIArrangeType::kCalendarMonth);
    style_.AddContents(DatedPicture({2005, 6, 10}, 7), -1);
    style_.AddContents(DatedPicture({2101, 1, 1}, 8), -1);
    // One picture in 2005 adds three years, 2005 to 2007, in front of 2008, while the one in 2101
    // adds none.
    ASSERT_EQ(style_.GetYears()->GetChildCount(), 4u);
    EXPECT_EQ(style_.FindYear(2005)->GetMonthObject(6)->GetDayObject(10)->GetContentsCount(), 1);
    EXPECT_EQ(style_.GetLayer1()->GetChildCount(), 3u);
    {
        // 2101 lies beyond the years the tree can have: filed and counted nowhere.
        XpSingleLock lock(&style_.GetLock());
        EXPECT_EQ(style_.GetVisibleCounts().GetYearCount(2005), 1);
        EXPECT_EQ(style_.GetVisibleCounts().GetTotal(), 2);
    }
    // A date of the new first year before the added contents is still inside the tree.
    {
        XpSingleLock lock(&style_.GetLock());
        style_.SetCurrentDateParts(2005, 2, 1, 8, 0, 0, false);
    }
    // After the build the date is bound by whole years, so 1 February 2005 is accepted although
    // the first picture dates from June.
    EXPECT_EQ(DateText(style_.GetCurrentDate()), "2005-02-01 08:00:00");
    {
        XpSingleLock lock(&style_.GetLock());
        style_.SetCurrentDateParts(2004, 2, 1, 8, 0, 0, false);
    }
    // A date before the range becomes the first day of its first year, and the time of day is
    // kept.
    EXPECT_EQ(DateText(style_.GetCurrentDate()), "2005-01-01 08:00:00");
}

TEST_F(CalendarStyleTest, NotificationsCarryTheDatePackedByTheView) {
    BuildAs(style_, DatedPictures({{2008, 5, 17}}), BbUIArrangeType::kCalendarYear);
    CalendarNotes notes;
    (void)notes.Drain();
    (void)style_.SetArrangeType(BbUIArrangeType::kCalendarMonth);
    (void)style_.SetArrangeType(BbUIArrangeType::kCalendarDay);
    EXPECT_TRUE(style_.OnNotification(BbUICalendarCommand::kZoomOut, nullptr, nullptr));
    // Zooming out also locks the view rectangle, while the change of level itself has just been
    // asked for.
    EXPECT_TRUE(style_.IsViewRectLocked());
    // Packed dates hold the year above the low 16 bits, the month in the next byte and the day in
    // the lowest. The month view leaves the day at 0, giving 131597568; the day view adds 17.
    // Zooming out sends a request for level 4 and no date.
    const std::vector<std::string> expected = {
        "date " + std::to_string(2008 * 65536 + 5 * 256),
        "date " + std::to_string(2008 * 65536 + 5 * 256 + 17), "arrange 4 by command"};
    EXPECT_EQ(notes.Drain(), expected);
}

// A calendar shown from a first page, the first picture of each day, counts its days as the
// database counted them; the rest joins the days behind those pictures, which keep their objects,
// selection and place first in their days, with the date and arrangement as they were.
TEST_F(CalendarStyleTest, AFirstPageCountsTheDaysAndTheRestJoinsBehindItsPictures) {
    // The first three entries are the earliest picture of each day and form the page. The last has
    // the same time as the page's picture of 17 May, so the two compete for the first place of
    // that day.
    const XpSharedPtr<BbContentsVector> all = DatedPictures({{2008, 5, 3, 9},
                                                             {2008, 5, 17, 8},
                                                             {2008, 7, 1, 7},
                                                             {2008, 5, 3, 10},
                                                             {2008, 5, 17, 9},
                                                             {2008, 5, 17, 8}});
    const auto page = XpMakeShared<BbContentsVector>(all->begin(), all->begin() + 3);
    const BbContentsVector rest(all->begin() + 3, all->end());
    BbUICalendarCounts counts;
    // The numbers cover whole days, 2 + 3 + 1 = 6, while the page itself brings one picture for
    // each.
    counts.Add(XpDateTime(2008, 5, 3, 0, 0, 0), 2);
    counts.Add(XpDateTime(2008, 5, 17, 0, 0, 0), 3);
    counts.Add(XpDateTime(2008, 7, 1, 0, 0, 0), 1);
    // Given before the build, so that the first counts already come from these numbers and not
    // from the page's three rows.
    style_.SetFirstPageCounts(&counts);
    BuildAs(style_, page, BbUIArrangeType::kCalendarYear);
    XpSingleLock lock(&style_.GetLock());
    EXPECT_EQ(style_.GetVisibleCounts().GetTotal(), 6);
    EXPECT_EQ(style_.GetVisibleCounts().GetDayCount(2008, 5, 17), 3);
    EXPECT_EQ(style_.GetVisibleCounts().GetMonthCount(2008, 5), 5);
    const XpDateTime date = style_.GetCurrentDate();
    BbUIRowTable& table = *style_.Table();
    ASSERT_EQ(table.GetRowCount(), 3u);
    // The rows run by date: 3 May, 17 May, 1 July. Holding the pointer keeps this object alive for
    // the comparison at the end.
    const XpSharedPtr<BbUIObject> shown = style_.GetRowObject(1);  // 17 May's picture
    ASSERT_TRUE(shown);
    (void)shown->ModifyFlagsChanged(BbUIFlag::kSelected, 0, 0);

    style_.AddContentsList(rest, 0);
    EXPECT_EQ(style_.GetArrangeType(), BbUIArrangeType::kCalendarYear);
    EXPECT_EQ(DateText(style_.GetCurrentDate()), DateText(date));
    ASSERT_EQ(table.GetRowCount(), 6u);
    // The rows now agree with the numbers given at the start. Adding the rest on top of those
    // numbers would have made nine.
    EXPECT_EQ(style_.GetVisibleCounts().GetTotal(), 6);
    EXPECT_EQ(style_.GetVisibleCounts().GetDayCount(2008, 5, 17), 3);
    // The day's first row is the page's picture (taken as early as another, read before it),
    // with its object, still selected.
    const BbUIObjectDay* day = style_.FindDay(2008, 5, 17);
    ASSERT_NE(day, nullptr);
    EXPECT_EQ(day->GetContentsCount(), 3);
    // The tie at eight o'clock goes to the page's picture. The second picture of 3 May has moved
    // this day's first row from 1 to 2.
    EXPECT_EQ(table.GetContentsPointer(day->GetFirstRow()), (*all)[1].get());
    // The object moved along with its row: it is the same one as before, at a new index and with
    // its selection.
    EXPECT_EQ(table.GetObjectAt(day->GetFirstRow()), shown.get());
    EXPECT_TRUE(shown->IsSelected());
}

}  // namespace calendarstyletest
