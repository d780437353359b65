// The calendar arrangers: the year view's months and day cells at the documented sizes, the
// month view's start columns and week rows for every month of 2007 to 2009 against ncal with
// Sunday and Monday as first weekday, the day view's picture size, pitches, label column and hour
// extents with and without hiding empty hours, the date headers and block ends around gaps, the
// empty calendar's widget, the year view's snapping, the objects it keeps for the pages near the
// view, the month view's picture change, and the year and month views placing the rows near the
// view as a placement of every row did.
#include "browser/view/BbUIArrangerYear.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "browser/view/tests/BbCalendarTestSupport.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "platform/XpSingleLock.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"

namespace calendararrangertest {

using bbcalendartest::BuildAs;
using bbcalendartest::DatedPictures;
using bbcalendartest::DateText;
using bbcalendartest::FixedNow;
using bbstyletest::ArrangeIn;
using bbstyletest::BrowseScenes;
using bbstyletest::Text;

// ncal's month: the column of the 1st and the number of week rows.
struct NcalMonth {
    int startColumn = -1;
    int weeks = 0;
};

NcalMonth Ncal(const char* firstDay, int month, int year) {
    std::ostringstream command;
    command << "ncal -b " << firstDay << " " << month << " " << year;
    std::istringstream out(OrvRunForOutput(command.str()));
    std::string line;
    NcalMonth result;
    int index = 0;
    while (std::getline(out, line)) {
        if (index++ < 2 || line.find_first_not_of(' ') == std::string::npos) {
            continue;
        }
        if (result.weeks == 0) {
            const size_t one = line.find_first_not_of(' ');
            result.startColumn = static_cast<int>(one) / 3;
        }
        ++result.weeks;
    }
    return result;
}

class CalendarArrangerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_NE(app_.Create(), nullptr);
        Configuration().SetFirstWeekday(0);
        Configuration().SetAlignPhotoToGrid(true);
        Configuration().SetHideTimeSpanWithoutImages(false);
        Configuration().SetThumbnailInfoForCalendarView(0);
        Configuration().SetChangingThumbnailAutomaticallyOnMonthView(false);
    }
    static FfConfiguration& Configuration() { return *FfGetApplication()->GetConfiguration(); }

    FfTestApplication app_;
    XpSharedPtr<BbFilterManagerForContents> filter_;
};

TEST_F(CalendarArrangerTest, YearViewAt1164By768HasTheDocumentedBoxes) {
    BbUIStyleCalendar style(&FixedNow);
    BuildAs(style, DatedPictures({{2008, 5, 17}}), BbUIArrangeType::kCalendarYear);
    (void)ArrangeIn(style, 1164, 768);
    EXPECT_EQ(style.GetArranger()->GetItemSize(), XpPoint(40, 42));
    const BbUIObjectYear& year = *style.FindYear(2008);
    EXPECT_EQ(Text(year.GetRect()), Text(XpRect(0, 0, 1120, 768)));
    for (int month = 1; month <= 12; ++month) {
        const int c = (month - 1) % 4;
        const int k = (month - 1) / 4;
        const XpRect& r = year.GetMonthObject(month)->GetRect();
        EXPECT_EQ(Text(r), Text(XpRect(c * 280 + 4, k * 256 + 4, c * 280 + 276, k * 256 + 252)))
            << month;
        for (const XpSharedPtr<BbUIObject>& day : year.GetMonthObject(month)->GetChildVector()) {
            const int w = day->GetRect().GetWidth();
            EXPECT_TRUE(w == 37 || w == 38) << month << " " << w;
            EXPECT_EQ(day->GetRect().GetHeight(), 40);
        }
    }
    // The one picture takes its day's cell.
    EXPECT_EQ(style.FindDay(2008, 5, 17)->GetContentsAt(0)->GetRect(),
              style.FindDay(2008, 5, 17)->GetRect());
}

