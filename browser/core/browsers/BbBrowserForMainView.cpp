/*
 * Drives the main window's two panes: the contents pane (GetView) with a thumbnail grid or the
 * calendar, and the folder pane (GetSecondView) with registered folders or the time navigator.
 * Navigate asks the core to enumerate a location, and the answer returns as a notification whose
 * list OnEnumEnd puts into the panes. A long list may arrive as a first page through
 * OnEnumProgress and whole later. Two flags, calendarLoaded_ and keywordPaneLoaded_, tell whether
 * a pane's list can be reused; slots that make a list stale clear them. lock_ guards this state,
 * is taken before a view's lock, and must be recursive because these methods call each other while
 * holding it.
 */
#include "browser/core/browsers/BbBrowserForMainView.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <utility>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbCommand.h"
#include "browser/core/BbCommands.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbDatabaseAccessorTrevaneDB.h"
#include "browser/core/BbFirstPageNotification.h"
#include "browser/core/BbResult.h"
#include "browser/core/BbUrl.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/view/BbUIObjectButton.h"
#include "browser/view/BbUIObjectComposite.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIStyleCalendar.h"
#include "browser/view/BbUIStyleRegisteredFolder.h"
#include "browser/view/BbUIStyleTimeNavigator.h"
#include "browser/view/BbUIView.h"
#include "browser/view/BbUIViewContents.h"
#include "contentdb/HxDBKeywordData.h"
#include "contentdb/HxDataBaseManager.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "platform/XpDateTime.h"
#include "platform/XpSingleLock.h"

namespace {

constexpr const char16_t* kTag = u"hxdb:///Tag/";
constexpr const char16_t* kCalendar = u"hxdb:///Calendar/";
constexpr const char16_t* kAllContents = u"hxdb:///AllContents/";

// The notifications this browser posts or passes on.
constexpr int32_t kIdCantAccess = 30004;
constexpr int32_t kIdProgress = 40021;
constexpr int32_t kIdCancelled = 40023;
constexpr int32_t kIdFinished = 40024;

// The view's update flags of the Part's batches: selection and count saved.
constexpr uint32_t kSaveBoth = BbUIUpdateFlag::kSaveSelection | BbUIUpdateFlag::kSaveCount;

bool EqualsNoCase(const XpStringT& a, const char16_t* b) {
    return a.CompareNoCase(b) == 0;
}

// Prefixes of locations compare by exact characters.
bool BeginsWith(const XpStringT& text, const XpStringT& prefix) {
    return text.GetView().starts_with(prefix.GetView());
}
bool BeginsWith(const XpStringT& text, const char16_t* prefix) {
    return text.GetView().starts_with(prefix);
}

// True for the keyword list, for a single keyword and for all contents. These are the locations
// beside which the folder pane shows the registered folders; the calendar goes with the time
// navigator.
bool IsKeywordOrAll(const XpStringT& location) {
    return BeginsWith(location, kTag) || BeginsWith(location, kAllContents);
}

BbSortSpec ToSortSpec(const FfSortPair& pair) {
    return BbSortSpec{pair.key, pair.ascending};
}

FfConfiguration* Configuration() {
    FfApplication* application = FfGetApplication();
    return application != nullptr ? application->GetConfiguration() : nullptr;
}

// A missing view answers 0, so callers that compare with one particular style treat an absent pane
// like a pane in another style and need no null test of their own.
int32_t StyleTypeOf(const XpSharedPtr<BbUIView>& view) {
    return view ? view->GetStyleType() : 0;
}

// The entries of the list whose location begins with the prefix.
BbContentsVector EntriesBelow(const XpSharedPtr<BbContentsVector>& list, const XpStringT& prefix) {
    // A null list gives an empty result, null entries are dropped, and the order of the rest is
    // kept.
    BbContentsVector entries;
    if (list) {
        for (const XpSharedPtr<BbContents>& contents : *list) {
            if (contents && BeginsWith(contents->GetLocation(), prefix)) {
                entries.push_back(contents);
            }
        }
    }
    return entries;
}

// The folder button the style's answer stands for, or null.
const BbUIObjectButton* AsButton(const BbUIObject* object) {
    // Null comes back for a null object and equally for an object that is no button, so a walk
    // over neighbours stops at either.
    return dynamic_cast<const BbUIObjectButton*>(object);
}

}  // namespace

BbBrowserForMainView::BbBrowserForMainView() = default;

BbBrowserForMainView::~BbBrowserForMainView() = default;

