/*
 * Lays the calendar's days out as one continuous grid of week rows and keeps the view resting on a
 * single month. Prepare gives months and days their commands, Arrange computes the rectangles and
 * scrolls to the current date's month, and SetViewRect turns a requested scroll into the month
 * that fills most of it, writing that month back into the style's current date. The opacities
 * follow that date, so they are set anew when it changes. Object rectangles are relative to the
 * view, while the view and scroll rectangles count from the top of the content.
 */
#include "browser/view/BbUIArrangerMonth.h"

#include <algorithm>
#include <vector>

#include "browser/view/BbUIDrawVisitorCalendar.h"
#include "browser/view/BbUIObjectCalendar.h"
#include "browser/view/BbUIRowTable.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyleCalendar.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "platform/XpDateTime.h"

namespace {

// The random day of the picture change is only a matter of looks: a fixed seed keeps runs alike.
constexpr uint32_t kDefaultSeed = 20080517;

// False without an application or a configuration, so the pictures then stay as they are.
bool ChangesPicturesByItself() {
    const FfApplication* app = FfGetApplication();
    const FfConfiguration* configuration = app != nullptr ? app->GetConfiguration() : nullptr;
    return configuration != nullptr && configuration->IsChangingThumbnailAutomaticallyOnMonthView();
}

}  // namespace

BbUIArrangerMonth::BbUIArrangerMonth(BbUIStyleCalendar* style)
    : BbUIArrangerCalendar(style), random_(kDefaultSeed) {}

BbUIArrangerMonth::~BbUIArrangerMonth() = default;

void BbUIArrangerMonth::Prepare(bool) {
    AssertStyleLocked();
    (void)PrepareMonths([](BbUIObjectMonth& month, const XpSharedPtr<BbUIObject>&,
                           BbUIObjectComposite& layer4) {
        month.SetFlagsWord(BbUIFlag::kRightPressCommand);
        // A right press on a month leads to the year view; the packed date names the month's first
        // day.
        month.SetGestureCommand(kBbUIGestureRightPress, BbUICalendarCommand::kYearView,
                                BbUIStyleCalendar::PackDate(month.GetYear(), month.GetMonth(), 1));
        for (const XpSharedPtr<BbUIObject>& dayObject : month.GetChildVector()) {
            auto* day = static_cast<BbUIObjectDay*>(dayObject.get());
            day->SetFlagsWord(BbUIFlag::kMouseTarget | BbUIFlag::kCommandButton);
            day->SetCommand(
                BbUICalendarCommand::kDayView,
                BbUIStyleCalendar::PackDate(month.GetYear(), month.GetMonth(), day->GetDay()));
            // The month and layer 4 hold the same day object, so the rectangle Arrange gives it
            // holds for both.
            layer4.AddChild(dayObject);
        }
    });
}

