// Contents notifications: what happened to which contents of the model (kind, stage, contents,
// list, parameter, location text), the interface of their observers, and the sender that delivers
// them in posting order on a thread of its own. Post may be called from any thread; observers
// are called only on the sender's delivery thread.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/XpCriticalSection.h"
#include "platform/XpManualEvent.h"
#include "platform/XpSemaphore.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"
#include "platform/XpThreadHandle.h"

class BbContents;
class BbContentsVector;

// What a notification is about (its kind).
enum BbNotificationKind : int32_t {
    kBbNotifyEnumeration = 1,
    kBbNotifyRemoved = 3,
    kBbNotifyAdded = 5,
    kBbNotifyLocationChanged = 6,
    kBbNotifyRotated = 7,
    kBbNotifyDatesChanged = 8,
    kBbNotifyUpdated = 9,
    kBbNotifyPictureRead = 10,
    kBbNotifyProgress = 12,
};

// The stage of the event (its code).
enum BbNotificationCode : int32_t {
    kBbCodeDone = 1,
    kBbCodeBegin = 2,
    kBbCodeProgress = 3,
    kBbCodeEnd = 4,
    kBbCodeFailed = 5,
    kBbCodeCancelled = 6,
};

// Immutable once made; safe to read from any thread.
class BbContentsNotification {
  public:
    BbContentsNotification(int32_t kind, int32_t code, XpSharedPtr<BbContents> contents,
                           XpSharedPtr<BbContentsVector> list, int32_t param, XpStringT text);
    // With an empty list pointer of its own.
    BbContentsNotification(int32_t kind, int32_t code, XpSharedPtr<BbContents> contents,
                           int32_t param, XpStringT text);
    virtual ~BbContentsNotification();

    int32_t GetKind() const { return kind_; }
    int32_t GetCode() const { return code_; }
    int32_t GetParam() const { return param_; }
    const XpStringT& GetText() const { return text_; }
    XpSharedPtr<BbContents> GetContents() const { return contents_; }
    XpSharedPtr<BbContentsVector> GetContentsList() const { return list_; }

  private:
    int32_t kind_;
    int32_t code_;
    XpSharedPtr<BbContents> contents_;
    XpSharedPtr<BbContentsVector> list_;
    int32_t param_;
    XpStringT text_;
};

class BbContentsObserver {
  public:
    virtual ~BbContentsObserver() = default;
    // Called on the delivery thread; the notification is valid only during the call.
    virtual void OnContentsNotification(const BbContentsNotification* notification) = 0;
};

class BbContentsNotificationSender {
  public:
    // Starts the delivery thread.
    BbContentsNotificationSender();
    // Stops the thread and deletes what was never delivered.
    virtual ~BbContentsNotificationSender();

    BbContentsNotificationSender(const BbContentsNotificationSender&) = delete;
    BbContentsNotificationSender& operator=(const BbContentsNotificationSender&) = delete;

    // Queues the notification for delivery after every one posted before it; never waits for
    // observers. After Stop it stays queued and is deleted with the sender.
    void Post(std::unique_ptr<BbContentsNotification> notification);

    // Registers the observer at the end; one added twice is called twice.
    void AddObserver(BbContentsObserver* observer);
    // Removes its first registration. Called from another thread it waits until a delivery in
    // progress has finished, so the observer is never called after it returns; called from a
    // callback it returns at once and the observer is skipped for the rest of that delivery.
    void RemoveObserver(BbContentsObserver* observer);

    // Calls every registered observer in registration order, one delivery at a time. Observers
    // added or removed by a callback take effect at once without disturbing the walk.
    void Dispatch(const BbContentsNotification* notification);

    // Signals the thread to end and joins it; queued notifications are not delivered.
    void Stop();

    // The number of notifications still queued.
    size_t GetQueuedCountForTesting();

  private:
    uint32_t DeliveryLoop();
    bool IsRegistered(BbContentsObserver* observer);

    XpCriticalSection observerLock_;              // guards observers_
    std::vector<BbContentsObserver*> observers_;  // not owned, registration order
    XpCriticalSection dispatchLock_;              // held by the delivery thread during one delivery
    XpCriticalSection queueLock_;                 // guards queue_
    std::deque<std::unique_ptr<BbContentsNotification>> queue_;  // oldest first
    XpManualEvent stopEvent_{false};
    XpSemaphore queueSemaphore_{0, XpSemaphore::kNoMaximum};
    XpThreadHandle thread_;  // joined by Stop
};
