// The calendar's drawing: the month view of a fixture month (holidays from a CalendarEvents.xml
// fixture that xmllint accepts) with the box colours of weekdays, holidays and other months, the
// day numbers' colours and the header band; the year view's month names by width; the day view's
// hour rows, tabs and film band; the hour heights of a day drawn smaller than its target. The
// three views are written as PNG files (kept with ORV_KEEP_SHEET=<prefix>) for a look.
#include "browser/view/BbUIDrawVisitorCalendar.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "browser/view/BbBadgeManager.h"
#include "browser/view/BbHitTestStocker.h"
#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIDrawVisitorDay.h"
#include "browser/view/BbUIObjectWidget.h"
#include "browser/view/tests/BbCalendarTestSupport.h"
#include "browser/view/tests/BbDrawnScreen.h"
#include "browser/view/tests/BbViewTestResources.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "host/qtdraw/HostDrawTesting.h"
#include "platform/XpSingleLock.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace calendardrawtest {

using bbcalendartest::BuildAs;
using bbcalendartest::DatedPicture;
using bbcalendartest::DatedPictures;
using bbcalendartest::FixedNow;

using bbstyletest::Rgb;

// Two holidays of May 2008: Wednesday the 14th and Friday the 2nd.
const char kEvents[] =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<plist version=\"1.0\"><dict>\n"
    "<key>Holidays</key><array>\n"
    "<dict><key>Name</key><string>Fixture Day</string><key>Date</key><string>2008/5/14</string>"
    "</dict>\n"
    "<dict><key>Name</key><string>Other Day</string><key>Date</key><string>2008/5/2</string>"
    "</dict>\n"
    "</array>\n"
    "</dict></plist>\n";

class CalendarDrawTest : public ::testing::Test {
  protected:
    void SetUp() override {
        HostDrawTesting::EnsureGuiApplication();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.WriteProgramFile("CalendarEvents.xml", kEvents));
        int status = 0;
        OrvRunForOutput(
            "xmllint --noout " + OrvShellQuote(app_.ProgramFolder() + "/CalendarEvents.xml"),
            &status);
        ASSERT_EQ(status, 0) << "xmllint refuses the fixture";
        ASSERT_NE(app_.Create(), nullptr);
        Configuration().SetFirstWeekday(1);
        Configuration().SetAlignPhotoToGrid(true);
        Configuration().SetHideTimeSpanWithoutImages(false);
        Configuration().SetThumbnailInfoForCalendarView(0x9003);
        badges_ =
            std::make_unique<BbBadgeManager>(XpStringA(BbTestResourceFolder().c_str()).ToWide());
        style_.SetDrawResources({&text_, badges_.get(), &stocker_});
    }
    static FfConfiguration& Configuration() { return *FfGetApplication()->GetConfiguration(); }

    // Arranges in a window of that size, lets the animation settle and draws the whole window.
    void ArrangeAndDraw(int32_t width, int32_t height) {
        screen_.ArrangeAndDraw(style_, width, height);
    }
    Rgb At(int x, int y) const { return screen_.At(x, y); }
    bool Holds(const XpRect& r, const Rgb& c) const { return screen_.Holds(r, c); }
    void WritePng(const std::string& name) const { screen_.WritePng(name); }

    FfTestApplication app_;
    BbHitTestStocker stocker_;
    BbTextManager text_{&stocker_};
    std::unique_ptr<BbBadgeManager> badges_;
    bbstyletest::DrawnScreen screen_;
    BbUIStyleCalendar style_{&FixedNow};
};

TEST_F(CalendarDrawTest, MonthViewPaintsDaysByWeekdayHolidayAndMonth) {
    BuildAs(style_, DatedPictures({{2008, 5, 17}, {2008, 5, 5}}), BbUIArrangeType::kCalendarMonth);
    ArrangeAndDraw(744, 632);
    WritePng("month.png");
    const auto cell = [&](int month, int day) {
        return style_.FindDay(2008, month, day)->GetRect();
    };
    // Inside the box, left of the picture and the number.
    const auto fill = [&](int month, int day) {
        const XpRect r = cell(month, day);
        return At(r.left + 2, (r.top + r.bottom) / 2);
    };
    EXPECT_TRUE(style_.FindDay(2008, 5, 14)->IsHoliday());
    EXPECT_EQ(fill(5, 18), (Rgb{250, 230, 230}));  // Sunday
    EXPECT_EQ(fill(5, 14), (Rgb{250, 230, 230}));  // a holiday on a Wednesday
    EXPECT_EQ(fill(5, 17), (Rgb{206, 219, 242}));  // Saturday
    EXPECT_EQ(fill(5, 13), (Rgb{255, 255, 255}));  // Tuesday
    EXPECT_EQ(fill(4, 30), (Rgb{247, 247, 238}));  // the month before, in May's first row
    // Day numbers at the bottom right in the weekday's colour; the 1st's month number.
    const XpRect sunday = cell(5, 18);
    EXPECT_TRUE(Holds(XpRect(sunday.right - 40, sunday.bottom - 34, sunday.right, sunday.bottom),
                      {255, 41, 105}));
    const XpRect tuesday = cell(5, 13);
    EXPECT_TRUE(
        Holds(XpRect(tuesday.right - 40, tuesday.bottom - 34, tuesday.right, tuesday.bottom),
              {51, 51, 51}));
    EXPECT_FALSE(
        Holds(XpRect(tuesday.right - 40, tuesday.bottom - 34, tuesday.right, tuesday.bottom),
              {255, 41, 105}));
    // The header band with Monday first: its last cell is Sunday's, in Sunday's colour.
    EXPECT_EQ(At(3, 3), (Rgb{222, 219, 203}));
    EXPECT_TRUE(Holds(XpRect(600, 1, 700, 31), {255, 41, 105}));
    EXPECT_FALSE(Holds(XpRect(0, 1, 100, 31), {255, 41, 105}));
    // The navigation strip right of the grid.
    EXPECT_EQ(At(700 + 22, 200), (Rgb{222, 219, 203}));
}

