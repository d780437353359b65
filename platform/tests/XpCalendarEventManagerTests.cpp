/*
 * Checks the calendar manager from text to named days. The helpers build a property-list text from
 * short rule lists, the fixture writes it to a temporary folder and loads it, and the expansion of
 * a year is flattened into a map that is compared whole with the expected one. Expected days come
 * from known weekdays, from a generated Python script and, for the installed calendar, from lists
 * for two years. Loading adds to what a manager already holds, so a test that needs a second,
 * separate calendar creates its own manager.
 */
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/XpCalendarEventManager.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// Holds bare pointers, so the texts have to outlive the rule; string literals do, while built
// strings need an owner elsewhere.
struct Rule {
    const char* name;
    const char* date;
};

// Names and dates are inserted without escaping, so they must not contain markup characters such
// as < or &.
std::string RulesXml(const std::vector<Rule>& rules) {
    std::string xml = "<array>";
    for (const Rule& rule : rules) {
        xml += std::string("<dict><key>Name</key><string>") + rule.name +
               "</string><key>Date</key><string>" + rule.date + "</string></dict>";
    }
    return xml + "</array>";
}

// A calendar document: the holidays, the events, and the dictionary bodies of the substitute
// rules.
std::string CalendarXml(const std::vector<Rule>& holidays, const std::vector<Rule>& events = {},
                        const std::vector<std::string>& substitutes = {},
                        const char* defaultName = "Substitute") {
    std::string xml = "<plist><dict><key>SubstituteName</key><string>" + std::string(defaultName) +
                      "</string><key>Revision</key><array>";
    // Each body becomes the Substitute dictionary of one Revision element. The element's own Date
    // is just "x", and the rules load all the same, so their period comes from the BeginDate and
    // EndDate in the body.
    for (const std::string& substitute : substitutes) {
        xml += "<dict><key>Date</key><string>x</string><key>Substitute</key><dict>" + substitute +
               "</dict></dict>";
    }
    // Both lists are written even when empty, because a document without an Events array makes
    // Load report an error.
    xml += "</array><key>Holidays</key>" + RulesXml(holidays) + "<key>Events</key>" +
           RulesXml(events) + "</dict></plist>";
    return xml;
}

class XpCalendarTest : public ::testing::Test {
  protected:
    // A second call in the same test adds its rules to those already in manager_.
    XpResult Load(const std::string& xml) {
        folder_.WriteFile("CalendarEvents.xml", xml);
        return manager_.Load(folder_.Wide("CalendarEvents.xml"));
    }
    // "month/day" of every named day of the year, with its name.
    std::map<std::string, std::string> Days(int year, int32_t mask = kXpCalendarHoliday) {
        // The keys sort as text, "1/10" before "1/2", which does not matter as whole maps are
        // compared.
        std::map<std::string, std::string> days;
        for (const auto& [month, named] : manager_.GetEventsOfYear(year, mask)) {
            for (const auto& [day, name] : named) {
                days[std::to_string(month) + "/" + std::to_string(day)] = XpToUtf8(name);
            }
        }
        return days;
    }
    OrvTempFolder folder_;
    XpCalendarEventManager manager_;
};

TEST_F(XpCalendarTest, PatternsNameFixedDaysRangesAndWeekdays) {
    // The fields are year, month and day. A year may be open-ended or a range, a month range names
    // the day in each of its months, and a number with a weekday counts that weekday within the
    // month, in either letter case. The day range 3-5 names only the 3rd. 30 February and month 13
    // do make rules, which is why eight are counted, but they never name a day.
    ASSERT_EQ(Load(CalendarXml({{"Jan1", "*/1/1"},
                                {"Coming", "2000-/1/2mon"},
                                {"Marine", "1996-2002/7/20"},
                                {"May3", "*/5/3-5"},
                                {"Quarter", "*/4-6/15"},
                                {"Caps", "*/11/1THU"},
                                {"Nothing", "*/*/*"},
                                {"Feb30", "*/2/30"},
                                {"Month13", "*/13/1"}})),
              kXpOk);
    EXPECT_EQ(manager_.GetEvents().size(), 8u);  // "*/*/*" sets nothing and makes no rule

    const std::map<std::string, std::string> days2000 = Days(2000);
    EXPECT_EQ(days2000,
              (std::map<std::string, std::string>{{"1/1", "Jan1"},
                                                  {"1/10", "Coming"},  // 1 Jan 2000: Saturday
                                                  {"4/15", "Quarter"},
                                                  {"5/15", "Quarter"},
                                                  {"6/15", "Quarter"},
                                                  {"5/3", "May3"},
                                                  {"7/20", "Marine"},
                                                  {"11/2", "Caps"}}));
    // In 1999 the second Monday of January was the 11th, in 2000 the 10th; neither may appear,
    // since the open range begins with 2000.
    EXPECT_EQ(Days(1999).count("1/10") + Days(1999).count("1/11"), 0u);
    // Both ends of the range 1996-2002 are included, and the years next to them are not.
    EXPECT_EQ(Days(1996).count("7/20"), 1u);
    EXPECT_EQ(Days(2002).count("7/20"), 1u);
    EXPECT_EQ(Days(2003).count("7/20"), 0u);
    EXPECT_EQ(Days(1995).count("7/20"), 0u);
}

