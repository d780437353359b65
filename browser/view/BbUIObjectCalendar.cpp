#include "browser/view/BbUIObjectCalendar.h"

#include "browser/view/BbUIObjectVisitor.h"
#include "platform/XpDateTime.h"

BbUIObjectDay::~BbUIObjectDay() = default;

int32_t BbUIObjectDay::Reset() {
    (void)BbUIObject::Reset();
    gesture_.Clear();
    return 0;
}

void BbUIObjectDay::SetGestureCommand(int32_t gesture, int32_t id, int32_t param) {
    gesture_.Set(gesture, id, param);
}

int32_t BbUIObjectDay::GetGestureCommandId(int32_t gesture) const {
    return gesture_.Id(gesture);
}

int32_t BbUIObjectDay::GetGestureCommandParam(int32_t gesture) const {
    return gesture_.Param(gesture);
}

void BbUIObjectDay::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitDay(this);
}

BbUIObjectMonth::BbUIObjectMonth(BbUIObjectYear* year, int32_t month) : year_(year), month_(month) {
    const int32_t days = XpDateTime::GetDaysInMonth(GetYear(), month);
    ReserveChildren(static_cast<uint32_t>(days > 0 ? days : 0));
    for (int32_t day = 1; day <= days; ++day) {
        AddChild(XpSharedPtr<BbUIObject>(XpMakeShared<BbUIObjectDay>(this, day)));
    }
}

BbUIObjectMonth::~BbUIObjectMonth() = default;

int32_t BbUIObjectMonth::Reset() {
    (void)BbUIObject::Reset();
    gesture_.Clear();
    return 0;
}

void BbUIObjectMonth::SetGestureCommand(int32_t gesture, int32_t id, int32_t param) {
    gesture_.Set(gesture, id, param);
}

int32_t BbUIObjectMonth::GetGestureCommandId(int32_t gesture) const {
    return gesture_.Id(gesture);
}

int32_t BbUIObjectMonth::GetGestureCommandParam(int32_t gesture) const {
    return gesture_.Param(gesture);
}

void BbUIObjectMonth::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitMonth(this);
    AcceptChildren(visitor);
}

int32_t BbUIObjectMonth::GetYear() const {
    return year_ != nullptr ? year_->GetYear() : 0;
}

BbUIObjectYear::BbUIObjectYear(int32_t year) : year_(year) {
    ReserveChildren(12);
    for (int32_t month = 1; month <= 12; ++month) {
        AddChild(XpSharedPtr<BbUIObject>(XpMakeShared<BbUIObjectMonth>(this, month)));
    }
}

BbUIObjectYear::~BbUIObjectYear() = default;

int32_t BbUIObjectYear::Reset() {
    (void)BbUIObject::Reset();
    gesture_.Clear();
    return 0;
}

void BbUIObjectYear::SetGestureCommand(int32_t gesture, int32_t id, int32_t param) {
    gesture_.Set(gesture, id, param);
}

int32_t BbUIObjectYear::GetGestureCommandId(int32_t gesture) const {
    return gesture_.Id(gesture);
}

int32_t BbUIObjectYear::GetGestureCommandParam(int32_t gesture) const {
    return gesture_.Param(gesture);
}

void BbUIObjectYear::Accept(BbUIObjectVisitor& visitor) {
    visitor.VisitYear(this);
    AcceptChildren(visitor);
}
