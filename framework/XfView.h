// The base of every controller that listens to the bus for one document and hands what concerns
// it to its window through its plug. A view registers itself on the application's bus when it
// is constructed and is deleted only through XfReleaseView. OnNotify runs on the dispatcher
// threads; the document may be set and read from any thread.
#pragma once

#include <atomic>
#include <utility>

#include "framework/IXfNotificationObserver.h"
#include "framework/XfObject.h"
#include "framework/XfUIPlug.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"

class XfNotificationManager;

class XfView : public IXfNotificationObserver, public XfUIPlug {
  public:
    // When the view joins the bus: at once in XfView's constructor, or once its maker calls
    // Publish after the whole object is constructed (a subclass whose OnNotify reads its own
    // members must not be called by a dispatcher while they are still being made).
    enum class Registration { kAtConstruction, kByMaker };

    // Registers on the application's bus (nothing when there is no application).
    XfView();
    explicit XfView(Registration registration);
    // Unregisters, then releases the document.
    ~XfView() override;

    // Joins the bus (a view made with Registration::kByMaker; nothing when already registered or
    // without an application). Subclasses that register elsewhere too (with other senders)
    // extend it; XfMakeSharedView calls it once the object is wholly constructed.
    virtual void Publish();
    // Leaves what Publish joined besides the bus; XfReleaseView calls it before the view may be
    // deleted (now or after a delivery), so that no other sender calls a view whose destructors
    // have begun. The base does nothing: the bus is left by the release itself.
    virtual void Unpublish();

    void SetDocument(XpSharedPtr<XfDocument> document);
    XpSharedPtr<XfDocument> GetDocument() const;

    // Hands a notification of the view's document, or of none, to the window and marks it
    // handled when the window consumed it.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;

  protected:
    // The bus the view registered on; null without an application.
    XfNotificationManager* GetManager() const { return manager_; }

  private:
    friend void XfReleaseView(XfView* view);

    XfNotificationManager* manager_;
    std::atomic<bool> registered_{false};
    mutable XpCriticalSection documentLock_;
    XpSharedPtr<XfDocument> document_;
};

// Unbinds the view's window and deletes the view now or, while a delivery runs, right after it.
// Windows release their controllers only this way. Any thread, also inside a callback.
void XfReleaseView(XfView* view);

// A new view of type T, registered on the bus once it is wholly constructed, owned by a shared
// pointer whose deleter is XfReleaseView, so that the last holder's release leaves the bus
// before the view is deleted (also inside a delivery to it).
template <typename T, typename... Args>
XpSharedPtr<T> XfMakeSharedView(Args&&... arguments) {
    T* view = new T(std::forward<Args>(arguments)...);
    view->Publish();
    return XpSharedPtr<T>(view, &XfReleaseView);
}
