#include "framework/XfView.h"

#include <utility>

#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "platform/XpSingleLock.h"

XfView::XfView() : m_manager(XfGetNotificationManager()) {
    if (m_manager != nullptr) {
        m_manager->AddObserver(this);
    }
}

XfView::~XfView() {
    if (m_manager != nullptr) {
        m_manager->RemoveObserver(this);
    }
}

void XfView::SetDocument(XpSharedPtr<XfDocument> document) {
    XpSingleLock lock(&m_documentLock);
    m_document = std::move(document);
}

XpSharedPtr<XfDocument> XfView::GetDocument() const {
    XpSingleLock lock(&m_documentLock);
    return m_document;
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

void XfReleaseView(XfView* view) {
    if (view == nullptr) {
        return;
    }
    view->SetCallbacks(nullptr, nullptr, nullptr);
    if (view->m_manager != nullptr) {
        view->m_manager->ReleaseView(view);
    } else {
        delete view;
    }
}