// Requests the lists of a location; OnEnumEnd fills the panes when they arrive. The result is 0 on
// every path: an unavailable location shows itself through FallBackToDefaultLocation, not through
// the return value. With recordLocation false the panes are asked for but the browser's location
// stays as it was.
XpResult BbBrowserForMainView::Navigate(const XpStringT& location, bool recordLocation) {
    XpSingleLock lock(&lock_);
    const XpStringT base = BbUrlRemoveQuery(location);
    const XpStringT viewdata = BbUrlGetQueryValue(location, u"viewdata");
    const XpStringT current = GetLocation();
    // The whole strings are compared, query included, so going from the calendar to the calendar
    // with another viewdata or selectedId still counts as a navigation.
    if (current.CompareNoCase(location.GetCStr()) == 0) {
        return 0;
    }
    BbCore* core = BbGetCore();
    // What the current location still loads is cancelled, except the keyword list when the
    // browser moves into one of its keywords.
    const XpStringT currentBase = BbUrlRemoveQuery(current);
    const bool intoKeyword =
        EqualsNoCase(currentBase, kTag) && EqualsNoCase(BbUrlGetParent(base), kTag);
    if (core != nullptr && !currentBase.IsEmpty() && !intoKeyword) {
        (void)core->CancelLocation(currentBase);
    }
    // This test has to come before StopPagesOnLeaving, which empties pagedLocation_ when the
    // browser leaves; afterwards it could no longer see that the calendar was being read in pages.
    if (EqualsNoCase(pagedLocation_, kCalendar) && !BeginsWith(base, kCalendar)) {
        calendarLoaded_ = false;  // it may keep its first page alone: read again on return
    }
    StopPagesOnLeaving(base);
    // Numbers this call so that a nested Navigate, reached through a fallback, can be noticed at
    // the end. If this call takes 5, the nested one takes 6 and, having recorded its location,
    // leaves 7; 7 differs from 5, so the outer call does not record.
    const uint64_t serial = ++navigationSerial_;

    if (BeginsWith(base, kCalendar)) {
        // The first visit requests the calendar without a viewId, which OnEnumEnd takes as meant
        // for both panes.
        if (!calendarLoaded_) {
            if (core != nullptr && core->Enumerate(location) == kBbLocationUnavailable) {
                FallBackToDefaultLocation();
            }
            calendarLoaded_ = true;
        } else {
            // The calendar's rows are still in the panes, so no enumeration is needed: only the
            // folder pane's style is switched, and the location change is announced here because
            // no list will arrive to do it.
            const XpSharedPtr<BbUIView> folders = GetSecondView();
            if (folders && folders->GetStyleType() != BbUIStyleType::kTimeNavigator) {
                (void)folders->SwitchStyle(BbUIStyleType::kTimeNavigator, false, true);
                (void)folders->SelectByLocation(current, true);
                PostLocationChanged();
            }
            if (!viewdata.IsEmpty()) {
                const XpSharedPtr<BbUIView> view = GetView();
                // The calendar style is put in place first, so that the view state and then the
                // selection apply to it and not to the thumbnail grid.
                if (view && view->HasReadyStyle()) {
                    (void)view->SwitchStyle(BbUIStyleType::kCalendar, false, true);
                    (void)RestoreViewState(viewdata);
                    SelectById(location);
                } else {
                    // Pane 2 adds no viewId, so both panes receive the list, and OnEnumEnd applies
                    // the viewdata and the selectedId from the request's own query.
                    EnumerateWithViewId(location, 2);
                    calendarLoaded_ = true;
                }
            }
        }
    } else if (EqualsNoCase(base, kTag)) {
        // The keyword list concerns the folder pane alone; the contents pane keeps what it shows.
        // A list already loaded only needs its style back.
        if (keywordPaneLoaded_) {
            if (const XpSharedPtr<BbUIView> folders = GetSecondView()) {
                (void)folders->SwitchStyle(BbUIStyleType::kRegisteredFolder, false, false);
            }
        } else {
            EnumerateWithViewId(location, 1);
            // Set when the list is requested, not when it arrives, so that another navigation in
            // between does not ask a second time. OnEnumCancelled takes it back if the request is
            // cancelled.
            keywordPaneLoaded_ = true;
        }
    } else if (IsKeywordOrAll(base)) {
        // A keyword or all contents needs both panes: the folder list goes to the folder pane if
        // it is not there yet, and the location's own contents go to the contents pane alone.
        if (!keywordPaneLoaded_) {
            EnumerateWithViewId(XpStringT(kTag), 1);
            keywordPaneLoaded_ = true;
        }
        EnumerateWithViewId(location, 0);
    }

    // A fallback inside this navigation has gone to another location already; recording this
    // one over it would leave the location naming what the panes no longer show.
    if (recordLocation && navigationSerial_ == serial) {
        SetLocation(location);
        ++navigationSerial_;
    }
    return 0;
}

void BbBrowserForMainView::StopPagesOnLeaving(const XpStringT& base) {
    if (pagedLocation_.IsEmpty() || BeginsWith(base, pagedLocation_)) {
        return;
    }
    // The list left keeps the pages it has and is read whole on return; the rest would end
    // after another location's first page, over the panes that show it.
    if (BbCore* core = BbGetCore()) {
        if (const XpSharedPtr<BbContents> node = core->FindContents(pagedLocation_)) {
            (void)BbCommandEnumContentsPage::BeginEnumeration(node.get());
        }
    }
    // Both fields go together. With pagedLocation_ empty, OnEnumEnd no longer takes a late end of
    // that list for the rest of a first page.
    pagedLocation_ = XpStringT();
    pagedFirst_ = XpSharedPtr<BbContentsVector>();
}

// Reads the current location again after cancelling whatever it still loads. For a keyword or all
// contents, the folder list is asked for as a request of its own; for the calendar a single
// request serves both panes.
void BbBrowserForMainView::Refresh(bool userRequested) {
    XpSingleLock lock(&lock_);
    BbCore* core = BbGetCore();
    const XpStringT location = GetLocation();
    if (core != nullptr) {
        (void)core->CancelLocation(location);
    }
    // The list that is about to be read counts as loaded and the other one as stale, so the other
    // is enumerated again when the browser next goes there.
    if (!IsKeywordOrAll(location)) {
        keywordPaneLoaded_ = false;
        calendarLoaded_ = true;
    } else {
        EnumerateNormalizedWithViewId(XpStringT(kTag), 1);
        keywordPaneLoaded_ = true;
        calendarLoaded_ = false;
    }
    // The extra query value goes into a copy, so userRefresh does not end up in the browser's
    // location or its comparisons.
    XpStringT request = location;
    if (userRequested && BeginsWith(location, kTag)) {
        // The accessor then also checks the folder against the disk.
        BbUrlSetQueryValue(request, u"userRefresh", u"true");
    }
    if (!request.IsEmpty() && core != nullptr &&
        core->EnumerateNormalized(request) == kBbLocationUnavailable) {
        FallBackToDefaultLocation();
    }
}

// Refreshes without losing the place in the calendar. The style's state is written into the
// location as viewdata, Refresh then enumerates that location, and OnEnumEnd reads the viewdata
// back from the request and restores it. With another style shown this is a plain Refresh.
void BbBrowserForMainView::SaveCalendarViewState(bool userRequested) {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbUIView> view = GetView();
    if (StyleTypeOf(view) == BbUIStyleType::kCalendar) {
        BbUIStyle* style = view->GetStyle();
        XpStringT calendar(kCalendar);
        BbUrlSetQueryValue(calendar, u"viewdata",
                           style != nullptr ? style->SaveViewState() : XpStringT());
        // An unchanged place adds no history entry. Otherwise the history is recorded while
        // GetLocation still answers the old location, and only then is the new one set;
        // ShowLocation keeps the same order.
        if (calendar.CompareNoCase(GetLocation().GetCStr()) != 0) {
            view->RecordHistory(false);
            SetLocation(calendar);
        }
    }
    Refresh(userRequested);
}

