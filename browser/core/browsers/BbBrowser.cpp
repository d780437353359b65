/*
 * Connects the core's contents notifications, the framework's notifications and the views of one
 * browser. A contents notification is sorted by its kind to a handler, and the start and end of an
 * enumeration are also posted as framework notifications, which OnNotification passes to the
 * window when they carry this browser as their document. Questions and commands about the display
 * go to the main view, with a fixed answer when there is none. The member lock guards the location
 * and the view pointers and is released before a view is called. The browser has to be known to
 * the manager before it is given views or posts notifications, since both look up its shared
 * pointer there.
 */
#include "browser/core/browsers/BbBrowser.h"

#include <vector>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbUrl.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIStyleCalendar.h"
#include "browser/view/BbUIView.h"
#include "framework/FfApplication.h"
#include "framework/XfNotification.h"
#include "platform/XpSingleLock.h"

namespace {

// Null while there is no application, so callers have to check.
BbBrowserManager* Manager() {
    FfApplication* application = FfGetApplication();
    return application != nullptr ? application->GetBrowserManager() : nullptr;
}

// The ids a browser passes to its window when they concern it.
bool IsWindowId(int32_t id) {
    switch (id) {
        case kBbBrowserEnumBegun:
        case kBbBrowserEnumEnded:
        case kBbUIViewStyleSwitched:
        case kBbUIViewArrangementChanged:
        case kBbBrowserRefreshRequested:
        case kBbUICalendarDateChanged:
        case kBbUIViewSelectionChanged:
        case kBbUIViewZoomChanged:
        case kBbUICommandContentsClicked:
            return true;
        default:
            return false;
    }
}

// Makes OnNotification mark the browser's location dirty, whichever document the notification
// names.
constexpr int32_t kIdStopRequest = 20027;
// Passed to the window whichever document it names, unlike the ids of IsWindowId.
constexpr int32_t kIdConfigurationChanged = 40001;

}  // namespace

// The constructor does not add the contents observer; Publish does, so no contents notification
// reaches a browser still under construction.
BbBrowser::BbBrowser() : XfView(Registration::kByMaker) {}

// Stops observing before the views are dropped. The lock ends with this body, before the members,
// the lock's own object among them, are destroyed.
BbBrowser::~BbBrowser() {
    Unpublish();
    XpSingleLock lock(&memberLock_);
    activeView_ = XpWeakPtr<BbUIView>();
    secondView_.Reset();
    mainView_.Reset();
}

void BbBrowser::Publish() {
    XfView::Publish();
    // The exchange lets only the first of several calls add the observer; Unpublish turns the flag
    // back in the same way, so the destructor may call it again after an earlier call.
    if (!observing_.exchange(true)) {
        BbAddContentsObserver(this);
    }
}

void BbBrowser::Unpublish() {
    if (observing_.exchange(false)) {
        BbRemoveContentsObserver(this);
    }
}

void BbBrowser::OnContentsNotification(const BbContentsNotification* notification) {
    if (notification == nullptr) {
        return;
    }
    // Kinds outside 1 to 12 are ignored. Kind 1 has a second step by code in OnEnumNotification;
    // the others go straight to their handler.
    switch (notification->GetKind()) {
        case 1:
            OnEnumNotification(notification);
            break;
        case 2:
            OnKind2Notification(notification);
            break;
        case 3:
            OnContentsRemoved(notification);
            break;
        case 4:
            OnKind4Notification(notification);
            break;
        case 5:
            OnContentsAdded(notification);
            break;
        case 6:
            OnLocationContentsChanged(notification);
            break;
        case 7:
            OnImagesRotated(notification);
            break;
        case 8:
            OnDateTimesModified(notification);
            break;
        case 9:
            OnContentsUpdated(notification);
            break;
        case 10:
            OnImageRead(notification);
            break;
        case 11:
            OnKind11Notification(notification);
            break;
        case 12:
            OnProgressNotification(notification);
            break;
        default:
            break;
    }
}

