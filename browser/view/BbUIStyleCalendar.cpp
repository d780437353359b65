/*
 * Shows contents as a calendar of year, month and day objects over one date-ordered row table,
 * where a day holds just the first row and the length of its run. A change to the rows goes
 * through sorting, RefileDays, which gives the days their runs, and RecountVisible, which counts
 * the shown rows by date; navigation, scopes and the buttons read those counts. UpdateVisible then
 * makes objects for the rows near the view and fills the layers. Commands end in ShowDate, which
 * sets the current date and posts a request for the arrangement, and SetArrangeType completes the
 * change later. Years, table, counts and current date are shared under the style's recursive lock.
 */
#include "browser/view/BbUIStyleCalendar.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "browser/view/BbBadgeManager.h"
#include "browser/view/BbUIMoveVisitor.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectSorters.h"
#include "browser/view/BbUIObjectWidget.h"
#include "browser/view/BbUIView.h"
#include "framework/FfApplication.h"
#include "framework/XfNotification.h"
#include "platform/XpCalendarEventManager.h"
#include "platform/XpSingleLock.h"

namespace {

// The years the tree may span, both included. Contents dated outside them, or without a valid
// date, still get a row in layer 1, but they widen no range, belong to no day and enter no count.
constexpr int32_t kFirstYear = 1900;
constexpr int32_t kLastYear = 2100;
constexpr int32_t kDateTakenKey = 0x9003;
// A bit above the low byte of SelectAll's mode, so that scope and action travel in one number:
// 0x201 is kSelect limited to the current scope, 0x201 & 0xFF gives back 1.
constexpr uint32_t kScopedSelection = 0x200;

// The curves of the widgets: an ease-out with a small overshoot (A); fade in, hold, fade out
// (B); a pop with an overshoot, then a hold and a quick close (C); hold, then fade out (D).
constexpr std::array<double, 13> kCurveA = {0,    0.33, 0.55, 0.7,  0.8,   0.87, 0.92,
                                            0.95, 0.98, 1.0,  1.02, 1.005, 1.0};

// Entries 0 to 10 stay 0, 11 to 19 rise from 0.1 to 0.9, 20 to 39 hold 1 and 40 to 49 fall from
// 0.9 to 0. Navigate depends on entry 20 being the start of the hold: it puts a widget that is
// still showing back there.
std::array<double, 50> CurveB() {
    std::array<double, 50> c{};
    for (int i = 11; i <= 19; ++i) {
        c[static_cast<size_t>(i)] = (i - 10) / 10.0;
    }
    for (int i = 20; i <= 39; ++i) {
        c[static_cast<size_t>(i)] = 1.0;
    }
    for (int i = 40; i <= 49; ++i) {
        c[static_cast<size_t>(i)] = (49 - i) / 10.0;
    }
    return c;
}

// The eight listed values end in the overshoot of 1.1 at entry 7; the hold starts at 8 and the
// close takes the last two entries. The length matches the other 50-entry curves because Navigate
// gives the box and the bar one common position.
std::array<double, 50> CurveC() {
    std::array<double, 50> c{0, 0.05, 0.1, 0.2, 0.35, 0.55, 0.8, 1.1};
    for (int i = 8; i <= 47; ++i) {
        c[static_cast<size_t>(i)] = 1.0;
    }
    c[48] = 0.5;
    c[49] = 0.0;
    return c;
}

std::array<double, 50> CurveD() {
    std::array<double, 50> c{};
    for (int i = 0; i <= 39; ++i) {
        c[static_cast<size_t>(i)] = 1.0;
    }
    for (int i = 40; i <= 49; ++i) {
        c[static_cast<size_t>(i)] = (49 - i) / 10.0;
    }
    return c;
}

XpDateTime DateTaken(const BbContents* contents) {
    return contents != nullptr ? contents->GetOriginalDateTime() : XpDateTime();
}

// The fields mean something only while valid is true; whoever takes a DateParts tests that first
// or, like ScopeOf, replaces the year by one that no date has.
struct DateParts {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    bool valid = false;
};

DateParts PartsOf(const XpDateTime& date) {
    DateParts p;
    p.valid = date.GetParts(&p.year, &p.month, &p.day, &p.hour, &p.minute, &p.second);
    return p;
}

XpDateTime MidnightOf(const XpDateTime& date) {
    const DateParts p = PartsOf(date);
    return p.valid ? XpDateTime(p.year, p.month, p.day, 0, 0, 0) : XpDateTime();
}

// The three arguments of ModifyFlagsChanged are the bits to set, to clear and to toggle, in this
// order. An action outside the three modes leaves the object as it is.
void ApplySelection(BbUIObject& object, int32_t action) {
    switch (action) {
        case BbUISelectMode::kSelect:
            (void)object.ModifyFlagsChanged(BbUIFlag::kSelected, 0, 0);
            break;
        case BbUISelectMode::kClear:
            (void)object.ModifyFlagsChanged(0, BbUIFlag::kSelected, 0);
            break;
        case BbUISelectMode::kInvert:
            (void)object.ModifyFlagsChanged(0, 0, BbUIFlag::kSelected);
            break;
        default:
            break;
    }
}

}  // namespace

// The current date is read through clock_, so clock_ has to be declared before currentDate_ in the
// class: members are initialised in declaration order, whatever the order here. A null clock falls
// back to the system time. The year arranger is current from the start, so an arrange type exists
// before any tree does.
BbUIStyleCalendar::BbUIStyleCalendar(BbUICalendarClock clock)
    : clock_(clock != nullptr ? clock : &XpDateTime::GetCurrentTime),
      currentDate_(clock_()),
      yearArranger_(this),
      monthArranger_(this),
      dayArranger_(this) {
    SetArranger(&yearArranger_);
}

BbUIStyleCalendar::~BbUIStyleCalendar() = default;

// The result is empty when the data is empty or of another type, so callers test it before they
// read the value.
XpSharedPtr<XfData<BbUINavigatorData>> BbUIStyleCalendar::GetNavigatorData(
    const XpSharedPtr<XfObject>& data) {
    return XpDynamicPointerCast<XfData<BbUINavigatorData>>(data);
}

// The index is a position in the order in which BuildWidgets adds its children. The pointer is
// borrowed from the composite, and null is returned before the tree is built, after Reset and past
// the end.
BbUIObject* BbUIStyleCalendar::WidgetAt(uint32_t index) const {
    if (!widgets_ || index >= widgets_->GetChildCount()) {
        return nullptr;
    }
    return widgets_->GetChildVector()[index].get();
}

// The order of the AddChild calls is a contract: WidgetAt finds the widgets by position and
// Navigate casts what it finds with static_cast. A child inserted in the middle would make those
// casts hit another type, such as a button. The indexes in the class must change together with
// this order.
XpSharedPtr<BbUIObjectComposite> BbUIStyleCalendar::BuildWidgets() const {
    BbBadgeManager* badges = GetDrawResources().badges;
    const auto badge = [&](uint32_t index) {
        return badges != nullptr ? badges->GetBadge(index) : XpSharedPtr<XpPixmapBase>();
    };
    // Static, because the widgets are handed bare pointers into these arrays: the data must
    // outlive the widgets, and trees built later use the same arrays.
    static const std::array<double, 50> kCurveB = CurveB();
    static const std::array<double, 50> kCurveC = CurveC();
    static const std::array<double, 50> kCurveD = CurveD();
    const auto widget = [](int32_t id) { return XpMakeShared<BbUIObjectWidget>(id); };
    // Target and drawn rectangle are set alike, so the object rests at that place instead of
    // gliding there from an empty rectangle.
    const auto place = [](BbUIObject& object, const XpRect& rect) {
        object.SetRect(rect);
        object.SetDrawRect(rect);
    };
    auto composite = XpMakeShared<BbUIObjectComposite>();
    composite->ReserveChildren(10);
    composite->AddChild(widget(1));
    auto strip = widget(2);
    strip->SetRectCurve(kCurveA.data(), static_cast<int32_t>(kCurveA.size()));
    composite->AddChild(strip);
    const XpRect tileStarts[] = {XpRect(2000, -1000, 2000, -1000), XpRect(2000, 2000, 2000, 2000)};
    // Three tiles for two resting places: the third is the spare that Navigate sends out of the
    // strip while the other two move up or down by one place. It gets its rectangles there, so no
    // start is placed for it here.
    for (int i = 0; i < 3; ++i) {
        auto tile = widget(3);
        tile->SetRectCurve(kCurveA.data(), static_cast<int32_t>(kCurveA.size()));
        if (i < 2) {
            place(*tile, tileStarts[i]);
        }
        tile->SetImage(badge(BbBadgeManager::kNavigatorSeparator));
        composite->AddChild(tile);
    }
    auto box = widget(4);
    box->SetRectCurve(kCurveB.data(), 50);
    box->SetOpacityCurve(kCurveB.data(), 50);
    box->SetImage(badge(BbBadgeManager::kNavigatorPopup));
    composite->AddChild(box);
    auto bar = widget(5);
    bar->SetRectCurve(kCurveC.data(), 50);
    bar->SetOpacityCurve(kCurveD.data(), 50);
    composite->AddChild(bar);
    const struct {
        int32_t command;
        uint32_t image;
        int32_t y;
    } buttons[] = {
        {BbUICalendarCommand::kPrevious, BbBadgeManager::kNavigatorButtonPrevious, -10000},
        {BbUICalendarCommand::kNext, BbBadgeManager::kNavigatorButtonNext, 10000}};
    for (const auto& b : buttons) {
        auto button = XpMakeShared<BbUIObjectButton>();
        button->SetFlagsWord(BbUIFlag::kCommandButton | BbUIFlag::kSelectedWhilePressed);
        button->SetCommand(b.command, 0);
        button->SetImage(badge(b.image));
        place(*button, XpRect(0, b.y, 0, b.y));
        composite->AddChild(button);
    }
    auto empty = widget(6);
    empty->SetFlagsWord(BbUIFlag::kRightPressCommand);
    composite->AddChild(empty);
    return composite;
}

