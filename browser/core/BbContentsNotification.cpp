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
    : kind_(kind),
      code_(code),
      contents_(std::move(contents)),
      list_(std::move(list)),
      param_(param),
      text_(std::move(text)) {}

BbContentsNotification::BbContentsNotification(int32_t kind, int32_t code,
                                               XpSharedPtr<BbContents> contents, int32_t param,
                                               XpStringT text)
    : BbContentsNotification(kind, code, std::move(contents), XpSharedPtr<BbContentsVector>(),
                             param, std::move(text)) {}

BbContentsNotification::~BbContentsNotification() = default;

BbContentsNotificationSender::BbContentsNotificationSender() {
    thread_ = XpThreadHandle::Start([this] { return DeliveryLoop(); });
}

BbContentsNotificationSender::~BbContentsNotificationSender() {
    Stop();
    XpSingleLock lock(&queueLock_);
    queue_.clear();
}

void BbContentsNotificationSender::Post(std::unique_ptr<BbContentsNotification> notification) {
    if (!notification) {
        return;
    }
    {
        XpSingleLock lock(&queueLock_);
        queue_.push_back(std::move(notification));
    }
    (void)queueSemaphore_.Unlock();  // an unbounded semaphore: its release cannot fail
}

void BbContentsNotificationSender::AddObserver(BbContentsObserver* observer) {
    XpSingleLock lock(&observerLock_);
    observers_.push_back(observer);
}

void BbContentsNotificationSender::RemoveObserver(BbContentsObserver* observer) {
    {
        XpSingleLock lock(&observerLock_);
        auto found = std::find(observers_.begin(), observers_.end(), observer);
        if (found == observers_.end()) {
            return;
        }
        observers_.erase(found);
    }
    // Waits for a delivery in progress on another thread; on the delivery thread itself the
    // recursive lock is taken at once.
    XpSingleLock wait(&dispatchLock_);
}

bool BbContentsNotificationSender::IsRegistered(BbContentsObserver* observer) {
    XpSingleLock lock(&observerLock_);
    return std::find(observers_.begin(), observers_.end(), observer) != observers_.end();
}

void BbContentsNotificationSender::Dispatch(const BbContentsNotification* notification) {
    XpSingleLock delivering(&dispatchLock_);
    // The walk goes over a copy, so a callback that removes an observer (a browser destroyed on
    // this thread, for example) does not invalidate it; each entry is checked again just before
    // its call, so a removed observer is not called.
    std::vector<BbContentsObserver*> snapshot;
    {
        XpSingleLock lock(&observerLock_);
        snapshot = observers_;
    }
    for (BbContentsObserver* observer : snapshot) {
        if (observer != nullptr && IsRegistered(observer)) {
            observer->OnContentsNotification(notification);
        }
    }
}

void BbContentsNotificationSender::Stop() {
    if (!thread_) {
        return;
    }
    stopEvent_.SetSignaled(true);
    if (thread_.IsCurrentThread()) {
        return;  // called from a callback: the loop ends after it, a later Stop joins
    }
    (void)thread_.Join();  // the delivery loop's result is 0
}

size_t BbContentsNotificationSender::GetQueuedCountForTesting() {
    XpSingleLock lock(&queueLock_);
    return queue_.size();
}

uint32_t BbContentsNotificationSender::DeliveryLoop() {
    XpSemaphore wake(0, XpSemaphore::kNoMaximum);
    for (;;) {
        int32_t index;
        {
            XpMultiLockOne wait(false, &stopEvent_, &queueSemaphore_, &wake, -1);
            index = wait.GetIndex();
        }
        if (index != 1) {
            return 0;
        }
        std::unique_ptr<BbContentsNotification> next;
        {
            XpSingleLock lock(&queueLock_);
            if (!queue_.empty()) {
                next = std::move(queue_.front());
                queue_.pop_front();
            }
        }
        if (next) {
            Dispatch(next.get());
        }
    }
}
