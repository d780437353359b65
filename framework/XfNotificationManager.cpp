#include "framework/XfNotificationManager.h"

#include <algorithm>
#include <utility>

#include "framework/XfMessagePump.h"
#include "framework/XfView.h"
#include "platform/XpMultiLock.h"
#include "platform/XpSingleLock.h"
#include "platform/XpThread.h"

namespace {

constexpr int kOrdinarySlot = 0;
constexpr int kWaitableSlot = 1;

template <typename T>
void EraseFirst(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it != list.end()) {
        list.erase(it);
    }
}

}  // namespace

XfNotificationManager::XfNotificationManager() {
    dispatcher_ = XpThreadHandle::Start([this] { return RunDispatcher(); });
    waitableDispatcher_ = XpThreadHandle::Start([this] { return RunWaitableDispatcher(); });
    // Nothing would ever take from the queue of a dispatcher that did not start.
    if (!dispatcher_) {
        ordinary_.stopped = true;
    }
    if (!waitableDispatcher_) {
        waitable_.stopped = true;
    }
}

XfNotificationManager::~XfNotificationManager() {
    SignalStop();
    // The dispatchers' results say nothing; an empty handle (never started) answers at once.
    (void)waitableDispatcher_.Join();
    (void)dispatcher_.Join();
    std::deque<XpSharedPtr<XfNotification>> waiting;
    {
        XpSingleLock lock(&waitable_.lock);
        waitable_.stopped = true;
        waiting.swap(waitable_.items);
    }
    for (const auto& notification : waiting) {
        AnswerIfNobodyWill(notification);
    }
    // No delivery runs any more: the views left over are deleted like any other.
    ReleaseDeferredViews();
}

void XfNotificationManager::SignalStopForTesting() {
    SignalStop();
}

void XfNotificationManager::SignalStop() {
    ordinary_.stopEvent.SetSignaled(true);
    waitable_.stopEvent.SetSignaled(true);
}

void XfNotificationManager::AddObserver(IXfNotificationObserver* observer) {
    {
        XpSingleLock lock(&liveLock_);
        live_.push_back(observer);
    }
    XpSingleLock lock(&deliveryLock_);
    delivery_.insert(delivery_.begin(), observer);
}

void XfNotificationManager::RemoveObserver(IXfNotificationObserver* observer) {
    {
        XpSingleLock lock(&liveLock_);
        EraseFirst(live_, observer);
    }
    {
        XpSingleLock lock(&deliveryLock_);
        EraseFirst(delivery_, observer);
    }
    // A call that found the observer live just before it was removed may still run; the
    // caller is about to destroy the observer, so it waits for that call to end.
    if (IsBeingCalledElsewhere(observer)) {
        XfWaitServingPrompts([&] { return !IsBeingCalledElsewhere(observer); });
    }
}

bool XfNotificationManager::IsBeingCalledElsewhere(IXfNotificationObserver* observer) {
    const pthread_t self = pthread_self();
    XpSingleLock lock(&liveLock_);
    for (const CallSlot& call : calls_) {
        if (call.observer == observer && pthread_equal(call.thread, self) == 0) {
            // Still registered under another entry: a second registration is not waited for.
            if (std::find(live_.begin(), live_.end(), observer) == live_.end()) {
                return true;
            }
        }
    }
    return false;
}

void XfNotificationManager::Post(XpSharedPtr<XfNotification> notification) {
    if (!notification) {
        return;
    }
    Queue& queue = notification->IsWaitable() ? waitable_ : ordinary_;
    {
        XpSingleLock lock(&queue.lock);
        if (!queue.stopped) {
            queue.items.push_back(notification);
            ++queue.posted;
            (void)queue.semaphore.Unlock();
            return;
        }
    }
    AnswerIfNobodyWill(notification);
}

void XfNotificationManager::WaitForDelivery() {
    // What an observer posts while it handles a notification (an error a worker reports as a
    // job's end is delivered) belongs to what was posted before: the wait goes on until a round
    // posted nothing new, for a bounded number of rounds, so a bus that never goes quiet does
    // not hold its caller.
    constexpr int kMaxRounds = 16;
    uint64_t ordinary = 0;
    uint64_t waitable = 0;
    for (int round = 0; round < kMaxRounds; ++round) {
        uint64_t ordinaryNow = 0;
        uint64_t waitableNow = 0;
        {
            XpSingleLock lock(&ordinary_.lock);
            ordinaryNow = ordinary_.posted;
        }
        {
            XpSingleLock lock(&waitable_.lock);
            waitableNow = waitable_.posted;
        }
        if (round > 0 && ordinaryNow == ordinary && waitableNow == waitable) {
            return;
        }
        ordinary = ordinaryNow;
        waitable = waitableNow;
        XfWaitServingPrompts(
            [&] { return IsDelivered(ordinary_, ordinary) && IsDelivered(waitable_, waitable); });
    }
}