// The first number of the state is the style type, and fewer than two numbers are refused before
// the view is touched. True means that a style was there to take the text; the style's own result
// is not passed on.
bool BbBrowser::RestoreViewState(const XpStringT& viewdata) {
    std::vector<int32_t> values;
    (void)BbUIStyle::ParseViewState(viewdata, values);
    const XpSharedPtr<BbUIView> view = GetView();
    if (values.size() < 2 || !view) {
        return false;
    }
    if (values[0] != view->GetStyleType()) {
        (void)view->SwitchStyle(values[0], false, true);
    }
    // Fetched only after the switch, which may have put another style in place.
    BbUIStyle* style = view->GetStyle();
    if (style == nullptr) {
        return false;
    }
    (void)style->RestoreViewState(viewdata);
    return true;
}

// Refuses every location. GoBack and GoForward ignore this result, and by then they have already
// moved the history.
XpResult BbBrowser::Navigate(const XpStringT& /*location*/, bool /*recordLocation*/) {
    return kBbBrowserNotSupported;
}

// The handler runs before the notification is posted, so what it changes is in place when the post
// is made. Failed and cancelled enumerations post the same id as finished ones:
// kBbBrowserEnumEnded says that the enumeration is over, not that it succeeded. Progress is not
// posted.
void BbBrowser::OnEnumNotification(const BbContentsNotification* notification) {
    switch (notification->GetCode()) {
        case kBbCodeBegin:
            OnEnumBegin(notification);
            PostBrowserNotification(kBbBrowserEnumBegun);
            break;
        case kBbCodeProgress:
            OnEnumProgress(notification);
            break;
        case kBbCodeEnd:
            OnEnumEnd(notification);
            PostBrowserNotification(kBbBrowserEnumEnded);
            break;
        case kBbCodeFailed:
            OnEnumFailed(notification);
            PostBrowserNotification(kBbBrowserEnumEnded);
            break;
        case kBbCodeCancelled:
            OnEnumCancelled(notification);
            PostBrowserNotification(kBbBrowserEnumEnded);
            break;
        default:
            break;
    }
}

// These handlers do nothing, so a kind without a handler of its own has no effect here; the begin
// and end notifications are posted all the same.
void BbBrowser::OnEnumBegin(const BbContentsNotification* /*notification*/) {}
void BbBrowser::OnEnumProgress(const BbContentsNotification* /*notification*/) {}
void BbBrowser::OnEnumEnd(const BbContentsNotification* /*notification*/) {}
void BbBrowser::OnEnumFailed(const BbContentsNotification* /*notification*/) {}
void BbBrowser::OnEnumCancelled(const BbContentsNotification* /*notification*/) {}
void BbBrowser::OnProgressNotification(const BbContentsNotification* /*notification*/) {}
void BbBrowser::OnKind2Notification(const BbContentsNotification* /*notification*/) {}
void BbBrowser::OnContentsRemoved(const BbContentsNotification* /*notification*/) {}
void BbBrowser::OnKind4Notification(const BbContentsNotification* /*notification*/) {}
void BbBrowser::OnContentsAdded(const BbContentsNotification* /*notification*/) {}
void BbBrowser::OnLocationContentsChanged(const BbContentsNotification* /*notification*/) {}
void BbBrowser::OnImagesRotated(const BbContentsNotification* /*notification*/) {}
void BbBrowser::OnDateTimesModified(const BbContentsNotification* /*notification*/) {}
void BbBrowser::OnContentsUpdated(const BbContentsNotification* /*notification*/) {}
void BbBrowser::OnImageRead(const BbContentsNotification* /*notification*/) {}
void BbBrowser::OnKind11Notification(const BbContentsNotification* /*notification*/) {}

int32_t BbBrowser::OnNotify(XpSharedPtr<XfNotification> notification) {
    return OnNotification(notification);
}