// Holidays are marked while the year is made, so years that InsertContents adds later get them as
// well. Without an application or an event manager the year simply has none, and a month or day
// number that the year lacks is passed over.
XpSharedPtr<BbUIObjectYear> BbUIStyleCalendar::BuildYear(int32_t year) const {
    auto object = XpMakeShared<BbUIObjectYear>(year);
    const FfApplication* app = FfGetApplication();
    const XpCalendarEventManager* events =
        app != nullptr ? app->GetCalendarEventManager() : nullptr;
    if (events != nullptr) {
        for (const auto& [month, days] : events->GetEventsOfYear(year, kXpCalendarHoliday)) {
            BbUIObjectMonth* m = object->GetMonthObject(month);
            for (const auto& entry : days) {
                if (BbUIObjectDay* d = m != nullptr ? m->GetDayObject(entry.first) : nullptr) {
                    d->SetHoliday(true);
                }
            }
        }
    }
    return object;
}

// Used for objects the table makes on demand and for those InsertContents makes at once. An object
// made while the day view is already showing missed that view's preparation, so it receives the
// click command here; in the year and month views it is left without one.
XpSharedPtr<BbUIObjectContentsWithMetas> BbUIStyleCalendar::CreateContentsObject(
    const XpSharedPtr<BbContents>& contents) const {
    XpSharedPtr<BbUIObjectContentsWithMetas> object = CreateObjectWithScenes(contents);
    if (GetArrangeType() == BbUIArrangeType::kCalendarDay) {
        // As the day view's preparation makes every object it lays out a click target.
        object->SetCommand(kBbUICommandContentsClicked, 0);
        for (uint32_t i = 0; i < object->GetMetaCount(); ++i) {
            BbUIObjectContentsMeta* meta = object->GetMetaPtr(i);
            meta->SetFlagsWord(BbUIFlag::kMouseTarget);
            meta->SetCommand(kBbUICommandContentsClicked, 0);
        }
    }
    return object;
}

// A borrowed pointer to layer 1 in its real type, set by BuildTree and null before it and after
// Reset, which is why users of it test for null.
BbUIRowTable* BbUIStyleCalendar::Table() const {
    return table_;
}

// Gives each day its run of rows again, from scratch. It must follow any sort, insertion or
// removal, since those shift row indexes and leave the days pointing at other contents. Rows 0 to
// 2 dated 5 May and row 3 dated 6 May become SetRows(this, 0, 3) and SetRows(this, 3, 1).
void BbUIStyleCalendar::RefileDays() {
    if (years_) {
        for (const XpSharedPtr<BbUIObject>& year : years_->GetChildVector()) {
            for (const XpSharedPtr<BbUIObject>& month :
                 static_cast<BbUIObjectYear*>(year.get())->GetChildVector()) {
                for (const XpSharedPtr<BbUIObject>& day :
                     static_cast<BbUIObjectMonth*>(month.get())->GetChildVector()) {
                    static_cast<BbUIObjectDay*>(day.get())->ClearRows();
                }
            }
        }
    }
    BbUIRowTable* table = Table();
    if (table == nullptr) {
        return;
    }
    // The rows are in date order: the rows of a day come in one run.
    const uint32_t n = table->GetRowCount();
    timeKeys_.assign(n, 0);
    const XpDateTime lowest(kFirstYear, 1, 1, 0, 0, 0);
    const XpDateTime beyond(kLastYear + 1, 1, 1, 0, 0, 0);
    // The bounds start crossed, the minimum above the maximum. If no row has a date the tree can
    // hold they stay crossed, which BuildRange takes as the sign to show the present year.
    refiledMin_ = XpDateTime(9999, 1, 1, 0, 0, 0);
    refiledMax_ = XpDateTime(100, 1, 1, 0, 0, 0);
    // Reads a row's date once and takes three things from it: the time key, the range and the
    // parts. The key orders times within a day, 13:05:09 giving 13 * 65536 + 5 * 256 + 9 = 853257;
    // a row without a valid date gets 0, as midnight does.
    const auto partsAt = [&](uint32_t row) {
        const XpDateTime date = DateTaken(table->GetContentsPointer(row));
        const DateParts p = PartsOf(date);
        timeKeys_[row] = p.valid ? p.hour * 65536 + p.minute * 256 + p.second : 0;
        if (p.valid) {
            // Each bound checks one side only, and that is enough: when minimum <= maximum, both
            // lie from 1900 to 2100. A lone row of 1850 moves just the maximum, so the bounds stay
            // crossed and count as no range.
            if (date < refiledMin_ && date >= lowest) {
                refiledMin_ = date;
            }
            if (date > refiledMax_ && date < beyond) {
                refiledMax_ = date;
            }
        }
        return p;
    };
    uint32_t at = 0;
    // The loop reads one row ahead. The row that ends a run is already in `next` and opens the
    // following run, so no date is read twice. A row without a valid date forms a run of its own
    // and is given to no day.
    DateParts next = n > 0 ? partsAt(0) : DateParts();
    daysHoldFiledRows_ = true;
    while (at < n) {
        const DateParts p = next;
        uint32_t end = at + 1;
        for (; end < n; ++end) {
            next = partsAt(end);
            if (!p.valid || !next.valid || next.year != p.year || next.month != p.month ||
                next.day != p.day) {
                break;
            }
        }
        BbUIObjectDay* day = p.valid ? FindDay(p.year, p.month, p.day) : nullptr;
        // A day takes one run. When a second run of the same day turns up, or the tree has no such
        // day although the year is in the span, the flag drops and RecountVisible reads the rows'
        // dates instead of trusting the days.
        if (day != nullptr && day->GetContentsCount() == 0) {
            day->SetRows(this, at, end - at);
        } else if (p.valid && p.year >= kFirstYear && p.year <= kLastYear) {
            daysHoldFiledRows_ = false;  // a filed run outside the days' runs
        }
        at = end;
    }
}

// Takes the rectangle in view coordinates. The table keeps it in the coordinates of the whole
// layout, so the view's origin is added: with the view at top 500, a rectangle at top 20 is stored
// at 520. The row's object, if there is one, stays in view coordinates. Opacity is clamped first
// because the row holds it in one byte.
void BbUIStyleCalendar::PlaceRow(uint32_t row, const XpRect& rect, int32_t opacity) {
    BbUIRowTable* table = Table();
    if (table == nullptr || row >= table->GetRowCount()) {
        return;
    }
    const XpRect& v = GetViewRect();
    BbUIRow& place = table->GetRowMutable(row);
    place.rect = rect;
    place.rect.Offset(v.left, v.top);
    place.opacity = static_cast<uint8_t>(std::clamp(opacity, 0, 255));
    if (BbUIObject* object = table->GetObjectAt(row)) {
        object->SetRect(rect);
        object->SetOpacity(opacity);
    }
}

// Row and object are changed together, as in PlaceRow; an object made later would otherwise start
// from an outdated opacity in the row.
void BbUIStyleCalendar::SetRowOpacity(uint32_t row, int32_t opacity) {
    BbUIRowTable* table = Table();
    if (table == nullptr || row >= table->GetRowCount()) {
        return;
    }
    table->GetRowMutable(row).opacity = static_cast<uint8_t>(std::clamp(opacity, 0, 255));
    if (BbUIObject* object = table->GetObjectAt(row)) {
        object->SetOpacity(opacity);
    }
}

// Builds layer 4 anew from the rows that have an object at present. The indexes are sorted because
// the table's list need not be in row order. A movie's scenes follow directly behind it, an
// arrangement that OnRowObjectMade relies on to find the end of a movie's targets.
void BbUIStyleCalendar::RefreshContentsTargets() {
    const XpSharedPtr<BbUIObjectComposite> layer4 = GetLayer4();
    BbUIRowTable* table = Table();
    if (!layer4 || table == nullptr) {
        return;
    }
    layer4->RemoveAll();
    // In row order.
    std::vector<uint32_t> made = table->GetObjectIndexes();
    std::sort(made.begin(), made.end());
    for (const uint32_t row : made) {
        const XpSharedPtr<BbUIObject> child = table->GetChild(row);
        if (!child) {
            continue;
        }
        layer4->AddChild(child);
        if (const auto* movie = dynamic_cast<const BbUIObjectContentsWithMetas*>(child.get())) {
            for (uint32_t i = 0; i < movie->GetMetaCount(); ++i) {
                layer4->AddChild(movie->GetMeta(i));
            }
        }
    }
}