int32_t BbUIArrangerMonth::Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                   XpRect& scroll, BbUIExtraInfo*) {
    AssertStyleLocked();
    BbUIStyleCalendar& style = Calendar();
    const int32_t W = layout.GetWidth() - kStripWidth;
    const int32_t H = view.GetHeight();
    const int32_t rowsHeight = H - kHeaderHeight;
    const int32_t firstWeekday = FirstWeekday();
    content = XpRect(0, 0, W, 0);
    // The view goes back to the origin while the rectangles are computed; the base's SetViewRect
    // below then takes it to the scroll place.
    GetViewRectRef() = XpRect(0, 0, W, rowsHeight);
    scroll = XpRect(0, 0, W, rowsHeight);
    SetItemSize(XpPoint(W / 7, rowsHeight / 6));
    const XpDateTime& date = style.GetCurrentDate();
    const int32_t currentYear = date.GetYear();
    const int32_t currentMonth = date.GetMonth();
    int32_t y = kHeaderHeight;
    const XpSharedPtr<BbUIObjectComposite> years = style.GetYears();
    if (years) {
        for (const XpSharedPtr<BbUIObject>& yearObject : years->GetChildVector()) {
            auto* year = static_cast<BbUIObjectYear*>(yearObject.get());
            const int32_t sy = StartColumn(year->GetFirstWeekday(), firstWeekday);
            const int32_t daysInYear = year->IsLeapYear() ? 366 : 365;
            // Counts whole weeks; the days left over lie on a row shared with the next year. A
            // leap year starting in column 1 gives (1 + 366) / 7 = 52 rows, its last 3 days stand
            // on the row after them, and the next year starts there in column 3.
            year->SetRect(XpRect(0, y, W, y + ((sy + daysInYear) / 7) * rowsHeight / 6));
            year->SetOpacity(255);
            int32_t o = 0;
            for (const XpSharedPtr<BbUIObject>& monthObject : year->GetChildVector()) {
                auto* month = static_cast<BbUIObjectMonth*>(monthObject.get());
                const int32_t s = StartColumn(month->GetFirstWeekday(), firstWeekday);
                // Six rows high whatever the month's length, so the rectangles of neighbouring
                // months overlap: o moves on by four or five rows for a month of 28 to 31 days.
                const XpRect rect(0, y + o, W, y + o + rowsHeight);
                month->SetRect(rect);
                month->SetOpacity(255);
                content.top = std::min(content.top, rect.top);
                content.bottom = std::max(content.bottom, rect.bottom);
                if (year->GetYear() == currentYear && month->GetMonth() == currentMonth) {
                    // The header height is taken off, so the first month scrolls to 0. If no month
                    // matches the current date, the view stays at the top.
                    scroll.Offset(rect.left, rect.top - kHeaderHeight);
                }
                const int32_t days = static_cast<int32_t>(month->GetChildCount());
                for (const XpSharedPtr<BbUIObject>& dayObject : month->GetChildVector()) {
                    auto* day = static_cast<BbUIObjectDay*>(dayObject.get());
                    // The day's slot counted from the start of the month's first row: with s = 3,
                    // day 12 has t = 14, which is column 0 of row 2.
                    const int32_t t = s + day->GetDay() - 1;
                    // Multiplying before dividing lets a cell's right edge equal its neighbour's
                    // left edge and the seventh cell end at W: for W = 100 the first two cells are
                    // 0 to 14 and 14 to 28.
                    XpRect cell(t % 7 * W / 7, t / 7 * rowsHeight / 6, (t % 7 + 1) * W / 7,
                                (t / 7 + 1) * rowsHeight / 6);
                    cell.Offset(rect.left, rect.top);
                    day->SetRect(cell);
                }
                // Whole rows count here: s = 3 and 31 days give 34 / 7 = 4 rows, and the next
                // month starts in column 6 of the fifth row, beside this month's last days.
                o += ((s + days) / 7) * rowsHeight / 6;
            }
            y += o;
        }
    }
    // The days' rows take their cells and opacities as the days come near the view.
    SetDayOpacities();
    BeginDayRows(true);
    if (const XpSharedPtr<BbUIObjectComposite> widgets = style.GetWidgets()) {
        if (const XpSharedPtr<BbUIObject> band = widgets->GetChild(0)) {
            band->SetRect(XpRect(0, 0, W, kHeaderHeight));
            band->SetOpacity(255);
        }
    }
    PlaceNavigationStrip(W, H, layout.GetWidth(), true);
    (void)BbUIArranger::SetViewRect(scroll);
    // Comes after the base has taken the scroll rectangle, since the rows to place are those near
    // that view. The base is called directly because this class's SetViewRect would choose a month
    // by area and could change the current date in the middle of the layout.
    PlaceRowsNearView();
    return 0;
}

void BbUIArrangerMonth::UpdateOpacities() {
    SetDayOpacities();
    // The days' rows take their cells and opacities as the days come near the view.
    BeginDayRows(true);
    PlaceRowsNearView();
}

void BbUIArrangerMonth::SetDayOpacities() {
    BbUIStyleCalendar& style = Calendar();
    const XpSharedPtr<BbUIObjectComposite> years = style.GetYears();
    if (!years) {
        return;
    }
    const XpDateTime& date = style.GetCurrentDate();
    const int32_t currentYear = date.GetYear();
    const int32_t currentMonth = date.GetMonth();
    for (const XpSharedPtr<BbUIObject>& yearObject : years->GetChildVector()) {
        auto* year = static_cast<BbUIObjectYear*>(yearObject.get());
        for (const XpSharedPtr<BbUIObject>& monthObject : year->GetChildVector()) {
            auto* month = static_cast<BbUIObjectMonth*>(monthObject.get());
            // The days carry the fade; Arrange leaves years and months at 255.
            const int32_t v =
                year->GetYear() == currentYear && month->GetMonth() == currentMonth ? 255 : 128;
            for (const XpSharedPtr<BbUIObject>& dayObject : month->GetChildVector()) {
                dayObject->SetOpacity(v);
            }
        }
    }
}