// Reads again only what the folder pane shows, by sending viewId FolderView. The list requested is
// the keyword list for keyword locations and the current location otherwise; the flag of the list
// not requested is cleared so that it is read at its next use.
void BbBrowserForMainView::RefreshFolderView() {
    XpSingleLock lock(&lock_);
    const XpStringT location = GetLocation();
    if (!IsKeywordOrAll(location)) {
        // The time navigator is reloaded from the calendar location.
        EnumerateNormalizedWithViewId(location, 1);
        keywordPaneLoaded_ = false;
    } else {
        EnumerateNormalizedWithViewId(XpStringT(kTag), 1);
        keywordPaneLoaded_ = true;
        calendarLoaded_ = false;
    }
}

namespace {

// Marks a request with the pane it is for: 0 is the contents pane, 1 the folder pane, and any
// other number leaves the location unchanged, which OnEnumEnd reads as both panes. The mark
// travels in the query and comes back in the notification's text.
XpStringT WithViewId(const XpStringT& location, int pane) {
    XpStringT request = location;
    if (pane == 0) {
        BbUrlSetQueryValue(request, u"viewId", u"ContentsView");
    } else if (pane == 1) {
        BbUrlSetQueryValue(request, u"viewId", u"FolderView");
    }
    return request;
}

}  // namespace

// Only kBbLocationUnavailable leads to the fallback here. Errors met later, while the list is
// being read, come through OnEnumFailed. Without a core nothing happens.
void BbBrowserForMainView::EnumerateWithViewId(const XpStringT& location, int pane) {
    BbCore* core = BbGetCore();
    if (core != nullptr && core->Enumerate(WithViewId(location, pane)) == kBbLocationUnavailable) {
        FallBackToDefaultLocation();
    }
}

// An empty location asks for nothing. RefreshFolderView relies on this, since it passes the
// browser's location on even when none has been set yet.
void BbBrowserForMainView::EnumerateNormalizedWithViewId(const XpStringT& location, int pane) {
    BbCore* core = BbGetCore();
    if (location.IsEmpty() || core == nullptr) {
        return;
    }
    if (core->EnumerateNormalized(WithViewId(location, pane)) == kBbLocationUnavailable) {
        FallBackToDefaultLocation();
    }
}

// Moves the browser to another folder when the current one cannot be shown. It works only while
// the folder pane shows registered folders; with the time navigator, no folder pane or no core,
// the location stays. It is reached from Navigate and calls Navigate in turn, which is what
// navigationSerial_ is there to detect.
void BbBrowserForMainView::FallBackToDefaultLocation() {
    // The navigation lock before the pane's: Navigate takes them in this order.
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbUIView> folders = GetSecondView();
    BbCore* core = BbGetCore();
    if (StyleTypeOf(folders) != BbUIStyleType::kRegisteredFolder || core == nullptr) {
        return;
    }
    // Declared outside the pane's lock scope, so that the chosen location survives it and Navigate
    // below runs after this hold on the pane has ended.
    XpStringT found;
    {
        XpSingleLock foldersLock(&folders->GetLock());
        if (BbUIStyle* style = folders->GetStyle()) {
            // The focus walks to the nearest folder that is still available, first forward, then
            // backward.
            for (int32_t step : {1, -1}) {
                // SelectNeighbour moves the pane's selection itself, so each call goes on from
                // where the last one stopped. The walk ends at the first available folder, or when
                // the answer is null or no button, and then the other direction is tried.
                const BbUIObjectButton* button = AsButton(style->SelectNeighbour(step));
                while (button != nullptr && !core->IsLocationAvailable(button->GetLocation())) {
                    button = AsButton(style->SelectNeighbour(step));
                }
                if (button != nullptr) {
                    found = button->GetLocation();
                    break;
                }
            }
            // With no available folder either way, the entry at index 1 is taken, and the one at
            // index 0 only when index 1 holds no button.
            if (found.IsEmpty()) {
                const BbUIObjectButton* button = AsButton(style->SelectByIndex(1));
                if (button == nullptr) {
                    button = AsButton(style->SelectByIndex(0));
                }
                if (button != nullptr) {
                    found = button->GetLocation();
                }
            }
        }
    }
    if (!found.IsEmpty()) {
        (void)Navigate(found, true);
    }
}

// Goes from the thumbnail grid to the calendar at the moment the first selected picture was taken,
// with that picture selected. In any other style, or without a selection, it does nothing.
void BbBrowserForMainView::ShowInCalendar() {
    const XpSharedPtr<BbUIView> view = GetView();
    BbContentsVector selection;
    // The order of the tests matters: front() is read only after GetSelection has answered true,
    // which is relied on to mean that at least one entry is there.
    if (StyleTypeOf(view) != BbUIStyleType::kThumbnail || !view->GetSelection(selection) ||
        !selection.front()) {
        return;
    }
    const XpSharedPtr<BbContents>& picture = selection.front();
    const XpDateTime taken = picture->GetOriginalDateTime();
    // Without a valid date the picture has no place in the calendar, so the browser stays where it
    // is.
    if (!taken.IsValid()) {
        return;
    }
    XpStringT viewdata;
    // The fields are not padded. A picture taken on 9 April 2023 at 14:30:05 gives
    // 2023/4/9/14/30/5 after the style type and the 5.
    viewdata.Format(u"%d/%d/%d/%d/%d/%d/%d/%d", BbUIStyleType::kCalendar, 5, taken.GetYear(),
                    taken.GetMonth(), taken.GetDay(), taken.GetHour(), taken.GetMinute(),
                    taken.GetSecond());
    XpStringT selected;
    selected.Format(u"%d", picture->GetContentId());
    XpStringT location(kCalendar);
    BbUrlSetQueryValue(location, u"viewdata", viewdata);
    BbUrlSetQueryValue(location, u"selectedId", selected);
    (void)view->SwitchStyle(BbUIStyleType::kCalendar, false, true);
    view->RecordHistory(false);
    (void)Navigate(location, true);
}