int32_t BbBrowser::OnNotification(const XpSharedPtr<XfNotification>& notification) {
    if (!notification) {
        return 0;
    }
    const int32_t id = notification->GetId();
    // Keeps the notifications of other browsers away from this window. Both sides are compared as
    // XfDocument pointers, because the address of a base part may differ from that of the whole
    // object.
    if (notification->GetDocument().get() == static_cast<const XfDocument*>(this) &&
        IsWindowId(id)) {
        (void)SendToUI(notification);
        notification->SetHandled(true);
    }
    // Not marked as handled, unlike the two cases that go to the window.
    if (id == kIdStopRequest) {
        if (BbCore* core = BbGetCore()) {
            (void)core->MarkLocationDirty(GetLocation());
        }
    } else if (id == kIdConfigurationChanged) {
        (void)SendToUI(notification);
        notification->SetHandled(true);
    }
    // The result is 0 in every case; whether the notification was taken shows only in its handled
    // mark.
    return 0;
}

XpStringT BbBrowser::GetLocation() const {
    // The copy is made while the lock is held, so a SetLocation in another thread cannot change
    // the text halfway.
    XpSingleLock lock(&memberLock_);
    return location_;
}

void BbBrowser::SetLocation(const XpStringT& location) {
    XpSingleLock lock(&memberLock_);
    location_ = location;
}

// The returned share keeps the view alive for the caller even if SetView replaces it meanwhile.
XpSharedPtr<BbUIView> BbBrowser::GetView() const {
    XpSingleLock lock(&memberLock_);
    return mainView_;
}

XpSharedPtr<BbUIView> BbBrowser::GetSecondView() const {
    XpSingleLock lock(&memberLock_);
    return secondView_;
}

// Leaves activeView_ alone: if something else keeps the old view alive, GetActiveView still gives
// that one until SetActiveView is called.
void BbBrowser::SetView(const XpSharedPtr<BbUIView>& view) {
    {
        XpSingleLock lock(&memberLock_);
        mainView_ = view;
    }
    if (view) {
        BbBrowserManager* manager = Manager();
        // The view is given the manager's shared pointer, not `this`; without a manager it gets an
        // empty one. This runs after the member lock is released.
        view->SetBrowser(manager != nullptr ? manager->FindBrowser(this)
                                            : XpSharedPtr<BbBrowser>());
    }
}

void BbBrowser::SetSecondView(const XpSharedPtr<BbUIView>& view) {
    {
        XpSingleLock lock(&memberLock_);
        secondView_ = view;
    }
    if (view) {
        BbBrowserManager* manager = Manager();
        view->SetBrowser(manager != nullptr ? manager->FindBrowser(this)
                                            : XpSharedPtr<BbBrowser>());
    }
}

XpSharedPtr<BbUIView> BbBrowser::GetActiveView() const {
    XpSingleLock lock(&memberLock_);
    // The active view is held weakly, so one that has gone, or was never set, gives the main view
    // instead.
    XpSharedPtr<BbUIView> active = activeView_.Lock();
    return active ? active : mainView_;
}

void BbBrowser::SetActiveView(const XpSharedPtr<BbUIView>& view) {
    SetActiveViewByPointer(view.get());
}

// `view` is only compared, never dereferenced. A pointer that is neither view, null included,
// clears the active view: both views are then told that they are inactive, while GetActiveView
// falls back to the main one.
void BbBrowser::SetActiveViewByPointer(const BbUIView* view) {
    XpSharedPtr<BbUIView> main;
    XpSharedPtr<BbUIView> second;
    {
        XpSingleLock lock(&memberLock_);
        // These shares keep both views alive for the SetActive calls after the lock is released.
        main = mainView_;
        second = secondView_;
        if (view != nullptr && view == main.get()) {
            activeView_ = main;
        } else if (view != nullptr && view == second.get()) {
            activeView_ = second;
        } else {
            activeView_ = XpWeakPtr<BbUIView>();
        }
    }
    // Told outside the member lock: a view takes its own lock.
    if (main) {
        main->SetActive(view != nullptr && view == main.get());
    }
    if (second) {
        second->SetActive(view != nullptr && view == second.get());
    }
}

void BbBrowser::GoBack() {
    if (!history_.CanGoBack()) {
        return;
    }
    // Taken before MoveBack, since the back item depends on the current position; the view
    // likewise records its history before the position changes. An empty item still moves the
    // position but navigates nowhere.
    const XpSharedPtr<BbBrowseHistoryItem> item = history_.GetBackItem();
    if (const XpSharedPtr<BbUIView> view = GetView()) {
        view->RecordHistory(true);
    }
    history_.MoveBack();
    if (item) {
        (void)Navigate(item->GetLocation(), true);
    }
}

