#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "contentdb/HxDBContentCalendarCounts.h"
#include "contentdb/tests/ContentDbTestSupport.h"

using contentdb_test::DatabaseTest;

namespace {

class CalendarCountsTest : public DatabaseTest {};

// The counts by day and type over 3,000 rows (whole seconds over two years, midnight and the
// last second of a day among them, three types, rankings 0 to 5, some undated and some before
// 1900) are those of the shell's own GROUP BY on the dates SQLite itself turns into days.
TEST_F(CalendarCountsTest, TheCountsByDayAndTypeAreThoseOfTheShellsGroupBy) {
    Shell(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<3000) "
        "INSERT INTO Content (ContentID,ContentType,FullPath,Date,Ranking) SELECT i,"
        "CASE i%3 WHEN 0 THEN 268435713 WHEN 1 THEN 268435714 ELSE -2147471103 END,"
        "'/p/'||i||'.jpg',CASE WHEN i%97=0 THEN 0.0 WHEN i%89=0 THEN -3.25 "
        "WHEN i%50=0 THEN 45000+(i%40) WHEN i%51=0 THEN 45000+(i%40)+86399/86400.0 "
        "ELSE 45000+((i*7919)%(730*86400))/86400.0 END,i%6 FROM n;");
    const XpDateTime from1900(1900, 1, 1, 0, 0, 0);
    const XpDateTime beyond2100(2101, 1, 1, 0, 0, 0);
    const struct {
        XpDateTime first;
        XpDateTime beyond;
        int32_t ranking;
        bool any;
    } cases[] = {
        {from1900, beyond2100, 0, true},
        {from1900, beyond2100, 3, true},
        {XpDateTime(2023, 3, 1, 0, 0, 0), XpDateTime(2023, 4, 1, 0, 0, 0), 0, true},
        {XpDateTime(2030, 1, 1, 0, 0, 0), beyond2100, 0, false},
    };
    for (const auto& c : cases) {
        auto counts =
            HxDBMakeCommand<HxDBSqlCommandGetContentCountsByDay>(c.first, c.beyond, c.ranking);
        ASSERT_TRUE(Run(counts));
        std::string ours;
        for (const HxDBDayTypeCount& count : counts->GetCounts()) {
            const XpDateTime day = HxDBSqlCommandGetContentCountsByDay::DateOfDayNumber(count.day);
            char line[64];
            std::snprintf(line, sizeof line, "%04d-%02d-%02d|%d|%d\n", day.GetYear(),
                          day.GetMonth(), day.GetDay(), count.contentType, count.count);
            ours += line;
        }
        char where[160];
        std::snprintf(where, sizeof where, "WHERE Date>=%.6f AND Date<%.6f AND Ranking>=%d",
                      c.first.GetValue(), c.beyond.GetValue(), c.ranking);
        EXPECT_EQ(ours, Shell(std::string("SELECT date(Date+2415018.5),ContentType,COUNT(*) FROM "
                                          "Content ") +
                              where + " GROUP BY 1,2 ORDER BY 1,2;"))
            << where;
        EXPECT_EQ(!ours.empty(), c.any) << where;
    }
    // Each date falls on the day the command numbers it by.
    for (const XpDateTime& date :
         {XpDateTime(2024, 5, 1, 0, 0, 0), XpDateTime(2024, 5, 1, 23, 59, 59), from1900}) {
        const XpDateTime day = HxDBSqlCommandGetContentCountsByDay::DateOfDayNumber(
            HxDBSqlCommandGetContentCountsByDay::DayNumberOf(date));
        EXPECT_EQ(day.GetValue(),
                  XpDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 0, 0, 0).GetValue());
    }
}

}  // namespace