// Called with the style's lock held. Suppose row 3 is a movie with two scenes at positions 0 to 2
// and row 8 has an object at 3. A new object for row 5 looks back past row 4, finds row 3 at
// position 0, steps over both scenes and goes in at 3, before row 8. Without an earlier object it
// goes first.
void BbUIStyleCalendar::OnRowObjectMade(uint32_t index, const XpSharedPtr<BbUIObject>& object) {
    BbUIRowTable* table = Table();
    const XpSharedPtr<BbUIObjectComposite> layer4 = GetLayer4();
    if (table != nullptr && object && layer4 && GetArrangeType() == BbUIArrangeType::kCalendarDay) {
        // Into layer 4 after the targets of the nearest earlier row with an object, so that
        // layer 4 stays in row order; such an object has no scenes (a movie with scenes keeps
        // its object all along).
        const BbUIObjectVector& targets = layer4->GetChildVector();
        size_t at = 0;
        for (uint32_t row = index; row-- > 0;) {
            const BbUIObject* before = table->GetObjectAt(row);
            if (before == nullptr) {
                continue;
            }
            const auto found =
                std::find_if(targets.begin(), targets.end(),
                             [&](const XpSharedPtr<BbUIObject>& t) { return t.get() == before; });
            if (found != targets.end()) {
                at = static_cast<size_t>(found - targets.begin()) + 1;
                while (at < targets.size() &&
                       dynamic_cast<const BbUIObjectContentsMeta*>(targets[at].get()) != nullptr) {
                    ++at;
                }
            }
            break;
        }
        layer4->InsertChild(object, static_cast<int32_t>(at));
    }
}

// Visits the days that touch the area, in date order. A year or month outside the area is skipped
// with everything in it, so this depends on the arrangers giving a year a rectangle that covers
// its months and a month one that covers its days. The casts hold because BuildRange and
// InsertContents put nothing but years here.
template <typename Visit>
void BbUIStyleCalendar::ForDaysIn(const XpRect& area, Visit visit) const {
    if (!years_) {
        return;
    }
    for (const XpSharedPtr<BbUIObject>& year : years_->GetChildVector()) {
        if (!XpRect::Intersects(year->GetRect(), area)) {
            continue;
        }
        for (const XpSharedPtr<BbUIObject>& month :
             static_cast<BbUIObjectYear*>(year.get())->GetChildVector()) {
            if (!XpRect::Intersects(month->GetRect(), area)) {
                continue;
            }
            for (const XpSharedPtr<BbUIObject>& day :
                 static_cast<BbUIObjectMonth*>(month.get())->GetChildVector()) {
                if (XpRect::Intersects(day->GetRect(), area)) {
                    visit(*static_cast<BbUIObjectDay*>(day.get()));
                }
            }
        }
    }
}

// Makes objects for rows near the view and drops those no longer needed, so that their number
// follows the window and not the size of the table. UpdateVisible calls it after emptying layer 3
// and before filling it; both steps matter to the reference counts tested below.
void BbUIStyleCalendar::UpdateObjects() {
    BbUIRowTable* table = Table();
    if (table == nullptr || !years_) {
        return;
    }
    const XpRect& v = GetViewRect();
    const XpPoint origin(v.left, v.top);
    // At least 1, so that a view without size still gives a window that rectangles can intersect.
    const int32_t w = std::max(1, v.GetWidth());
    const int32_t h = std::max(1, v.GetHeight());
    const uint32_t n = table->GetRowCount();
    const bool day = GetArrangeType() == BbUIArrangeType::kCalendarDay;
    // The view and a screen above and below it (the neighbour years of the year view, months of
    // the month view), in the day view three (as far as the keys look for the next picture), in
    // view coordinates and in those of the rows.
    const int32_t screens = day ? 3 : 1;
    // For a view of 800 x 600 this is (-800, -600, 1600, 1200) in the year and month views and
    // (-800, -1800, 1600, 2400) in the day view. It reaches beyond the half screen of
    // UpdateVisible, so objects exist before they enter layer 3.
    const XpRect window(-w, -screens * h, 2 * w, (screens + 1) * h);
    XpRect inRows = window;
    inRows.Offset(origin.x, origin.y);
    // The wanted rows, without a walk over every row: those of the days near the view.
    std::vector<uint32_t> wanted;
    bool changed = false;
    const auto want = [&](uint32_t row) {
        wanted.push_back(row);
        if (table->GetObjectAt(row) == nullptr) {
            (void)table->MakeObject(row, origin);
            changed = true;
        }
    };
    auto* arranger = dynamic_cast<BbUIArrangerCalendar*>(GetArranger());
    ForDaysIn(window, [&](BbUIObjectDay& filed) {
        // Rows the arrangement left to be placed near the view take their day's cell now.
        if (arranger != nullptr) {
            // Has to come before the rows' rectangles are read below: a row not yet placed would
            // be tested at an outdated position and might get no object.
            arranger->PlaceDayRows(filed);
        }
        const uint32_t end = std::min(filed.GetFirstRow() + filed.GetContentsCount(), n);
        for (uint32_t row = filed.GetFirstRow(); row < end; ++row) {
            const BbUIRow& place = table->GetRow(row);
            // A row with opacity 0 gets no object however near it lies. The rectangle is in row
            // coordinates, hence the shifted window.
            if (place.opacity > 0 && XpRect::Intersects(place.rect, inRows)) {
                want(row);
            }
        }
    });
    if (day) {
        // The first and last shown rows keep theirs, for the keys that go to either end.
        for (uint32_t row = 0; row < n; ++row) {
            if (table->GetRow(row).opacity > 0 && table->IsRowVisible(row)) {
                want(row);
                break;
            }
        }
        for (uint32_t row = n; row-- > 0;) {
            if (table->GetRow(row).opacity > 0 && table->IsRowVisible(row)) {
                want(row);
                break;
            }
        }
    }
    // An object is dropped only when the table (and layer 4 in the day view) alone hold it: the
    // focus, the selection base and whatever the view keeps (a pressed object) stay.
    const XpSharedPtr<BbUIObject> focus = GetFocusObject();
    const XpSharedPtr<BbUIObject> base = GetSelectionBase();
    // The number of references an idle object has: the table's own, and in the day view also that
    // of layer 4. A new place that holds these objects for long must be counted here, or nothing
    // would be dropped any more.
    const long held = day ? 2 : 1;
    // binary_search below needs the order; rows are added day by day and, in the day view, the
    // first and last shown rows at the end.
    std::sort(wanted.begin(), wanted.end());
    const BbUIObjectVector& children = table->GetChildVector();
    // A copy: a drop changes the table's list.
    const std::vector<uint32_t> made = table->GetObjectIndexes();
    for (const uint32_t row : made) {
        // A reference and not a copy: a copied pointer would add one to use_count, and every
        // object would then look as if somebody else held it.
        const XpSharedPtr<BbUIObject>& child = children[row];
        if (!child || std::binary_search(wanted.begin(), wanted.end(), row) ||
            table->GetRow(row).keepsObject || child == focus || child == base ||
            child.use_count() > held) {
            continue;
        }
        table->DropObject(row);
        changed = true;
    }
    if (changed && day) {
        // Layer 4 still lists the dropped objects and lacks the new ones until it is rebuilt, so
        // this comes after both loops.
        RefreshContentsTargets();
    }
}

// Row indexes change here, so the days' runs are out of date until RefileDays has run.
void BbUIStyleCalendar::SortContentsLayer() {
    GetLock().AssertHeld();
    if (const XpSharedPtr<BbUIObjectComposite> layer1 = GetLayer1()) {
        const BbSortSpec byDate{kDateTakenKey, true};
        layer1->SortChildren(&byDate);
    }
}

// Widens the dates to whole years and makes one year object for each, without gaps, since FindYear
// computes positions from that. Dates from 4 March 2015 to 9 July 2018 give 1 January 2015 to 31
// December 2018 and four years. Crossed bounds give the present year. The new days have no rows
// until RefileDays.
void BbUIStyleCalendar::BuildRange(XpDateTime min, XpDateTime max) {
    if (min > max) {
        min = max = clock_();
    }
    rangeBegin_ = XpDateTime(min.GetYear(), 1, 1, 0, 0, 0);
    rangeEnd_ = XpDateTime(max.GetYear(), 12, 31, 23, 59, 59);
    // Keeps the current date among the contents: later than the last date it becomes the last,
    // earlier than the first or invalid it becomes the first. A date restored before the tree was
    // built is brought into range here.
    if (currentDate_ > max || currentDate_ < min || !currentDate_.IsValid()) {
        currentDate_ = currentDate_ > max && currentDate_.IsValid() ? max : min;
    }
    years_->RemoveAll();
    const int32_t first = rangeBegin_.GetYear();
    const int32_t last = rangeEnd_.GetYear();
    years_->ReserveChildren(static_cast<uint32_t>(last - first + 1));
    for (int32_t year = first; year <= last; ++year) {
        years_->AddChild(BuildYear(year));
    }
}

