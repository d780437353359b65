/*
 * Builds the year, month and day tree and answers questions about a day's contents from the
 * style's row table. A year's constructor makes its months and a month's makes its days, with
 * plain pointers back up, so a parent has to be alive when a child is asked for its date. A day
 * holds just a run of rows, set by SetRows; counts and time keys are read from the table, while
 * GetContentsAt asks the style for the row's object. Visitors and visible counts go down the tree
 * from year to day.
 */
#include "browser/view/BbUIObjectCalendar.h"

#include <algorithm>

#include "browser/view/BbUIObjectVisitor.h"
#include "browser/view/BbUIRowTable.h"
#include "browser/view/BbUIStyle.h"
#include "platform/XpDateTime.h"

namespace {

// An invalid date gives 0, the same value as Sunday.
int32_t WeekdayOfFirst(int32_t year, int32_t month) {
    const XpDateTime first(year, month, 1, 0, 0, 0);
    return first.IsValid() ? first.GetDayOfWeek() : 0;
}

}  // namespace

BbUIObjectDay::~BbUIObjectDay() = default;

int32_t BbUIObjectDay::Reset() {
    (void)BbUIObject::Reset();
    ClearGestureCommand();
    return 0;
}

void BbUIObjectDay::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitDay(this);
}

int32_t BbUIObjectDay::GetYear() const {
    return month_ != nullptr ? month_->GetYear() : 0;
}

int32_t BbUIObjectDay::GetMonth() const {
    return month_ != nullptr ? month_->GetMonth() : 0;
}

int32_t BbUIObjectDay::GetWeekday() const {
    const int32_t first = month_ != nullptr ? month_->GetFirstWeekday() : 0;
    // In a month starting on Wednesday (3), day 15 gives 3 + 14 = 17 and 17 % 7 = 3, Wednesday
    // again. The added 7 keeps a negative sum in 0 to 6, as a C++ remainder takes the sign of the
    // dividend.
    return ((first + day_ - 1) % 7 + 7) % 7;
}

void BbUIObjectDay::SetHourExtent(int32_t hour, int32_t value) {
    if (hour >= 0 && hour < 24) {
        hourExtents_[static_cast<size_t>(hour)] = value;
    }
}

int32_t BbUIObjectDay::GetHourExtent(int32_t hour) const {
    return hour >= 0 && hour < 24 ? hourExtents_[static_cast<size_t>(hour)] : 0;
}

int32_t BbUIObjectDay::SumHourExtents(int32_t n) const {
    int32_t sum = 0;
    // An n above 24 stops at the array's end; zero or a negative n gives 0.
    for (int32_t hour = 0; hour < std::min(n, 24); ++hour) {
        sum += hourExtents_[static_cast<size_t>(hour)];
    }
    return sum;
}

void BbUIObjectDay::SetRows(BbUIStyle* style, uint32_t first, uint32_t count) {
    // The style is kept as a plain pointer and must outlive its use here. ClearRows leaves it set;
    // the zero count is what makes the lookups find nothing.
    style_ = style;
    first_ = first;
    count_ = count;
}

BbUIRowTable* BbUIObjectDay::GetRowTable() const {
    return style_ != nullptr ? BbUIRowTable::Of(style_->GetLayer1()) : nullptr;
}

XpSharedPtr<BbUIObjectContents> BbUIObjectDay::GetContentsAt(uint32_t index) const {
    // The index counts within the day and is checked before first_ turns it into a table row: with
    // first_ 40 and count_ 3, index 2 is row 42 and index 3 is refused.
    if (index >= count_ || style_ == nullptr) {
        return XpSharedPtr<BbUIObjectContents>();
    }
    return XpDynamicPointerCast<BbUIObjectContents>(style_->GetRowObject(first_ + index));
}

BbUIObjectContents* BbUIObjectDay::GetContentsObjectAt(uint32_t index) const {
    // The style's row table keeps the object it made, so the pointer outlives this call.
    return GetContentsAt(index).get();
}

int32_t BbUIObjectDay::GetTimeKeyAt(uint32_t index) const {
    const BbUIRowTable* table = GetRowTable();
    // The stored run does not follow the table, so the row is also checked against the table's
    // present row count.
    if (index >= count_ || table == nullptr || first_ + index >= table->GetRowCount()) {
        return 0;
    }
    return TimeKeyOf(table->GetContentsPointer(first_ + index));
}

