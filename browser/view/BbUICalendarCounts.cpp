/*
 * Keeps ordered counts by day, month and year, plus a running total, in step with each other.
 * Additions and removals go through AddToDay, which turns one day number into the three keys and
 * passes each to AddTo. Lookups and nearest-day searches then read a single map without walking
 * any contents. AddTo erases entries that fall to 0, so a key in the day map means that the day
 * has contents, and the searches rely on this.
 */
#include "browser/view/BbUICalendarCounts.h"

namespace {

using Counts = HxDBSqlCommandGetContentCountsByDay;

// Sixteen slots per year hold months 1 to 12, so keys sort by date and split again with / and %:
// March 2024 is 2024 * 16 + 3 = 32387, and 32387 % 16 gives back 3.
int32_t MonthKey(int32_t year, int32_t month) {
    return year * 16 + month;
}

int32_t Find(const std::map<int32_t, int32_t>& counts, int32_t key) {
    const auto found = counts.find(key);
    return found != counts.end() ? found->second : 0;
}

}  // namespace

void BbUICalendarCounts::Clear() {
    days_.clear();
    months_.clear();
    years_.clear();
    total_ = 0;
}

void BbUICalendarCounts::VisitMonths(
    const std::function<void(int32_t year, int32_t month, int32_t count)>& visit) const {
    for (const auto& [key, count] : months_) {
        visit(key / 16, key % 16, count);
    }
}

void BbUICalendarCounts::AddTo(std::map<int32_t, int32_t>& counts, int32_t key, int32_t delta) {
    const auto [at, added] = counts.try_emplace(key, 0);
    at->second += delta;
    // A removal must match an earlier addition, because an erased entry keeps no deficit for later
    // additions.
    if (at->second <= 0) {
        counts.erase(at);
    }
}

void BbUICalendarCounts::AddToDay(int32_t day, int32_t delta) {
    const XpDateTime date = Counts::DateOfDayNumber(day);
    int year = 0;
    int month = 0;
    // Tested before any map is touched, so the maps and the total change together or not at all.
    if (delta == 0 || !date.GetParts(&year, &month, nullptr, nullptr, nullptr, nullptr)) {
        return;
    }
    AddTo(days_, day, delta);
    AddTo(months_, MonthKey(year, month), delta);
    AddTo(years_, year, delta);
    total_ += delta;
}

void BbUICalendarCounts::Add(const XpDateTime& date, int32_t delta) {
    if (date.IsValid()) {
        AddToDay(Counts::DayNumberOf(date), delta);
    }
}

void BbUICalendarCounts::AddDayTypeCounts(const std::vector<HxDBDayTypeCount>& counts,
                                          const std::function<bool(int32_t)>& accept) {
    for (const HxDBDayTypeCount& count : counts) {
        // An empty function admits all types; the admitted types of one day add up in the same
        // entry.
        if (!accept || accept(count.contentType)) {
            AddToDay(count.day, count.count);
        }
    }
}

int32_t BbUICalendarCounts::GetDayCount(int32_t year, int32_t month, int32_t day) const {
    const XpDateTime date(year, month, day, 0, 0, 0);
    return date.IsValid() ? Find(days_, Counts::DayNumberOf(date)) : 0;
}

int32_t BbUICalendarCounts::GetMonthCount(int32_t year, int32_t month) const {
    return Find(months_, MonthKey(year, month));
}

int32_t BbUICalendarCounts::GetYearCount(int32_t year) const {
    return Find(years_, year);
}

XpDateTime BbUICalendarCounts::GetFirstDay() const {
    return days_.empty() ? XpDateTime() : Counts::DateOfDayNumber(days_.begin()->first);
}

XpDateTime BbUICalendarCounts::GetLastDay() const {
    return days_.empty() ? XpDateTime() : Counts::DateOfDayNumber(days_.rbegin()->first);
}

XpDateTime BbUICalendarCounts::FindPreviousDay(const XpDateTime& date) const {
    if (!date.IsValid()) {
        return XpDateTime();
    }
    // lower_bound finds the first day not before the date, so the entry in front of it is earlier
    // even when the date itself has contents.
    const auto after = days_.lower_bound(Counts::DayNumberOf(date));
    return after == days_.begin() ? XpDateTime() : Counts::DateOfDayNumber(std::prev(after)->first);
}

XpDateTime BbUICalendarCounts::FindNextDay(const XpDateTime& date) const {
    if (!date.IsValid()) {
        return XpDateTime();
    }
    const auto next = days_.upper_bound(Counts::DayNumberOf(date));
    return next == days_.end() ? XpDateTime() : Counts::DateOfDayNumber(next->first);
}

std::vector<XpDateTime> BbUICalendarCounts::GetDays(const XpDateTime& first,
                                                    const XpDateTime& last) const {
    std::vector<XpDateTime> days;
    if (!first.IsValid() || !last.IsValid()) {
        return days;
    }
    // The end lies behind `last`, which is therefore included; `first` must not be later than
    // `last`.
    const auto end = days_.upper_bound(Counts::DayNumberOf(last));
    for (auto at = days_.lower_bound(Counts::DayNumberOf(first)); at != end; ++at) {
        days.push_back(Counts::DateOfDayNumber(at->first));
    }
    return days;
}