void BbBrowserForMainView::ShowInTag() {
    const XpSharedPtr<BbUIView> view = GetView();
    BbContentsVector selection;
    if (StyleTypeOf(view) != BbUIStyleType::kCalendar || !view->GetSelection(selection) ||
        !selection.front()) {
        return;
    }
    FfApplication* application = FfGetApplication();
    HxDataBaseManager* db = application != nullptr ? application->GetDataBaseManager() : nullptr;
    if (db == nullptr) {
        return;
    }
    const int32_t id = selection.front()->GetContentId();
    // The reference releases the command on every path.
    const HxDBCommandRef<HxDBSqlCommandGetKeywordListRelatedToContentsID> command =
        HxDBMakeCommand<HxDBSqlCommandGetKeywordListRelatedToContentsID>(id);
    // A failed query and a picture without any keyword end the same way, with no navigation; the
    // test also keeps front() below from being called on an empty list.
    if (!db->ExecuteCommand(command.Get(), false) || command->GetKeywords().empty()) {
        return;
    }
    XpStringT location(kTag);
    location.AppendFormat(u"%d/", command->GetKeywords().front().KeywordID);
    XpStringT selected;
    selected.Format(u"%d", id);
    BbUrlSetQueryValue(location, u"selectedId", selected);
    view->RecordHistory(false);
    (void)Navigate(location, true);
}

void BbBrowserForMainView::PostCalendarCommand31003() {
    PostCalendarCommand(31003);
}
void BbBrowserForMainView::PostCalendarCommand31004() {
    PostCalendarCommand(31004);
}
void BbBrowserForMainView::PostCalendarCommand31006() {
    PostCalendarCommand(31006);
}
void BbBrowserForMainView::PostCalendarCommand31007() {
    PostCalendarCommand(31007);
}

// The id is posted only while the main view shows the calendar, so in any other style the four
// commands above have no effect.
void BbBrowserForMainView::PostCalendarCommand(int32_t id) {
    if (IsCalendarView()) {
        PostBrowserNotification(id);
    }
}

void BbBrowserForMainView::OnEnumNotification(const BbContentsNotification* notification) {
    BbBrowser::OnEnumNotification(notification);
}

void BbBrowserForMainView::OnEnumBegin(const BbContentsNotification*) {}
// Param 4 marks a notification whose text is the original request, from which OnEnumEnd reads the
// panes, view state and selection. Progress without it, without a list, or for a location other
// than the browser's is ignored.
void BbBrowserForMainView::OnEnumProgress(const BbContentsNotification* notification) {
    // The first page of an enumeration read in pages: the panes show it as they show an end,
    // while the browser is at that location.
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbContents> node = notification->GetContents();
    if (!node || notification->GetParam() != 4 || !notification->GetContentsList() ||
        !EqualsNoCase(BbUrlRemoveQuery(GetLocation()), node->GetLocation().GetCStr())) {
        return;
    }
    // A page the folder pane alone takes is no list the contents pane shows in part.
    if (BbUrlGetQueryValue(notification->GetText(), u"viewId") != XpStringT(u"FolderView")) {
        // Remembered before OnEnumEnd runs. The page is not mistaken for its own rest there,
        // because that test also asks for kBbCodeEnd, which a progress notification does not have.
        pagedLocation_ = node->GetLocation();
        pagedFirst_ = notification->GetContentsList();
    }
    OnEnumEnd(notification);
}

