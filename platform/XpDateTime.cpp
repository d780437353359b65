/*
 * Turns day-count doubles into calendar parts, local-zone seconds and ICU texts, and back. Stored
 * values below zero run their time of day the other way, so order, sums and rounding first pass
 * through ToLinear, and moved values return through FromLinear. Reading parts goes through
 * InRange, SplitValue and CivilFromUnixDay; DateFromParts is the inverse and the gate for parts
 * that come from callers, parsed text or the C library. A refused or out-of-range result clears
 * the validity flag, which the part readers test before they split the value. Formatters are
 * cached per thread, so threads share none of them.
 */
#include "platform/XpDateTime.h"

#include <unicode/ucal.h>
#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>

namespace {

// Half a second in days; spans add it before truncating, so that they round to the nearest second.
constexpr double kHalfSecond = 1.0 / 172800.0;
constexpr int64_t kSecondsPerDay = 86400;
// Days of a common year before each month, January at index 0. The thirteenth entry lets the
// length of December be taken as a difference (365 - 334) like that of the other months.
constexpr int kDaysBeforeMonth[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
// Day 0 (1899-12-30) counted from 1970-01-01.
constexpr int64_t kDay0FromUnixEpoch = -25569;

// Negative values count the day backwards but the time of day forwards; the
// linear form counts both forwards, so that it can be compared, added to and
// rounded: -1.25 (1899-12-29 06:00) becomes -0.75.
double ToLinear(double value) {
    // For a negative value ceil gives the day number: -1.25 has ceil -1, and 2 * -1 + 1.25 is
    // -0.75. A value between -1 and 0 maps to its positive twin, so -0.25 and 0.25 both mean day 0
    // at 06:00.
    return value >= 0.0 ? value : 2.0 * std::ceil(value) - value;
}
// Inverse of ToLinear: -0.75 has floor -1 and gives -2 + 0.75 = -1.25. No result falls between -1
// and 0, because linear values from -1 up to 0 belong to day -1.
double FromLinear(double linear) {
    return linear >= 0.0 ? linear : 2.0 * std::floor(linear) - linear;
}

// The range is checked on the linear form, so that every time of day of
// 0100-01-01 (-657434.5 is its noon) lies inside it.
bool InRange(double value) {
    const double linear = ToLinear(value);
    // NaN fails both comparisons and so counts as out of range.
    return linear >= XpDateTime::kMinValue && linear <= XpDateTime::kMaxValue;
}

// The limit is the distance from kMinValue to kMaxValue of XpDateTime (657434 + 2958465 = 3615899
// whole days), so it covers the difference of two in-range dates in either direction. NaN is
// refused.
bool SpanInRange(double days) {
    return days >= -XpDateTimeSpan::kMaxDays && days <= XpDateTimeSpan::kMaxDays;
}

// One value taken apart. dayNumber and secondOfDay come from SplitValue; the other fields are
// derived from these two, so they agree on the same rounded second.
struct Parts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    int dayOfWeek = 0, dayOfYear = 0;
    int64_t dayNumber = 0;  // days since 1899-12-30
    int secondOfDay = 0;
};

// Rounds the value to the nearest second and splits it into its day number and
// second of day. The rounding is done on the linear form: half a second before
// midnight of a negative date then reads as 00:00:00 of the next day.
bool SplitValue(double value, int64_t* dayNumber, int* secondOfDay) {
    // Must come before the cast below: converting NaN or a huge double to int64_t is undefined.
    if (!InRange(value)) {
        return false;
    }
    // floor after adding 0.5 rounds to the nearest second on both sides of zero. The range ends at
    // 23:59:59 sharp, so rounding cannot carry a value into the year 10000.
    const auto total = static_cast<int64_t>(std::floor(ToLinear(value) * 86400.0 + 0.5));
    int64_t day = total / kSecondsPerDay;
    int64_t second = total % kSecondsPerDay;
    // Integer division truncates toward zero, so times before day 0 leave a negative remainder.
    // For -1.25 the total is -64800: day 0 and second -64800 become day -1 and second 21600, which
    // is 06:00.
    if (second < 0) {
        second += kSecondsPerDay;
        --day;
    }
    *dayNumber = day;
    *secondOfDay = static_cast<int>(second);
    return true;
}

// Proleptic Gregorian date of a day counted from 1970-01-01 (400-year cycles of
// 146097 days, years starting on 1 March inside the cycle).
void CivilFromUnixDay(int64_t z, int* year, int* month, int* day) {
    // Moves the origin to 1 March of year 0. With years starting in March the leap day is the last
    // day of its year and does not shift the months before it.
    z += 719468;
    // Floor division: the subtraction keeps days before the origin from being rounded up into era
    // 0.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Year inside the cycle, 0 to 399. The leap days passed so far are taken out first, so that a
    // plain division by 365 is enough. 1970-01-01 has doe 135080, which gives (135080 - 92 + 3 -
    // 0) / 365 = 369.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March as 0. (153 * mp + 2) / 5 is the number of days before month mp: 0,
    // 31, 61 and so on. For 1970-01-01 doy is 306, so mp is 10 and the day is 306 - 306 + 1 = 1.
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    // Months 10 and 11 are January and February, which belong to the next calendar year; hence the
    // 1 added to the year below.
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    *year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
    *month = static_cast<int>(m);
    *day = static_cast<int>(d);
}

// Leaves *parts untouched when the value is out of range.
bool PartsFromValue(double value, Parts* parts) {
    int64_t dayNumber = 0;
    int secondOfDay = 0;
    if (!SplitValue(value, &dayNumber, &secondOfDay)) {
        return false;
    }
    parts->dayNumber = dayNumber;
    parts->secondOfDay = secondOfDay;
    CivilFromUnixDay(dayNumber + kDay0FromUnixEpoch, &parts->year, &parts->month, &parts->day);
    parts->hour = secondOfDay / 3600;
    parts->minute = secondOfDay / 60 % 60;
    parts->second = secondOfDay % 60;
    // Day 0 is a Saturday; the shift keeps the operand positive over the range.
    parts->dayOfWeek = static_cast<int>((dayNumber + 693958) % 7);
    parts->dayOfYear = XpDateTime::GetDayOfYearOf(parts->year, parts->month, parts->day);
    return true;
}

// The parts of a valid value, all 0 otherwise, as a C time structure.
struct tm TmFromValue(double value, bool valid) {
    // Zeroing also covers the fields not set here, among them tm_isdst, which LocalTmToTime
    // overwrites with -1.
    struct tm tm {};
    Parts parts;
    if (valid && PartsFromValue(value, &parts)) {
        tm.tm_year = parts.year - 1900;
        tm.tm_mon = parts.month - 1;
        tm.tm_mday = parts.day;
        tm.tm_hour = parts.hour;
        tm.tm_min = parts.minute;
        tm.tm_sec = parts.second;
    }
    return tm;
}

// Local calendar time to seconds since 1970 UTC; the zone's own rule for that
// date decides whether daylight saving applies.
bool LocalTmToTime(struct tm tm, int64_t* time) {
    // -1 makes mktime decide about daylight saving itself. The structure is passed by value
    // because mktime rewrites its fields.
    tm.tm_isdst = -1;
    tm.tm_wday = -1;  // mktime sets it on success; -1 is also a valid result
    const time_t result = mktime(&tm);
    if (tm.tm_wday < 0) {
        return false;
    }
    *time = static_cast<int64_t>(result);
    return true;
}

bool TimeToLocalTm(int64_t time, struct tm* tm) {
    const auto t = static_cast<time_t>(time);
    // The round trip catches a time that does not fit a narrower time_t.
    if (static_cast<int64_t>(t) != time) {
        return false;
    }
    tzset();  // localtime_r need not look at $TZ again by itself
    return localtime_r(&t, tm) != nullptr;
}

// Fails for local years outside 100 to 9999, which DateFromParts refuses, and then leaves *value
// as it was.
bool ValueFromTm(const struct tm& tm, double* value) {
    // A leap second of a "right/" zone reads as the second before it.
    const int second = tm.tm_sec > 59 ? 59 : tm.tm_sec;
    return XpDateTime::DateFromParts(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                                     tm.tm_min, second, value);
}

// ---- scanning ------------------------------------------------------------

bool IsScanSpace(char16_t c) {
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// The subset of scanf that date formats use: literal characters, white space
// (any amount, also none), %% and %d with an optional width and '*'. Any other
// conversion ends the scan. Returns the number of fields stored.
int ScanIntegers(std::u16string_view text, std::u16string_view format, int* out, int maxOut) {
    // t moves through the text and f through the format. Any mismatch returns the number of fields
    // stored up to there, so a text that ends early still yields its leading fields.
    size_t t = 0;
    int stored = 0;
    for (size_t f = 0; f < format.size();) {
        const char16_t fc = format[f];
        if (IsScanSpace(fc)) {
            // A run of white space in the format acts as one and matches an empty run in the text
            // as well.
            while (f < format.size() && IsScanSpace(format[f])) {
                ++f;
            }
            while (t < text.size() && IsScanSpace(text[t])) {
                ++t;
            }
            continue;
        }
        if (fc != u'%') {
            if (t >= text.size() || text[t] != fc) {
                return stored;
            }
            ++t;
            ++f;
            continue;
        }
        ++f;
        if (f < format.size() && format[f] == u'%') {
            while (t < text.size() && IsScanSpace(text[t])) {
                ++t;
            }
            if (t >= text.size() || text[t] != u'%') {
                return stored;
            }
            ++t;
            ++f;
            continue;
        }
        // A field read with '*' is consumed from the text but neither stored nor counted.
        bool suppress = false;
        if (f < format.size() && format[f] == u'*') {
            suppress = true;
            ++f;
        }
        // 0 stands for no width. The leading zero of "%04d" is just read as a digit of the width,
        // which comes out as 4.
        size_t width = 0;
        while (f < format.size() && format[f] >= u'0' && format[f] <= u'9') {
            width = width * 10 + static_cast<size_t>(format[f] - u'0');
            if (width > 100) {
                return stored;
            }
            ++f;
        }
        if (f >= format.size() || format[f] != u'd') {
            return stored;
        }
        ++f;
        // Blanks are skipped before the width starts to count, so "%02d" reads 5 from " 5". A
        // sign, on the other hand, uses up one character of the width.
        while (t < text.size() && IsScanSpace(text[t])) {
            ++t;
        }
        const size_t limit = width == 0 ? text.size() : std::min(text.size(), t + width);
        size_t p = t;
        bool negative = false;
        if (p < limit && (text[p] == u'+' || text[p] == u'-')) {
            negative = text[p] == u'-';
            ++p;
        }
        const size_t digitsStart = p;
        int64_t number = 0;
        while (p < limit && text[p] >= u'0' && text[p] <= u'9') {
            // Once the number reaches 1000000000, further digits are consumed but no longer added.
            // That bounds the int64_t while the scan still moves past the whole digit run.
            if (number < 1000000000) {
                number = number * 10 + (text[p] - u'0');
            }
            ++p;
        }
        // A sign alone is no number; the scan ends with the fields stored before it.
        if (p == digitsStart) {
            return stored;
        }
        t = p;
        if (!suppress) {
            if (stored >= maxOut) {
                return stored;
            }
            out[stored++] = static_cast<int>(negative ? -number : number);
        }
    }
    return stored;
}

// ---- ICU texts -----------------------------------------------------------

// The user's locale for dates and times, from the environment in the order
// POSIX gives it; ICU carries its own locale data, so the C library need not
// have the locale installed.
std::string UserLocaleId() {
    const char* names[] = {"LC_ALL", "LC_TIME", "LANG"};
    std::string value;
    for (const char* name : names) {
        const char* v = getenv(name);
        // A variable that is set but empty counts as unset, and the next one is tried.
        if (v != nullptr && *v != '\0') {
            value = v;
            break;
        }
    }
    // Drops the encoding and the modifier: "de_DE.UTF-8" becomes "de_DE". This has to precede the
    // test below, so that "C.UTF-8" is recognised as "C".
    const size_t cut = value.find_first_of(".@");
    if (cut != std::string::npos) {
        value.resize(cut);
    }
    if (value.empty() || value == "C" || value == "POSIX") {
        return "en_US_POSIX";
    }
    return value;
}

// Lets unique_ptr release the C handle, both on the error returns of GetFormatter and when a
// thread's cache is destroyed.
struct UDateFormatCloser {
    void operator()(UDateFormat* format) const { udat_close(format); }
};
using UDateFormatPtr = std::unique_ptr<UDateFormat, UDateFormatCloser>;

// What a formatter is built for: a fixed style, or a skeleton for the best
// pattern of the locale.
struct FormatKey {
    std::string locale;
    int dateStyle;  // UDateFormatStyle
    int timeStyle;
    std::u16string skeleton;
    // Order needed by std::map. Each field takes part, since two keys that compared equal would
    // share one formatter.
    bool operator<(const FormatKey& o) const {
        return std::tie(locale, dateStyle, timeStyle, skeleton) <
               std::tie(o.locale, o.dateStyle, o.timeStyle, o.skeleton);
    }
};

// Formatters are costly to open and not safe for concurrent use: each thread
// keeps its own. Dates are formatted as UTC instants of their wall-clock parts
// in the proleptic Gregorian calendar, so no zone rule shifts them.
UDateFormat* GetFormatter(const FormatKey& key) {
    // Entries are not removed, and map nodes do not move, so a returned pointer stays good until
    // its thread ends. The cache keeps ownership; callers must not close the formatter or hand it
    // to another thread.
    thread_local std::map<FormatKey, UDateFormatPtr> cache;
    auto it = cache.find(key);
    if (it != cache.end()) {
        return it->second.get();
    }
    UErrorCode status = U_ZERO_ERROR;
    UDateFormatPtr format;
    if (key.skeleton.empty()) {
        // udat_open takes the time style before the date style.
        format.reset(udat_open(static_cast<UDateFormatStyle>(key.timeStyle),
                               static_cast<UDateFormatStyle>(key.dateStyle), key.locale.c_str(),
                               u"UTC", -1, nullptr, -1, &status));
    } else {
        UDateTimePatternGenerator* generator = udatpg_open(key.locale.c_str(), &status);
        char16_t pattern[128];
        int32_t length = 0;
        if (U_SUCCESS(status)) {
            length = udatpg_getBestPattern(generator, key.skeleton.data(),
                                           static_cast<int32_t>(key.skeleton.size()), pattern, 128,
                                           &status);
        }
        udatpg_close(generator);
        // A pattern that fills the buffer is refused; format then stays null and the function
        // returns null.
        if (U_SUCCESS(status) && length < 128) {
            format.reset(udat_open(UDAT_PATTERN, UDAT_PATTERN, key.locale.c_str(), u"UTC", -1,
                                   pattern, length, &status));
        }
    }
    if (U_FAILURE(status) || format == nullptr) {
        return nullptr;
    }
    // ICU by default switches to the Julian calendar for dates before October 1582, which would
    // disagree with CivilFromUnixDay. The change date is therefore moved 8.64e15 ms, or 100
    // million days, before 1970. The formatter's own calendar is const, so a clone is altered and
    // set. Locales with another calendar type keep theirs.
    const UCalendar* calendar = udat_getCalendar(format.get());
    if (calendar != nullptr && strcmp(ucal_getType(calendar, &status), "gregorian") == 0) {
        UCalendar* proleptic = ucal_clone(calendar, &status);
        if (U_SUCCESS(status)) {
            ucal_setGregorianChange(proleptic, -8.64e15, &status);
            udat_setCalendar(format.get(), proleptic);
            ucal_close(proleptic);
        }
    }
    // Failures are not cached, so a later call with the same key tries again.
    if (U_FAILURE(status)) {
        return nullptr;
    }
    return cache.emplace(key, std::move(format)).first->second.get();
}

// limit is the buffer size in UTF-16 units; a text that does not fit below it gives an empty
// string, not a shortened one.
XpStringT FormatWith(double value, bool valid, const FormatKey& key, int32_t limit) {
    int64_t dayNumber = 0;
    int secondOfDay = 0;
    if (!valid || !SplitValue(value, &dayNumber, &secondOfDay)) {
        return XpStringT();
    }
    UDateFormat* format = GetFormatter(key);
    if (format == nullptr) {
        return XpStringT();
    }
    // ICU wants milliseconds since 1970. 25569.5 is day 25569, thus Unix day 0, and second 43200,
    // which gives 43200000.
    const double instant =
        static_cast<double>((dayNumber + kDay0FromUnixEpoch) * kSecondsPerDay + secondOfDay) *
        1000.0;
    std::u16string buffer(static_cast<size_t>(limit), u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_format(format, instant, buffer.data(), limit, nullptr, &status);
    if (U_FAILURE(status) || length >= limit) {
        return XpStringT();
    }
    return XpStringT(buffer.data(), length);
}

XpStringT Symbol(UDateFormatSymbolType type, int32_t index) {
    // The names are read from a short date-only formatter, the same cache entry that FormatDate(0)
    // uses.
    UDateFormat* format = GetFormatter({UserLocaleId(), UDAT_SHORT, UDAT_NONE, u""});
    if (format == nullptr) {
        return XpStringT();
    }
    constexpr int32_t kLimit = 128;
    char16_t buffer[kLimit];
    UErrorCode status = U_ZERO_ERROR;
    const int32_t length = udat_getSymbols(format, type, index, buffer, kLimit, &status);
    if (U_FAILURE(status) || length >= kLimit) {
        return XpStringT();
    }
    return XpStringT(buffer, length);
}

}  // namespace

// ---- XpDateTime ------------------------------------------------------------

XpDateTime::XpDateTime(double value) : value_(value), valid_(InRange(value)) {}

XpDateTime::XpDateTime(int year, int month, int day, int hour, int minute, int second) {
    valid_ = DateFromParts(year, month, day, hour, minute, second, &value_);
    if (!valid_) {
        value_ = 0.0;
    }
}

// A failed conversion leaves the object at 0.0 and not valid.
XpDateTime::XpDateTime(const int64_t* time) {
    if (!SetFromTime64(time)) {
        value_ = 0.0;
        valid_ = false;
    }
}

XpDateTime& XpDateTime::operator=(double value) {
    value_ = value;
    valid_ = InRange(value);
    return *this;
}

// DateFromParts writes value_ only on success, which is how the old value survives refused parts.
bool XpDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    valid_ = DateFromParts(year, month, day, hour, minute, second, &value_);
    return valid_;
}

// The result tells only whether the time could be converted. A local year outside 100 to 9999
// still returns true, but keeps the old value and marks it not valid, so IsValid has to be asked
// too.
bool XpDateTime::SetFromTime64(const int64_t* time) {
    struct tm tm {};
    if (time == nullptr || !TimeToLocalTm(*time, &tm)) {
        return false;
    }
    valid_ = ValueFromTm(tm, &value_);
    return true;
}

XpDateTime XpDateTime::GetCurrentTime() {
    const int64_t now = static_cast<int64_t>(::time(nullptr));
    return XpDateTime(&now);
}

bool XpDateTime::DateFromParts(int year, int month, int day, int hour, int minute, int second,
                               double* value) {
    // The month is tested before it is used as an index into the month table further down.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > GetDaysInMonth(year, month) || hour < 0 || hour > 23 || minute < 0 || minute > 59 ||
        second < 0 || second > 59) {
        return false;
    }
    // Counts days as if the leap day of this year had already passed, so January and February of a
    // leap year take one off again.
    int64_t n = int64_t{year} * 365 + year / 4 - year / 100 + year / 400 +
                kDaysBeforeMonth[month - 1] + day;
    if (IsLeapYear(year) && month <= 2) {
        --n;
    }
    // Makes 1899-12-30 day 0: 693135 + 474 - 18 + 4 + 334 + 30 = 693959.
    n -= 693959;
    // The time moves away from zero on negative days: 1899-12-29 06:00 has n = -1 and t = 0.25 and
    // is stored as -1.25.
    const double t = static_cast<double>(hour * 3600 + minute * 60 + second) / 86400.0;
    *value = n >= 0 ? static_cast<double>(n) + t : static_cast<double>(n) - t;
    return true;
}

