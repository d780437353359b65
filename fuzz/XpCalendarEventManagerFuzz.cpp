// The calendar events: the input read as a calendar-events document (the holidays, events and
// substitute-holiday rules), then the named days of some years and days expanded from its rules.
#include "fuzz/support/OrvFuzz.h"
#include "platform/XpCalendarEventManager.h"

int OrvFuzzOne(const uint8_t* data, size_t size) {
    XpCalendarEventManager manager;
    if (manager.Load(XpFromUtf8(OrvFuzzWriteWorkFile("CalendarEvents.xml", data, size))) != kXpOk &&
        manager.GetEvents().empty()) {
        return 0;
    }
    for (const int year : {1948, 1973, 2007, 2020, 2029, 2100}) {
        (void)manager.GetEventsOfYear(year, kXpCalendarHoliday | kXpCalendarEvent);
    }
    std::vector<XpStringT> names;
    (void)manager.GetEventsOfDay(2008, 5, 6, kXpCalendarHoliday, &names);
    (void)manager.GetEventsOfDay(2019, 12, 31, kXpCalendarEvent, &names);
    return 0;
}

void OrvFuzzWriteSeeds(OrvFuzzSeeds& seeds) {
    // The document installed beside the program, and the rule forms of the calendar tests.
    seeds.Add("installed", OrvFuzzSeeds::ReadFile(ORV_SOURCE_DIR "/resources/CalendarEvents.xml"));
    seeds.Add(
        "rules",
        "<plist><dict><key>SubstituteName</key><string>Substitute</string>"
        "<key>Revision</key><array><dict><key>Date</key><string>x</string>"
        "<key>Substitute</key><dict><key>BeginDate</key><string>1973/4/12</string>"
        "<key>EndDate</key><string>2006/12/31</string><key>SubstituteAfterHolidays</key>"
        "<string>YES</string></dict></dict></array>"
        "<key>Holidays</key><array>"
        "<dict><key>Name</key><string>Jan1</string><key>Date</key><string>*/1/1</string></dict>"
        "<dict><key>Name</key><string>Mon2</string><key>Date</key><string>2000-/1/2mon</string></"
        "dict>"
        "<dict><key>Name</key><string>Range</string><key>Date</key><string>1949-1988/4/29</"
        "string></dict>"
        "<dict><key>Name</key><string>Spring</string><key>Date</key><string>VernalEquinox</"
        "string></dict>"
        "<dict><key>Name</key><string>Autumn</string><key>Date</key><string>AutumnalEquinox</"
        "string></dict>"
        "</array><key>Events</key><array>"
        "<dict><key>Name</key><string>Fifth</string><key>Date</key><string>*/*/5fri</string></dict>"
        "</array></dict></plist>");
}
