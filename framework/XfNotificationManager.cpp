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
    m_dispatcher = XpThreadHandle::Start([this] { return RunDispatcher(); });
    m_waitableDispatcher = XpThreadHandle::Start([this] { return RunWaitableDispatcher(); });
    // Nothing would ever take from the queue of a dispatcher that did not start.
    if (!m_dispatcher) {
        m_ordinary.stopped = true;
    }
    if (!m_waitableDispatcher) {
        m_waitable.stopped = true;
    }
}

XfNotificationManager::~XfNotificationManager() {
    SignalStop();
    // The dispatchers' results say nothing; an empty handle (never started) answers at once.
    (void)m_waitableDispatcher.Join();
    (void)m_dispatcher.Join();
    std::deque<XpSharedPtr<XfNotification>> waiting;
    {
        XpSingleLock lock(&m_waitable.lock);
        m_waitable.stopped = true;
        waiting.swap(m_waitable.items);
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
    m_ordinary.stopEvent.SetSignaled(true);
    m_waitable.stopEvent.SetSignaled(true);
}

void XfNotificationManager::AddObserver(IXfNotificationObserver* observer) {
    {
        XpSingleLock lock(&m_liveLock);
        m_live.push_back(observer);
    }
    XpSingleLock lock(&m_deliveryLock);
    m_delivery.insert(m_delivery.begin(), observer);
}

void XfNotificationManager::RemoveObserver(IXfNotificationObserver* observer) {
    {
        XpSingleLock lock(&m_liveLock);
        EraseFirst(m_live, observer);
    }
    {
        XpSingleLock lock(&m_deliveryLock);
        EraseFirst(m_delivery, observer);
    }
    // A call that found the observer live just before it was removed may still run; the
    // caller is about to destroy the observer, so it waits for that call to end.
    if (IsBeingCalledElsewhere(observer)) {
        XfWaitServingPrompts([&] { return !IsBeingCalledElsewhere(observer); });
    }
}

bool XfNotificationManager::IsBeingCalledElsewhere(IXfNotificationObserver* observer) {
    const pthread_t self = pthread_self();
    XpSingleLock lock(&m_liveLock);
    for (const CallSlot& call : m_calls) {
        if (call.observer == observer && pthread_equal(call.thread, self) == 0) {
            // Still registered under another entry: a second registration is not waited for.
            if (std::find(m_live.begin(), m_live.end(), observer) == m_live.end()) {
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
    Queue& queue = notification->IsWaitable() ? m_waitable : m_ordinary;
    {
        XpSingleLock lock(&queue.lock);
        if (!queue.stopped) {
            queue.items.push_back(notification);
            (void)queue.semaphore.Unlock();
            return;
        }
    }
    AnswerIfNobodyWill(notification);
}

void XfNotificationManager::ReleaseView(XfView* view) {
    if (view == nullptr) {
        return;
    }
    XpSingleLock lock(&m_deferredLock);
    if (m_dispatchCount.load(std::memory_order_acquire) != 0) {
        m_deferred.push_back(view);
        return;
    }
    RemoveObserver(view);
    delete view;
}

void XfNotificationManager::ReleaseDeferredViews() {
    XpSingleLock lock(&m_deferredLock);
    if (m_dispatchCount.load(std::memory_order_acquire) != 0) {
        return;
    }
    std::vector<XfView*> views;
    views.swap(m_deferred);
    for (XfView* view : views) {
        RemoveObserver(view);
        delete view;
    }
}

uint32_t XfNotificationManager::RunDispatcher() {
    const uint32_t result = RunLoop(m_ordinary, kOrdinarySlot, false);
    ReleaseDeferredViews();
    return result;
}

uint32_t XfNotificationManager::RunWaitableDispatcher() {
    return RunLoop(m_waitable, kWaitableSlot, true);
}

uint32_t XfNotificationManager::RunLoop(Queue& queue, int slot, bool waitable) {
    {
        XpSingleLock lock(&m_liveLock);
        m_calls[slot].thread = pthread_self();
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
        notification.Reset();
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
        XpSingleLock countLock(&m_deferredLock);
        m_dispatchCount.fetch_add(1, std::memory_order_acq_rel);
        XpSingleLock lock(&m_deliveryLock);
        snapshot = m_delivery;
    }
    for (IXfNotificationObserver* observer : snapshot) {
        bool live = false;
        {
            XpSingleLock lock(&m_liveLock);
            live = std::find(m_live.begin(), m_live.end(), observer) != m_live.end();
            if (live) {
                m_calls[slot].observer = observer;
            }
        }
        if (live) {
            try {
                (void)observer->OnNotify(notification);
            } catch (...) {
                // An observer that fails does not end the bus; the others still receive it.
            }
            XpSingleLock lock(&m_liveLock);
            m_calls[slot].observer = nullptr;
        }
        if (!waitable && notification->IsHandled() && !notification->IsBroadcast()) {
            break;
        }
    }
    if (waitable) {
        AnswerIfNobodyWill(notification);
    }
    m_dispatchCount.fetch_sub(1, std::memory_order_acq_rel);
    ReleaseDeferredViews();
}

void XfNotificationManager::AnswerIfNobodyWill(const XpSharedPtr<XfNotification>& notification) {
    if (notification && notification->IsWaitable() && !notification->IsAnswered() &&
        !notification->IsTaken()) {
        notification->SetAnswer(notification->GetDefaultAnswer());
    }
}
