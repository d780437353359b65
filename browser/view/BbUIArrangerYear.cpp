/*
 * Shows years as pages stacked downwards, each as high as the view, with the months in four
 * columns and three rows and the days of a month in seven columns. Arrange sets the page height
 * that SetViewRect and GetScrollDelta divide by, so it has to come first. Scrolling lands on whole
 * pages, and the page reached decides the year of the style's current date.
 */
#include "browser/view/BbUIArrangerYear.h"

#include <algorithm>

#include "browser/view/BbUIDrawVisitorCalendar.h"
#include "browser/view/BbUIObjectCalendar.h"
#include "browser/view/BbUIScreen.h"
#include "browser/view/BbUIStyleCalendar.h"
#include "platform/XpDateTime.h"

BbUIArrangerYear::~BbUIArrangerYear() = default;

void BbUIArrangerYear::Prepare(bool) {
    AssertStyleLocked();
    (void)PrepareMonths([](BbUIObjectMonth& month, const XpSharedPtr<BbUIObject>& object,
                           BbUIObjectComposite& layer4) {
        month.SetFlagsWord(BbUIFlag::kMouseTarget | BbUIFlag::kCommandButton);
        month.SetCommand(BbUICalendarCommand::kMonthView,
                         BbUIStyleCalendar::PackDate(month.GetYear(), month.GetMonth(), 1));
        layer4.AddChild(object);
    });
}

int32_t BbUIArrangerYear::Arrange(const XpRect& view, const XpRect& layout, XpRect& content,
                                  XpRect& scroll, BbUIExtraInfo*) {
    AssertStyleLocked();
    BbUIStyleCalendar& style = Calendar();
    const int32_t W = layout.GetWidth() - kStripWidth;
    const int32_t H = view.GetHeight();
    const int32_t firstWeekday = FirstWeekday();
    content = XpRect(0, 0, W, 0);
    GetViewRectRef() = XpRect(0, 0, W, H);
    scroll = XpRect(0, 0, W, H);
    // At least 1, as scrolling divides by it even when the view has no height.
    pageHeight_ = std::max(1, H);
    SetItemSize(XpPoint(W / 4 / 7, H / 3 / 6));
    const int32_t currentYear = style.GetCurrentDate().GetYear();
    const XpSharedPtr<BbUIObjectComposite> years = style.GetYears();
    const BbUIObjectVector empty;
    const BbUIObjectVector& yearList = years ? years->GetChildVector() : empty;
    for (size_t i = 0; i < yearList.size(); ++i) {
        auto* year = static_cast<BbUIObjectYear*>(yearList[i].get());
        const int32_t top = static_cast<int32_t>(i) * H;
        year->SetRect(XpRect(0, top, W, top + H));
        year->SetOpacity(255);
        content.top = std::min(content.top, top);
        content.bottom = std::max(content.bottom, top + H);
        // The view opens on the current date's year; if no page has that year, it stays at the
        // top.
        if (year->GetYear() == currentYear) {
            scroll.Offset(0, top);
        }
        for (const XpSharedPtr<BbUIObject>& monthObject : year->GetChildVector()) {
            auto* month = static_cast<BbUIObjectMonth*>(monthObject.get());
            const int32_t c = (month->GetMonth() - 1) % 4;
            const int32_t k = (month->GetMonth() - 1) / 4;
            // Multiplying before dividing lets neighbouring cells share an edge, so only the
            // 4-pixel margins part them. With W 800 and H 600, July has c 2 and k 1 and spans 404
            // to 596 across and 204 to 396 down.
            XpRect rect(c * W / 4 + 4, k * H / 3 + 4, (c + 1) * W / 4 - 4, (k + 1) * H / 3 - 4);
            rect.Offset(0, top);
            month->SetRect(rect);
            month->SetOpacity(255);
            XpRect inner = rect;
            inner.Inflate(-4, -4);
            const int32_t w = inner.GetWidth();
            const int32_t h = inner.GetHeight();
            // Blank cells before day 1: a month starting on weekday 0, in weeks that start on 1,
            // has (0 + 7 - 1) % 7 = 6.
            const int32_t s = (month->GetFirstWeekday() + 7 - firstWeekday) % 7;
            const int32_t days = static_cast<int32_t>(month->GetChildCount());
            const int32_t weeks = (s + days + 6) / 7;
            // Shorter months move down so that their last week ends at the bottom: with h 180,
            // five weeks start 30 pixels lower and six start at the top.
            const int32_t innerTop = inner.top + h * (6 - weeks) / 6;
            for (const XpSharedPtr<BbUIObject>& dayObject : month->GetChildVector()) {
                auto* day = static_cast<BbUIObjectDay*>(dayObject.get());
                const int32_t t = s + day->GetDay() - 1;
                const int32_t column = t % 7;
                const int32_t row = t / 7;
                XpRect cell(column * w / 7, row * h / 6, (column + 1) * w / 7, (row + 1) * h / 6);
                cell.Offset(inner.left, innerTop);
                day->SetRect(cell);
                day->SetOpacity(255);
            }
        }
    }
    PlaceNavigationStrip(W, H, layout.GetWidth(), true);
    // The days' rows take their cells as the days come near the view.
    BeginDayRows(false);
    (void)BbUIArranger::SetViewRect(scroll);
    // Comes after the view rectangle is set. The base's SetViewRect is used for that, as the one
    // here would snap and could change the current date.
    PlaceRowsNearView();
    return 0;
}

bool BbUIArrangerYear::SetViewRect(const XpRect& rect) {
    BbUIStyleCalendar& style = Calendar();
    // Rounds to the nearest page: at height 600, a top of 290 gives page 0 and 310 gives page 1.
    const int32_t page = (pageHeight_ / 2 + rect.top) / pageHeight_;
    XpRect snapped = rect;
    snapped.Offset(0, page * pageHeight_ - rect.top);
    const XpRect& current = GetViewRectRef();
    // A move that snaps back to the present page ends here and leaves the date alone.
    if (snapped.left == current.left && snapped.top == current.top) {
        return false;
    }
    (void)BbUIArranger::SetViewRect(snapped);
    // Page 0 stands for the first year of the range, so the years must follow one another without
    // gaps.
    const int32_t year = style.GetRangeBegin().GetYear() + page;
    const XpDateTime& date = style.GetCurrentDate();
    if (year != date.GetYear()) {
        style.SetCurrentDateParts(year, date.GetMonth(), date.GetDay(), date.GetHour(),
                                  date.GetMinute(), date.GetSecond(), true);
    }
    style.UpdateVisible();
    return true;
}

XpPoint BbUIArrangerYear::GetScrollDelta(XpPoint& out, BbUIObject* object) {
    out = XpPoint(0, 0);
    if (object != nullptr) {
        const int32_t top = GetViewRectRef().top;
        // The division drops the part within a page, so adding the result to the view's top gives
        // a page top.
        out.y = ((object->GetRect().top + top) / pageHeight_) * pageHeight_ - top;
    }
    return out;
}

void BbUIArrangerYear::Draw(BbUIScreen* target, const XpRect& clip, bool final) {
    AssertStyleLocked();
    if (target == nullptr || target->GetPixmap() == nullptr) {
        return;
    }
    BbUIDrawVisitorYear visitor;
    RunPasses(visitor, target, clip, final, 0, false);
}