// Each of these getters splits the whole value again; GetParts does it once when several parts are
// needed.
int XpDateTime::GetYear() const {
    Parts p;
    return valid_ && PartsFromValue(value_, &p) ? p.year : -1;
}
int XpDateTime::GetMonth() const {
    Parts p;
    return valid_ && PartsFromValue(value_, &p) ? p.month : -1;
}
int XpDateTime::GetDay() const {
    Parts p;
    return valid_ && PartsFromValue(value_, &p) ? p.day : -1;
}
int XpDateTime::GetHour() const {
    Parts p;
    return valid_ && PartsFromValue(value_, &p) ? p.hour : -1;
}
int XpDateTime::GetMinute() const {
    Parts p;
    return valid_ && PartsFromValue(value_, &p) ? p.minute : -1;
}
int XpDateTime::GetSecond() const {
    Parts p;
    return valid_ && PartsFromValue(value_, &p) ? p.second : -1;
}
int XpDateTime::GetDayOfWeek() const {
    Parts p;
    return valid_ && PartsFromValue(value_, &p) ? p.dayOfWeek : -1;
}
int XpDateTime::GetDayOfYear() const {
    Parts p;
    return valid_ && PartsFromValue(value_, &p) ? p.dayOfYear : -1;
}

bool XpDateTime::GetParts(int* year, int* month, int* day, int* hour, int* minute, int* second,
                          int* dayOfWeek, int* dayOfYear) const {
    Parts p;
    if (!valid_ || !PartsFromValue(value_, &p)) {
        return false;
    }
    // The outputs are written only after the split has succeeded, so a failure leaves them all
    // alone.
    const std::pair<int*, int> outputs[] = {
        {year, p.year},           {month, p.month},        {day, p.day},
        {hour, p.hour},           {minute, p.minute},      {second, p.second},
        {dayOfWeek, p.dayOfWeek}, {dayOfYear, p.dayOfYear}};
    for (const auto& [out, v] : outputs) {
        if (out != nullptr) {
            *out = v;
        }
    }
    return true;
}

