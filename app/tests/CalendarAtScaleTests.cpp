// A later start of the main frame over a library of 100,000 rows that the sqlite3 shell writes in
// one statement (no file of them exists), dated an hour apart over eleven years, back in the saved
// calendar: in the year, month and day views the UI objects made for contents stay within a
// multiple of the pictures the view shows, and all UI objects alive within that, the calendar's
// tree of days (a fixed number a year of the range) and the frame's own; select all (the menu's
// command) selects every row, and in the day view End goes to the last picture and Shift+Home
// selects the range back to the first.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>

#include "app/BaseView.h"
#include "app/BrowserView.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/tests/ShellLibraryTest.h"
#include "browser/view/BbUIObject.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIRowTable.h"
#include "browser/view/BbUIStyleCalendar.h"
#include "browser/view/BbUIStyleTimeNavigator.h"
#include "browser/view/BbUIView.h"
#include "framework/XfData.h"
#include "host/ui/HostCommands.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/uicore/HostKeys.h"
#include "platform/XpRegistry.h"
#include "platform/XpSingleLock.h"
#include "testing/FfTestApplication.h"

namespace calendarscaletest {

constexpr int kCalendarRows = 100000;
// The bounds: contents objects for the pictures of the view and those near it (the neighbour
// years or months, three screens of the day view and its first and last), this many for each
// picture shown;
// the calendar's tree of days, one object for each year, month and day of its range; the frame's
// other views and panes (the time navigator's buttons of those years among them).
constexpr int64_t kObjectsPerPicture = 10;
constexpr int64_t kTreeObjectsPerYear = 1 + 12 + 366;
constexpr int64_t kFrameObjects = 600;

class CalendarAtScaleTest : public ShellLibraryTest {
  protected:
    // The year view of 2024 as the location a former start left.
    static void SaveCalendarLocation() {
        SaveLocation(
            BbUIStyleTimeNavigator::MakeCalendarLocation(BbUIArrangeType::kCalendarYear, 2024, 1));
    }
};

// What a calendar view holds: the pictures it shows on the screen (layer 3's opaque contents
// objects there), the contents objects alive in its rows and the years of its range.
struct CalendarShown {
    int64_t pictures = 0;
    int64_t contentsObjects = 0;
    int64_t years = 0;
};

// The calendar's style once it holds every row and shows pictures in the arrangement `type`;
// null before. The view's lock is taken.
BbUIStyleCalendar* CalendarShownAs(BbUIView& engine, int32_t type, CalendarShown* shown) {
    engine.Lock();
    auto* style = dynamic_cast<BbUIStyleCalendar*>(engine.GetStyle());
    BbUIStyleCalendar* ready = nullptr;
    if (style != nullptr && style->IsReady() && style->GetArrangeType() == type &&
        style->CountContents(0, true) == kCalendarRows) {
        const XpRect& v = style->GetViewRect();
        const XpRect screen(0, 0, v.GetWidth(), v.GetHeight());
        CalendarShown counts;
        if (const XpSharedPtr<BbUIObjectComposite> layer3 = style->GetLayer3()) {
            for (const XpSharedPtr<BbUIObject>& child : layer3->GetChildVector()) {
                XpRect inside;
                if (child && child->AsContents() != nullptr && child->GetOpacity() > 0 &&
                    inside.Intersect(child->GetRect(), screen)) {
                    ++counts.pictures;
                }
            }
        }
        {
            XpSingleLock lock(&style->GetLock());
            if (const BbUIRowTable* table = style->Table()) {
                counts.contentsObjects = table->CountObjects();
            }
        }
        counts.years = style->GetRangeEnd().GetYear() - style->GetRangeBegin().GetYear() + 1;
        *shown = counts;
        ready = counts.pictures > 0 ? style : nullptr;
    }
    engine.Unlock();
    return ready;
}

// Whether the screen shows the picture of the last row, focused. The view's lock is taken.
bool CalendarLastRowShown(BbUIView& engine) {
    engine.Lock();
    bool shown = false;
    BbUIStyle* style = engine.GetStyle();
    BbContentsVector rows;
    if (style != nullptr) {
        (void)style->GetContentsList(rows, 0, false, nullptr);
    }
    if (!rows.empty()) {
        const XpRect& v = style->GetViewRect();
        const XpRect screen(0, 0, v.GetWidth(), v.GetHeight());
        const XpSharedPtr<BbUIObject> focus = style->GetFocusObject();
        const BbUIObjectContents* cell = focus ? focus->AsContents() : nullptr;
        XpRect inside;
        shown = cell != nullptr && cell->GetContentsPointer() == rows.back().get() &&
                inside.Intersect(focus->GetRect(), screen);
    }
    engine.Unlock();
    return shown;
}

// The bounds of a view's objects, printed with the figures.
void ExpectCalendarBounded(const char* view, const CalendarShown& shown) {
    const int64_t alive = BbUIObject::GetLiveCount();
    std::printf(
        "%s view: pictures shown %lld, contents objects %lld, UI objects alive %lld, "
        "years %lld\n",
        view, static_cast<long long>(shown.pictures), static_cast<long long>(shown.contentsObjects),
        static_cast<long long>(alive), static_cast<long long>(shown.years));
    EXPECT_LE(shown.contentsObjects, kObjectsPerPicture * shown.pictures) << view;
    EXPECT_LE(alive, kObjectsPerPicture * shown.pictures + kTreeObjectsPerYear * shown.years +
                         kFrameObjects)
        << view;
}

TEST_F(CalendarAtScaleTest, AStartOverAHundredThousandRowsKeepsObjectsForWhatEachViewShows) {
    ASSERT_NO_FATAL_FAILURE(MakeShellLibrary(kCalendarRows, 24));
    MainFrame frame;
    ASSERT_TRUE(frame.Created());
    ASSERT_NO_FATAL_FAILURE(SaveCalendarLocation());
    ASSERT_TRUE(frame.OpenContentDatabase());
    ASSERT_TRUE(frame.PrepareContentDatabase());  // rows in the database: no question
    ASSERT_TRUE(frame.CreateAndShow());
    frame.UnmarkInstance();
    MainView* main = frame.GetMainView();
    ASSERT_NE(main, nullptr);
    BrowserView* pane = main->GetContentsPane();
    ASSERT_NE(pane, nullptr);
    BbUIView& engine = pane->View();

    // The year view of 2024: a picture on each of its days.
    CalendarShown shown;
    ASSERT_TRUE(TickUntil(
        *pane,
        [&] { return CalendarShownAs(engine, BbUIArrangeType::kCalendarYear, &shown) != nullptr; },
        "showed the year view"));
    EXPECT_EQ(shown.years, 12);
    EXPECT_GE(shown.pictures, 300);
    ExpectCalendarBounded("year", shown);

    // Select all selects every row, and the status bar counts them all.
    pane->Activate();
    ASSERT_TRUE(main->RouteCommand(kCmdSelectAll, HostCommandKind::Execute, nullptr));
    ASSERT_TRUE(TickUntil(
        *pane, [&] { return engine.GetSelectionCount() == kCalendarRows; }, "selected every row"));
    EXPECT_EQ(ShownAndSelected(engine),
              (std::pair<int64_t, int64_t>{kCalendarRows, kCalendarRows}));
    ExpectCalendarBounded("year, all selected", shown);

    // A month's day opens the day view of that day, its month's box the month view: as the
    // clicks send them.
    const auto show = [&](int32_t command, int32_t year, int32_t month, int32_t day) {
        engine.Lock();
        BbUIStyle* style = engine.GetStyle();
        engine.Unlock();
        ASSERT_NE(style, nullptr);
        EXPECT_TRUE(style->OnNotification(command, XpSharedPtr<XfObject>(),
                                          XpSharedPtr<XfObject>(XpMakeShared<XfData<int32_t>>(
                                              BbUIStyleCalendar::PackDate(year, month, day)))));
    };
    ASSERT_NO_FATAL_FAILURE(show(BbUICalendarCommand::kMonthView, 2024, 6, 1));
    ASSERT_TRUE(TickUntil(
        *pane,
        [&] { return CalendarShownAs(engine, BbUIArrangeType::kCalendarMonth, &shown) != nullptr; },
        "showed the month view"));
    EXPECT_GE(shown.pictures, 28);
    ExpectCalendarBounded("month", shown);

    ASSERT_NO_FATAL_FAILURE(show(BbUICalendarCommand::kDayView, 2024, 6, 15));
    ASSERT_TRUE(TickUntil(
        *pane,
        [&] { return CalendarShownAs(engine, BbUIArrangeType::kCalendarDay, &shown) != nullptr; },
        "showed the day view"));
    ExpectCalendarBounded("day", shown);
    // The day view counts every row of the library as its own.
    EXPECT_EQ(ShownAndSelected(engine).first, kCalendarRows);

    // End goes to the last picture of the library, years below, and shows it; Shift+Home then
    // selects from it to the first one, a range across every screen.
    pane->SetFocus();
    driver_.Key(*pane, HostKey::End);
    ASSERT_TRUE(TickUntil(
        *pane,
        [&] {
            return CalendarLastRowShown(engine) && engine.GetSelectionCount() == 1 &&
                   CalendarShownAs(engine, BbUIArrangeType::kCalendarDay, &shown) != nullptr;
        },
        "went to the last picture"));
    ExpectCalendarBounded("day, at the end", shown);
    driver_.Key(*pane, HostKey::Home, HostModifiers(HostModifiers::kShift));
    ASSERT_TRUE(TickUntil(
        *pane,
        [&] {
            return engine.GetSelectionCount() == kCalendarRows &&
                   CalendarShownAs(engine, BbUIArrangeType::kCalendarDay, &shown) != nullptr;
        },
        "selected the range to the first picture"));
    EXPECT_EQ(ShownAndSelected(engine),
              (std::pair<int64_t, int64_t>{kCalendarRows, kCalendarRows}));
    ExpectCalendarBounded("day, at the start", shown);
    frame.Destroy();
}

}  // namespace calendarscaletest
