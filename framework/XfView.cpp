/*
 * Connects a bus observer to a window. The constructor or Publish registers the view, OnNotify
 * passes on what matches its document, and XfReleaseView cuts off other senders and the window
 * before the manager is asked to release the view.
 */
#include "framework/XfView.h"

#include <utility>

#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "platform/XpSingleLock.h"

XfView::XfView() : XfView(Registration::kAtConstruction) {}

XfView::XfView(Registration registration) : manager_(XfGetNotificationManager()) {
    if (registration == Registration::kAtConstruction) {
        XfView::Publish();
    }
}

XfView::~XfView() {
    if (manager_ != nullptr && registered_.load()) {
        manager_->RemoveObserver(this);
    }
}

void XfView::Publish() {
    // The exchange lets a single caller register, so a second Publish, even from another thread,
    // adds no duplicate.
    if (manager_ != nullptr && !registered_.exchange(true)) {
        manager_->AddObserver(this);
    }
}

void XfView::SetDocument(XpSharedPtr<XfDocument> document) {
    XpSingleLock lock(&documentLock_);
    document_ = std::move(document);
}

XpSharedPtr<XfDocument> XfView::GetDocument() const {
    XpSingleLock lock(&documentLock_);
    return document_;
}

int32_t XfView::OnNotify(XpSharedPtr<XfNotification> notification) {
    const XfDocument* document = notification->GetDocument().get();
    if (document == nullptr || document == GetDocument().get()) {
        if (SendToUI(notification)) {
            notification->SetHandled(true);
        }
    }
    return 0;
}

void XfView::Unpublish() {}

void XfReleaseView(XfView* view) {
    if (view == nullptr) {
        return;
    }
    view->Unpublish();
    // Waits out callbacks running on other threads, so the window may go even when the view is
    // deleted later.
    view->SetCallbacks(nullptr, nullptr, nullptr);
    if (view->manager_ != nullptr) {
        view->manager_->ReleaseView(view);
    } else {
        delete view;
    }
}