TEST_F(CalendarArrangerTest, AFebruaryOfFourWeeksUsesTheBottomFourRowsOfItsBox) {
    // February 2009 begins on a Sunday and has 28 days.
    BbUIStyleCalendar style(&FixedNow);
    BuildAs(style, DatedPictures({{2009, 2, 1}}), BbUIArrangeType::kCalendarYear);
    (void)ArrangeIn(style, 1164, 768);
    const XpRect& february = style.FindMonth(2009, 2)->GetRect();
    const XpRect& first = style.FindDay(2009, 2, 1)->GetRect();
    const XpRect& last = style.FindDay(2009, 2, 28)->GetRect();
    EXPECT_EQ(first.left, february.left + 4);
    EXPECT_EQ(first.top, february.top + 4 + 240 * 2 / 6);
    EXPECT_EQ(last.bottom, february.top + 4 + 240);
}

TEST_F(CalendarArrangerTest, MonthGridsAgreeWithNcalFrom2007To2009) {
    for (const auto& [firstWeekday, option] : {std::pair<int, const char*>{0, "-S"}, {1, "-M"}}) {
        Configuration().SetFirstWeekday(firstWeekday);
        BbUIStyleCalendar style(&FixedNow);
        BuildAs(style, DatedPictures({{2007, 1, 1}, {2009, 12, 31}}),
                BbUIArrangeType::kCalendarMonth);
        // W = 700 and six rows of 100 under the 32-pixel header.
        (void)ArrangeIn(style, 744, 632);
        EXPECT_EQ(style.GetArranger()->GetItemSize(), XpPoint(100, 100));
        for (int year = 2007; year <= 2009; ++year) {
            for (int month = 1; month <= 12; ++month) {
                SCOPED_TRACE(testing::Message() << option << " " << month << "/" << year);
                const NcalMonth want = Ncal(option, month, year);
                const BbUIObjectMonth& m = *style.FindMonth(year, month);
                const XpRect& first = m.GetDayObject(1)->GetRect();
                const XpRect& last = m.GetDayObject(static_cast<int>(m.GetChildCount()))->GetRect();
                EXPECT_EQ(first.left / 100, want.startColumn);
                EXPECT_EQ((last.top - first.top) / 100 + 1, want.weeks);
                EXPECT_EQ(BbUIArrangerMonth::StartColumn(m.GetFirstWeekday(), firstWeekday),
                          want.startColumn);
            }
        }
    }
}

TEST_F(CalendarArrangerTest, DayViewPicturesFlowFromTheLabelColumnAtTheDocumentedPitches) {
    const struct {
        int32_t info;
        bool scenes;
        int32_t pitch;
    } rows[] = {{0, false, 128}, {0x9003, false, 145}, {0x9003, true, 150}};
    std::vector<bbcalendartest::Date> dates(10, bbcalendartest::Date{2008, 5, 17, 9});
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "info " << r.info << " scenes " << r.scenes);
        Configuration().SetThumbnailInfoForCalendarView(r.info);
        BbUIStyleCalendar style(&FixedNow);
        if (r.scenes) {
            filter_ = BrowseScenes(style);
        }
        BuildAs(style, DatedPictures(dates), BbUIArrangeType::kCalendarDay);
        (void)ArrangeIn(style, 1044, 700);
        EXPECT_EQ(style.GetArranger()->GetItemSize(), XpPoint(112, 112));
        const BbUIObjectDay& day = *style.FindDay(2008, 5, 17);
        // Seven aligned cells of 128 to a line of W = 1000, then the next line one pitch lower.
        for (uint32_t i = 0; i < 10; ++i) {
            const XpRect& rect = day.GetContentsAt(i)->GetRect();
            EXPECT_EQ(rect.left, 49 + 128 * static_cast<int32_t>(i % 7)) << i;
            EXPECT_EQ(rect.top - day.GetContentsAt(0)->GetRect().top,
                      r.pitch * static_cast<int32_t>(i / 7))
                << i;
        }
        EXPECT_EQ(day.GetHourExtent(9), r.pitch + r.pitch - 8);
    }
    // A narrow view limits the picture to W - 60.
    BbUIStyleCalendar narrow(&FixedNow);
    BuildAs(narrow, DatedPictures(dates), BbUIArrangeType::kCalendarDay);
    (void)ArrangeIn(narrow, 144, 700);
    EXPECT_EQ(narrow.GetArranger()->GetItemSize(), XpPoint(40, 40));
}