// Shows a finished list, and also a first page passed on by OnEnumProgress. It settles whether the
// list completes an earlier page, picks the panes, fills the contents pane and then the folder
// pane, makes sure the folder pane's selection is on an existing folder, and finally remembers the
// folder order.
void BbBrowserForMainView::OnEnumEnd(const BbContentsNotification* notification) {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbContents> node = notification->GetContents();
    if (!node) {
        return;
    }
    const XpStringT nodeLocation = node->GetLocation();
    // The whole after a first page: shown only where that page was, while the browser is still
    // there, over the grid that shows the page.
    const bool afterFirstPage = notification->GetCode() == kBbCodeEnd &&
                                !pagedLocation_.IsEmpty() &&
                                EqualsNoCase(pagedLocation_, nodeLocation.GetCStr());
    // The first page is moved out and the field emptied, so the browser does not hold on to it
    // after this call, whichever way the call ends.
    const XpSharedPtr<BbContentsVector> firstPage =
        afterFirstPage ? std::exchange(pagedFirst_, XpSharedPtr<BbContentsVector>())
                       : XpSharedPtr<BbContentsVector>();
    if (afterFirstPage) {
        pagedLocation_ = XpStringT();
        // The browser has gone elsewhere since the first page, so the whole list is dropped
        // instead of being put over another location's contents.
        if (!EqualsNoCase(BbUrlRemoveQuery(GetLocation()), nodeLocation.GetCStr())) {
            if (EqualsNoCase(nodeLocation, kCalendar)) {
                calendarLoaded_ = false;  // it holds the first page alone: read again
            }
            return;
        }
    }
    const XpSharedPtr<BbContentsVector> list = notification->GetContentsList();
    // Without param 4 the text is not taken as a request. The empty string then has no viewId,
    // which means both panes, and no viewdata or selectedId.
    const XpStringT request = notification->GetParam() == 4 ? notification->GetText() : XpStringT();

    // Which panes take the result.
    const XpStringT viewId = BbUrlGetQueryValue(request, u"viewId");
    bool toContents = false;
    bool toFolders = false;
    if (viewId.IsEmpty() || viewId == XpStringT(u"AllViews")) {
        toContents = toFolders = true;
    } else if (viewId == XpStringT(u"FolderView")) {
        toFolders = true;
    } else if (viewId == XpStringT(u"ContentsView")) {
        toContents = true;
    } else {
        // An unknown viewId reaches the contents pane only through the paged case below, and the
        // folder pane only if the list is the keyword list itself.
        toFolders = EqualsNoCase(nodeLocation, kTag);
    }

    // The whole of a paged list is the contents pane's too, whichever pane asked for it (the
    // folder pane's reading of the calendar again ends the first one's pages).
    toContents = toContents || afterFirstPage;
    // A calendar's first page holds the first row of each day: the days count as the database
    // counts them until the rest joins.
    const auto* page = notification->GetCode() == kBbCodeProgress
                           ? dynamic_cast<const BbFirstPageNotification*>(notification)
                           : nullptr;
    // Filled once and used twice below, by the calendar and by the time navigator; the predicate
    // lets every day type count. It stays empty for anything but a first page.
    BbUICalendarCounts dayCounts;
    if (page != nullptr) {
        dayCounts.AddDayTypeCounts(page->GetDayCounts(), [](int32_t) { return true; });
    }

    FfConfiguration* configuration = Configuration();
    const XpSharedPtr<BbUIView> view = GetView();
    if (toContents && view) {
        // Another list: what waited for the rest of a paged one is for a grid no longer shown.
        if (!afterFirstPage) {
            view->EndAwaitingRows(false);
        }
        if (EqualsNoCase(nodeLocation, kCalendar)) {
            // The calendar style keeps its contents even while the thumbnail list is shown.
            XpSingleLock viewLock(&view->GetLock());
            // The style shown is noted so that it can be put back. The view's lock is held from
            // here until the switch back, so other users of that lock do not meet the calendar
            // style halfway.
            const int32_t type = view->GetStyleType();
            (void)view->SwitchStyle(BbUIStyleType::kCalendar, false, true);
            auto* calendar = dynamic_cast<BbUIStyleCalendar*>(view->GetStyle());
            // The rest is appended where possible. If AppendAfterFirstPage refuses, the whole list
            // replaces the page, so both ways end with every row in the view.
            if (!afterFirstPage || !AppendAfterFirstPage(*view, firstPage, list)) {
                if (calendar != nullptr) {
                    // Given before SetContents, so that the counts are in place when the style
                    // receives the list. A whole list passes null, since its own rows can be
                    // counted.
                    calendar->SetFirstPageCounts(page != nullptr ? &dayCounts : nullptr);
                }
                view->SetContents(list);
            }
            if (type != BbUIStyleType::kCalendar) {
                (void)view->SwitchStyle(type, false, true);
            }
            // What needs every row waits for the rest.
            if (page != nullptr) {
                view->AwaitCalendarRows();
            }
        } else {
            if (view->GetStyleType() != BbUIStyleType::kThumbnail) {
                (void)view->SwitchStyle(BbUIStyleType::kThumbnail, false, true);
            }
            XpSingleLock viewLock(&view->GetLock());
            // Only a replaced list gets the configured sort and grouping again; an appended one
            // keeps those set with its first page.
            if (!afterFirstPage || !AppendAfterFirstPage(*view, firstPage, list)) {
                view->SetContents(list);
                if (configuration != nullptr) {
                    const BbSortSpec sort = ToSortSpec(configuration->GetViewSort());
                    const BbSortSpec group = ToSortSpec(configuration->GetViewGroupSort());
                    view->SetSortSpec(&sort, &group);
                }
            }
            // A first page: the grid lays out the rows the database counts for the whole
            // before its first frame, and waits for the rest.
            const int64_t awaited = notification->GetCode() == kBbCodeProgress && list
                                        ? BbCommandEnumContentsPage::GetAwaitedCount(node.get())
                                        : 0;
            // Waits only if more rows are counted than have come. With 5000 counted and 200 in the
            // page the grid prepares for 5000; at an end awaited is 0, so the test fails. The
            // count is capped because AwaitRows takes 32 bits.
            if (awaited > static_cast<int64_t>(list ? list->size() : 0)) {
                view->AwaitRows(static_cast<uint32_t>(
                    std::min<int64_t>(awaited, std::numeric_limits<uint32_t>::max())));
            }
        }
        // The first page had the view state and the selection the location asks for.
        const XpStringT viewdata = BbUrlGetQueryValue(request, u"viewdata");
        if (!viewdata.IsEmpty() && !afterFirstPage) {
            (void)RestoreViewState(viewdata);
        }
        // The picture named by selectedId may lie beyond the first page, so it is looked for again
        // once the rest is there, but only if nothing is selected, which leaves a selection made
        // in the meantime alone.
        if (!afterFirstPage || view->GetSelectionCount() == 0) {
            SelectById(request);
        }
        // The grid holds every row: what waited for them runs.
        if (afterFirstPage) {
            // Comes last, so that whatever waited finds both the rows and the selection in place.
            view->EndAwaitingRows(true);
        }
    }

    const XpSharedPtr<BbUIView> folders = GetSecondView();
    if (folders) {
        // The folder pane's style follows the kind of location even when the list itself is for
        // the contents pane only.
        if (IsKeywordOrAll(nodeLocation)) {
            (void)folders->SwitchStyle(BbUIStyleType::kRegisteredFolder, false, false);
        } else if (BeginsWith(nodeLocation, kCalendar)) {
            (void)folders->SwitchStyle(BbUIStyleType::kTimeNavigator, false, false);
        }
    }
    if (toFolders && folders) {
        if (EqualsNoCase(nodeLocation, kTag)) {
            XpSingleLock foldersLock(&folders->GetLock());
            folders->SetContents(list);
            if (configuration != nullptr) {
                const BbSortSpec group = ToSortSpec(configuration->GetFolderGroupSort());
                // The folder pane has one configured order, which is passed both as the sort and
                // as the grouping.
                folders->SetSortSpec(&group, &group);
            }
        } else if (EqualsNoCase(nodeLocation, kCalendar)) {
            // The time navigator counts its rows: a first page's by the days' counts, which
            // are those of every row; it takes every row at the end.
            XpSingleLock foldersLock(&folders->GetLock());
            auto* navigator = dynamic_cast<BbUIStyleTimeNavigator*>(folders->GetStyle());
            if (navigator != nullptr) {
                navigator->SetFirstPageCounts(page != nullptr ? &dayCounts : nullptr);
            }
            // A first page is of use only to the time navigator, which has the day counts to go
            // with it; a whole list is set whatever style the pane has.
            if (navigator != nullptr || page == nullptr) {
                folders->SetContents(list);
            }
        }
    }

    // The folder selection stays on an existing folder: when the folder shown is gone, the
    // nearest one that followed it in the previous order, else the nearest one before it.
    const XpStringT location = GetLocation();
    // SelectByLocation does two jobs here: it puts the selection on the current folder and, by
    // failing, tells that this folder is gone. The search that follows applies only to keyword
    // locations in the registered folder style.
    if (folders && !folders->SelectByLocation(location, true) &&
        folders->GetStyleType() == BbUIStyleType::kRegisteredFolder && BeginsWith(location, kTag)) {
        const XpStringT base = BbUrlRemoveQuery(location);
        XpStringT found;
        {
            // With remembered folders 3, 5, 8 and 5 gone, the first loop tries 5 and 8, the second
            // 5 and 3. If the folder was not remembered, both searches start at the end, nothing
            // is found, and the general fallback decides.
            XpSingleLock foldersLock(&folders->GetLock());
            const auto first = std::find(folderLocations_.begin(), folderLocations_.end(), base);
            for (auto it = first; it != folderLocations_.end() && found.IsEmpty(); ++it) {
                if (folders->SelectByLocation(*it, true)) {
                    found = *it;
                }
            }
            if (found.IsEmpty()) {
                const auto last =
                    std::find(folderLocations_.rbegin(), folderLocations_.rend(), base);
                for (auto it = last; it != folderLocations_.rend() && found.IsEmpty(); ++it) {
                    if (folders->SelectByLocation(*it, true)) {
                        found = *it;
                    }
                }
            }
        }
        if (found.IsEmpty()) {
            FallBackToDefaultLocation();
        } else {
            (void)Navigate(found, true);
        }
    }

    // The folder order is remembered for the next time the folder shown disappears.
    if (toFolders && folders && folders->GetStyleType() == BbUIStyleType::kRegisteredFolder) {
        // Written only now, because the search above needs the order from before this list.
        XpSingleLock foldersLock(&folders->GetLock());
        // The pane's list, whose folders have buttons only near its view.
        if (const auto* style = dynamic_cast<const BbUIStyleRegisteredFolder*>(folders->GetStyle());
            style != nullptr && style->GetLayer4()) {
            folderLocations_ = style->GetFolderLocations();
        }
    }
}