TEST_F(XpCalendarTest, EveryDayOfAMonthAndTheSecondMondayOf2007) {
    ASSERT_EQ(Load(CalendarXml({{"January", "*/*/1"}, {"Monday", "*/1/2mon"}})), kXpOk);
    const std::map<std::string, std::string> days = Days(2007);
    EXPECT_EQ(days.size(), 31u);
    EXPECT_EQ(days.at("1/8"), "Monday");  // 1 January 2007 is a Monday
    EXPECT_EQ(days.at("1/31"), "January");
    EXPECT_EQ(days.count("2/1"), 0u);
}

// Every n-th weekday of every month, against Python's calendar; a fifth weekday that a month
// lacks names nothing.
TEST_F(XpCalendarTest, NthWeekdaysAgreeWithPython) {
    // Index 0 is Sunday. Python's calendar.weekday counts from Monday as 0, so the script shifts
    // it by (weekday + 1) % 7, which turns Sunday's 6 into 0.
    static const char* const kWeekdays[] = {"sun", "mon", "tue", "wed", "thu", "fri", "sat"};
    std::vector<std::string> names, dates;
    std::vector<Rule> rules;
    for (int month = 1; month <= 12; ++month) {
        for (int weekday = 0; weekday < 7; ++weekday) {
            for (int n = 1; n <= 5; ++n) {
                names.push_back(std::to_string(month) + "." + std::to_string(weekday) + "." +
                                std::to_string(n));
                dates.push_back("*/" + std::to_string(month) + "/" + std::to_string(n) +
                                kWeekdays[weekday]);
            }
        }
    }
    // The pointers are taken only after both vectors have their final size. Growing a vector moves
    // its strings, and pointers taken earlier from c_str could then dangle.
    for (size_t i = 0; i < names.size(); ++i) {
        rules.push_back({names[i].c_str(), dates[i].c_str()});
    }
    ASSERT_EQ(Load(CalendarXml(rules)), kXpOk);

    // Prints one line for each year, month, weekday and n, with day 0 where the month has no n-th
    // such weekday.
    folder_.WriteFile("nth.py",
                      "import calendar\n"
                      "for y in range(1995, 2031):\n"
                      "  for m in range(1, 13):\n"
                      "    for wd in range(7):\n"
                      "      days = [d for d in range(1, calendar.monthrange(y, m)[1] + 1)\n"
                      "              if (calendar.weekday(y, m, d) + 1) % 7 == wd]\n"
                      "      for n in range(1, 6):\n"
                      "        print(y, m, wd, n, days[n - 1] if n <= len(days) else 0)\n");
    std::istringstream python(OrvRunForOutput("python3 " + OrvShellQuote(folder_.Path("nth.py"))));
    int year, month, weekday, n, day, lines = 0, currentYear = 0;
    XpCalendarDays expanded;
    while (python >> year >> month >> weekday >> n >> day) {
        ++lines;
        // The lines come sorted by year, so each year is expanded once and not for each of its 420
        // lines.
        if (year != currentYear) {
            expanded = manager_.GetEventsOfYear(year, kXpCalendarHoliday);
            currentYear = year;
        }
        const std::string name =
            std::to_string(month) + "." + std::to_string(weekday) + "." + std::to_string(n);
        // Stays 0 when no day bears the name, which matches the script's 0. Weekday and n together
        // fix one day of a month, so no two of these rules compete for a day and hide each other's
        // name.
        int found = 0;
        for (const auto& [d, named] : expanded[month]) {
            if (XpToUtf8(named) == name) {
                found = d;
            }
        }
        EXPECT_EQ(found, day) << year << "/" << month << " " << name;
    }
    // Without this count, a script that failed and printed nothing would pass, as the loop would
    // never run. The years 1995 to 2030 are 36, which makes 15120 lines.
    EXPECT_EQ(lines, 36 * 12 * 7 * 5);
}