TEST_F(CalendarArrangerTest, HoursWithoutPicturesTake18PixelsUnlessHidden) {
    for (bool hide : {false, true}) {
        SCOPED_TRACE(hide ? "hide" : "show");
        Configuration().SetHideTimeSpanWithoutImages(hide);
        BbUIStyleCalendar style(&FixedNow);
        BuildAs(style, DatedPictures({{2008, 5, 17, 9}, {2008, 5, 17, 9, 30}}),
                BbUIArrangeType::kCalendarDay);
        (void)ArrangeIn(style, 1044, 700);
        const BbUIObjectDay& day = *style.FindDay(2008, 5, 17);
        int32_t sum = 0;
        for (int hour = 0; hour < 24; ++hour) {
            EXPECT_EQ(day.GetHourExtent(hour), hour == 9 ? 120 : hide ? 0 : 18) << hour;
            sum += day.GetHourExtent(hour);
        }
        EXPECT_EQ(day.GetRect().GetHeight(), sum);
        EXPECT_TRUE(day.TestFlags(BbUIStyleCalendar::kDayHeaderFlag));
        // The empty day after it ends the block in both.
        EXPECT_TRUE(day.TestFlags(BbUIStyleCalendar::kDayBlockEndFlag));
        // The header's 36 pixels lie above the first band, and the first picture of hour 9
        // starts below the nine empty hours.
        const int32_t y = day.GetRect().top;
        EXPECT_EQ(day.GetContentsAt(0)->GetRect().top - y, (hide ? 0 : 9 * 18) + 14);
    }
}

TEST_F(CalendarArrangerTest, AGapGivesTheNextBandAHeaderAndEndsTheBlockBeforeIt) {
    BbUIStyleCalendar style(&FixedNow);
    BuildAs(style, DatedPictures({{2008, 5, 10}, {2008, 5, 11}, {2008, 5, 13}}),
            BbUIArrangeType::kCalendarDay);
    (void)ArrangeIn(style, 1044, 700);
    const auto flags = [&](int day) {
        const BbUIObjectDay& d = *style.FindDay(2008, 5, day);
        return (d.TestFlags(BbUIStyleCalendar::kDayHeaderFlag) ? std::string("header") : "") +
               (d.TestFlags(BbUIStyleCalendar::kDayBlockEndFlag) ? "end" : "");
    };
    EXPECT_EQ(flags(10), "header");
    EXPECT_EQ(flags(11), "end");
    EXPECT_EQ(flags(12), "");
    EXPECT_EQ(flags(13), "headerend");
    EXPECT_EQ(style.FindDay(2008, 5, 11)->GetRect().top,
              style.FindDay(2008, 5, 10)->GetRect().bottom);
    EXPECT_EQ(style.FindDay(2008, 5, 13)->GetRect().top,
              style.FindDay(2008, 5, 11)->GetRect().bottom + 36);
}

TEST_F(CalendarArrangerTest, AnEmptyDayViewIsOneAreaLeadingToTheMonthView) {
    BbUIStyleCalendar style(&FixedNow);
    BuildAs(style, DatedPictures({}), BbUIArrangeType::kCalendarDay);
    (void)ArrangeIn(style, 1044, 700);
    const BbUIObject& empty = *style.GetWidgets()->GetChild(BbUIStyleCalendar::Widget::kEmptyArea);
    EXPECT_EQ(Text(empty.GetRect()), Text(XpRect(0, 0, 1000, 700)));
    EXPECT_EQ(empty.GetOpacity(), 255);
    EXPECT_EQ(empty.GetGestureCommandId(kBbUIGestureRightPress), BbUICalendarCommand::kMonthView);
    EXPECT_EQ(empty.GetGestureCommandParam(kBbUIGestureRightPress),
              BbUIStyleCalendar::PackDate(2008, 5, 17));
}

