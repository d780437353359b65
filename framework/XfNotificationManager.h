// The notification bus: any thread posts, two dispatcher threads deliver. The ordinary
// dispatcher hands each ordinary notification to the observers, most recently registered first,
// and stops at the first that handles it unless it is a broadcast; the waitable dispatcher hands
// each waitable notification (the questions a poster may wait on) to every observer. Each pass
// works on a snapshot of the observers and skips those unregistered meanwhile. Views are deleted
// through the bus so that none is deleted while a delivery runs. Every public function is safe
// from any thread, also from inside an observer's OnNotify.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <vector>

#include "framework/IXfNotificationObserver.h"
#include "framework/XfNotification.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpManualEvent.h"
#include "platform/XpSemaphore.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpThreadHandle.h"

class XfView;

class XfNotificationManager {
  public:
    // Starts the ordinary dispatcher, then the waitable one.
    XfNotificationManager();
    // Stops both dispatchers and joins them. Queued notifications are not delivered; the
    // waitable ones among them get their default answer. Views still waiting for deletion are
    // deleted. Observers are not deleted.
    virtual ~XfNotificationManager();

    XfNotificationManager(const XfNotificationManager&) = delete;
    XfNotificationManager& operator=(const XfNotificationManager&) = delete;

    // Registers an observer; it receives the next notification a dispatcher takes. Registering
    // twice makes it receive everything twice.
    void AddObserver(IXfNotificationObserver* observer);
    // Unregisters (the first registration of) an observer. When it returns, no dispatcher is
    // inside the observer's OnNotify any more, except the calling thread itself; meanwhile the
    // calling thread keeps serving its prompt messages.
    void RemoveObserver(IXfNotificationObserver* observer);

    // Queues the notification; never waits for delivery. A waitable notification posted after
    // the bus stopped, or when its dispatcher could not be started, gets its default answer.
    void Post(XpSharedPtr<XfNotification> notification);

    // Returns once every notification posted before the call, and what observers posted while
    // those were delivered, has been delivered to every observer it goes to and released by its
    // dispatcher (or the bus has stopped). Meanwhile the
    // calling thread serves its prompt messages, so a question that a dispatcher sends to the UI
    // thread is shown during the wait. Not from a dispatcher thread (it would wait for itself).
    void WaitForDelivery();

    // Deletes the view now, or after the deliveries running on either dispatcher have ended.
    void ReleaseView(XfView* view);
    // Deletes the views whose release was deferred, when no delivery runs.
    void ReleaseDeferredViews();

    // Sets both stop events as the destructor does first, so that a test can hold the
    // dispatchers inside a delivery while the bus stops.
    void SignalStopForTesting();

  private:
    struct Queue {
        XpCriticalSection lock;
        std::deque<XpSharedPtr<XfNotification>> items;
        XpSemaphore semaphore{0, XpSemaphore::kNoMaximum};
        XpManualEvent stopEvent{false};
        bool stopped = false;    // under lock: no dispatcher takes items any more
        uint64_t posted = 0;     // under lock: items queued so far
        uint64_t delivered = 0;  // under lock: items whose delivery has ended
    };

    // One dispatcher's state as the live-set lock guards it: which observer it is calling.
    struct CallSlot {
        pthread_t thread{};
        IXfNotificationObserver* observer = nullptr;
    };

    void SignalStop();
    uint32_t RunDispatcher();
    uint32_t RunWaitableDispatcher();
    uint32_t RunLoop(Queue& queue, int slot, bool waitable);
    void Deliver(const XpSharedPtr<XfNotification>& notification, int slot, bool waitable);
    bool IsBeingCalledElsewhere(IXfNotificationObserver* observer);
    static void AnswerIfNobodyWill(const XpSharedPtr<XfNotification>& notification);
    // Whether the first `count` items of the queue were delivered, or it stopped.
    static bool IsDelivered(Queue& queue, uint64_t count);

    XpThreadHandle dispatcher_;
    XpThreadHandle waitableDispatcher_;

    XpCriticalSection deliveryLock_;
    std::vector<IXfNotificationObserver*> delivery_;  // delivery order: newest first

    XpCriticalSection liveLock_;
    std::vector<IXfNotificationObserver*> live_;  // registration order
    CallSlot calls_[2];

    // Also taken by each dispatcher to count its pass in and take its snapshot, so that a view
    // found idle here cannot be called by a pass that starts meanwhile.
    XpCriticalSection deferredLock_;
    std::vector<XfView*> deferred_;

    std::atomic<int32_t> dispatchCount_{0};

    Queue ordinary_;
    Queue waitable_;
};