int32_t BbUIObjectDay::CountVisibleContents() const {
    const BbUIRowTable* table = GetRowTable();
    if (table == nullptr) {
        return 0;
    }
    int32_t count = 0;
    // A run that starts past the table's end leaves the loop empty and the count 0.
    const uint32_t end = std::min(first_ + count_, table->GetRowCount());
    for (uint32_t row = first_; row < end; ++row) {
        count += table->IsRowVisible(row) ? 1 : 0;
    }
    return count;
}

int32_t BbUIObjectDay::TimeKeyOf(const BbContents* contents) {
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (contents == nullptr || !contents->GetOriginalDateTime().GetParts(nullptr, nullptr, nullptr,
                                                                         &hour, &minute, &second)) {
        return 0;
    }
    // Minute and second each fit in 8 bits, so keys compare in time order: 13:05:09 gives 851968 +
    // 1280 + 9 = 853257. Midnight gives 0 too, the same as no date.
    return hour * 65536 + minute * 256 + second;
}

BbUIObjectMonth::BbUIObjectMonth(BbUIObjectYear* year, int32_t month) : year_(year), month_(month) {
    // GetYear reads through year_, which the initialiser list has already set; the year likewise
    // sets its own number before it makes its months.
    firstWeekday_ = WeekdayOfFirst(GetYear(), month);
    const int32_t days = XpDateTime::GetDaysInMonth(GetYear(), month);
    ReserveChildren(static_cast<uint32_t>(days > 0 ? days : 0));
    for (int32_t day = 1; day <= days; ++day) {
        AddChild(XpSharedPtr<BbUIObject>(XpMakeShared<BbUIObjectDay>(this, day)));
    }
}

BbUIObjectMonth::~BbUIObjectMonth() = default;

int32_t BbUIObjectMonth::Reset() {
    (void)BbUIObject::Reset();
    // The days keep their own flags and commands; this reset does not reach them.
    ClearGestureCommand();
    return 0;
}

void BbUIObjectMonth::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitMonth(this);
    AcceptChildren(visitor);
}

int32_t BbUIObjectMonth::GetYear() const {
    return year_ != nullptr ? year_->GetYear() : 0;
}

BbUIObjectDay* BbUIObjectMonth::GetDayObject(int32_t day) const {
    const BbUIObjectVector& days = GetChildVector();
    // A day is found by its position, day - 1, so the children must stay in the order the
    // constructor added them.
    if (day < 1 || static_cast<size_t>(day) > days.size()) {
        return nullptr;
    }
    // The children are the days this constructor made.
    return static_cast<BbUIObjectDay*>(days[static_cast<size_t>(day - 1)].get());
}

int32_t BbUIObjectMonth::CountVisibleContents() const {
    int32_t count = 0;
    for (const XpSharedPtr<BbUIObject>& day : GetChildVector()) {
        count += static_cast<const BbUIObjectDay*>(day.get())->CountVisibleContents();
    }
    return count;
}

BbUIObjectYear::BbUIObjectYear(int32_t year) : year_(year) {
    firstWeekday_ = WeekdayOfFirst(year, 1);
    ReserveChildren(12);
    for (int32_t month = 1; month <= 12; ++month) {
        AddChild(XpSharedPtr<BbUIObject>(XpMakeShared<BbUIObjectMonth>(this, month)));
    }
}

BbUIObjectYear::~BbUIObjectYear() = default;

int32_t BbUIObjectYear::Reset() {
    (void)BbUIObject::Reset();
    ClearGestureCommand();
    return 0;
}

void BbUIObjectYear::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitYear(this);
    AcceptChildren(visitor);
}

bool BbUIObjectYear::IsLeapYear() const {
    return XpDateTime::IsLeapYear(year_);
}

BbUIObjectMonth* BbUIObjectYear::GetMonthObject(int32_t month) const {
    const BbUIObjectVector& months = GetChildVector();
    if (month < 1 || static_cast<size_t>(month) > months.size()) {
        return nullptr;
    }
    return static_cast<BbUIObjectMonth*>(months[static_cast<size_t>(month - 1)].get());
}

int32_t BbUIObjectYear::CountVisibleContents() const {
    int32_t count = 0;
    for (const XpSharedPtr<BbUIObject>& month : GetChildVector()) {
        count += static_cast<const BbUIObjectMonth*>(month.get())->CountVisibleContents();
    }
    return count;
}
