// The calendar's wait for the rest of a list read in pages: its first frame holds the first
// picture of each day, so that select all, every move of the keys and a range would act on
// those alone; they queue behind the rows as the grid's do (BbUIView.cpp, BbUIViewInput.cpp).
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

bool BbUIView::QueueCalendarRange(BbUIObject* hit, const XpPoint& point) {
    const BbUIStyle* style = ReadyStyle();
    if (hit == nullptr || (!awaitingRows_ && afterRows_.empty()) || style == nullptr ||
        style->GetStyleType() != BbUIStyleType::kCalendar) {
        return false;
    }
    clickForRows_ = true;  // the release that follows is the queued press's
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