void BbBrowser::GoForward() {
    if (!history_.CanGoForward()) {
        return;
    }
    // The same order as in GoBack: fetch the item, let the view record, move, then navigate.
    const XpSharedPtr<BbBrowseHistoryItem> item = history_.GetForwardItem();
    if (const XpSharedPtr<BbUIView> view = GetView()) {
        view->RecordHistory(true);
    }
    history_.MoveForward();
    if (item) {
        (void)Navigate(item->GetLocation(), true);
    }
}

int32_t BbBrowser::GetViewType() const {
    const XpSharedPtr<BbUIView> view = GetView();
    return view ? view->GetStyleType() : 0;
}

bool BbBrowser::IsThumbnailView() const {
    return GetViewType() == BbUIStyleType::kThumbnail;
}

bool BbBrowser::IsCalendarView() const {
    return GetViewType() == BbUIStyleType::kCalendar;
}

int32_t BbBrowser::GetArrangeType() const {
    const XpSharedPtr<BbUIView> view = GetView();
    if (!view) {
        return 0;
    }
    // The style is a plain pointer obtained from the view, so the view's lock is held while it is
    // used. GetView has already released the member lock, so the two are not nested.
    XpSingleLock viewLock(&view->GetLock());
    BbUIStyle* style = view->GetStyle();
    return style != nullptr ? style->GetArrangeType() : 0;
}

bool BbBrowser::HasSelection() const {
    const XpSharedPtr<BbUIView> view = GetView();
    return view && view->HasSelection();
}

int32_t BbBrowser::GetSelectionCount() const {
    const XpSharedPtr<BbUIView> view = GetView();
    return view ? view->GetSelectionCount() : 0;
}

bool BbBrowser::GetSelectedContents(BbContentsVector& out) const {
    const XpSharedPtr<BbUIView> view = GetView();
    return view && view->GetSelection(out);
}

// Gives the contents behind the view's checked objects, not all that it shows; objects of other
// types are skipped. Without a view `out` keeps what it had, while with nothing checked it is
// emptied; both return false.
bool BbBrowser::GetAllContents(BbContentsVector& out) const {
    const XpSharedPtr<BbUIView> view = GetView();
    if (!view) {
        return false;
    }
    BbUIObjectVector objects;
    (void)view->GetCheckedContents(objects);
    out.clear();
    for (const XpSharedPtr<BbUIObject>& object : objects) {
        if (const auto* shown = dynamic_cast<const BbUIObjectContents*>(object.get())) {
            out.push_back(shown->GetContents());
        }
    }
    return !out.empty();
}

// -1 means that there is no view, so callers can tell that from an empty list. Any
// `includeFiltered` other than 0 counts as true.
int32_t BbBrowser::GetShownContents(BbContentsVector& out, int32_t flag, int32_t includeFiltered,
                                    const BbContents* current) const {
    const XpSharedPtr<BbUIView> view = GetView();
    return view ? view->GetContentsList(out, flag, includeFiltered != 0, current) : -1;
}

int32_t BbBrowser::QueryStyle32(int32_t scoped, int32_t includeFiltered) const {
    const XpSharedPtr<BbUIView> view = GetView();
    return view ? view->CountContents(scoped, includeFiltered != 0) : -1;
}

// Goes to the view's SelectAll with `mode`; the arrangement that GetArrangeType reads is not set
// here.
void BbBrowser::SetArrangeType(int32_t mode) {
    if (const XpSharedPtr<BbUIView> view = GetView()) {
        view->SelectAll(mode);
    }
}

void BbBrowser::ApplyViewCommand(int32_t flags) {
    if (const XpSharedPtr<BbUIView> view = GetView()) {
        // The cast keeps the bits, so -1 becomes a mask with all 32 bits set.
        view->SelectGroups(static_cast<uint32_t>(flags));
    }
}