// The order of the steps counts: rows are sorted before the range is taken from their ends, the
// years exist before RefileDays, the counts before Navigate reads them, and the widgets before
// Navigate fills them. The lock is recursive, so Reset may take it again. An empty pointer for the
// contents gives an empty calendar of the present year.
void BbUIStyleCalendar::BuildTree(const XpSharedPtr<BbContentsVector>& contents) {
    XpSingleLock lock(&GetLock());
    if (IsReady()) {
        Reset();
    }
    const XpDateTime lowest(kFirstYear, 1, 1, 0, 0, 0);
    const XpDateTime beyond(kLastYear + 1, 1, 1, 0, 0, 0);
    // The rows of every contents in date order; objects only for those near the view
    // (UpdateVisible).
    const auto layer1 = XpMakeShared<BbUIRowTable>(
        BbUIObjectSorters::MakeContentsSorter(),
        [this](const XpSharedPtr<BbContents>& item) { return CreateContentsObject(item); });
    if (contents) {
        layer1->ReserveRows(static_cast<uint32_t>(contents->size()));
        for (const XpSharedPtr<BbContents>& item : *contents) {
            if (item) {
                layer1->AddRow(item, 0);
            }
        }
    }
    const BbSortSpec byDate{kDateTakenKey, true};
    layer1->SortChildren(&byDate);
    // The earliest date from 1900 on and the latest before 2101: in date order, those of the
    // first and the last such rows (RefileDays reads every row's date and checks them).
    XpDateTime min(9999, 1, 1, 0, 0, 0);
    XpDateTime max(100, 1, 1, 0, 0, 0);
    const uint32_t n = layer1->GetRowCount();
    // Only the rows at either end are read: rows without a valid date or before 1900 are passed
    // over from the front, those without one or from 2101 on from the back. If no row qualifies, a
    // bound keeps its start value.
    for (uint32_t row = 0; row < n; ++row) {
        const XpDateTime d = DateTaken(layer1->GetContentsPointer(row));
        if (d.IsValid() && d >= lowest) {
            min = std::min(min, d);
            break;
        }
    }
    for (uint32_t row = n; row-- > 0;) {
        const XpDateTime d = DateTaken(layer1->GetContentsPointer(row));
        if (d.IsValid() && d < beyond) {
            max = std::max(max, d);
            break;
        }
    }
    const auto layer0 = XpMakeShared<BbUIObjectComposite>();
    years_ = XpMakeShared<BbUIObjectComposite>();
    layer0->AddChild(years_);
    layer0->AddChild(layer1);
    SetLayer(0, layer0);
    SetLayer(1, layer1);
    table_ = layer1.get();
    BuildRange(min, max);
    RefileDays();
    // The second BuildRange replaces every year object, so the runs just filed are lost with the
    // old days and have to be filed again.
    if (refiledMin_ != min || refiledMax_ != max) {
        // The order did not give them (a date the sort reads otherwise): the range of the dates
        // every row has.
        BuildRange(refiledMin_, refiledMax_);
        RefileDays();
    }
    widgets_ = BuildWidgets();
    // Layer 2 receives its three parts once. UpdateVisible empties and refills the parts
    // themselves, so the root of hit testing stays the same object for the life of the tree.
    const auto layer2 = XpMakeShared<BbUIObjectComposite>();
    const auto layer3 = XpMakeShared<BbUIObjectComposite>();
    visibleCells_ = XpMakeShared<BbUIObjectComposite>();
    buttonsLayer_ = XpMakeShared<BbUIObjectComposite>();
    layer2->AddChild(layer3);
    layer2->AddChild(visibleCells_);
    layer2->AddChild(buttonsLayer_);
    SetLayer(2, layer2);
    SetLayer(3, layer3);
    SetLayer(4, XpMakeShared<BbUIObjectComposite>());
    RecountVisible();
    SetReady(true);
    // From and to are the same date: this moves nowhere but gives the strip and the date box their
    // first data, which UpdateNavigationButtons reads in the day view.
    Navigate(currentDate_, currentDate_);
    // The buttons exist only now: they are told here whether they can move.
    UpdateNavigationButtons();
}

// Drops what belongs to the calendar before the base lets go of the layers, so that table_ does
// not outlive the layer it points into. Navigate and UpdateNavigationButtons do nothing once the
// widgets are gone. The current date is kept, so that a tree built next opens on it if its
// contents reach that far.
void BbUIStyleCalendar::Reset() {
    XpSingleLock lock(&GetLock());
    years_ = XpSharedPtr<BbUIObjectComposite>();
    widgets_ = XpSharedPtr<BbUIObjectComposite>();
    visibleCells_ = XpSharedPtr<BbUIObjectComposite>();
    buttonsLayer_ = XpSharedPtr<BbUIObjectComposite>();
    visibleCounts_.Clear();
    table_ = nullptr;
    timeKeys_.clear();
    BbUIStyle::Reset();
}

// The second half of ShowDate: it lifts the lock that ShowDate put on the view rectangle, even
// when the type stays the same. The arranger is changed before PostDateChanged, because the posted
// date is packed according to the current type. Returns whether the type differed from the
// arranger's.
bool BbUIStyleCalendar::SetArrangeType(int32_t type) {
    XpSingleLock lock(&GetLock());
    SetViewRectLocked(false);
    const bool changed = GetArranger() == nullptr || type != GetArranger()->GetArrangeType();
    if (changed) {
        if (type == BbUIArrangeType::kCalendarYear) {
            SetArranger(&yearArranger_);
        } else if (type == BbUIArrangeType::kCalendarMonth) {
            SetArranger(&monthArranger_);
        } else if (type == BbUIArrangeType::kCalendarDay) {
            SetArranger(&dayArranger_);
        }
        if (IsReady()) {
            GetArranger()->Prepare(false);
        }
        // The preparation clears the flags of objects and rows, so the filter has to mark them
        // again at the next arrangement.
        SetRefilter(true);
    }
    PostDateChanged();
    if (changed) {
        dayScroll_ = 0;
        Navigate(currentDate_, currentDate_);
        UpdateNavigationButtons();
    }
    return changed;
}

// The widgets are in none of the layers the base animates, so they need a visitor of their own.
// Both walks run in every step and the results are joined afterwards; joining them with a short
// circuit first could leave the widgets standing still.
bool BbUIStyleCalendar::StepAnimation() {
    XpSingleLock lock(&GetLock());
    if (!IsReady()) {
        return false;
    }
    bool moving = BbUIStyle::StepAnimation();
    if (widgets_) {
        BbUIMoveVisitor visitor;
        widgets_->Accept(visitor);
        moving = visitor.IsMoving() || moving;
    }
    return moving;
}

// Adds one contents without sorting or filing: the caller follows with SortContentsLayer,
// RefileDays and RecountVisible once for the whole batch. `old` is the object drawn for the same
// contents until now, or null; without one a plain row is enough, and its object is made when it
// comes near the view.
void BbUIStyleCalendar::InsertContents(const XpSharedPtr<BbContents>& contents, uint32_t flags,
                                       const BbUIObject* old) {
    BbUIRowTable* layer1 = Table();
    if (!contents || layer1 == nullptr || !years_) {
        return;
    }
    const XpDateTime date = contents->GetOriginalDateTime();
    const DateParts p = PartsOf(date);
    if (p.valid) {
        const int32_t first = rangeBegin_.GetYear();
        const int32_t last = rangeEnd_.GetYear();
        if (p.year < first && p.year >= kFirstYear) {
            // Years are added one at a time towards the new date, so none is missing in between.
            // With 2015 as the first year, a picture of 2012 puts 2014, 2013 and 2012 in front in
            // turn. FindYear would return wrong years if there were a gap.
            for (int32_t year = first - 1; year >= p.year; --year) {
                years_->InsertChild(BuildYear(year), 0);
            }
            rangeBegin_ = date;
        } else if (p.year > last && p.year <= kLastYear) {
            for (int32_t year = last + 1; year <= p.year; ++year) {
                years_->AddChild(BuildYear(year));
            }
            rangeEnd_ = date;
        }
    }
    if (old == nullptr) {
        layer1->AddRow(contents, flags);
        return;
    }
    // The old object was drawn somewhere: the new one starts there.
    const XpSharedPtr<BbUIObjectContentsWithMetas> object = CreateContentsObject(contents);
    object->SetFlagsWord(flags);
    object->SetRect(old->GetRect());
    object->SetOpacity(old->GetOpacity());
    object->SetDrawRect(old->GetDrawRect());
    object->SetDrawOpacity(old->GetDrawOpacity());
    // The scenes start from the old object's drawn rectangle too, so they move out of the movie
    // instead of appearing from an empty place.
    for (uint32_t i = 0; i < object->GetMetaCount(); ++i) {
        object->GetMetaPtr(i)->SetDrawRect(old->GetDrawRect());
    }
    layer1->AddChild(object);
}

// Takes the row out and hands back its flags and object so that it can be inserted again. The
// outputs are written only when the result is true, and the object is empty if the row had none.
// Later rows move up by one, so the caller must call RefileDays.
bool BbUIStyleCalendar::DetachContents(const XpSharedPtr<BbContents>& contents, uint32_t* flags,
                                       XpSharedPtr<BbUIObject>* object) {
    BbUIRowTable* layer1 = Table();
    if (!contents || layer1 == nullptr) {
        return false;
    }
    const int64_t found = layer1->IndexOfContents(contents.get());
    if (found < 0) {
        return false;
    }
    const auto index = static_cast<uint32_t>(found);
    *flags = layer1->GetFlags(index);
    *object = layer1->GetChild(index);
    if (*object) {
        if (const XpSharedPtr<BbUIObjectComposite> layer4 = GetLayer4()) {
            layer4->RemoveChild(*object);
        }
    }
    layer1->RemoveChildAt(index);
    return true;
}

