// Helpers of the calendar tests: pictures dated at given local times, a calendar style built over
// them and prepared for the arrangement of a type, a fixed "now" for the style's clock, and the
// calendar objects of a date. Used on the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/view/BbUIStyleCalendar.h"
#include "browser/view/tests/BbUIStyleTestSupport.h"
#include "platform/XpDateTime.h"

namespace bbcalendartest {

struct Date {
    int year, month, day, hour = 12, minute = 0, second = 0;
};

// The clock of the tests: 17 May 2008, 14:03:00.
inline XpDateTime FixedNow() {
    return XpDateTime(2008, 5, 17, 14, 3, 0);
}

inline XpSharedPtr<BbContents> DatedPicture(const Date& d, int32_t id = 0, int32_t width = 640,
                                            int32_t height = 480) {
    char name[64];
    std::snprintf(name, sizeof name, "%04d%02d%02d-%02d%02d%02d-%d.jpg", d.year, d.month, d.day,
                  d.hour, d.minute, d.second, id);
    XpSharedPtr<BbContents> contents =
        bbstyletest::Picture(name, width, height, kXpFileTypeJpegPicture, id);
    contents->SetOriginalDateTime(XpDateTime(d.year, d.month, d.day, d.hour, d.minute, d.second));
    return contents;
}

inline XpSharedPtr<BbContentsVector> DatedPictures(const std::vector<Date>& dates) {
    auto list = XpMakeShared<BbContentsVector>();
    int32_t id = 1;
    for (const Date& d : dates) {
        list->push_back(DatedPicture(d, id++));
    }
    return list;
}

// Builds the style, makes the type current and prepares it.
inline void BuildAs(BbUIStyleCalendar& style, const XpSharedPtr<BbContentsVector>& list,
                    int32_t type) {
    style.BuildTree(list);
    (void)style.SetArrangeType(type);
    style.PrepareArrange(true);
}

inline std::string DateText(const XpDateTime& d) {
    if (!d.IsValid()) {
        return "invalid";
    }
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.GetYear(), d.GetMonth(),
                  d.GetDay(), d.GetHour(), d.GetMinute(), d.GetSecond());
    return text;
}

}  // namespace bbcalendartest
