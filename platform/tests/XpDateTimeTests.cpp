/*
 * Compares date-times and spans with calendars that work on their own: Python programs and date(1)
 * print the expected results, and the tests read them back from text. A date-time is held as days
 * since 1899-12-30, with the time of day in the fraction; before that day the fraction still
 * counts forwards, so -1.25 is six in the morning of 1899-12-29. Fixed tables cover the edges of
 * the range, parsing, arithmetic and rounding. The zone and locale tests set TZ or LC_ALL before
 * they convert or format, and need python3, the Berlin and Tokyo zones and the German locale on
 * the machine.
 */
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/XpDateTime.h"
#include "platform/XpStringT.h"
#include "platform/tests/XpTestEnvironment.h"

namespace {

// Runs a Python program given as text and returns what it prints.
std::string RunPython(const std::string& program) {
    TempFolder folder;
    // The stream is a temporary that closes at the end of this statement, so the program is
    // completely written before Python opens it.
    std::ofstream(folder / "program.py") << program;
    return RunCommand("python3 '" + folder / "program.py" + "'");
}

std::string Utf8(const XpStringT& text) {
    return XpToUtf8(text);
}

// Receives the eight results of GetParts. The zeros keep a failed call from leaving values
// undefined.
struct PartsOut {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, dayOfWeek = 0,
        dayOfYear = 0;
};

// A refused GetParts is recorded as a failure and the parts are returned all the same, because the
// fatal assertions of gtest cannot be used in a function that returns a value.
PartsOut PartsOf(const XpDateTime& date) {
    PartsOut p;
    EXPECT_TRUE(date.GetParts(&p.year, &p.month, &p.day, &p.hour, &p.minute, &p.second,
                              &p.dayOfWeek, &p.dayOfYear));
    return p;
}

// Calendar parts to day values, over random date-times of the whole range:
// the value must equal days since 1899-12-30 with the time of day added
// (subtracted before that day), and the parts, weekday and day of the year
// must come back.
TEST(XpDateTimeTest, PartsAndValuesAgreeWithPythonOverTheWholeRange) {
    // The seed is fixed, so each run sees the same dates. repr prints a double so that it reads
    // back exactly, which allows a comparison by equality in the loop. Python counts weekdays from
    // Monday as 0; (weekday + 1) % 7 moves that to Sunday as 0. As an example, 1899-12-29 06:00
    // has n = -1 and s = 21600, which gives -1 - 0.25 = -1.25.
    const std::string out = RunPython(R"(
import datetime, random
random.seed(1108)
lo = datetime.date(100, 1, 1).toordinal()
hi = datetime.date(9999, 12, 31).toordinal()
epoch = datetime.date(1899, 12, 30)
fixed = [datetime.date(100, 1, 1), datetime.date(9999, 12, 31), datetime.date(1899, 12, 30),
         datetime.date(1899, 12, 29), datetime.date(1900, 2, 28), datetime.date(1900, 3, 1),
         datetime.date(2000, 2, 29), datetime.date(1600, 2, 29)]
dates = fixed + [datetime.date.fromordinal(random.randint(lo, hi)) for _ in range(20000)]
for d in dates:
    s = random.randint(0, 86399)
    n = (d - epoch).days
    v = n + s / 86400 if n >= 0 else n - s / 86400
    print(d.year, d.month, d.day, s // 3600, s // 60 % 60, s % 60, repr(v),
          (d.weekday() + 1) % 7, d.timetuple().tm_yday)
)");
    std::istringstream in(out);
    int cases = 0;
    int y, mo, d, h, mi, s, dow, doy;
    std::string valueText;
    // The loop ends quietly at the first row it cannot read, also when Python printed nothing at
    // all; the count after it turns that into a failure.
    while (in >> y >> mo >> d >> h >> mi >> s >> valueText >> dow >> doy) {
        ++cases;
        const double expected = strtod(valueText.c_str(), nullptr);
        const XpDateTime date(y, mo, d, h, mi, s);
        ASSERT_TRUE(date.IsValid()) << y << "-" << mo << "-" << d;
        ASSERT_EQ(date.GetValue(), expected) << y << "-" << mo << "-" << d << " " << s;
        // The way back starts from Python's value and not from the object above, so an error in
        // building the value cannot cancel one in reading it.
        const PartsOut p = PartsOf(XpDateTime(expected));
        ASSERT_EQ(std::vector<int>({p.year, p.month, p.day, p.hour, p.minute, p.second, p.dayOfWeek,
                                    p.dayOfYear}),
                  std::vector<int>({y, mo, d, h, mi, s, dow, doy}))
            << valueText;
    }
    // Eight fixed and 20000 random dates make 20008 rows, so only a nearly complete run passes.
    EXPECT_GT(cases, 20000);
}

// Day values to parts, over random doubles beyond both ends of the range: the
// integer part counts days from 1899-12-30 (backwards when negative) and the
// fraction of the absolute value is the time of day, rounded to the nearest
// second. Python works on the exact binary value; values within a millisecond
// of a half second are left out, where the rounding of a double may tip.
TEST(XpDateTimeTest, ValuesReadAsPythonReadsThemRoundedToTheSecond) {
    // For -1.25 the program takes day -1 and adds 0.25, so the instant is -0.75 days or -64800
    // seconds. divmod rounds down, which turns this into day -1 and second 21600, six o'clock. The
    // range is tested on the instant and not on the raw value: -657434.5 lies below the lower
    // number but is noon of the first day, and therefore valid.
    const std::string out = RunPython(R"(
import datetime, math, random
from fractions import Fraction
random.seed(2108)
epoch = datetime.date(1899, 12, 30)
lo, hi = Fraction(-657434), Fraction(2958465.0 + 86399.0 / 86400.0)  # the bound as a double
values = [random.uniform(-657440.0, 2958470.0) for _ in range(20000)]
# Close to midnight on either side, where the rounding carries into the day.
for _ in range(2000):
    k = random.randint(-657433, 2958464)
    values.append(k + random.choice([1, -1]) * random.uniform(0, 1.2 / 86400))
# Both ends of the range and beyond them.
values += [random.uniform(-657450.0, -657435.0) for _ in range(50)]
values += [random.uniform(2958466.0, 2958480.0) for _ in range(50)]
values += [-657434.0, -657434.00001, -657435.0, 2958465.999988426, 2958466.0]
for x in values:
    q = Fraction(x)
    if q >= 0:
        instant = q
    else:
        whole = math.ceil(q)              # the day, counted toward zero
        instant = whole + (-q - (-whole))  # plus the time of day
    seconds = instant * 86400
    if abs(seconds - math.floor(seconds) - Fraction(1, 2)) < Fraction(1, 1000):
        continue
    if instant < lo or instant > hi:
        print(repr(x), 0)
        continue
    total = math.floor(seconds + Fraction(1, 2))
    day, sod = divmod(total, 86400)
    d = epoch + datetime.timedelta(days=day)
    print(repr(x), 1, d.year, d.month, d.day, sod // 3600, sod // 60 % 60, sod % 60,
          (d.weekday() + 1) % 7)
)");
    std::istringstream lines(out);
    std::string line;
    int cases = 0, invalid = 0;
    // Rows differ in length, as an invalid value prints only itself and a 0. Reading line by line
    // keeps a short row from taking fields of the next one.
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string valueText;
        int valid = 0;
        in >> valueText >> valid;
        const XpDateTime date(strtod(valueText.c_str(), nullptr));
        ++cases;
        ASSERT_EQ(date.IsValid(), valid == 1) << valueText;
        if (valid == 0) {
            ++invalid;
            // A part asked of an invalid date is -1, which no real part can be.
            EXPECT_EQ(date.GetYear(), -1);
            continue;
        }
        int y, mo, d, h, mi, s, dow;
        in >> y >> mo >> d >> h >> mi >> s >> dow;
        const PartsOut p = PartsOf(date);
        ASSERT_EQ(
            std::vector<int>({p.year, p.month, p.day, p.hour, p.minute, p.second, p.dayOfWeek}),
            std::vector<int>({y, mo, d, h, mi, s, dow}))
            << valueText;
    }
    // The program starts from 22105 values, so the few left out near a half second cannot bring
    // the count down to this limit.
    EXPECT_GT(cases, 20000);
    EXPECT_GT(invalid, 0);
}

