// Holidays and other named days for the calendar views. The rules come from the installed
// property-list document "CalendarEvents.xml": fixed dates, ranges, the n-th weekday of a month,
// the two equinox days, and the substitute-holiday rules that move a holiday falling on a Sunday
// to a later day. XpCalendarEventManager loads them once and expands them on request into the
// named days of one year. Load runs before any expansion; expansions only read the rules and may
// run on any thread at the same time.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/XpDateTime.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class XpIniElement;

// Kinds of rules, also the bits of the kind masks.
constexpr int32_t kXpCalendarHoliday = 1;
constexpr int32_t kXpCalendarEvent = 2;

// One rule. -1 in a field means "any" or "not given".
struct CalendarEvent {
    int32_t kind = -1;
    int32_t firstYear = -1;
    int32_t lastYear = -1;
    int32_t firstMonth = -1;
    int32_t lastMonth = -1;
    int32_t firstDay = -1;
    int32_t lastDay = -1;
    // With a weekday (0 Sunday to 6 Saturday): the n-th such weekday of the month.
    int32_t weekNumber = -1;
    int32_t weekday = -1;
    XpStringT name;
};

// One revision of the substitute-holiday law: from `begin` until `end` (exclusive) a holiday on a
// Sunday gives the next day the name, or with `afterHolidays` the next day that is no holiday.
struct CalendarSubstituteRule {
    XpDateTime begin;
    XpDateTime end;
    XpStringT name;
    bool afterHolidays = false;
};

// Month (1 to 12) -> day -> name of the day.
using XpCalendarDays = std::map<int, std::map<int, XpStringT>>;

class XpCalendarEventManager {
  public:
    XpCalendarEventManager() = default;
    virtual ~XpCalendarEventManager();
    XpCalendarEventManager(const XpCalendarEventManager&) = delete;
    XpCalendarEventManager& operator=(const XpCalendarEventManager&) = delete;

    // Adds the rules of the document to those already loaded. kXpErrFileNotFound without a file,
    // the reader's failure for a document that cannot be read, else the result of reading the
    // "Events" list: kXpErrIniNotPlist when it is missing or its last element is not a
    // dictionary. Rules read before a failure stay.
    [[nodiscard]] XpResult Load(const XpStringT& path);

    // The named days of the year for the rules whose kind is in the mask, with the substitute
    // days of its holidays (a substitute that falls into the next year belongs to that year).
    XpCalendarDays GetEventsOfYear(int year, int32_t kindMask) const;
    // Empties the list and adds the name of the day when it has one; true when it has.
    bool GetEventsOfDay(int year, int month, int day, int32_t kindMask,
                        std::vector<XpStringT>* names) const;

    const std::vector<XpSharedPtr<CalendarEvent>>& GetEvents() const { return events_; }
    const std::vector<CalendarSubstituteRule>& GetSubstituteRules() const { return substitutes_; }

  private:
    struct Day {
        int year, month, day;
        bool operator<(const Day& other) const;
    };

    XpResult ReadRules(const XpIniElement* list, int32_t kind);
    // Fills `days` (when given) and notes the holidays of the year in order.
    void Expand(int year, int32_t kindMask, XpCalendarDays* days, std::vector<Day>* holidays) const;

    std::vector<XpSharedPtr<CalendarEvent>> events_;
    std::vector<CalendarSubstituteRule> substitutes_;
};