TEST_F(XpCalendarTest, EquinoxDaysFollowTheFormulaFrom1980To2029) {
    ASSERT_EQ(Load(CalendarXml({{"Spring", "VernalEquinox"}, {"Autumn", "autumnalequinox"}})),
              kXpOk);
    // Each keyword, matched in any letter case, turns into one rule for each of the 50 years from
    // 1980 to 2029, so two entries give 100. The years just outside therefore have no named day.
    EXPECT_EQ(manager_.GetEvents().size(), 100u);
    struct Case {
        int year;
        const char* spring;
        const char* autumn;
    };
    const Case cases[] = {
        {1980, "3/20", "9/23"}, {2000, "3/20", "9/23"}, {2012, "3/20", "9/22"},
        {2024, "3/20", "9/22"}, {2029, "3/20", "9/23"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Days(c.year),
                  (std::map<std::string, std::string>{{c.spring, "Spring"}, {c.autumn, "Autumn"}}))
            << c.year;
    }
    EXPECT_TRUE(Days(1979).empty());
    EXPECT_TRUE(Days(2030).empty());
}

TEST_F(XpCalendarTest, SubstituteDaysSkipFollowingHolidaysOnlyWhenAskedTo) {
    // 3 May 2009 is a Sunday, followed by the holidays of 4 and 5 May.
    const std::vector<Rule> golden = {{"May3", "*/5/3"}, {"May4", "*/5/4"}, {"May5", "*/5/5"}};
    ASSERT_EQ(Load(CalendarXml(golden, {}, {"<key>BeginDate</key><string>1973/4/12</string>"})),
              kXpOk);
    // The day after the Sunday is a holiday already, so without SubstituteAfterHolidays no extra
    // day is named.
    EXPECT_EQ(Days(2009).size(), 3u);

    XpCalendarEventManager after;
    folder_.WriteFile("after.xml",
                      CalendarXml(golden, {},
                                  {"<key>BeginDate</key><string>1973/4/12</string><key>"
                                   "SubstituteAfterHolidays</key><string>yes</string>"}));
    ASSERT_EQ(after.Load(folder_.Wide("after.xml")), kXpOk);
    const XpCalendarDays days = after.GetEventsOfYear(2009, kXpCalendarHoliday);
    // The search moves on from Sunday the 3rd past the holidays on the 4th and 5th and stops at
    // the 6th, the fourth named day of May.
    ASSERT_EQ(days.at(5).count(6), 1u);
    EXPECT_EQ(days.at(5).at(6), u"Substitute");
    EXPECT_EQ(days.at(5).size(), 4u);
}

