// The calendar's wait for the rest of a list read in pages: its first frame holds the first
// picture of each day, so that every move of the keys and a range would act on those alone;
// they queue behind the rows as the grid's select all and End do (BbUIView.cpp).
#include "browser/view/BbUIView.h"

#include "browser/view/BbUIStyle.h"
#include "platform/XpSingleLock.h"

void BbUIView::AwaitCalendarRows() {
    XpSingleLock lock(&lock_);
    BbUIStyle* style = ReadyStyle();
    if (style == nullptr || style->GetStyleType() != BbUIStyleType::kCalendar) {
        return;
    }
    awaitingRows_ = true;
    PostSelectionSetChanged(true);
}

bool BbUIView::CalendarWaitsForRows() const {
    const BbUIStyle* style = ReadyStyle();
    return (awaitingRows_ || !afterRows_.empty()) && style != nullptr &&
           style->GetStyleType() == BbUIStyleType::kCalendar;
}

bool BbUIView::QueueCalendarRange(BbUIObject* hit, const XpPoint& point) {
    if (hit == nullptr || !CalendarWaitsForRows()) {
        return false;
    }
    afterRows_.emplace_back([this, target = LookUp(4, hit), point] {
        // The object clicked stays the row's while the queue holds it.
        if (ReadyStyle() == nullptr || !target || !LookUp(4, target.get())) {
            return;
        }
        MakeFocus(target.get(), point);
        SelectBaseToFocus();
        selectionDirty_ = true;
        NotifySelectionChanged();
        PostSelectionSetChanged(true);
        Invalidate(true);
    });
    return true;
}