TEST_F(CalendarArrangerTest, YearViewSnapsToTheNearestPageAndFollowsWithTheYear) {
    BbUIStyleCalendar style(&FixedNow);
    BuildAs(style, DatedPictures({{2007, 1, 1}, {2009, 12, 31}}), BbUIArrangeType::kCalendarYear);
    {
        XpSingleLock lock(&style.GetLock());
        style.SetCurrentDateParts(2007, 3, 4, 0, 0, 0, false);
    }
    (void)ArrangeIn(style, 1164, 768);
    EXPECT_EQ(style.GetViewRect().top, 0);
    EXPECT_FALSE(style.SetViewRect(XpRect(0, 383, 1120, 383 + 768)));
    EXPECT_EQ(style.GetCurrentDate().GetYear(), 2007);
    EXPECT_TRUE(style.SetViewRect(XpRect(0, 384, 1120, 384 + 768)));
    EXPECT_EQ(style.GetViewRect().top, 768);
    EXPECT_EQ(DateText(style.GetCurrentDate()), "2008-03-04 00:00:00");
    // Objects are in view coordinates: 2008's page is now at the top.
    EXPECT_EQ(style.FindYear(2008)->GetRect().top, 0);
}

// Whether the row of the day's first contents has an object now.
bool CalendarDayHasObject(BbUIStyleCalendar& style, int year, int month, int day) {
    XpSingleLock lock(&style.GetLock());
    const BbUIObjectDay* filed = style.FindDay(year, month, day);
    return filed != nullptr && filed->GetContentsCount() > 0 &&
           style.Table()->GetObjectAt(filed->GetFirstRow()) != nullptr;
}

TEST_F(CalendarArrangerTest, YearViewMakesObjectsForThePagesNearTheViewAndRowsKeepTheirSelection) {
    BbUIStyleCalendar style(&FixedNow);
    BuildAs(style, DatedPictures({{2004, 6, 1}, {2005, 6, 1}, {2006, 6, 1}, {2007, 6, 1}}),
            BbUIArrangeType::kCalendarYear);
    {
        XpSingleLock lock(&style.GetLock());
        style.SetCurrentDateParts(2004, 6, 1, 0, 0, 0, false);
    }
    (void)ArrangeIn(style, 1164, 768);
    // The page of 2004 and the one below it; 2006 and 2007 are rows alone.
    EXPECT_TRUE(CalendarDayHasObject(style, 2004, 6, 1));
    EXPECT_TRUE(CalendarDayHasObject(style, 2005, 6, 1));
    EXPECT_FALSE(CalendarDayHasObject(style, 2006, 6, 1));
    EXPECT_FALSE(CalendarDayHasObject(style, 2007, 6, 1));
    style.SelectAll(BbUISelectMode::kSelect);
    // Two pages down: 2006 in view, objects for 2005 to 2007, none for 2004, whose row keeps the
    // selection.
    EXPECT_TRUE(style.SetViewRect(XpRect(0, 2 * 768, 1120, 3 * 768)));
    EXPECT_EQ(style.GetCurrentDate().GetYear(), 2006);
    EXPECT_FALSE(CalendarDayHasObject(style, 2004, 6, 1));
    EXPECT_TRUE(CalendarDayHasObject(style, 2005, 6, 1));
    EXPECT_TRUE(CalendarDayHasObject(style, 2006, 6, 1));
    EXPECT_TRUE(CalendarDayHasObject(style, 2007, 6, 1));
    BbContentsVector selected;
    EXPECT_TRUE(style.GetSelectedContents(selected));
    EXPECT_EQ(selected.size(), 4u);
    {
        XpSingleLock lock(&style.GetLock());
        // A made object takes its row's place in view coordinates and its selection.
        const XpSharedPtr<BbUIObjectContents> shown = style.FindDay(2006, 6, 1)->GetContentsAt(0);
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->GetRect(), style.FindDay(2006, 6, 1)->GetRect());
        EXPECT_TRUE(shown->IsSelected());
        EXPECT_EQ(style.FindYear(2006)->GetRect().top, 0);
    }
}

