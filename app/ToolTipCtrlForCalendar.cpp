/*
 * Describes the calendar day or month under the pointer. GetTipText copies the date, count and
 * rectangle out of the hit object under the view's lock, then formats them after releasing it.
 * DayText and MonthText build lines that end in a line feed, the form ToolTipPanel splits into
 * rows.
 */
#include "app/ToolTipCtrlForCalendar.h"

#include <vector>

#include "browser/view/BbUIObjectCalendar.h"
#include "browser/view/BbUIView.h"
#include "framework/FfApplication.h"
#include "framework/XfStringsManager.h"
#include "platform/XpCalendarEventManager.h"
#include "platform/XpDateTime.h"
#include "platform/XpSingleLock.h"

namespace {

// Long date and year-month forms of XpDateTime::FormatDate.
constexpr int kLongDate = 1;
constexpr int kYearMonth = 2;
// Every kind of calendar event.
constexpr int32_t kAllEvents = 3;

}  // namespace

ToolTipCtrlForCalendar::ToolTipCtrlForCalendar() : ToolTipCtrlBase(kPanelInitialDelayMs) {}

ToolTipCtrlForCalendar::~ToolTipCtrlForCalendar() {
    // Runs while panel_ is still alive, so the teardown can reach it through GetPanel.
    Destroy();
}

XpStringT ToolTipCtrlForCalendar::DayText(int year, int month, int day, int count) {
    XpStringT text = XpDateTime(year, month, day, 0, 0, 0).FormatDate(kLongDate);
    text += u"\n";
    text += XfFormatString(u"Strings/ContentsCount", count);
    text += u"\n";
    const FfApplication* app = FfGetApplication();
    const XpCalendarEventManager* events =
        app != nullptr ? app->GetCalendarEventManager() : nullptr;
    std::vector<XpStringT> names;
    // With no application, no event manager or no events found, the text stays at the date and
    // count lines. Two events make four lines.
    if (events != nullptr && events->GetEventsOfDay(year, month, day, kAllEvents, &names)) {
        for (const XpStringT& name : names) {
            text += name;
            text += u"\n";
        }
    }
    return text;
}

// Day 1 merely completes the date; the year-month form is what gets formatted.
XpStringT ToolTipCtrlForCalendar::MonthText(int year, int month, int count) {
    XpStringT text = XpDateTime(year, month, 1, 0, 0, 0).FormatDate(kYearMonth);
    text += u"\n";
    text += XfFormatString(u"Strings/ContentsCount", count);
    text += u"\n";
    return text;
}

bool ToolTipCtrlForCalendar::GetTipText(HostPoint offset, HostToolTipNotification& request) {
    const XpSharedPtr<BbUIView> view = view_.Lock();
    if (!view) {
        return NoTip(request);
    }
    const HostPoint point = CursorPoint(offset);
    XpRect rect;
    // None means that nothing was hit; Other means a hit that is neither a day nor a month.
    enum class Kind { None, Day, Month, Other } kind = Kind::None;
    int year = 0;
    int month = 0;
    int day = 0;
    int count = 0;
    {
        // The hit pointer is used inside this block alone; the code after it works on plain
        // copies, so the lock is not held during formatting and event lookup.
        XpSingleLock lock(&view->GetLock());
        BbUIObject* hit = HitTestLayer(*view, point, kHitFlags, kLayer);
        if (hit != nullptr) {
            rect = hit->GetRect();
            if (const auto* d = dynamic_cast<const BbUIObjectDay*>(hit)) {
                kind = Kind::Day;
                year = d->GetYear();
                month = d->GetMonth();
                day = d->GetDay();
                count = d->GetContentsCount();
            } else if (const auto* m = dynamic_cast<const BbUIObjectMonth*>(hit)) {
                kind = Kind::Month;
                year = m->GetYear();
                month = m->GetMonth();
                count = m->CountVisibleContents();
            } else {
                kind = Kind::Other;
            }
        }
    }
    if (kind == Kind::None) {
        return NoTip(request);
    }
    SetTipRectFromClient(rect, offset);
    if (kind == Kind::Day) {
        text_ = DayText(year, month, day, count);
    } else if (kind == Kind::Month) {
        text_ = MonthText(year, month, count);
    } else {
        // Another kind of object still counts as a tip: the rectangle is set and the request gets
        // empty text. The panel then has no label width and draws nothing.
        text_ = XpStringT();
    }
    return GiveText(request);
}