bool XfNotificationManager::IsDelivered(Queue& queue, uint64_t count) {
    XpSingleLock lock(&queue.lock);
    return queue.stopped || queue.delivered >= count;
}

void XfNotificationManager::ReleaseView(XfView* view) {
    if (view == nullptr) {
        return;
    }
    XpSingleLock lock(&deferredLock_);
    if (dispatchCount_.load(std::memory_order_acquire) != 0) {
        deferred_.push_back(view);
        return;
    }
    RemoveObserver(view);
    delete view;
}

void XfNotificationManager::ReleaseDeferredViews() {
    XpSingleLock lock(&deferredLock_);
    if (dispatchCount_.load(std::memory_order_acquire) != 0) {
        return;
    }
    std::vector<XfView*> views;
    views.swap(deferred_);
    for (XfView* view : views) {
        RemoveObserver(view);
        delete view;
    }
}

uint32_t XfNotificationManager::RunDispatcher() {
    const uint32_t result = RunLoop(ordinary_, kOrdinarySlot, false);
    ReleaseDeferredViews();
    return result;
}

uint32_t XfNotificationManager::RunWaitableDispatcher() {
    return RunLoop(waitable_, kWaitableSlot, true);
}

uint32_t XfNotificationManager::RunLoop(Queue& queue, int slot, bool waitable) {
    {
        XpSingleLock lock(&liveLock_);
        calls_[slot].thread = pthread_self();
    }
    XpSemaphore wake(0, XpSemaphore::kNoMaximum);
    for (;;) {
        {
            XpMultiLockOne wait(false, &queue.stopEvent, &queue.semaphore, &wake, -1);
            if (wait.GetIndex() != 1) {
                break;
            }
        }
        XpSharedPtr<XfNotification> notification;
        {
            XpSingleLock lock(&queue.lock);
            if (queue.items.empty()) {
                continue;
            }
            notification = queue.items.front();
            queue.items.pop_front();
        }
        if (notification) {
            Deliver(notification, slot, waitable);
        }
        // Released before it counts as delivered, so that a wait for the delivery also sees
        // whatever the notification held (a view, a document) let go.
        notification.Reset();
        {
            XpSingleLock lock(&queue.lock);
            ++queue.delivered;
        }
        XpYieldThread();
    }
    XpSingleLock lock(&queue.lock);
    queue.stopped = true;
    return 0;
}

void XfNotificationManager::Deliver(const XpSharedPtr<XfNotification>& notification, int slot,
                                    bool waitable) {
    std::vector<IXfNotificationObserver*> snapshot;
    {
        XpSingleLock countLock(&deferredLock_);
        dispatchCount_.fetch_add(1, std::memory_order_acq_rel);
        XpSingleLock lock(&deliveryLock_);
        snapshot = delivery_;
    }
    for (IXfNotificationObserver* observer : snapshot) {
        bool live = false;
        {
            XpSingleLock lock(&liveLock_);
            live = std::find(live_.begin(), live_.end(), observer) != live_.end();
            if (live) {
                calls_[slot].observer = observer;
            }
        }
        if (live) {
            try {
                (void)observer->OnNotify(notification);
            } catch (...) {
                // An observer that fails does not end the bus; the others still receive it.
            }
            XpSingleLock lock(&liveLock_);
            calls_[slot].observer = nullptr;
        }
        if (!waitable && notification->IsHandled() && !notification->IsBroadcast()) {
            break;
        }
    }
    if (waitable) {
        AnswerIfNobodyWill(notification);
    }
    dispatchCount_.fetch_sub(1, std::memory_order_acq_rel);
    ReleaseDeferredViews();
}

void XfNotificationManager::AnswerIfNobodyWill(const XpSharedPtr<XfNotification>& notification) {
    if (notification && notification->IsWaitable() && !notification->IsAnswered() &&
        !notification->IsTaken()) {
        notification->SetAnswer(notification->GetDefaultAnswer());
    }
}