TEST_F(CalendarArrangerTest, MonthViewChangesADaysPictureEveryThirtyTicks) {
    Configuration().SetChangingThumbnailAutomaticallyOnMonthView(true);
    BbUIStyleCalendar style(&FixedNow);
    BuildAs(style, DatedPictures({{2008, 5, 17, 9}, {2008, 5, 17, 10}, {2008, 5, 17, 11}}),
            BbUIArrangeType::kCalendarMonth);
    style.GetMonthArranger().SeedForTesting(7);
    (void)ArrangeIn(style, 744, 632);
    const BbUIObjectDay& day = *style.FindDay(2008, 5, 17);
    EXPECT_EQ(day.GetContentsAt(0)->GetOpacity(), 255);
    EXPECT_FALSE(style.Tick(31));
    ASSERT_TRUE(style.Tick(60));
    EXPECT_EQ(day.GetShownIndex(), 1);
    EXPECT_EQ(day.GetContentsAt(0)->GetOpacity(), 1);
    EXPECT_EQ(day.GetContentsAt(1)->GetOpacity(), 255);
    EXPECT_EQ(day.GetContentsAt(2)->GetOpacity(), 0);
    ASSERT_TRUE(style.Tick(90));
    ASSERT_TRUE(style.Tick(120));
    EXPECT_EQ(day.GetShownIndex(), 0);
    Configuration().SetChangingThumbnailAutomaticallyOnMonthView(false);
    EXPECT_FALSE(style.Tick(150));
}

}  // namespace calendararrangertest