TEST_F(CalendarDrawTest, YearViewNamesMonthsByTheWidthOfTheirBoxes) {
    BuildAs(style_, DatedPictures({{2008, 5, 17}}), BbUIArrangeType::kCalendarYear);
    ArrangeAndDraw(1164, 768);
    WritePng("year.png");
    BbUIDrawVisitorYear visitor;
    visitor.SetResources(style_.GetDrawResources());
    const XpStringT full = XpDateTime::GetMonthName(9, false);
    const XpStringT abbreviated = XpDateTime::GetMonthName(9, true);
    const int32_t fullWidth = text_.GetTextSize(full, 24).x;
    const int32_t abbreviatedWidth = text_.GetTextSize(abbreviated, 24).x;
    ASSERT_LT(abbreviatedWidth, fullWidth);
    EXPECT_EQ(visitor.MonthLabel(9, fullWidth + 8), full);
    EXPECT_EQ(visitor.MonthLabel(9, fullWidth + 7), abbreviated);
    EXPECT_EQ(visitor.MonthLabel(9, abbreviatedWidth + 7), XpStringT(u"9"));
    // A day box of 2008: a Saturday in blue, the holiday in red.
    const XpRect saturday = style_.FindDay(2008, 5, 17)->GetRect();
    EXPECT_EQ(At(saturday.left + 2, saturday.top + 2), (Rgb{206, 219, 242}));
    const XpRect holiday = style_.FindDay(2008, 5, 14)->GetRect();
    EXPECT_EQ(At(holiday.left + 2, holiday.top + 2), (Rgb{250, 230, 230}));
}

TEST_F(CalendarDrawTest, DayViewDrawsHourRowsTabsAndTheFilmBandOfAMovie) {
    const auto filter = bbstyletest::BrowseScenes(style_);
    const XpSharedPtr<BbContentsVector> list =
        DatedPictures({{2008, 5, 14, 9}, {2008, 5, 14, 9, 20}, {2008, 5, 16, 10}});
    XpSharedPtr<BbContents> movie = bbstyletest::Movie("clip.mp4", {0, 4, 8, 12});
    movie->SetOriginalDateTime(XpDateTime(2008, 5, 14, 11, 0, 0));
    list->push_back(movie);
    BuildAs(style_, list, BbUIArrangeType::kCalendarDay);
    {
        XpSingleLock lock(&style_.GetLock());
        style_.SetCurrentDateParts(2008, 5, 14, 9, 0, 0, false);
    }
    ArrangeAndDraw(1044, 1400);
    WritePng("day.png");
    const BbUIObjectDay& day = *style_.FindDay(2008, 5, 14);
    const XpRect& r = day.GetRect();
    ASSERT_TRUE(day.TestFlags(BbUIStyleCalendar::kDayHeaderFlag));
    // The label cell of hour 9 in its time-of-day colour; hour 3 in its own.
    const int32_t hour9 = r.top + day.SumHourExtents(9);
    EXPECT_EQ(At(r.left + 20, hour9 + day.GetHourExtent(9) / 2), (Rgb{247, 223, 210}));
    const int32_t hour3 = r.top + day.SumHourExtents(3);
    EXPECT_EQ(At(r.left + 20, hour3 + 9), (Rgb{208, 215, 229}));
    // The date tab above the band: a Wednesday's white box, a holiday's red.
    EXPECT_EQ(At(r.left + 5, r.top - 20), (Rgb{250, 230, 230}));
    // The film band runs under the movie and its scenes.
    const BbUIObjectContentsWithMetas& clip =
        dynamic_cast<BbUIObjectContentsWithMetas&>(*style_.FindDay(2008, 5, 14)->GetContentsAt(2));
    ASSERT_EQ(clip.GetMetaCount(), 4u);
    EXPECT_GT(clip.GetMetaPtr(3)->GetOpacity(), 0);
    const XpRect& lastScene = clip.GetMetaPtr(3)->GetRect();
    const Rgb band = At(lastScene.right + 10, lastScene.bottom + 3);
    EXPECT_NE(band, (Rgb{235, 235, 235}));
    EXPECT_NE(band, (Rgb{255, 255, 255}));
}