// The position is ignored, since the date decides where a row goes. Sorting, filing, counting and
// preparing run once after the whole list, in this order, because each step uses the result of the
// one before.
void BbUIStyleCalendar::AddContentsList(const BbContentsVector& contents, int32_t) {
    if (contents.empty()) {
        return;
    }
    XpSingleLock lock(&GetLock());
    firstPage_ = false;  // the rest of a first page, or a row more: the rows count
    if (BbUIRowTable* table = Table()) {
        table->ReserveRows(table->GetRowCount() + static_cast<uint32_t>(contents.size()));
    }
    for (const XpSharedPtr<BbContents>& item : contents) {
        InsertContents(item, 0, nullptr);
    }
    // The arrangement's preparation clears the objects' and rows' flags: the selection is
    // taken again after it.
    std::unordered_set<const BbContents*> selected;
    // The selection is remembered by contents and not by row, as the sort gives rows other
    // indexes. Where a row has an object, the object's state is the one that counts; the row's
    // flags serve for the rest.
    if (const BbUIRowTable* table = Table()) {
        for (uint32_t row = 0; row < table->GetRowCount(); ++row) {
            const BbUIObject* object = table->GetObjectAt(row);
            if (object != nullptr ? object->IsSelected()
                                  : (table->GetFlags(row) & BbUIFlag::kSelected) != 0) {
                selected.insert(table->GetContentsPointer(row));
            }
        }
    }
    SortContentsLayer();
    RefileDays();
    RecountVisible();
    PrepareArrange(false);
    BbUIRowTable* table = Table();
    for (uint32_t row = 0; table != nullptr && !selected.empty() && row < table->GetRowCount();
         ++row) {
        if (selected.count(table->GetContentsPointer(row)) == 0) {
            continue;
        }
        if (BbUIObject* object = table->GetObjectAt(row)) {
            object->SetSelected(true);
        } else {
            table->GetRowMutable(row).flags |= BbUIFlag::kSelected;
        }
    }
}

void BbUIStyleCalendar::AddContents(XpSharedPtr<BbContents> contents, int32_t position) {
    if (!contents) {
        return;
    }
    AddContentsList(BbContentsVector{contents}, position);
}

// What remains is still in date order, so no sort is needed; the runs behind the removed row have
// shifted, and the counts may have dropped. False means that the contents had no row.
bool BbUIStyleCalendar::RemoveContents(XpSharedPtr<BbContents> contents) {
    XpSingleLock lock(&GetLock());
    uint32_t flags = 0;
    XpSharedPtr<BbUIObject> object;
    if (!DetachContents(contents, &flags, &object)) {
        return false;
    }
    RefileDays();
    RecountVisible();
    return true;
}

// The date may have changed, and with it the day, so the row is taken out and inserted anew.
// Contents without a row are skipped, not added. `object` keeps the old object alive while
// InsertContents copies its place and opacity. If nothing was found, the arrangement is left
// alone.
void BbUIStyleCalendar::UpdateContentsList(const BbContentsVector& contents) {
    XpSingleLock lock(&GetLock());
    bool reinserted = false;
    for (const XpSharedPtr<BbContents>& item : contents) {
        uint32_t flags = 0;
        XpSharedPtr<BbUIObject> object;
        if (!DetachContents(item, &flags, &object)) {
            continue;
        }
        InsertContents(item, flags, object.get());
        reinserted = true;
    }
    if (reinserted) {
        SortContentsLayer();
        RefileDays();
        RecountVisible();
        PrepareArrange(false);
    }
}

void BbUIStyleCalendar::UpdateContents(XpSharedPtr<BbContents> contents) {
    UpdateContentsList(BbContentsVector{contents});
}

// Refills layer 3 with the objects in or near the view and visibleCells_ with the cells of the
// current level: years, months or days. The zone adds half a screen above and below, for a height
// of 600 from -300 to 900, so images are asked for before they scroll into sight.
void BbUIStyleCalendar::UpdateVisible() {
    XpSingleLock lock(&GetLock());
    const XpRect& v = GetViewRect();
    const int32_t h = v.GetHeight();
    const XpRect zone(0, -h / 2, v.GetWidth(), h + h / 2);
    const XpSharedPtr<BbUIObjectComposite> layer3 = GetLayer3();
    if (!layer3 || !visibleCells_ || !years_) {
        return;
    }
    // Before UpdateObjects on purpose: a reference left in layer 3 would raise an object's count
    // above what that method expects of an idle one, and the object would not be dropped.
    layer3->RemoveAll();
    visibleCells_->RemoveAll();
    UpdateObjects();
    BbUIRowTable* table = Table();
    const int32_t type = GetArrangeType();
    for (const XpSharedPtr<BbUIObject>& year : years_->GetChildVector()) {
        if (!XpRect::Intersects(year->GetRect(), zone)) {
            continue;
        }
        if (type == BbUIArrangeType::kCalendarYear) {
            visibleCells_->AddChild(year);
        }
        for (const XpSharedPtr<BbUIObject>& month :
             static_cast<BbUIObjectYear*>(year.get())->GetChildVector()) {
            if (!XpRect::Intersects(month->GetRect(), zone)) {
                continue;
            }
            if (type == BbUIArrangeType::kCalendarMonth) {
                visibleCells_->AddChild(month);
            }
            for (const XpSharedPtr<BbUIObject>& dayObject :
                 static_cast<BbUIObjectMonth*>(month.get())->GetChildVector()) {
                if (!XpRect::Intersects(dayObject->GetRect(), zone)) {
                    continue;
                }
                if (type == BbUIArrangeType::kCalendarDay) {
                    visibleCells_->AddChild(dayObject);
                }
                const auto* day = static_cast<const BbUIObjectDay*>(dayObject.get());
                const uint32_t rows = table != nullptr ? table->GetRowCount() : 0;
                const uint32_t end = std::min(day->GetFirstRow() + day->GetContentsCount(), rows);
                for (uint32_t row = day->GetFirstRow(); row < end; ++row) {
                    const XpSharedPtr<BbUIObject> object = table->GetChild(row);
                    if (!object || object->GetOpacity() <= 0) {
                        continue;
                    }
                    const auto* movie =
                        dynamic_cast<const BbUIObjectContentsWithMetas*>(object.get());
                    // A movie is tested with the rectangle that includes its scenes, so it stays
                    // in layer 3 while one of them is still in the zone although the movie itself
                    // has left it.
                    const XpRect extended =
                        movie != nullptr ? movie->GetExtendedRect() : object->GetRect();
                    if (XpRect::Intersects(extended, zone)) {
                        layer3->AddChild(object);
                    }
                }
            }
        }
    }
    // After the loop, because the reads are requested for what layer 3 holds now.
    RequestVisibleImages(zone);
    if (buttonsLayer_ && widgets_) {
        buttonsLayer_->RemoveAll();
        for (uint32_t index : {Widget::kPrevious, Widget::kNext, Widget::kEmptyArea}) {
            if (const XpSharedPtr<BbUIObject> widget = widgets_->GetChild(index)) {
                buttonsLayer_->AddChild(widget);
            }
        }
    }
}

bool BbUIStyleCalendar::Scope::Contains(const XpDateTime& date) const {
    // A run of days is half-open: its end is the midnight after the last day, so a picture at
    // 23:59:59 is inside and one at 0:00 of the next day is not.
    if (run) {
        return date >= begin && date < end;
    }
    const DateParts p = PartsOf(date);
    if (!p.valid) {
        return false;
    }
    switch (type) {
        case BbUIArrangeType::kCalendarYear:
            return p.year == year;
        case BbUIArrangeType::kCalendarMonth:
            return p.year == year && p.month == month;
        case BbUIArrangeType::kCalendarDay:
            return p.year == year && p.month == month && p.day == day;
        default:
            return false;
    }
}

// Translates a date into the span the user sees: its year, its month or, in the day view, the
// unbroken run of days with contents around it. An invalid date gets the year -1, which matches
// nothing. A day without shown contents has no run and stands for itself.
BbUIStyleCalendar::Scope BbUIStyleCalendar::ScopeOf(const XpDateTime& reference) const {
    Scope scope;
    scope.type = GetArrangeType();
    const DateParts p = PartsOf(reference);
    scope.year = p.valid ? p.year : -1;
    scope.month = p.month;
    scope.day = p.day;
    XpDateTime first;
    XpDateTime last;
    if (scope.type == BbUIArrangeType::kCalendarDay && GetConsecutiveDays(reference, first, last)) {
        scope.run = true;
        scope.begin = MidnightOf(first);
        // The midnight after the last day: with 5 May 18:00 as last, a day more is 6 May 18:00,
        // cut back to 6 May 0:00.
        scope.end = MidnightOf(last + XpDateTimeSpan(1.0));
    }
    return scope;
}

// The scope is taken around `focus` when given, else around the current date. The returned
// position counts what `out` held before the call, as the contents are appended; it is -1 when
// `focus` was not appended.
int32_t BbUIStyleCalendar::GetContentsList(BbContentsVector& out, int32_t scoped,
                                           bool includeFilteredOut, const BbContents* focus) {
    if (scoped == 0) {
        return BbUIStyle::GetContentsList(out, 0, includeFilteredOut, focus);
    }
    XpSingleLock lock(&GetLock());
    const Scope scope = ScopeOf(focus != nullptr ? focus->GetOriginalDateTime() : currentDate_);
    int32_t found = -1;
    if (const BbUIRowTable* layer1 = Table()) {
        for (uint32_t row = 0; row < layer1->GetRowCount(); ++row) {
            const XpSharedPtr<BbContents>& contents = layer1->GetRow(row).contents;
            if (!layer1->IsRowVisible(row) || !scope.Contains(DateTaken(contents.get()))) {
                continue;
            }
            if (contents.get() == focus && focus != nullptr) {
                found = static_cast<int32_t>(out.size());
            }
            out.push_back(contents);
        }
    }
    return found;
}