// Answers false when the whole list does not start with exactly the entries of the first page, and
// the caller then replaces everything. Both callers hold the view's lock. The size test comes
// before std::equal, which would otherwise read past the end of a shorter list.
bool BbBrowserForMainView::AppendAfterFirstPage(BbUIView& view,
                                                const XpSharedPtr<BbContentsVector>& first,
                                                const XpSharedPtr<BbContentsVector>& list) {
    // The node's children begin with the first page the grid shows (unless the node was read
    // again since): the rest joins it as rows, and the objects, selection and place of the
    // first page stay.
    if (!list || !first || list->size() < first->size() ||
        !std::equal(first->begin(), first->end(), list->begin())) {
        return false;
    }
    // With 200 entries in the first page and 950 in the whole, the last 750 are appended; with
    // equal sizes the rest is empty.
    const BbContentsVector rest(list->begin() + static_cast<std::ptrdiff_t>(first->size()),
                                list->end());
    return view.AppendContentsRows(rest);
}

// Does two separate things: it closes a paged list whose rest failed, whatever the reason, and
// then reacts to the reason itself. The lock covers only the first part; FallBackToDefaultLocation
// takes it again for itself.
void BbBrowserForMainView::OnEnumFailed(const BbContentsNotification* notification) {
    const int32_t reason = notification->GetParam();
    {
        // The rest of a paged list that did not come: the grid keeps what it shows, and what
        // waited for the rest runs on that.
        XpSingleLock lock(&lock_);
        const XpSharedPtr<BbContents> node = notification->GetContents();
        if (node && !pagedLocation_.IsEmpty() &&
            EqualsNoCase(pagedLocation_, node->GetLocation().GetCStr())) {
            pagedLocation_ = XpStringT();
            pagedFirst_ = XpSharedPtr<BbContentsVector>();
            if (const XpSharedPtr<BbUIView> view = GetView()) {
                view->EndAwaitingRows(true);
            }
        }
    }
    // Of the failure reasons only these two have a consequence here: denied access tells the user,
    // and a node that does not exist moves the browser to another folder.
    if (reason == kXpErrAccessDenied) {
        // A folder that cannot be accessed is reported to the user; the location stays.
        const XpSharedPtr<XfNotificationError> error = XpMakeShared<XfNotificationError>(
            XpSharedPtr<XfDocument>(),
            XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(static_cast<BbBrowser*>(this))),
            kIdCantAccess, XpSharedPtr<XfObject>());
        error->SetMessage(XfGetString(XpStringT(u"Errors/MakeFolder/CantAccess")));
        XfPostNotification(XpSharedPtr<XfNotification>(error));
    } else if (reason == kBbNoSuchNode) {
        FallBackToDefaultLocation();
    }
}

void BbBrowserForMainView::OnEnumCancelled(const BbContentsNotification* notification) {
    const XpSharedPtr<BbContents> node = notification->GetContents();
    if (!node) {
        return;
    }
    XpSingleLock lock(&lock_);
    const XpStringT location = node->GetLocation();
    if (EqualsNoCase(location, kTag)) {
        keywordPaneLoaded_ = false;
    } else if (EqualsNoCase(location, kCalendar)) {
        calendarLoaded_ = false;
    }
}

// Translates the core's progress into notifications on the bus, addressed to the browser's
// document with the browser as sender. While work goes on, the param is the percentage.
void BbBrowserForMainView::OnProgressNotification(const BbContentsNotification* notification) {
    const XpSharedPtr<XfDocument> document = GetDocument();
    const XpSharedPtr<XfObject> sender(XpMakeShared<XfPointer>(static_cast<BbBrowser*>(this)));
    const auto post = [&](int32_t id) {
        XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
            document, sender, id, XpSharedPtr<XfObject>(), false, true)));
    };
    switch (notification->GetCode()) {
        case kBbCodeProgress: {
            const XpSharedPtr<XfNotificationProgress> progress =
                XpMakeShared<XfNotificationProgress>(document, sender, kIdProgress,
                                                     XpSharedPtr<XfObject>());
            progress->SetPercent(notification->GetParam());
            XfPostNotification(XpSharedPtr<XfNotification>(progress));
            break;
        }
        case kBbCodeEnd:
        case kBbCodeFailed:
            post(kIdFinished);
            break;
        case kBbCodeCancelled:
            // Cancelling posts two notifications, so a listener that only waits for the finish is
            // told in all three endings: done, failed and cancelled.
            post(kIdCancelled);
            post(kIdFinished);
            break;
        default:
            break;
    }
}

void BbBrowserForMainView::OnKind2Notification(const BbContentsNotification*) {}

