/*
 * Provides the main view's browser: an object that joins the browser list and the notification bus
 * but does nothing of its own for navigation, refresh, calendar or view enumeration requests. A
 * bus notification enters at OnNotify, goes on to OnNotification and ends in the base class, whose
 * result comes back unchanged. Enumeration notifications are passed to the base as well, while the
 * handlers for the single notification kinds are empty. The creator at the end builds and
 * registers the object.
 */
#include "browser/core/BbBrowserForMainView.h"

#include "browser/core/BbBrowserManager.h"

BbBrowserForMainView::BbBrowserForMainView() = default;

BbBrowserForMainView::~BbBrowserForMainView() = default;

// Ignores both arguments, changes no state and reports 0.
XpResult BbBrowserForMainView::Navigate(const XpStringT&, bool) {
    return 0;
}

void BbBrowserForMainView::Refresh(bool) {}
void BbBrowserForMainView::SaveCalendarViewState(bool) {}
void BbBrowserForMainView::RefreshFolderView() {}
void BbBrowserForMainView::EnumerateWithViewId(const XpStringT&, int) {}
void BbBrowserForMainView::EnumerateNormalizedWithViewId(const XpStringT&, int) {}
void BbBrowserForMainView::FallBackToDefaultLocation() {}
void BbBrowserForMainView::ShowInCalendar() {}
void BbBrowserForMainView::ShowInTag() {}
void BbBrowserForMainView::PostCalendarCommand31003() {}
void BbBrowserForMainView::PostCalendarCommand31004() {}
void BbBrowserForMainView::PostCalendarCommand31006() {}
void BbBrowserForMainView::PostCalendarCommand31007() {}

// The qualified name is required: a plain call would reach this override again and recurse without
// end.
void BbBrowserForMainView::OnEnumNotification(const BbContentsNotification* notification) {
    BbBrowser::OnEnumNotification(notification);
}

// The handlers from here to OnKind11Notification don't call the base class, so its handling under
// the same names isn't run through them.
void BbBrowserForMainView::OnEnumBegin(const BbContentsNotification*) {}
void BbBrowserForMainView::OnEnumProgress(const BbContentsNotification*) {}
void BbBrowserForMainView::OnEnumEnd(const BbContentsNotification*) {}
void BbBrowserForMainView::OnEnumFailed(const BbContentsNotification*) {}
void BbBrowserForMainView::OnEnumCancelled(const BbContentsNotification*) {}
void BbBrowserForMainView::OnProgressNotification(const BbContentsNotification*) {}
void BbBrowserForMainView::OnKind2Notification(const BbContentsNotification*) {}
void BbBrowserForMainView::OnContentsRemoved(const BbContentsNotification*) {}
void BbBrowserForMainView::OnKind4Notification(const BbContentsNotification*) {}
void BbBrowserForMainView::OnContentsAdded(const BbContentsNotification*) {}
void BbBrowserForMainView::OnLocationContentsChanged(const BbContentsNotification*) {}
void BbBrowserForMainView::OnImagesRotated(const BbContentsNotification*) {}
void BbBrowserForMainView::OnDateTimesModified(const BbContentsNotification*) {}
void BbBrowserForMainView::OnContentsUpdated(const BbContentsNotification*) {}
void BbBrowserForMainView::OnImageRead(const BbContentsNotification*) {}
void BbBrowserForMainView::OnKind11Notification(const BbContentsNotification*) {}

// The by-value parameter keeps the notification alive for the whole call, so it can be handed on
// by reference.
int32_t BbBrowserForMainView::OnNotify(XpSharedPtr<XfNotification> notification) {
    return OnNotification(notification);
}

int32_t BbBrowserForMainView::OnNotification(const XpSharedPtr<XfNotification>& notification) {
    return BbBrowser::OnNotification(notification);
}

XpSharedPtr<BbBrowser> BbBrowserManager::CreateBrowserForMainView() {
    XpSharedPtr<BbBrowser> browser = XfMakeSharedView<BbBrowserForMainView>();
    // Becomes the result of GetFirstBrowser and GetFirstDocument only if the list was empty before
    // this call.
    AddBrowser(browser);
    return browser;
}