bool BbUIStyleCalendar::HasVisibleContents(int32_t scoped) {
    if (scoped == 0) {
        return BbUIStyle::HasVisibleContents(0);
    }
    // The month and year answers come from visibleCounts_ without looking at a row, so they are as
    // recent as the last RecountVisible.
    XpSingleLock lock(&GetLock());
    const DateParts p = PartsOf(currentDate_);
    switch (GetArrangeType()) {
        case BbUIArrangeType::kCalendarDay: {
            const XpSharedPtr<BbUIObjectComposite> layer1 = GetLayer1();
            return layer1 && layer1->GetChildCount() > 0;
        }
        case BbUIArrangeType::kCalendarMonth:
            return p.valid && visibleCounts_.GetMonthCount(p.year, p.month) > 0;
        case BbUIArrangeType::kCalendarYear:
            return p.valid && visibleCounts_.GetYearCount(p.year) > 0;
        default:
            return false;
    }
}

// Without the scope bit the base handles the whole layer. With it, the action applies to the shown
// rows in the current scope and everything else is deselected, so nothing stays selected out of
// sight. Rows without an object are changed through their flags in the table, since making objects
// for them would be wasted work.
void BbUIStyleCalendar::SelectAll(int32_t mode) {
    if ((static_cast<uint32_t>(mode) & kScopedSelection) == 0) {
        BbUIStyle::SelectAll(mode);
        return;
    }
    XpSingleLock lock(&GetLock());
    const int32_t action = mode & 0xFF;
    const Scope scope = ScopeOf(currentDate_);
    BbUIRowTable* layer1 = Table();
    if (layer1 == nullptr) {
        return;
    }
    for (uint32_t row = 0; row < layer1->GetRowCount(); ++row) {
        const bool inScope =
            layer1->IsRowVisible(row) && scope.Contains(DateTaken(layer1->GetContentsPointer(row)));
        BbUIObject* child = layer1->GetObjectAt(row);
        if (child == nullptr) {
            // A row without an object has no scenes.
            const int32_t action = inScope ? mode & 0xFF : BbUISelectMode::kClear;
            (void)layer1->ModifyFlags(row,
                                      action == BbUISelectMode::kSelect ? BbUIFlag::kSelected : 0,
                                      action == BbUISelectMode::kClear ? BbUIFlag::kSelected : 0,
                                      action == BbUISelectMode::kInvert ? BbUIFlag::kSelected : 0);
            continue;
        }
        auto* movie = dynamic_cast<BbUIObjectContentsWithMetas*>(child);
        ApplySelection(*child, inScope ? action : BbUISelectMode::kClear);
        const uint32_t metas = movie != nullptr ? movie->GetMetaCount() : 0;
        for (uint32_t i = 0; i < metas; ++i) {
            BbUIObjectContentsMeta* meta = movie->GetMetaPtr(i);
            // A hidden scene is deselected even when its movie is in scope, so the selection holds
            // no scene the user cannot see.
            ApplySelection(*meta, inScope && meta->IsVisible() ? action : BbUISelectMode::kClear);
        }
    }
}

bool BbUIStyleCalendar::GetSelectedContents(BbContentsVector& out) {
    return GetSelectedContentsOrScenes(out);
}

bool BbUIStyleCalendar::HoldsAsSelected(const BbUIObjectContents& object) const {
    return IsSelectedOrHasSelectedScene(object);
}

void BbUIStyleCalendar::OnStateInherited() {}

void BbUIStyleCalendar::RefreshMetaSelection() {
    RefreshLayer1MetaSelection();
}

// Computes the position instead of searching, which depends on the years being consecutive: with
// 2015 first, 2018 is at index 3. The 64-bit difference keeps an extreme year from overflowing,
// and a year outside the tree gives null.
BbUIObjectYear* BbUIStyleCalendar::FindYear(int32_t year) const {
    if (!years_ || years_->GetChildCount() == 0) {
        return nullptr;
    }
    const BbUIObjectVector& years = years_->GetChildVector();
    const int32_t first = static_cast<const BbUIObjectYear*>(years.front().get())->GetYear();
    const int64_t index = int64_t{year} - first;
    if (index < 0 || index >= static_cast<int64_t>(years.size())) {
        return nullptr;
    }
    return static_cast<BbUIObjectYear*>(years[static_cast<size_t>(index)].get());
}

BbUIObjectMonth* BbUIStyleCalendar::FindMonth(int32_t year, int32_t month) const {
    const BbUIObjectYear* y = FindYear(year);
    return y != nullptr ? y->GetMonthObject(month) : nullptr;
}

BbUIObjectDay* BbUIStyleCalendar::FindDay(int32_t year, int32_t month, int32_t day) const {
    const BbUIObjectMonth* m = FindMonth(year, month);
    return m != nullptr ? m->GetDayObject(day) : nullptr;
}

BbUIObjectDay* BbUIStyleCalendar::FindDayOfDate(const XpDateTime& date) const {
    const DateParts p = PartsOf(date);
    return p.valid ? FindDay(p.year, p.month, p.day) : nullptr;
}

// The same bounds as in RefileDays and InsertContents; were they to differ, the counts could name
// days that the tree does not have.
bool BbUIStyleCalendar::IsFiledDate(const XpDateTime& date) {
    const DateParts p = PartsOf(date);
    return p.valid && p.year >= kFirstYear && p.year <= kLastYear;
}

// Takes a copy of counts for contents of which only part has rows yet; null ends their use. They
// take effect at the next RecountVisible, and AddContentsList switches them off, because from then
// on the rows themselves are counted.
void BbUIStyleCalendar::SetFirstPageCounts(const BbUICalendarCounts* counts) {
    XpSingleLock lock(&GetLock());
    firstPageCounts_ = counts != nullptr ? *counts : BbUICalendarCounts();
    firstPage_ = counts != nullptr;
}

// Chooses the cheapest source that is still right. The given first-page counts serve while nothing
// is filtered out; next come the days' runs, if RefileDays found every datable row in them;
// otherwise each shown row's date is read. It must follow RefileDays, since the runs would
// otherwise be outdated.
void BbUIStyleCalendar::RecountVisible() {
    GetLock().AssertHeld();
    visibleCounts_.Clear();
    BbUIRowTable* layer1 = Table();
    if (layer1 == nullptr) {
        return;
    }
    if (firstPage_ && layer1->CountFilteredOut() == 0) {
        visibleCounts_ = firstPageCounts_;
        return;
    }
    if (daysHoldFiledRows_ && years_) {
        // Every filed row lies in its day's run: the days count, without a date read per row,
        // and with nothing filtered out without a look at the rows at all.
        const bool allShown = layer1->CountFilteredOut() == 0;
        const uint32_t n = layer1->GetRowCount();
        for (const XpSharedPtr<BbUIObject>& year : years_->GetChildVector()) {
            for (const XpSharedPtr<BbUIObject>& month :
                 static_cast<BbUIObjectYear*>(year.get())->GetChildVector()) {
                for (const XpSharedPtr<BbUIObject>& child :
                     static_cast<BbUIObjectMonth*>(month.get())->GetChildVector()) {
                    const auto& day = static_cast<const BbUIObjectDay&>(*child);
                    // Both ends are cut to the number of rows, and first <= end holds, so the
                    // difference cannot become negative. With nothing filtered out it is the
                    // count; otherwise the rows of the run are asked one by one.
                    const uint32_t first = std::min(day.GetFirstRow(), n);
                    const uint32_t end = std::min<uint32_t>(
                        first + static_cast<uint32_t>(day.GetContentsCount()), n);
                    int32_t shown = static_cast<int32_t>(end - first);
                    if (!allShown) {
                        shown = 0;
                        for (uint32_t row = first; row < end; ++row) {
                            shown += layer1->IsRowVisible(row) ? 1 : 0;
                        }
                    }
                    if (shown > 0) {
                        visibleCounts_.Add(
                            XpDateTime(day.GetYear(), day.GetMonth(), day.GetDay(), 0, 0, 0),
                            shown);
                    }
                }
            }
        }
        return;
    }
    // Layer 1 is in date order: the rows of a day come in one run, counted at once.
    XpDateTime runDay;
    int32_t run = 0;
    for (uint32_t row = 0; row < layer1->GetRowCount(); ++row) {
        if (!layer1->IsRowVisible(row)) {
            continue;
        }
        const XpDateTime date = DateTaken(layer1->GetContentsPointer(row));
        if (!IsFiledDate(date)) {
            continue;
        }
        const XpDateTime day = MidnightOf(date);
        // The test of run > 0 keeps the unset runDay from being counted before the first row. The
        // last run has no following day to close it and is added after the loop.
        if (run > 0 && day != runDay) {
            visibleCounts_.Add(runDay, run);
            run = 0;
        }
        runDay = day;
        ++run;
    }
    if (run > 0) {
        visibleCounts_.Add(runDay, run);
    }
}