// Sets an environment variable for the scope and puts the old value back.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
            had_ = true;
        }
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedVariable() {
        if (had_) {
            ::setenv(name_, old_.c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }

  private:
    const char* name_;
    std::string old_;
    bool had_ = false;
};

TEST_F(CalendarDrawTest, NamesAndDatesFollowTheUsersLocale) {
    BuildAs(style_, DatedPictures({{2008, 5, 17}}), BbUIArrangeType::kCalendarMonth);
    BbUINavigatorData data;
    data.date = XpDateTime(2008, 5, 17, 14, 3, 0);
    BbUIObjectWidget box(4);
    box.SetRect(XpRect(600, 300, 1000, 396));
    const auto texts = [&] {
        BbUIDrawVisitorMonth month;
        BbUIDrawVisitorDay day(false);
        BbUIDrawVisitorYear year;
        month.SetResources(style_.GetDrawResources());
        day.SetResources(style_.GetDrawResources());
        year.SetResources(style_.GetDrawResources());
        return std::vector<std::string>{
            XpStringT(year.MonthLabel(5, 1000)).ToMultiByte().GetCStr(),
            XpStringT(XpDateTime::GetMonthName(5, true)).ToMultiByte().GetCStr(),
            XpStringT(month.DateBoxTextForTesting(data, box)).ToMultiByte().GetCStr(),
            XpStringT(day.DateBoxTextForTesting(data, box)).ToMultiByte().GetCStr()};
    };
    {
        ScopedVariable all("LC_ALL", "en_US.UTF-8");
        EXPECT_EQ(texts(), (std::vector<std::string>{"May", "May", "May 2008", "May 17, 2008"}));
    }
    OrvTempFolder folder;
    OrvRunForOutput("localedef -i de_DE -f UTF-8 " + OrvShellQuote(folder.Path("de_DE.UTF-8")) +
                    " >/dev/null 2>&1");
    if (!std::ifstream(folder.Path("de_DE.UTF-8/LC_TIME"))) {
        GTEST_SKIP() << "localedef cannot make de_DE.UTF-8 here";
    }
    std::string names = OrvRunForOutput("LOCPATH=" + OrvShellQuote(folder.Path()) +
                                        " LC_ALL=de_DE.UTF-8 date -d 2008-05-17 '+%B %b'");
    while (!names.empty() && names.back() == '\n') {
        names.pop_back();
    }
    ScopedVariable all("LC_ALL", "de_DE.UTF-8");
    const std::vector<std::string> got = texts();
    EXPECT_EQ(got[0] + " " + got[1], names);
    EXPECT_EQ(got[2], "Mai 2008");
    EXPECT_EQ(got[3], "17. Mai 2008");
}

TEST_F(CalendarDrawTest, HourHeightsShrinkByTheDocumentedRules) {
    BbUIObjectYear year(2008);
    BbUIObjectDay& day = *year.GetMonthObject(5)->GetDayObject(17);
    // Ten hours of 18, three of 120 and one of 60: 600 in all.
    for (int hour = 0; hour < 24; ++hour) {
        day.SetHourExtent(hour, hour < 10 ? 18 : hour < 13 ? 120 : hour == 13 ? 60 : 0);
    }
    day.SetRect(XpRect(0, 0, 100, 600));
    const struct {
        bool hide;
        int32_t drawn;
        std::array<int32_t, 4> sample;  // hours 0, 10, 12, 13
    } rows[] = {
        {true, 500, {18, 92, 92, 44}},  // 320 left for 420: ceil(320 x 120 / 420) = 92, then 44
        {false, 300, {9, 60, 60, 30}},  // below 432 all scale by 300 / 600
        {false, 600, {18, 120, 120, 60}},
        {false, 500, {18, 92, 92, 44}},  // from 432 up as with hiding
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.hide << " " << r.drawn);
        Configuration().SetHideTimeSpanWithoutImages(r.hide);
        day.SetDrawRect(XpRect(0, 0, 100, r.drawn));
        const std::array<int32_t, 24> h = BbUIDrawVisitorDay::ComputeHourHeights(day);
        EXPECT_EQ((std::array<int32_t, 4>{h[0], h[10], h[12], h[13]}), r.sample);
    }
}

}  // namespace calendardrawtest