TEST(XpDateTimeTest, CalendarPartsAreCheckedAtTheEdges) {
    struct Case {
        int y, mo, d, h, mi, s;
        bool valid;
    };
    // The rows stand in pairs around each limit: year 100 is the first allowed and 9999 the last.
    // 1900 has no February 29 because it divides by 100 but not by 400. Hour 24, minute 60 and
    // second 60 are refused, not carried over.
    const Case cases[] = {
        {9999, 12, 31, 23, 59, 59, true}, {100, 1, 1, 0, 0, 0, true},
        {99, 12, 31, 23, 59, 59, false},  {10000, 1, 1, 0, 0, 0, false},
        {2000, 2, 29, 0, 0, 0, true},     {2004, 2, 29, 0, 0, 0, true},
        {1900, 2, 29, 0, 0, 0, false},    {2001, 2, 29, 0, 0, 0, false},
        {2001, 4, 31, 0, 0, 0, false},    {2001, 0, 1, 0, 0, 0, false},
        {2001, 13, 1, 0, 0, 0, false},    {2001, 1, 0, 0, 0, 0, false},
        {2001, 1, 1, 24, 0, 0, false},    {2001, 1, 1, 0, 60, 0, false},
        {2001, 1, 1, 0, 0, 60, false},    {2001, 1, 1, -1, 0, 0, false},
    };
    for (const Case& c : cases) {
        const XpDateTime date(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(date.IsValid(), c.valid) << c.y << "-" << c.mo << "-" << c.d << " " << c.h;
        if (!c.valid) {
            // A date built from refused parts holds 0.0, the value of 1899-12-30, so the value
            // alone does not tell whether a date is valid.
            EXPECT_EQ(date.GetValue(), 0.0);
        }
    }
    // One second after the last valid one, by value.
    const double last = XpDateTime(9999, 12, 31, 23, 59, 59).GetValue();
    // One second later is 2958466.0, the midnight that would begin the year 10000.
    EXPECT_FALSE(XpDateTime(last + 1.0 / 86400).IsValid());
    EXPECT_FALSE(XpDateTime(std::nan("")).IsValid());
}

// Refused parts leave the number alone but clear the validity. The parts then read as -1, and a
// later call with good parts makes the object valid again.
TEST(XpDateTimeTest, SetDateTimeKeepsTheOldValueOfRefusedParts) {
    XpDateTime date(2005, 7, 14, 10, 20, 30);
    const double value = date.GetValue();
    EXPECT_FALSE(date.SetDateTime(2005, 2, 30, 0, 0, 0));
    EXPECT_FALSE(date.IsValid());
    EXPECT_EQ(date.GetValue(), value);
    EXPECT_EQ(date.GetDay(), -1);
    EXPECT_TRUE(date.SetDateTime(2005, 2, 28, 0, 0, 0));
    EXPECT_EQ(date.GetDay(), 28);
}

// Every time of day of the first valid day is valid and reads back, although
// its negative day value (noon is -657434.5) lies below -657434.
TEST(XpDateTimeTest, TheFirstDayIsValidAtEveryTimeOfDay) {
    const XpDateTime noon(100, 1, 1, 12, 0, 0);
    ASSERT_TRUE(noon.IsValid());
    EXPECT_EQ(noon.GetValue(), -657434.5);
    EXPECT_TRUE(XpDateTime(-657434.5).IsValid());
    EXPECT_EQ(XpDateTime(-657434.5).GetHour(), 12);
    // This is midnight of December 31 of the year 99, the day before the range begins.
    EXPECT_FALSE(XpDateTime(-657435.0).IsValid());
}

TEST(XpDateTimeTest, ReadingRoundsToTheNearestSecond) {
    const double midnight = XpDateTime(2000, 1, 2, 0, 0, 0).GetValue();
    const double second = 1.0 / 86400;
    struct Case {
        double value;
        int day, hour, minute, sec;
    };
    // The fraction is scaled to seconds and rounded, and a result of 86400 carries into the next
    // day. 0.99999 of a day is 86399.1 seconds and stays at 23:59:59, while 0.999999 is 86399.9
    // and becomes midnight. For -1.9999999 the carry also goes forwards, from the 29th to the
    // 30th.
    const Case cases[] = {
        {0.5, 30, 12, 0, 0},                      // 1899-12-30 12:00:00
        {36526.99999, 1, 23, 59, 59},             // 2000-01-01 23:59:59
        {36526.999999, 2, 0, 0, 0},               // 2000-01-02 00:00:00
        {midnight - 0.4 * second, 2, 0, 0, 0},    // 0.4 s before midnight
        {midnight + 10.6 * second, 2, 0, 0, 11},  // 0.6 s after a full second
        {midnight + 10.4 * second, 2, 0, 0, 10},  //
        {-1.9999999, 30, 0, 0, 0},                // 1899-12-29 23:59:59.99
    };
    for (const Case& c : cases) {
        const XpDateTime date(c.value);
        EXPECT_EQ(date.GetDay(), c.day) << c.value;
        EXPECT_EQ(date.GetHour(), c.hour) << c.value;
        EXPECT_EQ(date.GetMinute(), c.minute) << c.value;
        EXPECT_EQ(date.GetSecond(), c.sec) << c.value;
    }
}

TEST(XpDateTimeTest, WeekdayAndDayOfYearAgreeWithDate) {
    // date(1) reads the calendar on its own; %w counts from Sunday.
    const char* days[] = {"1899-12-30", "2000-01-01", "2007-01-01", "2008-12-31", "1600-03-01"};
    for (const char* day : days) {
        int y = 0, m = 0, d = 0;
        sscanf(day, "%d-%d-%d", &y, &m, &d);
        // %j is padded with zeros, as in 061 for 1600-03-01; the stream reads it as a decimal
        // number all the same.
        std::istringstream in(RunCommand(std::string("date -d ") + day + " +'%w %j'"));
        int weekday = -1, yday = -1;
        in >> weekday >> yday;
        const XpDateTime date(y, m, d, 0, 0, 0);
        EXPECT_EQ(date.GetDayOfWeek(), weekday) << day;
        EXPECT_EQ(date.GetDayOfYear(), yday) << day;
        EXPECT_EQ(XpDateTime::GetDayOfYearOf(y, m, d), yday) << day;
    }
}

TEST(XpDateTimeTest, ParseReadsThreeToSixFields) {
    // The widths limit how many digits each field may take; the format is the caller's, so EXIF
    // dates need no special code.
    const XpStringT exif = u"%04d:%02d:%02d %02d:%02d:%02d";
    struct Case {
        const char16_t* text;
        bool result;
        int y, mo, d, h, mi, s;
    };
    // Year, month and day are required, and missing time fields count as zero. Leading blanks are
    // skipped. Complete fields with impossible values, such as month 13, are refused too.
    const Case cases[] = {
        {u"2005:07:14 10:20:30", true, 2005, 7, 14, 10, 20, 30},
        {u"2005:07:14", true, 2005, 7, 14, 0, 0, 0},
        {u"2005:07:14 10", true, 2005, 7, 14, 10, 0, 0},
        {u"  2005:07:14 10:20:30", true, 2005, 7, 14, 10, 20, 30},
        {u"2005:13:14 10:20:30", false, 0, 0, 0, 0, 0, 0},
        {u"2005:07", false, 0, 0, 0, 0, 0, 0},
        {u"0000:00:00 00:00:00", false, 0, 0, 0, 0, 0, 0},  // an unset EXIF date
        {u"", false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // Each case starts from a valid date, so a parse that changes nothing would be noticed
        // when the parts are compared.
        XpDateTime date(2001, 1, 1, 0, 0, 0);
        EXPECT_EQ(date.Parse(c.text, exif), c.result) << Utf8(c.text);
        if (c.result) {
            const PartsOut p = PartsOf(date);
            EXPECT_EQ(std::vector<int>({p.year, p.month, p.day, p.hour, p.minute, p.second}),
                      std::vector<int>({c.y, c.mo, c.d, c.h, c.mi, c.s}));
        }
    }
    // Fewer than three fields change nothing.
    XpDateTime date(2001, 1, 1, 0, 0, 0);
    // With only two fields the old date stays valid, unlike refused parts given to SetDateTime,
    // which clear the validity.
    EXPECT_FALSE(date.Parse(u"2005:07", exif));
    EXPECT_TRUE(date.IsValid());
    EXPECT_EQ(date.GetYear(), 2001);
    // Widths split digits that run together; conversions other than %d stop
    // the scan instead of writing where they should not.
    EXPECT_TRUE(date.Parse(u"20050714", u"%4d%2d%2d"));
    // July 14 follows the 181 days of January to June in a common year, which gives 195.
    EXPECT_EQ(date.GetDayOfYear(), 195);
    EXPECT_FALSE(date.Parse(u"2005 07 14", u"%s %d %d"));
    EXPECT_TRUE(date.Parse(u"2005-7-14 %", u"%d-%d-%d %%"));
}

// Negative values count the time of day forwards: comparison and arithmetic
// go by the instants.
TEST(XpDateTimeTest, NegativeValuesCompareAndMoveByTheirInstants) {
    const XpDateTime six(-1.25);      // 1899-12-29 06:00
    const XpDateTime midnight(-1.0);  // 1899-12-29 00:00
    const XpDateTime zero(0.0);       // 1899-12-30 00:00
    // As plain numbers -1.25 is the smaller of the two, so comparing the stored values directly
    // would give the wrong order.
    EXPECT_TRUE(six > midnight);
    EXPECT_TRUE(six < zero);
    EXPECT_TRUE(midnight < zero);
    EXPECT_FALSE(six <= midnight);

    // Six o'clock on day -1 is the instant -0.75, and one day more gives 0.25. Adding to the
    // stored value itself would give -0.25, which is a different time.
    EXPECT_EQ((six + XpDateTimeSpan(1.0)).GetValue(), 0.25);
    EXPECT_EQ((zero - XpDateTimeSpan(0.75)).GetValue(), -1.25);
    EXPECT_EQ((zero - six).GetValue(), 0.75);

    XpDateTime moved = zero;
    // 18 hours back from zero is the instant -0.75, stored as -1.25; 42 hours are 1.75 days, and
    // -0.75 + 1.75 gives 1.0.
    EXPECT_TRUE(moved.SubtractTime(18, 0, 0));
    EXPECT_EQ(moved.GetValue(), -1.25);
    EXPECT_TRUE(moved.AddTime(42, 0, 0));
    EXPECT_EQ(moved.GetValue(), 1.0);
    // Moving out of the range keeps the value and marks it not valid.
    XpDateTime last(9999, 12, 31, 23, 59, 59);
    EXPECT_FALSE(last.AddTime(0, 0, 1));
    EXPECT_FALSE(last.IsValid());

    int64_t seconds = 7;
    EXPECT_TRUE(XpDateTime(2000, 1, 1, 0, 0, 1)
                    .GetSecondsSince(XpDateTime(1899, 12, 29, 23, 59, 59), &seconds));
    // 2000-01-01 is day 36526 and the other date is day -1, so the days differ by 36527. The times
    // of day, 1 and 86399 seconds, are then subtracted on their own.
    EXPECT_EQ(seconds, (36526 + 1) * 86400LL + (1 - 86399));
    EXPECT_FALSE(XpDateTime().GetSecondsSince(zero, &seconds));
    // A failed call sets the output to 0 instead of leaving the earlier result in it.
    EXPECT_EQ(seconds, 0);
}

TEST(XpDateTimeTest, CalendarHelpers) {
    struct Case {
        int year, month, days;
        bool leap;
    };
    // A month outside 1 to 12 has 0 days, which callers can take as a refusal.
    const Case cases[] = {{2000, 2, 29, true},  {1900, 2, 28, false}, {2004, 2, 29, true},
                          {2001, 2, 28, false}, {2001, 4, 30, false}, {2001, 12, 31, false},
                          {2001, 13, 0, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(XpDateTime::GetDaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
        EXPECT_EQ(XpDateTime::IsLeapYear(c.year), c.leap) << c.year;
    }
    EXPECT_EQ(XpDateTime::GetDayOfYearOf(2000, 12, 31), 366);
    EXPECT_EQ(XpDateTime::GetDayOfYearOf(2001, 3, 1), 60);
}

TEST(XpDateTimeSpanTest, PartsAndTotals) {
    // The totals cover the whole span and the plain parts what is left of the next larger unit: 26
    // hours in total, but 2 beside the one day. In seconds that is 86400 + 7200 + 180 + 4 = 93784.
    const XpDateTimeSpan span(1, 2, 3, 4);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetTotalHours(), 26);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    EXPECT_EQ(span.GetTotalSeconds(), 93784);
    const XpDateTimeSpan negated = -span;
    EXPECT_EQ(negated.GetTotalHours(), -26);
    // Every part of a negative span carries the sign, so the parts still add up to the total.
    EXPECT_EQ(negated.GetHours(), -2);
    EXPECT_EQ(negated.GetMinutes(), -3);
    EXPECT_EQ(negated.GetSeconds(), -4);
    // The totals round to the nearest second first.
    EXPECT_EQ(XpDateTimeSpan(1.0 - 0.4 / 86400).GetTotalDays(), 1);
    // The total rounds 86399.6 seconds up to one full day, but GetDays does not round first and
    // still gives 0.
    EXPECT_EQ(XpDateTimeSpan(1.0 - 0.4 / 86400).GetDays(), 0);
    // This is -120.4 seconds, which rounds to -120 and so to -2 minutes.
    EXPECT_EQ(XpDateTimeSpan(-0.4 / 86400 - 2.0 / 1440).GetTotalMinutes(), -2);
}

TEST(XpDateTimeSpanTest, ValidityAndComparison) {
    const double max = XpDateTimeSpan::kMaxDays;
    EXPECT_TRUE(XpDateTimeSpan(max).IsValid());
    EXPECT_TRUE(XpDateTimeSpan(-max).IsValid());
    // The limit itself is allowed in both directions; one second more is not.
    EXPECT_FALSE(XpDateTimeSpan(max + 1.0 / 86400).IsValid());
    const XpDateTimeSpan invalid(max * 2);
    const XpDateTimeSpan one(1.0);
    EXPECT_FALSE((one + invalid).IsValid());
    // A sum with an invalid operand is invalid and holds 0.0, not the number the addition would
    // have given.
    EXPECT_EQ((one + invalid).GetValue(), 0.0);
    EXPECT_FALSE((XpDateTimeSpan(max) + one).IsValid());
    EXPECT_TRUE(one < XpDateTimeSpan(2.0));
    // An invalid span is neither greater nor smaller than a valid one. Two invalid spans with the
    // same value still count as equal, which is why the >= below holds.
    EXPECT_FALSE(invalid > one);
    EXPECT_FALSE(one < invalid);
    EXPECT_TRUE(invalid >= XpDateTimeSpan(max * 2));
    EXPECT_FALSE(invalid == XpDateTimeSpan(1.0) + XpDateTimeSpan(max * 2 - 1.0));
    // The two ends of the date range are exactly the longest span apart.
    EXPECT_EQ((XpDateTime(9999, 12, 31, 23, 59, 59) - XpDateTime(100, 1, 1, 0, 0, 0)).GetValue(),
              max);
    // The first date is itself out of range, and its difference from a valid one is therefore
    // invalid.
    EXPECT_FALSE((XpDateTime(1e7) - XpDateTime(0.0)).IsValid());
}

// Local times convert with the daylight-saving rule of their own date. The
// instants come from date(1) with the same zone.
TEST(XpDateTimeTest, LocalTimesOnBothSidesOfDaylightSavingChanges) {
    ScopedEnv zone("TZ", "Europe/Berlin");
    // The hour skipped in March and the one repeated in October are left out, so each local time
    // belongs to exactly one instant and can be converted back. The two times of March 30 are one
    // second apart; those of October 26 are two hours and one second apart.
    const char* locals[] = {
        "2008-01-15 12:00:00", "2008-03-30 01:59:59", "2008-03-30 03:00:00",
        "2008-07-01 12:00:00", "2008-10-26 01:59:59", "2008-10-26 03:00:00",
    };
    for (const char* local : locals) {
        const int64_t expected =
            std::stoll(RunCommand(std::string("TZ=Europe/Berlin date -d '") + local + "' +%s"));
        int y, mo, d, h, mi, s;
        sscanf(local, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
        const XpDateTime date(y, mo, d, h, mi, s);
        EXPECT_EQ(date.ToTime64(), expected) << local;
        struct timespec file {};
        ASSERT_TRUE(date.ToFileTime(&file));
        EXPECT_EQ(file.tv_sec, expected) << local;
        EXPECT_EQ(file.tv_nsec, 0);
        // And back.
        const XpDateTime back(&expected);
        EXPECT_EQ(back.GetValue(), date.GetValue()) << local;
    }
    // -1 marks an invalid date here, but it is also the second before 1970; ToFileTime reports
    // failure separately.
    EXPECT_EQ(XpDateTime().ToTime64(), -1);
    struct timespec file {};
    EXPECT_FALSE(XpDateTime().ToFileTime(&file));
}

TEST(XpDateTimeTest, UtcBecomesLocalWithTheRuleOfItsDate) {
    ScopedEnv zone("TZ", "Europe/Berlin");
    // UTC instants around both changes of 2008, including the hour that the
    // autumn change repeats.
    const char* utcs[] = {"2008-03-30 00:59:59", "2008-03-30 01:00:00", "2008-07-01 10:00:00",
                          "2008-10-26 00:30:00", "2008-10-26 01:30:00", "1950-01-01 00:00:00"};
    for (const char* utc : utcs) {
        const std::string local = RunCommand(std::string("TZ=Europe/Berlin date -d '") + utc +
                                             " UTC' +'%Y %m %d %H %M %S'");
        std::istringstream in(local);
        int ly, lmo, ld, lh, lmi, ls;
        in >> ly >> lmo >> ld >> lh >> lmi >> ls;
        int y, mo, d, h, mi, s;
        sscanf(utc, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s);
        XpDateTime date(y, mo, d, h, mi, s);
        ASSERT_TRUE(date.ConvertUtcToLocal()) << utc;
        EXPECT_EQ(date.GetValue(), XpDateTime(ly, lmo, ld, lh, lmi, ls).GetValue())
            << utc << " -> " << local;
    }
    XpDateTime invalid;
    EXPECT_FALSE(invalid.ConvertUtcToLocal());
    // A failed conversion leaves the invalid date at its value of 0.0.
    EXPECT_EQ(invalid.GetValue(), 0.0);
}

TEST(XpDateTimeTest, CurrentTimeIsTheLocalClock) {
    ScopedEnv zone("TZ", "Asia/Tokyo");  // no daylight saving since 1951
    // The clock is read on both sides of the call, so the check holds even if a second ends in
    // between.
    const int64_t before = static_cast<int64_t>(time(nullptr));
    const XpDateTime now = XpDateTime::GetCurrentTime();
    const int64_t after = static_cast<int64_t>(time(nullptr));
    ASSERT_TRUE(now.IsValid());
    const int64_t seen = now.ToTime64();
    EXPECT_GE(seen, before);
    EXPECT_LE(seen, after);
    // Tokyo is nine hours ahead of UTC.
    XpDateTime utc(&before);
    // The object holds Tokyo wall time; nine hours less is the wall time of UTC. Read under the
    // zone UTC, it must give the same instant again.
    utc.SubtractTime(9, 0, 0);
    // The zone may change only after the object was built from seconds, because that conversion
    // uses the zone in force at the time.
    ScopedEnv utcZone("TZ", "UTC");
    EXPECT_EQ(utc.ToTime64(), before);
}

TEST(XpDateTimeTest, TextsInTheUsersLocale) {
    const XpDateTime date(2005, 7, 14, 22, 5, 9);
    {
        // Patterns of the German locale data.
        ScopedEnv locale("LC_ALL", "de_DE.UTF-8");
        // The number selects the form: 0 is the short date, 1 the long one, 2 month and year. For
        // times, 1 leaves out the seconds and 2 includes them.
        EXPECT_EQ(Utf8(date.FormatDate(0)), "14.07.05");
        EXPECT_EQ(Utf8(date.FormatDate(1)), "14. Juli 2005");
        EXPECT_EQ(Utf8(date.FormatDate(2)), "Juli 2005");
        EXPECT_EQ(Utf8(date.FormatTime(1, false)), "22:05");
        EXPECT_EQ(Utf8(date.FormatDateTime(0, 2, false)), "14.07.05 22:05:09");
        // Weekdays count from Sunday as 0, so 4 is Thursday, while months count from 1.
        EXPECT_EQ(Utf8(XpDateTime::GetWeekdayName(4, false)), "Donnerstag");
        EXPECT_EQ(Utf8(XpDateTime::GetMonthName(3, false)), "M\u00e4rz");
    }
    ScopedEnv locale("LC_ALL", "C");
    // The second argument asks for the 24-hour clock; without it the C locale writes the hour as
    // 10 with PM, so "22" must not appear.
    EXPECT_EQ(Utf8(date.FormatTime(2, true)), "22:05:09");
    EXPECT_NE(Utf8(date.FormatTime(2, false)).find("PM"), std::string::npos);
    EXPECT_EQ(Utf8(date.FormatTime(2, false)).find("22"), std::string::npos);
    // Old dates are in the proleptic Gregorian calendar, as the day values are.
    EXPECT_EQ(Utf8(XpDateTime(1000, 3, 1, 0, 0, 0).FormatDate(1)), "March 1, 1000");
    // The date and the time are both empty for an invalid object, and only the blank that joins
    // them remains.
    EXPECT_EQ(Utf8(XpDateTime().FormatDateTime(0, 2, false)), " ");
    EXPECT_EQ(Utf8(XpDateTime(1e9).FormatDate(0)), "");
    // Indexes just outside the valid ranges, 0 to 6 for weekdays and 1 to 12 for months, give an
    // empty name.
    EXPECT_EQ(Utf8(XpDateTime::GetWeekdayName(7, false)), "");
    EXPECT_EQ(Utf8(XpDateTime::GetMonthName(0, true)), "");
}

// The names of the C locale, as Python's calendar module gives them.
TEST(XpDateTimeTest, WeekdayAndMonthNamesOfTheCLocale) {
    ScopedEnv locale("LC_ALL", "C");
    // Python's lists begin with Monday, so (i + 6) % 7 turns index 0 into Sunday. The result is
    // one line with a blank between names and a newline at the end.
    const std::string out = RunPython(R"(
import calendar
names = [calendar.day_name[(i + 6) % 7] for i in range(7)]
names += [calendar.day_abbr[(i + 6) % 7] for i in range(7)]
names += [calendar.month_name[i] for i in range(1, 13)]
names += [calendar.month_abbr[i] for i in range(1, 13)]
print(" ".join(names))
)");
    std::string mine;
    for (int i = 0; i < 7; ++i) {
        mine += Utf8(XpDateTime::GetWeekdayName(i, false)) + " ";
    }
    for (int i = 0; i < 7; ++i) {
        mine += Utf8(XpDateTime::GetWeekdayName(i, true)) + " ";
    }
    for (int i = 1; i <= 12; ++i) {
        mine += Utf8(XpDateTime::GetMonthName(i, false)) + " ";
    }
    for (int i = 1; i <= 12; ++i) {
        // The last name gets the newline that print adds, so that both texts can be compared
        // whole.
        mine += Utf8(XpDateTime::GetMonthName(i, true)) + (i < 12 ? " " : "\n");
    }
    EXPECT_EQ(mine, out);
}

}  // namespace