bool BbUIStyleCalendar::ApplyFilter() {
    XpSingleLock lock(&GetLock());
    const XpSharedPtr<IBbUIFilter> manager = GetFilterManager();
    // Read before the base call, which applies the filter and may clear both conditions. The
    // base's result is no substitute: it tells whether the manager was dirty, so a pass made only
    // because it was pending would return false and leave the counts outdated.
    const bool pass = manager && (IsRefilterPending() || manager->IsDirty());
    const bool dirty = BbUIStyle::ApplyFilter();
    if (pass) {
        RecountVisible();
    }
    return dirty;
}

// An invalid date means there is none. The range is compared by year, because rangeBegin_ may be
// the date of contents added later and not the first of January.
XpDateTime BbUIStyleCalendar::FindPreviousDayWithContents(const XpDateTime& date) const {
    const DateParts p = PartsOf(date);
    if (!p.valid || !rangeBegin_.IsValid() || p.year < rangeBegin_.GetYear() ||
        p.year > rangeEnd_.GetYear()) {
        return XpDateTime();
    }
    const XpDateTime found = visibleCounts_.FindPreviousDay(date);
    return found.IsValid() && found.GetYear() >= rangeBegin_.GetYear() ? found : XpDateTime();
}

XpDateTime BbUIStyleCalendar::FindNextDayWithContents(const XpDateTime& date) const {
    const DateParts p = PartsOf(date);
    if (!p.valid || !rangeBegin_.IsValid() || p.year < rangeBegin_.GetYear() ||
        p.year > rangeEnd_.GetYear()) {
        return XpDateTime();
    }
    const XpDateTime found = visibleCounts_.FindNextDay(date);
    return found.IsValid() && found.GetYear() <= rangeEnd_.GetYear() ? found : XpDateTime();
}

// Grows the run from the date in both directions while the neighbouring day with shown contents is
// the adjacent one. False when the day itself has none; the outputs are then untouched.
bool BbUIStyleCalendar::GetConsecutiveDays(const XpDateTime& date, XpDateTime& first,
                                           XpDateTime& last) const {
    const DateParts p = PartsOf(date);
    if (!p.valid || FindDayOfDate(date) == nullptr ||
        visibleCounts_.GetDayCount(p.year, p.month, p.day) == 0) {
        return false;
    }
    first = date;
    // The date may carry a time while the days counted from rows are midnights, hence the
    // different limits. From 10 May 18:00, 9 May 0:00 is 1.75 days back and belongs to the run, 8
    // May is 2.75 and does not; ahead, 11 May is 0.25 away and 12 May 1.25.
    for (XpDateTime p = FindPreviousDayWithContents(first);
         p.IsValid() && first - p < XpDateTimeSpan(2.0); p = FindPreviousDayWithContents(first)) {
        first = p;
    }
    last = date;
    for (XpDateTime n = FindNextDayWithContents(last);
         n.IsValid() && n - last <= XpDateTimeSpan(1.0); n = FindNextDayWithContents(last)) {
        last = n;
    }
    return true;
}

// Gives the widgets the data of the new date and restarts their animations, but leaves
// currentDate_ to the caller. The counts must be current, as the neighbouring days and the totals
// come from them. `from` serves only to tell the direction; equal dates animate like a step back.
void BbUIStyleCalendar::Navigate(const XpDateTime& from, const XpDateTime& to) {
    GetLock().AssertHeld();
    if (!widgets_) {
        return;
    }
    BbUINavigatorData data;
    data.date = to;
    data.previousDate = FindPreviousDayWithContents(to);
    data.nextDate = FindNextDayWithContents(to);
    data.rangeBegin = rangeBegin_;
    data.rangeEnd = rangeEnd_;
    const DateParts p = PartsOf(to);
    if (p.valid) {
        data.yearCount = visibleCounts_.GetYearCount(p.year);
        data.monthCount = visibleCounts_.GetMonthCount(p.year, p.month);
        data.dayCount = visibleCounts_.GetDayCount(p.year, p.month, p.day);
    }
    const XpSharedPtr<XfObject> payload(XpMakeShared<XfData<BbUINavigatorData>>(data));
    auto* strip = static_cast<BbUIObjectWidget*>(WidgetAt(Widget::kStrip));
    auto* upper = static_cast<BbUIObjectWidget*>(WidgetAt(Widget::kTileUpper));
    auto* lower = static_cast<BbUIObjectWidget*>(WidgetAt(Widget::kTileLower));
    auto* moving = static_cast<BbUIObjectWidget*>(WidgetAt(Widget::kTileMoving));
    auto* box = static_cast<BbUIObjectWidget*>(WidgetAt(Widget::kDateBox));
    auto* bar = static_cast<BbUIObjectWidget*>(WidgetAt(Widget::kDateBar));
    if (strip == nullptr || bar == nullptr) {
        return;
    }
    strip->SetData(payload);

    // The distance between the two resting places. With the upper tile at 100 and the lower at 400
    // it is 300. On a step to a later date the spare tile goes from 100 to -200, the upper is
    // drawn from 400 towards 100 and the lower from 700 towards 400.
    const int32_t d = lower->GetRect().top - upper->GetRect().top;
    XpRect up = upper->GetRect();
    up.Offset(0, -d);
    XpRect down = lower->GetRect();
    down.Offset(0, d);
    if (from < to) {
        // The order matters: each tile takes over a drawn rectangle before the next line
        // overwrites it. Drawn and not target rectangles are used, so a step made during a running
        // animation continues from what is on screen.
        moving->SetDrawRect(upper->GetDrawRect());
        moving->SetRect(up);
        upper->SetDrawRect(lower->GetDrawRect());
        lower->SetDrawRect(down);
    } else {
        moving->SetDrawRect(lower->GetDrawRect());
        moving->SetRect(down);
        lower->SetDrawRect(upper->GetDrawRect());
        upper->SetDrawRect(up);
    }
    for (BbUIObjectWidget* tile : {upper, lower, moving}) {
        tile->SetStartRect(tile->GetDrawRect());
        tile->SetRectCurvePosition(0);
    }

    box->SetData(payload);
    const int32_t n = box->GetRectCurveLength();
    int32_t position = box->GetRectCurvePosition();
    // A finished box starts over at 0. One still showing goes back to 20 of 50 at most, the start
    // of the hold in its curve: at 12 it continues fading in, at 30 or 45 it returns to 20 and is
    // held open again. Quick repeated steps thus do not make it blink.
    position = position >= n ? 0 : std::min(position, (2 * n) / 5);
    box->SetRectCurvePosition(position);
    box->SetOpacityCurvePosition(position);

    // The bar opens from an edge: from its bottom on a step to a later date, from its top
    // otherwise. It runs at the box's position so that both close together.
    XpRect collapsed = bar->GetRect();
    collapsed.Normalize();
    if (from < to) {
        collapsed.top = collapsed.bottom;
    } else {
        collapsed.bottom = collapsed.top;
    }
    bar->SetDrawRect(collapsed);
    bar->SetStartRect(collapsed);
    bar->SetRectCurvePosition(position);
    bar->SetOpacityCurvePosition(position);
}

// The day view reads the neighbours from the strip's data, so Navigate has to run first. The month
// view goes by the years of the range and not by contents: with a range from 2015, January 2015
// has no previous month but February has. If a date is invalid there, both buttons stay usable.
void BbUIStyleCalendar::UpdateNavigationButtons() {
    GetLock().AssertHeld();
    BbUIObject* strip = WidgetAt(Widget::kStrip);
    BbUIObject* previous = WidgetAt(Widget::kPrevious);
    BbUIObject* next = WidgetAt(Widget::kNext);
    if (strip == nullptr || previous == nullptr || next == nullptr) {
        return;
    }
    bool canPrevious = true;
    bool canNext = true;
    const DateParts c = PartsOf(currentDate_);
    const DateParts b = PartsOf(rangeBegin_);
    const DateParts e = PartsOf(rangeEnd_);
    switch (GetArrangeType()) {
        case BbUIArrangeType::kCalendarDay: {
            const auto data = GetNavigatorData(static_cast<BbUIObjectWidget*>(strip)->GetData());
            canPrevious = data && data->value.previousDate.IsValid();
            canNext = data && data->value.nextDate.IsValid();
            break;
        }
        case BbUIArrangeType::kCalendarMonth:
            if (c.valid && b.valid && e.valid) {
                canPrevious = b.year < c.year || (b.year == c.year && c.month > 1);
                canNext = e.year > c.year || (e.year == c.year && c.month < 12);
            }
            break;
        case BbUIArrangeType::kCalendarYear:
            canPrevious = b.year < c.year;
            canNext = c.year < e.year;
            break;
        default:
            break;
    }
    constexpr uint32_t kDisabled = 0x2;
    previous->ModifyFlags(canPrevious ? 0 : kDisabled, canPrevious ? kDisabled : 0, 0);
    next->ModifyFlags(canNext ? 0 : kDisabled, canNext ? kDisabled : 0, 0);
}

// Navigate comes before the assignment because it needs the old date for the direction. The
// validity is compared separately, so that a change between a date and none counts as a change.
// The buttons are updated even for an unchanged date, since the range or the counts may have
// changed.
void BbUIStyleCalendar::SetCurrentDate(const XpDateTime& date, bool notify) {
    GetLock().AssertHeld();
    if (date != currentDate_ || date.IsValid() != currentDate_.IsValid()) {
        if (IsReady()) {
            Navigate(currentDate_, date);
        }
        currentDate_ = date;
    }
    if (notify) {
        PostDateChanged();
    }
    UpdateNavigationButtons();
}