// Handles two cases by the node: the keyword list means that folders were removed, any other node
// that contents were removed from it. Codes other than kBbCodeDone and notifications without a
// node are ignored.
void BbBrowserForMainView::OnContentsRemoved(const BbContentsNotification* notification) {
    const XpSharedPtr<BbContents> node = notification->GetContents();
    if (notification->GetCode() != kBbCodeDone || !node) {
        return;
    }
    // Taken before any pane's lock: the fallbacks below navigate.
    XpSingleLock lock(&lock_);
    const XpStringT nodeLocation = node->GetLocation();
    const XpSharedPtr<BbContentsVector> list = notification->GetContentsList();
    const BbContentsVector removed = list ? *list : BbContentsVector();
    const XpSharedPtr<BbUIView> folders = GetSecondView();

    if (EqualsNoCase(nodeLocation, kTag)) {
        // Folders were removed from the keyword list.
        if (StyleTypeOf(folders) != BbUIStyleType::kRegisteredFolder) {
            // The pane is not showing the folders, so there is nothing to remove from it now; the
            // list is marked stale and read again at the next keyword location.
            keywordPaneLoaded_ = false;
            return;
        }
        // One update spans the whole loop, so the selection and count are saved once before the
        // first removal. The record is owned here until EndUpdate takes it back.
        std::unique_ptr<BbUIViewUpdateRecord> update = folders->BeginUpdate(true, kSaveBoth);
        for (const XpSharedPtr<BbContents>& folder : removed) {
            if (!folder) {
                continue;
            }
            // Tested before the folder is removed, because the fallback looks for neighbours
            // starting from the pane's current selection. The location is read afresh for each
            // folder, since an earlier round may already have navigated away.
            if (BeginsWith(GetLocation(), folder->GetLocation())) {
                FallBackToDefaultLocation();
            }
            folders->RemoveContents(folder);
        }
        folders->EndUpdate(std::move(update));
        PostLocationChanged();
        return;
    }

    const XpSharedPtr<BbUIView> view = GetView();
    // Contents removed from a node that the browser is not at or below do not touch what the panes
    // show.
    if (!view || !BeginsWith(GetLocation(), nodeLocation)) {
        return;
    }
    std::unique_ptr<BbUIViewUpdateRecord> update = view->BeginUpdate(true, kSaveBoth);
    for (const XpSharedPtr<BbContents>& contents : removed) {
        if (!contents) {
            continue;
        }
        view->RemoveContents(contents);
        // The time navigator holds the same pictures and is updated along with the grid. With the
        // registered folders shown, the calendar's list is not updated here, so it is marked for
        // reading again.
        if (StyleTypeOf(folders) == BbUIStyleType::kTimeNavigator) {
            std::unique_ptr<BbUIViewUpdateRecord> navigator = folders->BeginUpdate(true, 0);
            folders->RemoveContents(contents);
            folders->EndUpdate(std::move(navigator));
        } else {
            calendarLoaded_ = false;
        }
    }
    // Counted after the removals; for a keyword, 0 means that its folder is empty and leaves the
    // folder pane below.
    const int32_t remaining = view->CountContents(0, true);
    view->EndUpdate(std::move(update));
    if (BeginsWith(nodeLocation, kTag) && remaining == 0 && folders) {
        // The emptied folder leaves the folder pane.
        std::unique_ptr<BbUIViewUpdateRecord> folderUpdate = folders->BeginUpdate(true, kSaveBoth);
        // As above, the browser moves off the folder first and the folder is removed afterwards.
        if (BeginsWith(GetLocation(), nodeLocation)) {
            FallBackToDefaultLocation();
        }
        folders->RemoveContents(node);
        folders->EndUpdate(std::move(folderUpdate));
    }
    PostLocationChanged();
}

void BbBrowserForMainView::OnKind4Notification(const BbContentsNotification*) {}

// Two events share this slot: kBbCodeEnd brings one newly saved picture as the node, kBbCodeDone a
// node together with the list of contents found below it.
void BbBrowserForMainView::OnContentsAdded(const BbContentsNotification* notification) {
    const XpSharedPtr<BbUIView> view = GetView();
    if (!view) {
        return;
    }
    XpSingleLock lock(&lock_);
    const XpStringT location = GetLocation();
    const XpStringT base = BbUrlRemoveQuery(location);
    const XpSharedPtr<BbContents> contents = notification->GetContents();
    if (notification->GetCode() == kBbCodeEnd) {
        // A new picture was saved.
        calendarLoaded_ = false;
        // Compared with the location without its query, since a viewdata or selectedId in the
        // prefix would keep any picture from matching.
        if (contents && BeginsWith(contents->GetLocation(), base)) {
            std::unique_ptr<BbUIViewUpdateRecord> update =
                view->BeginUpdate(true, BbUIUpdateFlag::kAlwaysReport);
            view->AddContents(contents, view->CountContents(1, true));
            view->EndUpdate(std::move(update));
            PostLocationChanged();
        }
        return;
    }
    if (notification->GetCode() != kBbCodeDone || !contents) {
        return;
    }
    // Contents were found on disk.
    const XpStringT nodeLocation = contents->GetLocation();
    const XpSharedPtr<BbContentsVector> list = notification->GetContentsList();
    if (EqualsNoCase(nodeLocation, kTag)) {
        const XpSharedPtr<BbUIView> folders = GetSecondView();
        // New folders go straight into the pane if it shows the registered folders; otherwise the
        // list is marked stale and read at the next keyword location.
        if (StyleTypeOf(folders) == BbUIStyleType::kRegisteredFolder) {
            XpSingleLock foldersLock(&folders->GetLock());
            folders->AddContentsList(EntriesBelow(list, XpStringT(kTag)), 1);
        } else {
            keywordPaneLoaded_ = false;
        }
        PostLocationChanged();
        return;
    }
    calendarLoaded_ = false;
    // The test runs the other way round from the one for a saved picture: here the node is the
    // container, and the browser has to be at it or below it.
    if (BeginsWith(location, nodeLocation)) {
        std::unique_ptr<BbUIViewUpdateRecord> update =
            view->BeginUpdate(true, BbUIUpdateFlag::kSaveCount);
        // Only entries below the shown location are added, as the node may be a parent with
        // entries the browser is not showing.
        view->AddContentsList(EntriesBelow(list, base), -1);
        view->EndUpdate(std::move(update));
        PostLocationChanged();
    }
}

