#include "browser/view/BbUIObjectCalendar.h"

#include <algorithm>
#include <iterator>

#include "browser/view/BbUIObjectVisitor.h"
#include "platform/XpDateTime.h"

namespace {

int32_t WeekdayOfFirst(int32_t year, int32_t month) {
    const XpDateTime first(year, month, 1, 0, 0, 0);
    return first.IsValid() ? first.GetDayOfWeek() : 0;
}

XpDateTime DateTaken(const BbUIObjectContents& object) {
    const BbContents* contents = object.GetContentsPointer();
    return contents != nullptr ? contents->GetOriginalDateTime() : XpDateTime();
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
    for (int32_t hour = 0; hour < std::min(n, 24); ++hour) {
        sum += hourExtents_[static_cast<size_t>(hour)];
    }
    return sum;
}

XpSharedPtr<BbUIObjectContents> BbUIObjectDay::GetContentsAt(uint32_t index) const {
    return index < contents_.size() ? contents_[index].object.Lock()
                                    : XpSharedPtr<BbUIObjectContents>();
}

BbUIObjectContents* BbUIObjectDay::GetContentsObjectAt(uint32_t index) const {
    // The style's contents layer keeps every live object, so the pointer outlives this call.
    return GetContentsAt(index).get();
}

int32_t BbUIObjectDay::GetTimeKeyAt(uint32_t index) const {
    return index < contents_.size() ? contents_[index].timeKey : 0;
}

int32_t BbUIObjectDay::CountVisibleContents() const {
    int32_t count = 0;
    for (const CalendarContentsEntry& entry : contents_) {
        const XpSharedPtr<BbUIObjectContents> object = entry.object.Lock();
        if (object && object->IsVisible()) {
            ++count;
        }
    }
    return count;
}

int32_t BbUIObjectDay::TimeKeyOf(const BbUIObjectContents& object) {
    int hour = 0;
    int minute = 0;
    int second = 0;
    if (!DateTaken(object).GetParts(nullptr, nullptr, nullptr, &hour, &minute, &second)) {
        return 0;
    }
    return hour * 65536 + minute * 256 + second;
}

void BbUIObjectDay::AppendContents(const XpSharedPtr<BbUIObjectContents>& object, int32_t timeKey) {
    if (!object) {
        return;
    }
    contents_.push_back(
        {XpWeakPtr<BbUIObjectContents>(object), timeKey == -1 ? TimeKeyOf(*object) : timeKey});
}

void BbUIObjectDay::InsertContents(const XpSharedPtr<BbUIObjectContents>& object, int32_t timeKey) {
    if (!object) {
        return;
    }
    // After the last picture taken at or before it, looked for from the end: pictures mostly
    // arrive in the order of their dates (a registration, an import), often many of one day, so
    // the place is found at once instead of after a walk over the whole day.
    const XpDateTime date = DateTaken(*object);
    auto at = contents_.end();
    while (at != contents_.begin()) {
        const XpSharedPtr<BbUIObjectContents> other = std::prev(at)->object.Lock();
        if (other && !(DateTaken(*other) > date)) {
            break;
        }
        --at;
    }
    contents_.insert(
        at, {XpWeakPtr<BbUIObjectContents>(object), timeKey == -1 ? TimeKeyOf(*object) : timeKey});
}

XpSharedPtr<BbUIObjectContents> BbUIObjectDay::TakeContents(
    const XpSharedPtr<BbContents>& contents) {
    for (auto at = contents_.begin(); at != contents_.end(); ++at) {
        XpSharedPtr<BbUIObjectContents> object = at->object.Lock();
        if (object && object->GetContentsPointer() == contents.get()) {
            contents_.erase(at);
            return object;
        }
    }
    return XpSharedPtr<BbUIObjectContents>();
}

void BbUIObjectDay::RemoveContents(const XpSharedPtr<BbUIObjectContents>& object) {
    const auto at =
        std::find_if(contents_.begin(), contents_.end(), [&](const CalendarContentsEntry& entry) {
            return entry.object.Lock().get() == object.get();
        });
    if (at != contents_.end()) {
        contents_.erase(at);
    }
}

BbUIObjectMonth::BbUIObjectMonth(BbUIObjectYear* year, int32_t month) : year_(year), month_(month) {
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