namespace calendararrangertest {

// Pictures on every third day of 2005 to 2010, one to three a day (two at noon and one earlier),
// every seventh filtered out below: a day shows its first shown row.
XpSharedPtr<BbContentsVector> DaysOfPictures() {
    auto list = XpMakeShared<BbContentsVector>();
    int32_t id = 1;
    for (int year = 2005; year <= 2010; ++year) {
        for (int day = 1; day <= 365; day += 3) {
            const XpDateTime date(XpDateTime(year, 1, 1, 0, 0, 0).GetValue() + (day - 1));
            for (int k = 0; k <= day % 3 + (day / 3) % 3; ++k) {
                list->push_back(bbcalendartest::DatedPicture(
                    {date.GetYear(), date.GetMonth(), date.GetDay(), 9 + k}, id++));
            }
        }
    }
    return list;
}

// A row's place and opacity, and its object's when it has one.
std::string RowPlace(BbUIStyleCalendar& style, uint32_t row) {
    const BbUIRow& place = style.Table()->GetRow(row);
    std::string text = Text(place.rect) + " " + std::to_string(place.opacity);
    if (const BbUIObject* object = style.Table()->GetObjectAt(row)) {
        text += " object " + Text(object->GetRect()) + " " + std::to_string(object->GetOpacity());
    }
    return text;
}

// The rows of the days within a screen of the view (those the style makes objects for) and what
// layer 3 holds, as rows, with their places.
std::vector<std::string> PlacesNearView(BbUIStyleCalendar& style) {
    const XpRect& v = style.GetViewRect();
    const int32_t w = v.GetWidth();
    const int32_t h = v.GetHeight();
    const XpRect window(-w, -h, 2 * w, 2 * h);
    std::vector<std::string> places;
    for (const XpSharedPtr<BbUIObject>& year : style.GetYears()->GetChildVector()) {
        for (const XpSharedPtr<BbUIObject>& month :
             static_cast<BbUIObjectYear*>(year.get())->GetChildVector()) {
            for (const XpSharedPtr<BbUIObject>& dayObject :
                 static_cast<BbUIObjectMonth*>(month.get())->GetChildVector()) {
                const auto& day = static_cast<const BbUIObjectDay&>(*dayObject);
                if (!XpRect::Intersects(day.GetRect(), window)) {
                    continue;
                }
                for (int32_t i = 0; i < day.GetContentsCount(); ++i) {
                    const uint32_t row = day.GetFirstRow() + static_cast<uint32_t>(i);
                    places.push_back(std::to_string(row) + " " + RowPlace(style, row));
                }
            }
        }
    }
    for (const XpSharedPtr<BbUIObject>& drawn : style.GetLayer3()->GetChildVector()) {
        places.push_back("drawn " + std::to_string(style.Table()->IndexOfObject(drawn.get())) +
                         " " + Text(drawn->GetRect()));
    }
    return places;
}

TEST_F(CalendarArrangerTest, YearAndMonthViewsPlaceTheRowsNearTheViewAsAPlacementOfEveryRow) {
    struct Case {
        int32_t type;
        int32_t width;
        int32_t height;
        int32_t step;  // the scroll between two looks
        int32_t steps;
    };
    const Case cases[] = {
        {BbUIArrangeType::kCalendarYear, 1164, 768, 768, 2},
        {BbUIArrangeType::kCalendarYear, 700, 500, -500, 3},
        {BbUIArrangeType::kCalendarMonth, 1164, 768, 700, 4},
        {BbUIArrangeType::kCalendarMonth, 900, 600, -450, 4},
    };
    const XpSharedPtr<BbContentsVector> list = DaysOfPictures();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.width << "x" << c.height);
        // `bounded` places what is near its view; `every` has every day's rows placed after each
        // arrangement and move, as every arrangement did before.
        BbUIStyleCalendar bounded(&FixedNow);
        BbUIStyleCalendar every(&FixedNow);
        for (BbUIStyleCalendar* style : {&bounded, &every}) {
            BuildAs(*style, list, c.type);
            for (uint32_t row = 0; row < style->Table()->GetRowCount(); row += 7) {
                (void)style->Table()->ModifyFlags(row, BbUIFlag::kFilteredOut, 0, 0);
            }
        }
        const auto placeEvery = [&] {
            XpSingleLock lock(&every.GetLock());
            auto* arranger = dynamic_cast<BbUIArrangerCalendar*>(every.GetArranger());
            ASSERT_NE(arranger, nullptr);
            arranger->PlaceEveryDayRowsForTesting();
            every.UpdateVisible();
        };
        (void)ArrangeIn(bounded, c.width, c.height);
        (void)ArrangeIn(every, c.width, c.height);
        placeEvery();
        // A row of a day far from the view has not been placed by the bounded arrangement.
        // A row shown by a day far from the view (in 2010 or 2005) has not been placed by the
        // bounded arrangement.
        const uint32_t rows = every.Table()->GetRowCount();
        uint32_t far = 0;
        for (uint32_t k = 0; k < rows; ++k) {
            far = c.step > 0 ? rows - 1 - k : k;
            if (every.Table()->GetRow(far).opacity > 0) {
                break;
            }
        }
        EXPECT_GT(every.Table()->GetRow(far).opacity, 0);
        EXPECT_EQ(bounded.Table()->GetRow(far).opacity, 0);
        for (int32_t s = 0; s <= c.steps; ++s) {
            SCOPED_TRACE(testing::Message() << "look " << s);
            const std::vector<std::string> near = PlacesNearView(bounded);
            ASSERT_FALSE(near.empty());
            ASSERT_EQ(near, PlacesNearView(every));
            for (BbUIStyleCalendar* style : {&bounded, &every}) {
                XpRect next = style->GetViewRect();
                next.Offset(0, c.step);
                (void)style->SetViewRect(next);
            }
            placeEvery();
            ASSERT_EQ(DateText(bounded.GetCurrentDate()), DateText(every.GetCurrentDate()));
        }
        // Arranged again (as after a resize) where the view is: the same again.
        (void)ArrangeIn(bounded, c.width + 40, c.height);
        (void)ArrangeIn(every, c.width + 40, c.height);
        placeEvery();
        EXPECT_EQ(PlacesNearView(bounded), PlacesNearView(every));
    }
}

}  // namespace calendararrangertest
