// Waits on several waitable objects at once: XpMultiLockOne takes the first of a list that can
// be taken, XpMultiLockAll takes every one. The waiter registers with each object for the time
// of its wait and sleeps on the caller's wake semaphore (usually a local XpSemaphore with count 0
// and no maximum), which every change of a registered object unlocks; registering before the
// first try means a change between a failed try and the sleep is never lost. The wake semaphore
// must outlive the waiter. A waiter lives on the thread that made it; the objects are shared.
// Null entries of a list are never taken.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/XpComboSyncObject.h"
#include "platform/XpSemaphore.h"
#include "platform/XpThreadChecker.h"

class XpMultiWaiterBase {
  public:
    virtual ~XpMultiWaiterBase() = default;

    XpMultiWaiterBase(const XpMultiWaiterBase&) = delete;
    XpMultiWaiterBase& operator=(const XpMultiWaiterBase&) = delete;

    // 0 when the wait succeeded, else the failed wait's result (kXpErrTimeout, or
    // kXpErrInvalidHandle without a wake semaphore).
    [[nodiscard]] XpResult GetResult() const {
        XP_DCHECK_ON_THREAD(threadChecker_);
        return result_;
    }

    // Called by a registered object on each change: unlocks the wake semaphore once.
    void Wake();

  protected:
    XpMultiWaiterBase(bool unlockOnDestroy, XpSemaphore* wake);

    void Register(const std::vector<XpComboSyncObject*>& objects);
    void Unregister(const std::vector<XpComboSyncObject*>& objects);

    XpSemaphore* wake_;
    XpResult result_ = kXpOk;
    bool unlockOnDestroy_;
    XpThreadChecker threadChecker_;  // bound by the constructor
};

class XpMultiLockOne : public XpMultiWaiterBase {
  public:
    // Waits at most that many seconds until one object of the list is taken; when several can
    // be, the first in list order. With unlockOnDestroy the destructor gives it back.
    XpMultiLockOne(bool unlockOnDestroy, const std::vector<XpComboSyncObject*>& objects,
                   XpSemaphore* wake, int seconds);
    XpMultiLockOne(bool unlockOnDestroy, XpComboSyncObject* first, XpComboSyncObject* second,
                   XpSemaphore* wake, int seconds);
    ~XpMultiLockOne() override;

    // The list position of the object taken, -1 when none.
    int32_t GetIndex() const {
        XP_DCHECK_ON_THREAD(threadChecker_);
        return index_;
    }

  private:
    void WaitForAny(const std::vector<XpComboSyncObject*>& objects, int seconds);

    int32_t index_ = -1;
    XpComboSyncObject* acquired_ = nullptr;
};

class XpMultiLockAll : public XpMultiWaiterBase {
  public:
    // Waits at most that many seconds until every object of the list is taken. After a failed
    // wait the objects taken so far stay taken; with unlockOnDestroy the destructor gives back
    // every object taken, in the order of taking.
    XpMultiLockAll(bool unlockOnDestroy, const std::vector<XpComboSyncObject*>& objects,
                   XpSemaphore* wake, int seconds);
    XpMultiLockAll(bool unlockOnDestroy, XpComboSyncObject* first, XpComboSyncObject* second,
                   XpSemaphore* wake, int seconds);
    ~XpMultiLockAll() override;

    // The list positions of the objects taken, in the order of taking; after a failed wait the
    // caller that keeps them (no unlockOnDestroy) learns here what it holds.
    const std::vector<int32_t>& GetAcquiredIndexes() const {
        XP_DCHECK_ON_THREAD(threadChecker_);
        return acquiredIndexes_;
    }

  private:
    void WaitForAll(const std::vector<XpComboSyncObject*>& objects, int seconds);

    std::vector<int32_t> acquiredIndexes_;
    std::vector<XpComboSyncObject*> acquired_;
};
