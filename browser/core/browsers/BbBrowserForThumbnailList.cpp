/*
 * Answers two notifications for a flat list: the end of an enumeration flags the view for a new
 * layout, and a picture read refreshes the object of its contents. The other slots are empty
 * overrides, so those events leave the list as it is. The factory at the end belongs to the
 * browser manager and adds the new browser to it before returning it.
 */
#include "browser/core/browsers/BbBrowserForThumbnailList.h"

#include "browser/core/BbBrowserManager.h"
#include "browser/view/BbUIView.h"
#include "platform/XpSingleLock.h"

BbBrowserForThumbnailList::BbBrowserForThumbnailList() = default;

BbBrowserForThumbnailList::~BbBrowserForThumbnailList() = default;

void BbBrowserForThumbnailList::OnEnumNotification(const BbContentsNotification* notification) {
    if (notification->GetCode() != kBbCodeEnd) {
        return;
    }
    // The shared pointer keeps the view alive while its lock is held.
    if (const XpSharedPtr<BbUIView> view = GetView()) {
        XpSingleLock viewLock(&view->GetLock());
        view->SetNeedsLayout(true);
    }
}

void BbBrowserForThumbnailList::OnImageRead(const BbContentsNotification* notification) {
    UpdateContentsInView(notification->GetContents());
}

void BbBrowserForThumbnailList::OnKind2Notification(const BbContentsNotification*) {}
void BbBrowserForThumbnailList::OnContentsRemoved(const BbContentsNotification*) {}
void BbBrowserForThumbnailList::OnKind4Notification(const BbContentsNotification*) {}
void BbBrowserForThumbnailList::OnContentsAdded(const BbContentsNotification*) {}
void BbBrowserForThumbnailList::OnLocationContentsChanged(const BbContentsNotification*) {}
void BbBrowserForThumbnailList::OnKind11Notification(const BbContentsNotification*) {}

XpSharedPtr<BbBrowser> BbBrowserManager::CreateBrowserForThumbnailList() {
    XpSharedPtr<BbBrowser> browser = XfMakeSharedView<BbBrowserForThumbnailList>();
    AddBrowser(browser);
    return browser;
}
