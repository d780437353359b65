// The calendar's counts: days, months and years summed as days are added and taken away, the
// nearest days with contents, and the database's counts by day and type of the admitted types.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/view/BbUICalendarCounts.h"

namespace calendarcountstest {

// Renders a date for comparison as text, so a failure shows readable dates and an invalid date has
// a fixed form. Seconds are left out, so they go unchecked.
std::string DayText(const XpDateTime& d) {
    if (!d.IsValid()) {
        return "invalid";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", d.GetYear(), d.GetMonth(),
                  d.GetDay(), d.GetHour(), d.GetMinute());
    return text;
}

TEST(CalendarCountsTableTest, DaysSumIntoMonthsAndYearsAndTheNearestDaysAreFound) {
    BbUICalendarCounts counts;
    // One second separates this entry from the next, yet they must count as two days. May then
    // holds 2 + 1 = 3 and 2008 holds 3 + 1 = 4 with December.
    counts.Add(XpDateTime(2008, 5, 17, 23, 59, 59), 2);
    counts.Add(XpDateTime(2008, 5, 18, 0, 0, 0), 1);
    counts.Add(XpDateTime(2008, 12, 31, 12, 0, 0), 1);
    counts.Add(XpDateTime(2010, 1, 1, 8, 0, 0), 1);
    counts.Add(XpDateTime(), 5);  // no date: counted nowhere
    // 2 + 1 + 1 + 1; counting the undated 5 as well would give 10.
    EXPECT_EQ(counts.GetTotal(), 5);
    EXPECT_EQ(counts.GetDayCount(2008, 5, 17), 2);
    EXPECT_EQ(counts.GetMonthCount(2008, 5), 3);
    EXPECT_EQ(counts.GetYearCount(2008), 4);
    EXPECT_EQ(counts.GetYearCount(2009), 0);
    EXPECT_EQ(DayText(counts.GetFirstDay()), "2008-05-17 00:00");
    EXPECT_EQ(DayText(counts.GetLastDay()), "2010-01-01 00:00");

    // The search goes by calendar day and leaves out the starting day whatever its time: from noon
    // on 17 May 2008 there is no previous day, although that day's own midnight lies earlier. A
    // start on a day without contents works too, as 2009-06-01 shows.
    const struct {
        XpDateTime from;
        const char* previous;
        const char* next;
    } cases[] = {
        {XpDateTime(2008, 5, 17, 12, 0, 0), "invalid", "2008-05-18 00:00"},
        {XpDateTime(2008, 5, 18, 23, 0, 0), "2008-05-17 00:00", "2008-12-31 00:00"},
        {XpDateTime(2009, 6, 1, 0, 0, 0), "2008-12-31 00:00", "2010-01-01 00:00"},
        {XpDateTime(2010, 1, 1, 9, 0, 0), "2008-12-31 00:00", "invalid"},
        {XpDateTime(), "invalid", "invalid"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DayText(counts.FindPreviousDay(c.from)), c.previous) << DayText(c.from);
        EXPECT_EQ(DayText(counts.FindNextDay(c.from)), c.next) << DayText(c.from);
    }

    // A day taken down to nothing is gone, with its month's and year's share.
    counts.Add(XpDateTime(2008, 12, 31, 9, 0, 0), -1);
    EXPECT_EQ(DayText(counts.FindNextDay(XpDateTime(2008, 5, 18, 1, 0, 0))), "2010-01-01 00:00");
    EXPECT_EQ(counts.GetMonthCount(2008, 12), 0);
    EXPECT_EQ(counts.GetYearCount(2008), 3);
    // The range ends on the emptied 31 December, so an entry left behind with a count of zero
    // would make this 3 instead of 2.
    EXPECT_EQ(
        counts.GetDays(XpDateTime(2008, 1, 1, 0, 0, 0), XpDateTime(2008, 12, 31, 0, 0, 0)).size(),
        2u);
}

TEST(CalendarCountsTableTest, TheDatabasesCountsAreSummedOverTheAdmittedTypes) {
    const int32_t day =
        HxDBSqlCommandGetContentCountsByDay::DayNumberOf(XpDateTime(2024, 5, 1, 10, 0, 0));
    // Each row is day number, type and count; 31 days after 1 May is 1 June.
    const std::vector<HxDBDayTypeCount> rows = {{day, 1, 10}, {day, 2, 5}, {day + 31, 1, 3}};
    BbUICalendarCounts counts;
    // Only type 1 passes, so the 5 of type 2 drop out and the year holds 10 + 3 = 13.
    counts.AddDayTypeCounts(rows, [](int32_t type) { return type == 1; });
    EXPECT_EQ(counts.GetDayCount(2024, 5, 1), 10);
    EXPECT_EQ(counts.GetDayCount(2024, 6, 1), 3);
    EXPECT_EQ(counts.GetYearCount(2024), 13);
    BbUICalendarCounts all;
    // An empty predicate admits every type: 10 + 5 + 3 = 18.
    all.AddDayTypeCounts(rows, {});
    EXPECT_EQ(all.GetTotal(), 18);
}

}  // namespace calendarcountstest
