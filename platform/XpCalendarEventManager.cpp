/*
 * Turns a property-list document into calendar rules and works out the named days of a year from
 * them. Load parses date patterns and substitute revisions into events_ and substitutes_, which
 * the queries only read. A query runs from GetEventsOfDay through GetEventsOfYear to Expand, which
 * walks the rules in load order, so a later rule replaces the name an earlier one gave to the same
 * day. GetEventsOfYear then adds the substitute days for Sunday holidays. Results are not cached;
 * every query expands the year again.
 */
#include "platform/XpCalendarEventManager.h"

#include <algorithm>
#include <set>

#include "platform/XpIniDict.h"

namespace {

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// Moves p past the whole run of digits and gives 0 when there is none, which the callers treat as
// "not given".
int ReadNumber(const char16_t*& p) {
    int value = 0;
    for (; IsDigit(*p); ++p) {
        // Stops adding digits before an int could overflow: the largest value let through,
        // 99999999, grows to 999999999 at most. Further digits are still consumed.
        if (value < 100000000) {
            value = value * 10 + (*p - u'0');
        }
    }
    return value;
}

// "*", "N", "N-M", or "N-" (open end): first and last; (0, 0) and "*" are (-1, -1).
void ReadField(const char16_t*& p, int32_t* first, int32_t* last) {
    if (*p == u'*') {
        ++p;
        *first = *last = -1;
        return;
    }
    const int n = ReadNumber(p);
    int m = n;
    if (*p == u'-') {
        ++p;
        m = ReadNumber(p);
        // An open end reads as 0, so "2007-" becomes 2007 to 9999. A reversed range such as "11-2"
        // is treated as open too and does not wrap round the year.
        if (m < n) {
            m = 9999;
        }
    }
    // A plain 0 means "any" as well: "2010/0/5" names the 5th of every month of 2010.
    if (n == 0 && m == 0) {
        *first = *last = -1;
    } else {
        *first = n;
        *last = m;
    }
}

void SkipToDigit(const char16_t*& p) {
    while (*p != u'\0' && !IsDigit(*p)) {
        ++p;
    }
}

// The rest of the text must be exactly the three-letter name, in any case: "Mon" gives 1, "Monday"
// gives -1. The index matches the numbering of GetDayOfWeek, with Sunday as 0.
int WeekdayOf(const char16_t* text) {
    static const char* const kNames[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    for (int i = 0; i < 7; ++i) {
        const char* name = kNames[i];
        const char16_t* p = text;
        for (; *name != '\0'; ++name, ++p) {
            const char16_t c = (*p >= u'A' && *p <= u'Z') ? static_cast<char16_t>(*p + 32) : *p;
            if (c != static_cast<char16_t>(*name)) {
                break;
            }
        }
        if (*name == '\0' && *p == u'\0') {
            return i;
        }
    }
    return -1;
}

// year/month/day; any non-digit separates the fields. True when the pattern set anything.
bool ParsePattern(const XpStringT& pattern, CalendarEvent* rule) {
    // "2000-/1/2mon" gives the years 2000 to 9999, month 1, week number 2 and weekday 1, the
    // second Monday of January.
    const char16_t* p = pattern.GetCStr();
    ReadField(p, &rule->firstYear, &rule->lastYear);
    SkipToDigit(p);
    if (*p != u'\0') {
        ReadField(p, &rule->firstMonth, &rule->lastMonth);
        SkipToDigit(p);
        if (*p != u'\0') {
            const int n = ReadNumber(p);
            // ReadNumber has left p just behind the digits, where a weekday name would stand.
            // Without one the number is a single day of the month; this field has no range form.
            const int weekday = WeekdayOf(p);
            if (weekday >= 0) {
                rule->weekNumber = n;
                rule->weekday = weekday;
            } else if (n > 0) {
                rule->firstDay = rule->lastDay = n;
            }
        }
    }
    // A pattern that sets nothing would name every day of every year, so ReadRules drops it.
    return rule->firstYear != -1 || rule->lastYear != -1 || rule->firstMonth != -1 ||
           rule->lastMonth != -1 || rule->firstDay != -1 || rule->lastDay != -1 ||
           rule->weekNumber != -1 || rule->weekday != -1;
}

bool EqualsNoCase(const XpStringT& text, const char16_t* other) {
    return text.CompareNoCase(other) == 0;
}

// Reads "%d/%d/%d" as scanf would: each number after optional blanks and a sign.
bool ReadYearMonthDay(const XpStringT& text, int* year, int* month, int* day) {
    // The slash must follow the number directly, and text after the day is ignored. Parts are
    // stored as they are read, so after a failure the outputs may be partly changed.
    const char16_t* p = text.GetCStr();
    int* const parts[] = {year, month, day};
    for (int i = 0; i < 3; ++i) {
        if (i > 0) {
            if (*p != u'/') {
                return false;
            }
            ++p;
        }
        while (*p == u' ' || (*p >= u'\t' && *p <= u'\r')) {
            ++p;
        }
        bool negative = false;
        if (*p == u'+' || *p == u'-') {
            negative = *p == u'-';
            ++p;
        }
        if (!IsDigit(*p)) {
            return false;
        }
        const int value = ReadNumber(p);
        *parts[i] = negative ? -value : value;
    }
    return true;
}

XpStringT StringAt(const XpIniElement& dictionary, const char16_t* key) {
    XpStringT text;
    // A missing key gives an empty string, which cannot be told from an empty value; HasString
    // makes that distinction.
    const XpIniElement* element = dictionary.GetElement(key);
    if (element != nullptr) {
        (void)element->GetString(&text);
    }
    return text;
}

bool HasString(const XpIniElement& dictionary, const char16_t* key) {
    const XpIniElement* element = dictionary.GetElement(key);
    return element != nullptr && element->GetType() == kXpIniString;
}

// Equinox days by the formula used for 1980 to 2029.
int VernalEquinoxDay(int year) {
    // The integer division counts the leap days since 1980 and must stay integral. For 2000:
    // 20.8431 + 4.84388 - 5 = 20.68698, so March 20.
    return static_cast<int>(20.8431 + 0.242194 * (year - 1980) - (year - 1980) / 4);
}
int AutumnalEquinoxDay(int year) {
    return static_cast<int>(23.2488 + 0.242194 * (year - 1980) - (year - 1980) / 4);
}

}  // namespace

XpCalendarEventManager::~XpCalendarEventManager() = default;

bool XpCalendarEventManager::Day::operator<(const Day& other) const {
    // Chronological order; the std::set in GetEventsOfYear relies on it to find days.
    if (year != other.year) {
        return year < other.year;
    }
    if (month != other.month) {
        return month < other.month;
    }
    return day < other.day;
}

XpResult XpCalendarEventManager::Load(const XpStringT& path) {
    XpIniDict document;
    const XpResult loaded = document.LoadFile(path);
    // Nothing has been added at this point, so a document that cannot be read leaves the existing
    // rules as they were.
    if (loaded != kXpOk) {
        return loaded;
    }
    const XpStringT defaultName = StringAt(document, u"SubstituteName");

    const XpIniElement* revisions = document.GetElement(u"Revision");
    if (revisions != nullptr && revisions->GetType() == kXpIniArray) {
        for (int32_t i = 0; i < revisions->GetCount(); ++i) {
            const XpIniElement* revision = revisions->GetAt(i);
            const XpIniElement* substitute =
                revision->GetType() == kXpIniDict ? revision->GetElement(u"Substitute") : nullptr;
            if (substitute == nullptr || substitute->GetType() != kXpIniDict) {
                continue;
            }
            CalendarSubstituteRule rule;
            rule.name = StringAt(*substitute, u"Name");
            // A revision without its own name takes the document-wide one; if that is missing too,
            // the rule is dropped below.
            if (rule.name.IsEmpty()) {
                rule.name = defaultName;
            }
            int year = 0, month = 0, day = 0;
            // A missing or impossible begin date leaves the rule open towards the past.
            if (!ReadYearMonthDay(StringAt(*substitute, u"BeginDate"), &year, &month, &day) ||
                !rule.begin.SetDateTime(year, month, day, 0, 0, 0)) {
                rule.begin = XpDateTime(100, 1, 1, 0, 0, 0);
            }
            if (ReadYearMonthDay(StringAt(*substitute, u"EndDate"), &year, &month, &day) &&
                rule.end.SetDateTime(year, month, day, 0, 0, 0)) {
                // EndDate names the last day covered, while end is exclusive: 2006/12/31 is stored
                // as midnight of 2007/1/1.
                rule.end += XpDateTimeSpan(1.0);
            } else {
                rule.end = XpDateTime(9999, 12, 31, 23, 59, 59);
            }
            rule.afterHolidays =
                EqualsNoCase(StringAt(*substitute, u"SubstituteAfterHolidays"), u"YES");
            if (!rule.name.IsEmpty() && rule.begin < rule.end) {
                substitutes_.push_back(rule);
            }
        }
    }

    (void)ReadRules(document.GetElement(u"Holidays"), kXpCalendarHoliday);
    // Events are read after holidays, so an event's name wins in Expand when both fall on the same
    // day. Only this list decides the result of Load.
    return ReadRules(document.GetElement(u"Events"), kXpCalendarEvent);
}

// The result is that of the last element: kXpErrIniNotPlist when it is no dictionary.
XpResult XpCalendarEventManager::ReadRules(const XpIniElement* list, int32_t kind) {
    if (list == nullptr || list->GetType() != kXpIniArray) {
        return kXpErrIniNotPlist;
    }
    XpResult result = kXpOk;
    for (int32_t i = 0; i < list->GetCount(); ++i) {
        const XpIniElement& element = *list->GetAt(i);
        if (element.GetType() != kXpIniDict) {
            result = kXpErrIniNotPlist;
            continue;
        }
        result = kXpOk;
        // A dictionary without both strings is skipped, yet counts as success.
        if (!HasString(element, u"Name") || !HasString(element, u"Date")) {
            continue;
        }
        const XpStringT name = StringAt(element, u"Name");
        const XpStringT date = StringAt(element, u"Date");
        const bool vernal = EqualsNoCase(date, u"VernalEquinox");
        if (vernal || EqualsNoCase(date, u"AutumnalEquinox")) {
            // Each equinox becomes fifty one-year rules because its day differs from year to year.
            // Years outside the formula's range get no equinox.
            for (int year = 1980; year <= 2029; ++year) {
                XpSharedPtr<CalendarEvent> rule = XpMakeShared<CalendarEvent>();
                rule->kind = kind;
                rule->firstYear = rule->lastYear = year;
                rule->firstMonth = rule->lastMonth = vernal ? 3 : 9;
                rule->firstDay = rule->lastDay =
                    vernal ? VernalEquinoxDay(year) : AutumnalEquinoxDay(year);
                rule->name = name;
                events_.push_back(rule);
            }
            continue;
        }
        XpSharedPtr<CalendarEvent> rule = XpMakeShared<CalendarEvent>();
        rule->kind = kind;
        rule->name = name;
        if (ParsePattern(date, rule.get())) {
            events_.push_back(rule);
        }
    }
    return result;
}

// Days that do not exist (a fifth weekday that the month lacks, a 31st of a shorter month, a
// thirteenth month) name nothing.
void XpCalendarEventManager::Expand(int year, int32_t kindMask, XpCalendarDays* days,
                                    std::vector<Day>* holidays) const {
    for (const XpSharedPtr<CalendarEvent>& rule : events_) {
        if ((rule->kind & kindMask) == 0) {
            continue;
        }
        // Testing firstYear for -1 is enough, since both years are set together.
        if (rule->firstYear != -1 && (year < rule->firstYear || year > rule->lastYear)) {
            continue;
        }
        const int firstMonth = rule->firstMonth == -1 ? 1 : rule->firstMonth;
        const int lastMonth = rule->lastMonth == -1 ? 12 : rule->lastMonth;
        // The clamping turns an open end of 9999 into December, and a first month of 13 leaves the
        // loop empty.
        for (int month = std::max(firstMonth, 1); month <= std::min(lastMonth, 12); ++month) {
            const int length = XpDateTime::GetDaysInMonth(year, month);
            int first, last;
            if (rule->weekday != -1 && rule->weekNumber != -1) {
                const int weekdayOfFirst = XpDateTime(year, month, 1, 0, 0, 0).GetDayOfWeek();
                // Finds the first such weekday and adds whole weeks; the + 7 keeps the remainder
                // from being negative. In a month starting on Saturday (6), the second Monday is
                // (1 - 6 + 7) % 7 + 14 - 6 = 10.
                first = last = (rule->weekday - weekdayOfFirst + 7) % 7 + 7 * rule->weekNumber - 6;
            } else {
                // Without a day the rule covers the whole month.
                first = rule->firstDay == -1 ? 1 : rule->firstDay;
                last = rule->lastDay == -1 ? length : rule->lastDay;
            }
            for (int day = std::max(first, 1); day <= std::min(last, length); ++day) {
                if (days != nullptr) {
                    (*days)[month][day] = rule->name;
                }
                // Only holidays can earn a substitute day. If the mask leaves them out, this list
                // stays empty and no substitutes arise.
                if (rule->kind == kXpCalendarHoliday) {
                    holidays->push_back({year, month, day});
                }
            }
        }
    }
}

XpCalendarDays XpCalendarEventManager::GetEventsOfYear(int year, int32_t kindMask) const {
    XpCalendarDays days;
    std::vector<Day> holidays;
    Expand(year, kindMask, &days, &holidays);
    if (substitutes_.empty()) {
        return days;
    }
    // A Sunday holiday in December of the year before may give a substitute day in this year.
    std::vector<Day> before;
    // Called without a day map, because the names of the previous year are not wanted, just its
    // holidays.
    Expand(year - 1, kindMask, nullptr, &before);
    std::vector<Day> candidates;
    for (const Day& d : before) {
        if (d.month == 12) {
            candidates.push_back(d);
        }
    }
    candidates.insert(candidates.end(), holidays.begin(), holidays.end());
    // Holidays of the following year are not noted. That does no harm: a candidate that crosses
    // into it stops there and fails the year test below.
    const std::set<Day> noted(candidates.begin(), candidates.end());

    const auto nextDay = [](Day d) {
        if (++d.day > XpDateTime::GetDaysInMonth(d.year, d.month)) {
            d.day = 1;
            if (++d.month > 12) {
                d.month = 1;
                ++d.year;
            }
        }
        return d;
    };
    for (const Day& holiday : candidates) {
        // Noon lies clear of the midnight limits of the rules, so the first and last day of a
        // period both count as inside.
        const XpDateTime noon(holiday.year, holiday.month, holiday.day, 12, 0, 0);
        if (!noon.IsValid() || noon.GetDayOfWeek() != 0) {
            continue;
        }
        for (const CalendarSubstituteRule& rule : substitutes_) {
            // The holiday's own date picks the revision, not the date of the substitute.
            if (rule.begin > noon || !(rule.end > noon)) {
                continue;
            }
            Day candidate = nextDay(holiday);
            // With Sunday May 3 and holidays on May 4 and 5, the substitute moves to May 6.
            // Without afterHolidays it would stay on May 4, which is taken, and none is given.
            while (rule.afterHolidays && noted.count(candidate) != 0) {
                candidate = nextDay(candidate);
            }
            if (noted.count(candidate) == 0 && candidate.year == year) {
                // Replaces the name of an ordinary event on that day, since noted holds holidays
                // only.
                days[candidate.month][candidate.day] = rule.name;
            }
        }
    }
    return days;
}

bool XpCalendarEventManager::GetEventsOfDay(int year, int month, int day, int32_t kindMask,
                                            std::vector<XpStringT>* names) const {
    names->clear();
    // Expands the whole year for a single day, so a caller that needs many days should take
    // GetEventsOfYear once. The map keeps one name per day, hence at most one entry in names.
    const XpCalendarDays days = GetEventsOfYear(year, kindMask);
    const auto inMonth = days.find(month);
    if (inMonth != days.end()) {
        const auto named = inMonth->second.find(day);
        if (named != inMonth->second.end()) {
            names->push_back(named->second);
        }
    }
    return !names->empty();
}