bool BbUIArrangerMonth::SetViewRect(const XpRect& rect) {
    BbUIStyleCalendar& style = Calendar();
    const XpSharedPtr<BbUIObjectComposite> years = style.GetYears();
    if (!years) {
        return false;
    }
    const XpRect& current = GetViewRectRef();
    XpRect inView = rect;
    // Turns the request into the objects' coordinates, which are relative to the present view:
    // with the view at 600, a request for 700 becomes 100.
    inView.Offset(-current.left, -current.top);
    const BbUIObjectMonth* winner = nullptr;
    int64_t best = 0;
    for (const XpSharedPtr<BbUIObject>& yearObject : years->GetChildVector()) {
        if (!XpRect::Intersects(yearObject->GetRect(), inView)) {
            continue;
        }
        for (const XpSharedPtr<BbUIObject>& monthObject :
             static_cast<BbUIObjectYear*>(yearObject.get())->GetChildVector()) {
            XpRect common;
            if (!common.Intersect(monthObject->GetRect(), inView)) {
                continue;
            }
            const int64_t area = int64_t{common.GetWidth()} * common.GetHeight();
            // Strictly greater, so of two months with equal areas the earlier one wins.
            if (area > best) {
                best = area;
                winner = static_cast<const BbUIObjectMonth*>(monthObject.get());
            }
        }
    }
    if (winner == nullptr) {
        return false;
    }
    // The way back to content coordinates, leaving room for the header: with the view at 600, a
    // month at 132 and a header of 32 give 700. It is computed before the base call, which moves
    // the view that current refers to.
    const XpRect target(XpPoint(winner->GetRect().left + current.left,
                                winner->GetRect().top - kHeaderHeight + current.top),
                        rect.GetSize());
    const bool moved = BbUIArranger::SetViewRect(target);
    const XpDateTime& date = style.GetCurrentDate();
    // Year and month follow the view, while day and time are passed on as they were. The opacities
    // come last, since they read the date just set.
    if (winner->GetYear() != date.GetYear() || winner->GetMonth() != date.GetMonth()) {
        style.SetCurrentDateParts(winner->GetYear(), winner->GetMonth(), date.GetDay(),
                                  date.GetHour(), date.GetMinute(), date.GetSecond(), true);
        UpdateOpacities();
    }
    return moved;
}

bool BbUIArrangerMonth::Tick(int32_t frame) {
    // The frame is tested first, so the configuration is not asked on the 29 frames between.
    if (frame % 30 != 0 || !ChangesPicturesByItself()) {
        return false;
    }
    BbUIStyleCalendar& style = Calendar();
    const XpDateTime& date = style.GetCurrentDate();
    const BbUIObjectMonth* month = style.FindMonth(date.GetYear(), date.GetMonth());
    if (month == nullptr) {
        return false;
    }
    std::vector<BbUIObjectDay*> days;
    for (const XpSharedPtr<BbUIObject>& dayObject : month->GetChildVector()) {
        auto* day = static_cast<BbUIObjectDay*>(dayObject.get());
        if (day->GetContentsCount() > 0) {
            days.push_back(day);
        }
    }
    if (days.empty()) {
        return false;
    }
    BbUIObjectDay& day = *days[random_() % days.size()];
    const BbUIRowTable* table = style.Table();
    if (table == nullptr) {
        return false;
    }
    const uint32_t first = day.GetFirstRow();
    const size_t n = std::min<size_t>(day.GetContentsCount(), table->GetRowCount() - first);
    const size_t shown = static_cast<size_t>(std::max(0, day.GetShownIndex()));
    size_t found = shown;
    // Searches in a circle from the picture after the shown one: with n = 4 and shown = 2 the
    // order is 3, 0, 1, 2. The turn ends on the shown picture itself, so found stays equal to
    // shown when no other row is visible. With n = 0 the modulo is not reached.
    for (size_t k = 1; k <= n; ++k) {
        const size_t i = (shown + k) % n;
        if (table->IsRowVisible(static_cast<uint32_t>(first + i))) {
            found = i;
            break;
        }
    }
    if (found == shown) {
        return false;
    }
    // The new picture becomes opaque, the former one drops to 1 and the day's others to 0.
    for (size_t i = 0; i < n; ++i) {
        style.SetRowOpacity(static_cast<uint32_t>(first + i), i == found   ? 255
                                                              : i == shown ? 1
                                                                           : 0);
    }
    day.SetShownIndex(static_cast<int32_t>(found));
    style.UpdateVisible();
    return true;
}

XpPoint BbUIArrangerMonth::GetScrollDelta(XpPoint& out, BbUIObject* object) {
    out = XpPoint(0, 0);
    // Casting a null object gives null, so it yields (0, 0) like anything else that is not a day.
    // A day yields the distance that brings its month to rest just under the header.
    if (const auto* day = dynamic_cast<const BbUIObjectDay*>(object)) {
        if (day->GetMonthObject() != nullptr) {
            out.y = day->GetMonthObject()->GetRect().top - kHeaderHeight;
        }
    }
    return out;
}

void BbUIArrangerMonth::Draw(BbUIScreen* target, const XpRect& clip, bool final) {
    AssertStyleLocked();
    if (target == nullptr || target->GetPixmap() == nullptr) {
        return;
    }
    BbUIDrawVisitorMonth visitor;
    RunPasses(visitor, target, clip, final, 0, false);
}