void BbBrowser::SetZoom(double zoom) {
    if (const XpSharedPtr<BbUIView> view = GetView()) {
        view->SetZoom(zoom);
    }
}

double BbBrowser::GetZoom() const {
    const XpSharedPtr<BbUIView> view = GetView();
    return view ? view->GetZoom() : 1.0;
}

// Does nothing when the location has no selectedId value. The value goes through the view state's
// number parser: the first number is the id, later ones are ignored, and a value without a number
// selects id 0.
void BbBrowser::SelectById(const XpStringT& location) {
    const XpStringT value = BbUrlGetQueryValue(location, u"selectedId");
    const XpSharedPtr<BbUIView> view = GetView();
    if (value.IsEmpty() || !view) {
        return;
    }
    std::vector<int32_t> id;
    (void)BbUIStyle::ParseViewState(value, id);
    (void)view->SelectContentsById(id.empty() ? 0 : id.front(), true, true);
}

void BbBrowser::UpdateContentsInView(const XpSharedPtr<BbContents>& contents) {
    const XpSharedPtr<BbUIView> view = GetView();
    if (!view) {
        return;
    }
    // Held over the style's call and the layout mark, so both apply to the same style. It is
    // declared after `view` and therefore released first, while the share still keeps the view
    // alive.
    XpSingleLock viewLock(&view->GetLock());
    if (BbUIStyle* style = view->GetStyle()) {
        // The style's refresh of one contents: its reads are asked again; true when in view.
        if (style->RequestThumbnail(contents, 0)) {
            view->SetNeedsLayout(true);
        }
    }
}

void BbBrowser::ShowContents(const XpSharedPtr<BbContents>& contents, int32_t index) {
    if (const XpSharedPtr<BbUIView> view = GetView()) {
        view->AddContents(contents, index);
    }
    // Posted even when there is no view to add the contents to.
    PostLocationChanged();
}

// The manager's share as document is what lets OnNotification recognise the browser's own posts;
// without a manager the document is empty and the comparison there fails. The second argument
// wraps the plain address of the browser, which does not keep it alive.
void BbBrowser::PostBrowserNotification(int32_t id) {
    BbBrowserManager* manager = Manager();
    const XpSharedPtr<XfDocument> document(manager != nullptr ? manager->FindBrowser(this)
                                                              : XpSharedPtr<BbBrowser>());
    XfPostNotification(XpSharedPtr<XfNotification>(XpMakeShared<XfNotificationInternal>(
        document, XpSharedPtr<XfObject>(XpMakeShared<XfPointer>(static_cast<BbBrowser*>(this))), id,
        XpSharedPtr<XfObject>(), false, true)));
}

void BbBrowser::PostLocationChanged() {
    // This id is not in IsWindowId's list, so OnNotification does not pass it to the window.
    PostBrowserNotification(kBbUIViewContentsChanged);
}

XpSharedPtr<BbBrowser> BbBrowserManager::CreateBrowser() {
    XpSharedPtr<BbBrowser> browser = XfMakeSharedView<BbBrowser>();
    // From here on FindBrowser can find the browser, which SetView and PostBrowserNotification
    // rely on.
    AddBrowser(browser);
    return browser;
}

void BbAddContentsObserver(BbContentsObserver* observer) {
    BbCore* core = BbGetCore();
    if (core != nullptr && observer != nullptr) {
        core->AddContentsObserver(observer);
    }
}

// Does nothing once the core is gone, so a browser may be destroyed after it.
void BbRemoveContentsObserver(BbContentsObserver* observer) {
    BbCore* core = BbGetCore();
    if (core != nullptr && observer != nullptr) {
        core->RemoveContentsObserver(observer);
    }
}

// Without a core there is nothing to pause, and the request is not remembered for a core made
// later.
void BbPauseBrowserCommands() {
    if (BbCore* core = BbGetCore()) {
        core->GetCommandScheduler().Pause(true);
    }
}

void BbResumeBrowserCommands() {
    if (BbCore* core = BbGetCore()) {
        core->GetCommandScheduler().Resume();
    }
}