TEST_F(XpCalendarTest, SubstituteRulesApplyFromTheirBeginUntilTheDayAfterTheirEnd) {
    // 1 January falls on a Sunday in 2006, 2012, 2017 and 2023.
    ASSERT_EQ(Load(CalendarXml({{"NewYear", "*/1/1"}}, {},
                               {"<key>Name</key><string>Moved</string>"
                                "<key>BeginDate</key><string>2012/1/1</string>"
                                "<key>EndDate</key><string>2012/1/1</string>",
                                "<key>BeginDate</key><string>2023/1/2</string>"})),
              kXpOk);
    ASSERT_EQ(manager_.GetSubstituteRules().size(), 2u);
    const CalendarSubstituteRule& open = manager_.GetSubstituteRules()[1];
    // A rule without an EndDate gets the last second of the year 9999 as its end.
    EXPECT_EQ(open.end.GetValue(), XpDateTime(9999, 12, 31, 23, 59, 59).GetValue());
    EXPECT_EQ(open.name, u"Substitute");  // the default name

    const std::map<std::string, std::string> alone = {{"1/1", "NewYear"}};
    // The first rule begins and ends on this very Sunday, yet its substitute on the 2nd still
    // counts, although that day lies after the end.
    EXPECT_EQ(Days(2012),
              (std::map<std::string, std::string>{{"1/1", "NewYear"}, {"1/2", "Moved"}}));
    EXPECT_EQ(Days(2006), alone);  // before the first rule
    EXPECT_EQ(Days(2017), alone);  // after it, before the second
    // The substitute would fall on 2 January, the rule's first day, but the Sunday holiday itself
    // lies before the begin and so earns none.
    EXPECT_EQ(Days(2023), alone);  // the second begins the day after that Sunday

    // A begin that does not read is the year 100.
    XpCalendarEventManager early;
    folder_.WriteFile("early.xml", CalendarXml({{"NewYear", "*/1/1"}}, {},
                                               {"<key>BeginDate</key><string>bad</string>"
                                                "<key>EndDate</key><string>2006/12/31</string>"}));
    ASSERT_EQ(early.Load(folder_.Wide("early.xml")), kXpOk);
    ASSERT_EQ(early.GetSubstituteRules().size(), 1u);
    EXPECT_EQ(early.GetSubstituteRules()[0].begin.GetValue(),
              XpDateTime(100, 1, 1, 0, 0, 0).GetValue());
    // 1 January 2006 is a Sunday inside the period, while the Sunday in 2012 comes after the end
    // in 2006.
    EXPECT_EQ(early.GetEventsOfYear(2006, kXpCalendarHoliday).at(1).count(2), 1u);
    EXPECT_EQ(early.GetEventsOfYear(2012, kXpCalendarHoliday).at(1).count(2), 0u);
}

TEST_F(XpCalendarTest, RulesWithoutAnyNameAreDropped) {
    // The second rule does have a name; it is dropped because its end lies a year before its
    // begin.
    ASSERT_EQ(Load(CalendarXml({}, {},
                               {"<key>BeginDate</key><string>2000/1/1</string>",
                                "<key>Name</key><string>Late</string>"
                                "<key>BeginDate</key><string>2001/1/1</string>"
                                "<key>EndDate</key><string>2000/1/1</string>"},
                               "")),
              kXpOk);
    EXPECT_TRUE(manager_.GetSubstituteRules().empty());
}

TEST_F(XpCalendarTest, ASubstituteAcrossNewYearBelongsToTheNextYear) {
    // 31 December 2000 is a Sunday; 1 January 2001 a holiday of its own.
    ASSERT_EQ(Load(CalendarXml({{"Eve", "*/12/31"}, {"NewYear", "*/1/1"}}, {},
                               {"<key>SubstituteAfterHolidays</key><string>YES</string>"})),
              kXpOk);
    // The Sunday belongs to 2000, but the day after it is taken, so the substitute lands on 2
    // January 2001. Expanding a year thus has to look at the end of the year before, and the 2000
    // result must not show the extra day.
    EXPECT_EQ(Days(2000),
              (std::map<std::string, std::string>{{"1/1", "NewYear"}, {"12/31", "Eve"}}));
    EXPECT_EQ(Days(2001), (std::map<std::string, std::string>{
                              {"1/1", "NewYear"}, {"1/2", "Substitute"}, {"12/31", "Eve"}}));
}

TEST_F(XpCalendarTest, KindMasksAndSingleDays) {
    ASSERT_EQ(Load(CalendarXml({{"Holiday", "*/3/3"}}, {{"Event", "*/3/4"}, {"Both", "*/3/3"}})),
              kXpOk);
    EXPECT_EQ(Days(2010, kXpCalendarHoliday),
              (std::map<std::string, std::string>{{"3/3", "Holiday"}}));
    EXPECT_EQ(Days(2010, kXpCalendarEvent),
              (std::map<std::string, std::string>{{"3/3", "Both"}, {"3/4", "Event"}}));
    // Mask 3 asks for both kinds. On 3 March a holiday and an event meet, and the single name kept
    // for the day is the event's.
    EXPECT_EQ(Days(2010, 3),
              (std::map<std::string, std::string>{{"3/3", "Both"}, {"3/4", "Event"}}));

    // The old entry shows that the list is replaced when names are found and emptied when there
    // are none, so a caller can reuse one vector.
    std::vector<XpStringT> names = {u"stale"};
    EXPECT_TRUE(manager_.GetEventsOfDay(2010, 3, 4, 3, &names));
    EXPECT_EQ(names, std::vector<XpStringT>{u"Event"});
    EXPECT_FALSE(manager_.GetEventsOfDay(2010, 3, 5, 3, &names));
    EXPECT_TRUE(names.empty());
}

