// The number of contents on each day of the calendar, with the sums of its months and years and
// the nearest days with contents, in day order. The calendar style keeps one for its visible
// contents, so that the navigation strip, the previous and next moves and the day view's runs
// read counts instead of walking every contents object of a year; one can also be made from the
// content database's counts by day (HxDBSqlCommandGetContentCountsByDay) without reading rows.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "contentdb/HxDBContentCalendarCounts.h"
#include "platform/XpDateTime.h"

class BbUICalendarCounts {
  public:
    void Clear();
    // Adds `delta` to the day of a valid date; a day or period that reaches 0 is dropped.
    void Add(const XpDateTime& date, int32_t delta);
    // The database's counts by day and type, of the types `accept` admits.
    void AddDayTypeCounts(const std::vector<HxDBDayTypeCount>& counts,
                          const std::function<bool(int32_t)>& accept);

    int32_t GetDayCount(int32_t year, int32_t month, int32_t day) const;
    int32_t GetMonthCount(int32_t year, int32_t month) const;
    int32_t GetYearCount(int32_t year) const;
    int32_t GetTotal() const { return total_; }
    // Each month with contents, in date order.
    void VisitMonths(
        const std::function<void(int32_t year, int32_t month, int32_t count)>& visit) const;
    bool IsEmpty() const { return days_.empty(); }
    // The first and last day with contents at 00:00:00; invalid when there is none.
    XpDateTime GetFirstDay() const;
    XpDateTime GetLastDay() const;
    // The nearest earlier (later) day with contents than the day of the date, at 00:00:00;
    // invalid when there is none or the date is invalid.
    XpDateTime FindPreviousDay(const XpDateTime& date) const;
    XpDateTime FindNextDay(const XpDateTime& date) const;
    // The days with contents from `first` to `last` (days at 00:00:00), in order.
    std::vector<XpDateTime> GetDays(const XpDateTime& first, const XpDateTime& last) const;

  private:
    void AddToDay(int32_t day, int32_t delta);
    static void AddTo(std::map<int32_t, int32_t>& counts, int32_t key, int32_t delta);

    std::map<int32_t, int32_t> days_;    // by day number
    std::map<int32_t, int32_t> months_;  // by year * 16 + month
    std::map<int32_t, int32_t> years_;
    int32_t total_ = 0;
};
