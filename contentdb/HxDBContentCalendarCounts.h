// The calendar's counts: how many contents of each ContentType were taken on each day, read by
// one GROUP BY over the Content table, so that the calendar knows its years, months and days and
// their counts without reading the rows themselves. A day is numbered as the date's whole days
// since 1899-12-30 after rounding to the second, as XpDateTime splits a date.
#pragma once

#include <cstdint>
#include <vector>

#include "contentdb/HxDBSqlCommand.h"
#include "platform/XpDateTime.h"

struct HxDBDayTypeCount {
    int32_t day = 0;  // the day number
    int32_t contentType = 0;
    int32_t count = 0;
};

// The counts of the contents dated from `first` (inclusive) to `beyond` (exclusive) whose
// Ranking is at least `minimumRanking`, by day and ContentType, in day order. The three values
// are bound as parameters.
class HxDBSqlCommandGetContentCountsByDay : public HxDBUTF8SqlCommand {
  public:
    HxDBSqlCommandGetContentCountsByDay(const XpDateTime& first, const XpDateTime& beyond,
                                        int32_t minimumRanking);
    const char16_t* GetName() const override { return u"GetContentCountsByDay"; }
    const char* GetSQLText() override;
    SQLiteDB::SQLiteStatementRef SetTheParameters(
        const SQLiteDB::SQLiteStatementRef& statement) override;
    bool GetTheColumns(SQLiteDB::SQLiteRecordset& recordset) override;

    const std::vector<HxDBDayTypeCount>& GetCounts() const { return counts_; }

    // The day number of a valid date from 1899-12-30 on; midnight of a day number.
    static int32_t DayNumberOf(const XpDateTime& date);
    static XpDateTime DateOfDayNumber(int32_t day) { return XpDateTime(static_cast<double>(day)); }

  private:
    double first_;
    double beyond_;
    int32_t minimumRanking_;
    std::vector<HxDBDayTypeCount> counts_;
};