// Compares the shown location with what the core has now. A notification with a node limits the
// work to what that node can affect; one without a node reads the location and the folder pane
// again in full.
void BbBrowserForMainView::OnLocationContentsChanged(const BbContentsNotification* notification) {
    BbCore* core = BbGetCore();
    if (core == nullptr) {
        return;
    }
    XpSingleLock lock(&lock_);
    const XpStringT location = GetLocation();
    const XpSharedPtr<BbContents> node = notification->GetContents();
    if (node) {
        const XpStringT nodeLocation = node->GetLocation();
        if (!EqualsNoCase(nodeLocation, kTag) && !EqualsNoCase(nodeLocation, kAllContents)) {
            const XpStringT base = BbUrlRemoveQuery(location);
            if (base.CompareNoCase(nodeLocation.GetCStr()) == 0 ||
                EqualsNoCase(base, kAllContents) || EqualsNoCase(base, kCalendar)) {
                (void)core->CheckChildrenDifference(location);
            }
        } else {
            (void)core->CheckChildrenDifference(location);
            RefreshFolderView();
        }
        return;
    }
    if (!location.IsEmpty() && core->EnumerateNormalized(location) == kBbLocationUnavailable) {
        FallBackToDefaultLocation();
    }
    RefreshFolderView();
}

void BbBrowserForMainView::OnImagesRotated(const BbContentsNotification*) {}
void BbBrowserForMainView::OnDateTimesModified(const BbContentsNotification*) {}

// Updates changed contents in the main view, then decides from the param whether the calendar or
// the time navigator is affected too.
void BbBrowserForMainView::OnContentsUpdated(const BbContentsNotification* notification) {
    XpSingleLock lock(&lock_);
    const XpSharedPtr<BbContents> contents = notification->GetContents();
    const XpSharedPtr<BbContentsVector> list = notification->GetContentsList();
    const XpSharedPtr<BbUIView> view = GetView();
    if (view) {
        {
            // Held for as long as the style pointer is used, since a SwitchStyle on another thread
            // could put a different style in the view.
            XpSingleLock viewLock(&view->GetLock());
            BbUIStyle* style = view->GetStyle();
            // A new layout is asked for only when the style accepts the thumbnail request; null
            // entries are passed over.
            const auto refresh = [&](const XpSharedPtr<BbContents>& changed) {
                if (style != nullptr && changed && style->RequestThumbnail(changed, 1)) {
                    view->SetNeedsLayout(true);
                }
            };
            // When a list is given it alone is used; the single contents count only without one.
            if (!list) {
                if (contents) {
                    view->UpdateContents(contents);
                    refresh(contents);
                }
            } else {
                view->UpdateContentsList(*list);
                for (const XpSharedPtr<BbContents>& changed : *list) {
                    refresh(changed);
                }
            }
        }
        PostLocationChanged();
    }
    const int32_t reason = notification->GetParam();
    if (reason == kBbWrittenOverExisting && !IsCalendarView()) {
        calendarLoaded_ = false;
    }
    if (reason == kBbCmdChangeRankings) {
        const XpSharedPtr<BbUIView> folders = GetSecondView();
        FfConfiguration* configuration = Configuration();
        // With a visible ranking of 3, a picture lowered to 2 is taken out and one at 3 stays. The
        // filter is invalidated before the removal, so that it does not answer from the old
        // ranking. A configuration implies an application, so the call below needs no null test.
        if (folders && contents && configuration != nullptr &&
            contents->GetRanking() < configuration->GetVisibleContentsRanking()) {
            if (BbFilterManagerForContents* filter =
                    FfGetApplication()->GetContentsFilterManager()) {
                filter->Invalidate(true);
            }
            if (folders->GetStyleType() == BbUIStyleType::kTimeNavigator) {
                std::unique_ptr<BbUIViewUpdateRecord> update = folders->BeginUpdate(true, 0);
                folders->RemoveContents(contents);
                folders->EndUpdate(std::move(update));
            }
        }
        // Every ranking change reloads the calendar at its next showing.
        calendarLoaded_ = false;
    }
}

void BbBrowserForMainView::OnImageRead(const BbContentsNotification* notification) {
    UpdateContentsInView(notification->GetContents());
}

void BbBrowserForMainView::OnKind11Notification(const BbContentsNotification*) {
    FallBackToDefaultLocation();
}

int32_t BbBrowserForMainView::OnNotify(XpSharedPtr<XfNotification> notification) {
    return OnNotification(notification);
}

// Acts only on notifications addressed to this browser as their document, and passes all of them,
// its own included, on to the base class.
int32_t BbBrowserForMainView::OnNotification(const XpSharedPtr<XfNotification>& notification) {
    if (notification && notification->GetDocument().get() == static_cast<const XfDocument*>(this)) {
        const int32_t id = notification->GetId();
        if (id == kBbIdShowImportedFolder) {
            // Data of another type gives null here, and the request is then ignored.
            const auto data = XpDynamicPointerCast<XfData<XpStringT>>(notification->GetData());
            if (data) {
                ShowLocation(data->value);
            }
        } else if (id == kBbUIRankingReleased) {
            (void)SendToUI(notification);
            notification->SetHandled(true);
        }
    }
    return BbBrowser::OnNotification(notification);
}

// Unlike Navigate, this does not stop when the browser is already at the location: both panes are
// read again, which lets a folder that has just been filled show its new contents. The history is
// recorded only when the location really changes.
void BbBrowserForMainView::ShowLocation(const XpStringT& location) {
    XpSingleLock lock(&lock_);
    if (BbUrlRemoveQuery(GetLocation()).CompareNoCase(location.GetCStr()) != 0) {
        if (const XpSharedPtr<BbUIView> view = GetView()) {
            view->RecordHistory(false);
        }
    }
    // Must come before RefreshFolderView, which decides from the browser's location which list the
    // folder pane needs.
    SetLocation(location);
    RefreshFolderView();
    EnumerateNormalizedWithViewId(location, 2);
}

bool BbBrowserForMainView::IsCalendarLoadedForTesting() const {
    XpSingleLock lock(&lock_);
    return calendarLoaded_;
}

bool BbBrowserForMainView::IsKeywordPaneLoadedForTesting() const {
    XpSingleLock lock(&lock_);
    return keywordPaneLoaded_;
}

XpSharedPtr<BbBrowser> BbBrowserManager::CreateBrowserForMainView() {
    // By the time AddBrowser receives it, the browser is already published, so notifications may
    // reach it before the manager lists it.
    XpSharedPtr<BbBrowser> browser = XfMakeSharedView<BbBrowserForMainView>();
    AddBrowser(browser);
    return browser;
}