// 31 February 2023 becomes 28 February. With a range of 2015 to 2018, 6 May 2024 10:20 becomes 31
// December 2018 10:20, so the nearest end is shown and the time kept. Before the tree is built
// there may be no range; BuildRange then brings the date in.
void BbUIStyleCalendar::SetCurrentDateParts(int32_t year, int32_t month, int32_t day, int32_t hour,
                                            int32_t minute, int32_t second, bool notify) {
    GetLock().AssertHeld();
    // The month first, so that the day is clamped by a real month's length, and the year to
    // the years the tree can have, so that no text from "viewdata" reaches a date it lacks.
    const int32_t y = std::clamp(year, kFirstYear, kLastYear);
    const int32_t m = std::clamp(month, 1, 12);
    const int32_t d = std::clamp(day, 1, XpDateTime::GetDaysInMonth(y, m));
    XpDateTime date(y, m, d, std::clamp(hour, 0, 23), std::clamp(minute, 0, 59),
                    std::clamp(second, 0, 59));
    // The range's dates may be those of contents added later; only their years bound the tree.
    if (rangeBegin_.IsValid() && rangeEnd_.IsValid()) {
        if (y < rangeBegin_.GetYear()) {
            date = XpDateTime(rangeBegin_.GetYear(), 1, 1, date.GetHour(), date.GetMinute(),
                              date.GetSecond());
        } else if (y > rangeEnd_.GetYear()) {
            date = XpDateTime(rangeEnd_.GetYear(), 12, 31, date.GetHour(), date.GetMinute(),
                              date.GetSecond());
        }
    }
    SetCurrentDate(date, notify);
}

// Sets the date at once but merely asks for the arrangement, since the view has to make that
// change. Until SetArrangeType is called the view rectangle stays locked, so SetViewRect refuses
// scrolling that would belong to the old layout. The date is not announced here, as SetArrangeType
// does that with the new type.
void BbUIStyleCalendar::ShowDate(int32_t type, int32_t year, int32_t month, int32_t day,
                                 int32_t hour, int32_t minute, int32_t second, bool byCommand) {
    GetLock().AssertHeld();
    SetCurrentDateParts(year, month, day, hour, minute, second, false);
    dayScroll_ = 0;
    SetViewRectLocked(true);
    PostArrangeType(type, byCommand);
}

// The parts below the current level are 0: for 17 May 2023 the day view posts 0x07E70511, the
// month view 0x07E70500 and the year view 0x07E70000. Without a valid current date nothing is
// posted.
void BbUIStyleCalendar::PostDateChanged() {
    const DateParts p = PartsOf(currentDate_);
    if (!p.valid) {
        return;
    }
    int32_t packed = 0;
    switch (GetArrangeType()) {
        case BbUIArrangeType::kCalendarYear:
            packed = PackDate(p.year, 0, 0);
            break;
        case BbUIArrangeType::kCalendarMonth:
            packed = PackDate(p.year, p.month, 0);
            break;
        case BbUIArrangeType::kCalendarDay:
            packed = PackDate(p.year, p.month, p.day);
            break;
        default:
            break;
    }
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(GetBrowser()), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)),
        kBbUICalendarDateChanged, XpSharedPtr<XfObject>(XpMakeShared<XfData<int32_t>>(packed)),
        false, true)));
}

void BbUIStyleCalendar::PostArrangeType(int32_t type, bool byCommand) {
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(GetBrowser()), XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(this)),
        kBbUIRequestArrangeType,
        XpSharedPtr<XfObject>(
            XpMakeShared<XfData<BbUIUpdateArrangerData>>(BbUIUpdateArrangerData{type, byCommand})),
        false, true)));
}

// True means that the command was the calendar's, even if it led nowhere; false leaves it to
// others. Zooming out is first turned into the command of the next wider view, so it takes the
// same path, history included; in the year view there is nothing wider.
bool BbUIStyleCalendar::OnNotification(int32_t id, XpSharedPtr<XfObject>,
                                       XpSharedPtr<XfObject> data) {
    int32_t type = GetArrangeType();
    if (id == BbUICalendarCommand::kZoomOut) {
        if (type == BbUIArrangeType::kCalendarMonth) {
            id = BbUICalendarCommand::kYearView;
        } else if (type == BbUIArrangeType::kCalendarDay) {
            id = BbUICalendarCommand::kMonthView;
        } else {
            return false;
        }
    }
    if (id >= BbUICalendarCommand::kYearView && id <= BbUICalendarCommand::kDayView) {
        // Before the style's lock: the view takes its own lock first everywhere.
        if (const XpSharedPtr<IBbUIBrowser> browser = GetBrowser()) {
            if (const XpSharedPtr<BbUIView> view = browser->GetView()) {
                view->RecordHistory(false);
            }
        }
    }
    XpSingleLock lock(&GetLock());
    // Read again under the lock: the arrangement may have changed while the view was recording its
    // history.
    type = GetArrangeType();
    const DateParts c = PartsOf(currentDate_);
    switch (id) {
        case BbUICalendarCommand::kYearView:
        case BbUICalendarCommand::kMonthView:
        case BbUICalendarCommand::kDayView: {
            const auto packed = XpDynamicPointerCast<XfData<int32_t>>(data);
            // Year, month and day are packed as 16, 8 and 8 bits. A value from a wider view has
            // zeros for the missing parts, which SetCurrentDateParts raises to 1: 0x07E70500 opens
            // 1 May 2023. Without a value the current date is used, so just the level changes.
            const int32_t value = packed ? packed->value : PackDate(c.year, c.month, c.day);
            ShowDate(id - 31000, value >> 16, (value >> 8) & 0xFF, value & 0xFF, c.hour, c.minute,
                     c.second, true);
            return true;
        }
        case BbUICalendarCommand::kPrevious:
        case BbUICalendarCommand::kNext: {
            const int32_t step = id == BbUICalendarCommand::kNext ? 1 : -1;
            DateParts t = c;
            if (type == BbUIArrangeType::kCalendarYear) {
                t.year += step;
                t.month = 1;
                t.day = 1;
            } else if (type == BbUIArrangeType::kCalendarMonth) {
                t.month += step;
                if (t.month < 1) {
                    t.month = 12;
                    --t.year;
                } else if (t.month > 12) {
                    t.month = 1;
                    ++t.year;
                }
                t.day = 1;
            } else if (type == BbUIArrangeType::kCalendarDay) {
                // Days without shown contents are skipped. If there is no further one, `t` stays
                // at the current day and the same day is shown again.
                const DateParts found = PartsOf(step < 0 ? FindPreviousDayWithContents(currentDate_)
                                                         : FindNextDayWithContents(currentDate_));
                if (found.valid) {
                    t.year = found.year;
                    t.month = found.month;
                    t.day = found.day;
                }
            }
            // A step past either end is swallowed: the date stays, but the command counts as
            // handled.
            if (!c.valid || t.year < rangeBegin_.GetYear() || t.year > rangeEnd_.GetYear()) {
                return true;
            }
            ShowDate(type, t.year, t.month, t.day, c.hour, c.minute, c.second, false);
            return true;
        }
        default:
            return false;
    }
}

// The widgets are in no layer, so they are searched first. A widget takes the focus flag from the
// previous object and nothing more: the selection of the contents stays, so pressing a navigation
// button does not lose it. Other objects go to the base.
XpSharedPtr<BbUIObject> BbUIStyleCalendar::SetFocusObjectByPointer(BbUIObject* object,
                                                                   bool clearAll) {
    XpSingleLock lock(&GetLock());
    if (widgets_) {
        if (XpSharedPtr<BbUIObject> found = FindObject(widgets_, object)) {
            if (const XpSharedPtr<BbUIObject> previous = GetFocusObject()) {
                previous->ModifyFlags(0, BbUIFlag::kFocused, 0);
            }
            FocusLink() = found;
            found->ModifyFlags(BbUIFlag::kFocused, 0, 0);
            return found;
        }
    }
    return BbUIStyle::SetFocusObjectByPointer(object, clearAll);
}

// Eight numbers, led by the style type 2, then the arrange type and the date from year to second,
// for instance 2/type/2023/5/17/10/20/30. An invalid date is written as -1 in its six places.
XpStringT BbUIStyleCalendar::SaveViewState() {
    XpSingleLock lock(&GetLock());
    const DateParts p = PartsOf(currentDate_);
    XpStringT text;
    text.Format(u"%d/%d/%d/%d/%d/%d/%d/%d", 2, GetArrangeType(), p.valid ? p.year : -1,
                p.valid ? p.month : -1, p.valid ? p.day : -1, p.valid ? p.hour : -1,
                p.valid ? p.minute : -1, p.valid ? p.second : -1);
    return text;
}

// The text must have exactly eight values and begin with the calendar's own type, so another
// style's state is refused before anything changes. Parsing touches no shared state and runs
// before the lock. Date values out of range are no error: ShowDate clamps them, -1 for instance to
// the earliest possible.
bool BbUIStyleCalendar::RestoreViewState(const XpStringT& state) {
    std::vector<int32_t> v;
    if (!ParseViewState(state, v) || v.size() != 8 || v[0] != 2) {
        return false;
    }
    XpSingleLock lock(&GetLock());
    // Before the tree is built too: the level is asked of the view, which sets the arranger
    // that the build then prepares, so a state restored early keeps its level.
    ShowDate(v[1], v[2], v[3], v[4], v[5], v[6], v[7], false);
    return true;
}
