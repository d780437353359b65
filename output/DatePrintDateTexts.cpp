// The date texts of the date stamp.
#include "output/DatePrintDateTexts.h"

#include <array>
#include <mutex>

#include "framework/XfStringsManager.h"
#include "platform/XpFormat.h"

namespace {

// The ante and post meridiem texts, looked up once they are there: a lookup before the
// application's tables are loaded is not kept.
std::array<XpStringT, 2> MeridiemTexts() {
    static std::mutex lock;
    static std::array<XpStringT, 2> texts;
    const std::lock_guard<std::mutex> hold(lock);
    if (texts[0].IsEmpty() || texts[1].IsEmpty()) {
        texts = {XfGetString(u"Strings/DateTime/Time/Meridiem/Ante"),
                 XfGetString(u"Strings/DateTime/Time/Meridiem/Post")};
    }
    return texts;
}

}  // namespace

std::vector<XpStringT> DatePrintDateTexts(const XpDateTime& date) {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!date.IsValid() || !date.GetParts(&year, &month, &day, &hour, &minute, &second)) {
        return {};
    }
    // Midnight and noon are 12 on the 12-hour clock.
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    const XpStringT meridiem = MeridiemTexts()[hour < 12 ? 0 : 1];
    const XpStringT monthName = XfGetString(XpFormat(u"Strings/DateTime/MonthShortName/%d", month));
    return {
        XpFormat(u"%d %d:%02d %s", day, hour12, minute, meridiem),
        XpFormat(u"%d %02d:%02d", day, hour, minute),
        XpFormat(u"%d %d %d", year, month, day),
        XpFormat(u"%s %d %d", monthName, day, year),
        XpFormat(u"%d %d %d", day, month, year),
    };
}
