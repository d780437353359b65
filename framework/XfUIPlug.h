// The plug through which a framework object calls back into the window that shows it. The
// window binds two callbacks and its own address; the framework calls them on a dispatcher
// thread, outside the plug's lock, and the window's callback only posts or sends a message to
// its window. Safe from any thread; a callback may rebind the plug.
#pragma once

#include <pthread.h>

#include <cstdint>
#include <vector>

#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"

class XfNotification;

class XfUIPlug {
  public:
    // True when the window consumed the notification.
    using NotifyCallback = bool (*)(XpSharedPtr<XfNotification> notification, void* userData);
    // Asks the window to redraw.
    using UpdateCallback = int32_t (*)(void* userData);

    XfUIPlug() = default;
    virtual ~XfUIPlug();

    XfUIPlug(const XfUIPlug&) = delete;
    XfUIPlug& operator=(const XfUIPlug&) = delete;

    // Binds (or, with three nulls, unbinds) the window. When it returns, no other thread is
    // still inside a callback read before the change, so a window that unbound itself may be
    // destroyed; meanwhile the calling thread keeps serving its prompt messages.
    void SetCallbacks(NotifyCallback notify, UpdateCallback update, void* userData);

    // Hands the notification to the window: the callback's result, false when none is bound.
    // A notification that the window accepted counts as taken (XfNotification::SetTaken).
    bool SendToUI(XpSharedPtr<XfNotification> notification);
    // Asks the window to redraw: the callback's result, 0 when none is bound.
    int32_t RequestUpdate();

  private:
    class CallScope;
    struct Caller {
        pthread_t thread;
        uint64_t generation;
    };

    // Reads the binding under the lock and records the calling thread as inside it.
    uint64_t Enter(NotifyCallback* notify, UpdateCallback* update, void** userData);
    void Leave(uint64_t generation);
    bool HasOlderCallerElsewhere(uint64_t generation);

    void* userData_ = nullptr;
    NotifyCallback notify_ = nullptr;
    UpdateCallback update_ = nullptr;
    XpCriticalSection lock_;
    uint64_t generation_ = 0;      // raised by every SetCallbacks
    std::vector<Caller> callers_;  // threads inside a callback, with the binding they read
};