// With the EXIF format "2024:05:17 08:30" yields five fields and the seconds stay 0. "0000:00:00
// 00:00:00" yields six, but SetDateTime refuses them, which keeps the value and marks it not
// valid.
bool XpDateTime::Parse(const XpStringT& text, const XpStringT& format) {
    int fields[6] = {0, 0, 0, 0, 0, 0};
    if (ScanIntegers(text.GetView(), format.GetView(), fields, 6) < 3) {
        return false;
    }
    return SetDateTime(fields[0], fields[1], fields[2], fields[3], fields[4], fields[5]);
}

XpStringT XpDateTime::FormatDate(int style) const {
    FormatKey key{UserLocaleId(), UDAT_DEFAULT, UDAT_NONE, u""};
    switch (style) {
        case 0:
            key.dateStyle = UDAT_SHORT;
            break;
        case 1:
            key.dateStyle = UDAT_LONG;
            break;
        case 2:
            // With a skeleton set GetFormatter does not look at the styles; they are then only
            // part of the cache key.
            key.dateStyle = UDAT_PATTERN;
            key.timeStyle = UDAT_PATTERN;
            key.skeleton = u"yMMMM";
            break;
        default:
            break;
    }
    return FormatWith(value_, valid_, key, 256);
}

XpStringT XpDateTime::FormatTime(int style, bool force24Hours) const {
    // "j" is the locale's hour (with its day-period marker), "H" the 24-hour one.
    std::u16string skeleton(1, force24Hours ? u'H' : u'j');
    // Style 0 asks for "j" or "H", style 1 for "jm" or "Hm", and the rest for "jms" or "Hms". ICU
    // picks order and separators for the locale.
    if (style != 0) {
        skeleton += u'm';
        if (style != 1) {
            skeleton += u's';
        }
    }
    return FormatWith(value_, valid_, {UserLocaleId(), UDAT_PATTERN, UDAT_PATTERN, skeleton}, 999);
}

