#include "browser/core/BbContentsNotification.h"

#include <algorithm>
#include <utility>

#include "platform/XpMultiLock.h"
#include "platform/XpSingleLock.h"
#include "platform/XpThread.h"

// The delivery thread's states: waiting (on the stop event and the queue semaphore, the stop
// event tried first), delivering (one notification, dispatch lock held, queue lock free) and
// ended (the stop event was taken; whatever is queued stays until the sender is destroyed).

BbContentsNotification::BbContentsNotification(int32_t kind, int32_t code,
                                               XpSharedPtr<BbContents> contents,
                                               XpSharedPtr<BbContentsVector> list, int32_t param,
                                               XpStringT text)
    : m_kind(kind),
      m_code(code),
      m_contents(std::move(contents)),
      m_list(std::move(list)),
      m_param(param),
      m_text(std::move(text)) {}

BbContentsNotification::BbContentsNotification(int32_t kind, int32_t code,
                                               XpSharedPtr<BbContents> contents, int32_t param,
                                               XpStringT text)
    : BbContentsNotification(kind, code, std::move(contents), XpSharedPtr<BbContentsVector>(),
                             param, std::move(text)) {}

BbContentsNotification::~BbContentsNotification() = default;

BbContentsNotificationSender::BbContentsNotificationSender() {
    m_thread = XpThreadHandle::Start([this] { return DeliveryLoop(); });
}

BbContentsNotificationSender::~BbContentsNotificationSender() {
    Stop();
    XpSingleLock lock(&m_queueLock);
    m_queue.clear();
}

void BbContentsNotificationSender::Post(std::unique_ptr<BbContentsNotification> notification) {
    if (!notification) {
        return;
    }
    {
        XpSingleLock lock(&m_queueLock);
        m_queue.push_back(std::move(notification));
    }
    m_queueSemaphore.Unlock();
}

void BbContentsNotificationSender::AddObserver(BbContentsObserver* observer) {
    XpSingleLock lock(&m_observerLock);
    m_observers.push_back(observer);
}

void BbContentsNotificationSender::RemoveObserver(BbContentsObserver* observer) {
    {
        XpSingleLock lock(&m_observerLock);
        auto found = std::find(m_observers.begin(), m_observers.end(), observer);
        if (found == m_observers.end()) {
            return;
        }
        m_observers.erase(found);
    }
    // Waits for a delivery in progress on another thread; on the delivery thread itself the
    // recursive lock is taken at once.
    XpSingleLock wait(&m_dispatchLock);
}

bool BbContentsNotificationSender::IsRegistered(BbContentsObserver* observer) {
    XpSingleLock lock(&m_observerLock);
    return std::find(m_observers.begin(), m_observers.end(), observer) != m_observers.end();
}

void BbContentsNotificationSender::Dispatch(const BbContentsNotification* notification) {
    XpSingleLock delivering(&m_dispatchLock);
    // The walk goes over a copy, so a callback that removes an observer (a browser destroyed on
    // this thread, for example) does not invalidate it; each entry is checked again just before
    // its call, so a removed observer is not called.
    std::vector<BbContentsObserver*> snapshot;
    {
        XpSingleLock lock(&m_observerLock);
        snapshot = m_observers;
    }
    for (BbContentsObserver* observer : snapshot) {
        if (observer != nullptr && IsRegistered(observer)) {
            observer->OnContentsNotification(notification);
        }
    }
}

void BbContentsNotificationSender::Stop() {
    if (!m_thread) {
        return;
    }
    m_stopEvent.SetSignaled(true);
    if (m_thread.IsCurrentThread()) {
        return;  // called from a callback: the loop ends after it, a later Stop joins
    }
    (void)m_thread.Join();  // the delivery loop's result is 0
}

size_t BbContentsNotificationSender::GetQueuedCountForTesting() {
    XpSingleLock lock(&m_queueLock);
    return m_queue.size();
}

uint32_t BbContentsNotificationSender::DeliveryLoop() {
    XpSemaphore wake(0, XpSemaphore::kNoMaximum);
    for (;;) {
        int32_t index;
        {
            XpMultiLockOne wait(false, &m_stopEvent, &m_queueSemaphore, &wake, -1);
            index = wait.GetIndex();
        }
        if (index != 1) {
            return 0;
        }
        std::unique_ptr<BbContentsNotification> next;
        {
            XpSingleLock lock(&m_queueLock);
            if (!m_queue.empty()) {
                next = std::move(m_queue.front());
                m_queue.pop_front();
            }
        }
        if (next) {
            Dispatch(next.get());
        }
    }
}
