// The second base of every window that shows a controller's data: the controller (a framework
// view, the application object or a browser) reaches the window through its XfUIPlug, and the
// adapter turns what arrives on the bus's dispatcher threads into private messages of the
// window, so that all real work happens later on the UI thread in the window's handlers.
//
// A window class derives from HostWindow (or a window of it) and from UIAdapterForWin<itself>,
// implements the two slots and binds its controller with BindController. OnControllerNotify
// follows four rules: it reads only the notification and values that are not the window's; a
// change the window shows is posted as integers (PostToWindow) and it returns; a notification
// that needs the user is sent with the address of the caller's shared pointer
// (SendQuestionToWindow), whose handler answers it on the UI thread while the dispatcher waits;
// it returns false, so the notification always goes on to later observers. A question that
// cannot be delivered (the window is gone, or shutdown has begun) is answered at once with its
// default answer, so that its poster never waits for ever.
//
// Threads: OnControllerNotify runs on a dispatcher thread (or the thread that notifies, for the
// viewer's notifier), RequestRedraw on any thread; BindController and UnbindController on the UI
// thread. The helpers are safe from any thread.
#pragma once

#include <cstdint>

#include "framework/XfUIPlug.h"
#include "host/uicore/HostUiWait.h"
#include "host/uicore/HostWindowHandle.h"
#include "platform/XpDCheck.h"
#include "platform/XpSharedPtr.h"

class XfNotification;

// Posts (window, message, wParam, lParam); false when the window does not exist.
bool UIAdapterPost(HostWindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Sends the message with wParam = the address of `notification`. When the window's handler ran,
// the notification is taken and marked handled: true. When the send is refused, a waitable
// notification not answered yet gets its default answer and stays untaken: false.
bool UIAdapterSendQuestion(HostWindowHandle window, uint32_t message,
                           XpSharedPtr<XfNotification>& notification);
// Invalidates the window's whole client area without erasing; false when it does not exist.
bool UIAdapterInvalidate(HostWindowHandle window);

template <class Window>
class UIAdapterForWin {
  public:
    virtual ~UIAdapterForWin() = default;

    // Slot 0: true when the notification was consumed (every window of the program says false).
    virtual bool OnControllerNotify(XpSharedPtr<XfNotification> notification) = 0;
    // Slot 1: invalidates the window or does nothing.
    virtual void RequestRedraw() = 0;

    // The window class's pair of plain callbacks; the user data is the window.
    static bool NotifyCallback(XpSharedPtr<XfNotification> notification, void* userData) {
        XpSharedPtr<XfNotification> share = notification;
        return AdapterOf(userData).OnControllerNotify(share);
    }
    static int32_t UpdateCallback(void* userData) {
        AdapterOf(userData).RequestRedraw();
        return 0;
    }

    // Binds the window to the controller's plug; from then on the plug's SendToUI reaches slot 0
    // and its RequestUpdate slot 1.
    void BindController(XfUIPlug& plug) {
        XP_DCHECK(HostUiWait::IsUiThread());
        plug.SetCallbacks(&NotifyCallback, &UpdateCallback, static_cast<Window*>(this));
    }
    // Before the window goes away (a framework view is released with XfReleaseView instead).
    static void UnbindController(XfUIPlug& plug) {
        XP_DCHECK(HostUiWait::IsUiThread());
        plug.SetCallbacks(nullptr, nullptr, nullptr);
    }

  protected:
    bool PostToWindow(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) const {
        return UIAdapterPost(WindowHandle(), message, wParam, lParam);
    }
    bool SendQuestionToWindow(uint32_t message, XpSharedPtr<XfNotification>& notification) const {
        return UIAdapterSendQuestion(WindowHandle(), message, notification);
    }
    bool InvalidateWindow() const { return UIAdapterInvalidate(WindowHandle()); }

  private:
    static UIAdapterForWin& AdapterOf(void* userData) { return *static_cast<Window*>(userData); }
    HostWindowHandle WindowHandle() const { return static_cast<const Window*>(this)->Handle(); }
};