XpStringT XpDateTime::FormatDateTime(int dateStyle, int timeStyle, bool force24Hours) const {
    return FormatDate(dateStyle) + u" " + FormatTime(timeStyle, force24Hours);
}

XpStringT XpDateTime::GetWeekdayName(int dayOfWeek, bool abbreviated) {
    if (dayOfWeek < 0 || dayOfWeek > 6) {
        return XpStringT();
    }
    // ICU counts the weekdays from 1 (Sunday).
    return Symbol(abbreviated ? UDAT_SHORT_WEEKDAYS : UDAT_WEEKDAYS, dayOfWeek + 1);
}

XpStringT XpDateTime::GetMonthName(int month, bool abbreviated) {
    if (month < 1 || month > 12) {
        return XpStringT();
    }
    // ICU counts the months from 0.
    return Symbol(abbreviated ? UDAT_SHORT_MONTHS : UDAT_MONTHS, month - 1);
}

// 2000 and 2024 are leap years, 1900 is not.
bool XpDateTime::IsLeapYear(int year) {
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int XpDateTime::GetDaysInMonth(int year, int month) {
    if (month < 1 || month > 12) {
        return 0;
    }
    if (month == 2 && IsLeapYear(year)) {
        return 29;
    }
    // April is 120 - 90 = 30.
    return kDaysBeforeMonth[month] - kDaysBeforeMonth[month - 1];
}

// The day is not checked against the month. 2024-03-01 gives 59 + 1 + 1 = 61.
int XpDateTime::GetDayOfYearOf(int year, int month, int day) {
    if (month < 1 || month > 12) {
        return 0;
    }
    return kDaysBeforeMonth[month - 1] + day + (month > 2 && IsLeapYear(year) ? 1 : 0);
}

// -1 is also the real result for 1969-12-31 23:59:59 UTC; ToFileTime reports failure separately.
int64_t XpDateTime::ToTime64() const {
    int64_t time = -1;
    if (!valid_ || !LocalTmToTime(TmFromValue(value_, valid_), &time)) {
        return -1;
    }
    return time;
}

// *utc is written only on success. The nanoseconds are 0 because the value has been rounded to
// whole seconds.
bool XpDateTime::ToFileTime(struct timespec* utc) const {
    int64_t time = 0;
    if (utc == nullptr || !valid_ || !LocalTmToTime(TmFromValue(value_, valid_), &time)) {
        return false;
    }
    utc->tv_sec = static_cast<time_t>(time);
    utc->tv_nsec = 0;
    return true;
}

// Adds on the linear form so that crossing day 0 works: -1.25 plus 18 hours is -0.75 + 0.75 = 0.0,
// midnight of 1899-12-30. The assignment checks the range again; a result outside it is stored but
// not valid.
bool XpDateTime::AddTime(int hours, int minutes, int seconds) {
    // The products are formed as doubles, since 600000 hours * 3600 would already overflow an int.
    const double delta =
        (static_cast<double>(hours) * 3600.0 + static_cast<double>(minutes) * 60.0 + seconds) /
        86400.0;
    *this = FromLinear(ToLinear(value_) + delta);
    return valid_;
}

bool XpDateTime::SubtractTime(int hours, int minutes, int seconds) {
    const double delta =
        (static_cast<double>(hours) * 3600.0 + static_cast<double>(minutes) * 60.0 + seconds) /
        86400.0;
    *this = FromLinear(ToLinear(value_) - delta);
    return valid_;
}

// Both sides are rounded to whole seconds first, so the difference is exact integer arithmetic.
// From -1.25 to 1.0 it is 2 days less 21600 seconds, that is 151200. seconds may be null when only
// the validity matters.
bool XpDateTime::GetSecondsSince(const XpDateTime& other, int64_t* seconds) const {
    int64_t day = 0, otherDay = 0;
    int second = 0, otherSecond = 0;
    if (!valid_ || !other.valid_ || !SplitValue(value_, &day, &second) ||
        !SplitValue(other.value_, &otherDay, &otherSecond)) {
        if (seconds != nullptr) {
            *seconds = 0;
        }
        return false;
    }
    if (seconds != nullptr) {
        *seconds = (day - otherDay) * kSecondsPerDay + (second - otherSecond);
    }
    return true;
}

bool XpDateTime::ConvertUtcToLocal() {
    if (!valid_) {
        return false;
    }
    struct tm utc = TmFromValue(value_, valid_);
    // timegm reads the parts as UTC, whereas mktime would apply the local zone.
    const int64_t instant = static_cast<int64_t>(timegm(&utc));
    struct tm local {};
    // The result is built in a local variable, so a failed conversion leaves the object unchanged.
    double value = 0.0;
    if (!TimeToLocalTm(instant, &local) || !ValueFromTm(local, &value)) {
        return false;
    }
    value_ = value;
    valid_ = InRange(value);
    return valid_;
}

double XpDateTime::GetLinearValue() const {
    return ToLinear(value_);
}

// Compares linear forms, so the two spellings of a time on day 0, such as -0.25 and 0.25, are
// equal.
bool XpDateTime::operator==(const XpDateTime& other) const {
    return ToLinear(value_) == ToLinear(other.value_);
}
bool XpDateTime::operator!=(const XpDateTime& other) const {
    return !(*this == other);
}
// On the stored doubles -1.25 is less than -1.0, though it is six hours later; the linear forms
// -0.75 and -1.0 have the right order.
bool XpDateTime::operator<(const XpDateTime& other) const {
    return ToLinear(value_) < ToLinear(other.value_);
}
bool XpDateTime::operator>(const XpDateTime& other) const {
    return ToLinear(value_) > ToLinear(other.value_);
}
bool XpDateTime::operator<=(const XpDateTime& other) const {
    return ToLinear(value_) <= ToLinear(other.value_);
}
bool XpDateTime::operator>=(const XpDateTime& other) const {
    return ToLinear(value_) >= ToLinear(other.value_);
}

// The constructor checks the range of the sum, so a step past either end gives a date that is not
// valid.
XpDateTime XpDateTime::operator+(const XpDateTimeSpan& span) const {
    return XpDateTime(FromLinear(ToLinear(value_) + span.GetValue()));
}
XpDateTime XpDateTime::operator-(const XpDateTimeSpan& span) const {
    return XpDateTime(FromLinear(ToLinear(value_) - span.GetValue()));
}
XpDateTime& XpDateTime::operator+=(const XpDateTimeSpan& span) {
    return *this = *this + span;
}
XpDateTime& XpDateTime::operator-=(const XpDateTimeSpan& span) {
    return *this = *this - span;
}

// 0.25 minus -1.25 is 0.25 + 0.75 = 1 day; subtracting the stored values would give 1.5.
XpDateTimeSpan XpDateTime::operator-(const XpDateTime& other) const {
    return XpDateTimeSpan(ToLinear(value_) - ToLinear(other.value_));
}

// ---- XpDateTimeSpan --------------------------------------------------------

XpDateTimeSpan::XpDateTimeSpan(double days) : valid_(SpanInRange(days) ? 1 : 0), days_(days) {}

XpDateTimeSpan::XpDateTimeSpan(int32_t days, int hours, int minutes, int seconds) {
    SetDateTimeSpan(days, hours, minutes, seconds);
}

XpDateTimeSpan& XpDateTimeSpan::operator=(double days) {
    days_ = days;
    valid_ = SpanInRange(days) ? 1 : 0;
    return *this;
}

// The parts are summed without limits and may differ in sign: 1 day and -12 hours make 0.5. The
// assignment then sets the validity from the sum.
void XpDateTimeSpan::SetDateTimeSpan(int32_t days, int hours, int minutes, int seconds) {
    *this = static_cast<double>(days) + hours / 24.0 + minutes / 1440.0 + seconds / 86400.0;
}

// Does not round, unlike GetTotalDays: 0.999999 gives 0 here and 1 there.
int32_t XpDateTimeSpan::GetDays() const {
    return static_cast<int32_t>(days_);
}

namespace {
// Moves the span half a second away from zero, so the casts in the callers, which truncate toward
// zero, do not lose a unit when a fraction such as 90 / 86400.0 is stored slightly low.
double Rounded(double days) {
    return days + (days >= 0.0 ? kHalfSecond : -kHalfSecond);
}
}  // namespace

int32_t XpDateTimeSpan::GetTotalDays() const {
    return static_cast<int32_t>(Rounded(days_));
}
int32_t XpDateTimeSpan::GetTotalHours() const {
    return static_cast<int32_t>(Rounded(days_) * 24.0);
}
// 64 bits are needed: the longest span has about 5.2 billion minutes.
int64_t XpDateTimeSpan::GetTotalMinutes() const {
    return static_cast<int64_t>(Rounded(days_) * 1440.0);
}
int64_t XpDateTimeSpan::GetTotalSeconds() const {
    return static_cast<int64_t>(Rounded(days_) * 86400.0);
}
// The remainder keeps the sign of the total: -1.5 days is -36 hours and gives -12.
int XpDateTimeSpan::GetHours() const {
    return static_cast<int>(GetTotalHours() % 24);
}
int XpDateTimeSpan::GetMinutes() const {
    return static_cast<int>(GetTotalMinutes() % 60);
}
int XpDateTimeSpan::GetSeconds() const {
    return static_cast<int>(GetTotalSeconds() % 60);
}

// Spans that are not valid are equal only when their day counts match as well.
bool XpDateTimeSpan::operator==(const XpDateTimeSpan& other) const {
    return valid_ == other.valid_ && days_ == other.days_;
}
bool XpDateTimeSpan::operator!=(const XpDateTimeSpan& other) const {
    return !(*this == other);
}
// Not valid on either side makes both < and > false, so one cannot be derived by negating the
// other.
bool XpDateTimeSpan::operator<(const XpDateTimeSpan& other) const {
    return IsValid() && other.IsValid() && days_ < other.days_;
}
bool XpDateTimeSpan::operator>(const XpDateTimeSpan& other) const {
    return IsValid() && other.IsValid() && days_ > other.days_;
}
// Holds for two equal spans even when neither is valid, because operator== accepts them.
bool XpDateTimeSpan::operator<=(const XpDateTimeSpan& other) const {
    return *this < other || *this == other;
}
bool XpDateTimeSpan::operator>=(const XpDateTimeSpan& other) const {
    return *this > other || *this == other;
}

// A span that is not valid spoils the sum, which then has 0 days. Otherwise the constructor checks
// the range of the sum.
XpDateTimeSpan XpDateTimeSpan::operator+(const XpDateTimeSpan& other) const {
    if (!IsValid() || !other.IsValid()) {
        XpDateTimeSpan invalid;
        invalid.valid_ = 0;
        return invalid;
    }
    return XpDateTimeSpan(days_ + other.days_);
}
XpDateTimeSpan XpDateTimeSpan::operator-(const XpDateTimeSpan& other) const {
    if (!IsValid() || !other.IsValid()) {
        XpDateTimeSpan invalid;
        invalid.valid_ = 0;
        return invalid;
    }
    return XpDateTimeSpan(days_ - other.days_);
}
XpDateTimeSpan& XpDateTimeSpan::operator+=(const XpDateTimeSpan& other) {
    return *this = *this + other;
}
XpDateTimeSpan& XpDateTimeSpan::operator-=(const XpDateTimeSpan& other) {
    return *this = *this - other;
}
// The allowed range is symmetric, so a span inside it stays inside when negated.
XpDateTimeSpan XpDateTimeSpan::operator-() const {
    return XpDateTimeSpan(-days_);
}