TEST_F(XpCalendarTest, LoadAnswersTheResultOfTheEventsList) {
    EXPECT_EQ(manager_.Load(folder_.Wide("missing.xml")), kXpErrFileNotFound);
    // The plist element is never closed, so this fails as a parse error rather than as a wrong
    // structure.
    EXPECT_EQ(Load("<plist><dict/>"), kXpErrIniParse);
    // Without "Events" the holidays are read all the same.
    EXPECT_EQ(
        Load("<plist><dict><key>Holidays</key>" + RulesXml({{"A", "*/1/1"}}) + "</dict></plist>"),
        kXpErrIniNotPlist);
    // The error result does not mean that nothing was loaded: the holiday is in the manager
    // already.
    EXPECT_EQ(manager_.GetEvents().size(), 1u);
    // A last element that is no dictionary; elements without both texts are skipped.
    EXPECT_EQ(Load("<plist><dict><key>Events</key><array><dict><key>Name</key><string>B</string>"
                   "<key>Date</key><string>*/2/2</string></dict><dict><key>Name</key><string>C"
                   "</string><key>Date</key><integer>3</integer></dict><true/></array>"
                   "</dict></plist>"),
              kXpErrIniNotPlist);
    // The count is the holiday "A" from the load before plus "B"; "C" is left out because its date
    // is an integer and not a string.
    EXPECT_EQ(manager_.GetEvents().size(), 2u);  // loading adds to what was loaded
    EXPECT_EQ(Days(2001, 3).size(), 2u);
}

// The project's own calendar, installed beside the programs, against the official list of
// holidays for 2021 and 2024.
TEST(XpCalendarResourceTest, TheInstalledCalendarNamesTheHolidaysOf2021And2024) {
    const char* programFolder = getenv("ORV_PROGRAM_DIR");
    // The test fails, and is not skipped, when the variable is unset; going on would build a
    // std::string from null.
    ASSERT_NE(programFolder, nullptr);
    XpCalendarEventManager manager;
    ASSERT_EQ(manager.Load(XpFromUtf8(std::string(programFolder) + "/CalendarEvents.xml")), kXpOk);
    // The days are compared as a list, so the expansion has to be walked in ascending order of
    // month and day.
    const auto days = [&](int year) {
        std::vector<std::string> list;
        for (const auto& [month, named] : manager.GetEventsOfYear(year, kXpCalendarHoliday)) {
            for (const auto& [day, name] : named) {
                list.push_back(std::to_string(month) + "/" + std::to_string(day));
            }
        }
        return list;
    };
    // The 12th of February, 6th of May, 12th of August, 23rd of September and 4th of November are
    // here because the holiday before each falls on a Sunday.
    EXPECT_EQ(days(2024),
              (std::vector<std::string>{"1/1",  "1/8",  "2/11", "2/12",  "2/23", "3/20", "4/29",
                                        "5/3",  "5/4",  "5/5",  "5/6",   "7/15", "8/11", "8/12",
                                        "9/16", "9/22", "9/23", "10/14", "11/3", "11/4", "11/23"}));
    // This year has 7/22, 7/23 and 8/8 where 2024 has 7/15, 8/11 and 10/14, so the calendar's
    // rules have to be limited by year.
    EXPECT_EQ(days(2021), (std::vector<std::string>{"1/1", "1/11", "2/11", "2/23", "3/20", "4/29",
                                                    "5/3", "5/4", "5/5", "7/22", "7/23", "8/8",
                                                    "8/9", "9/20", "9/23", "11/3", "11/23"}));
    std::vector<XpStringT> names;
    // ASSERT rather than EXPECT, because names[0] needs at least one entry.
    ASSERT_TRUE(manager.GetEventsOfDay(2024, 5, 6, kXpCalendarHoliday, &names));
    EXPECT_EQ(names[0], u"Substitute Holiday");
}

}  // namespace
