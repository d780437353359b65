// The mechanism shared by every waitable object (events, semaphores, reader/writer locks, the
// cross-process mutex): a guard that protects the object's state, a condition variable that is
// signalled on every change that may let a waiter proceed, and the list of multi-object waiters
// to wake on such a change. Waits run against a deadline on the steady clock, so a waiter woken
// several times still gives up when its time-out has passed in total. Safe from any thread.
#pragma once

#include <pthread.h>
#include <chrono>
#include <vector>

#include "platform/XpCriticalSection.h"
#include "platform/XpSyncObject.h"

class XpMultiWaiterBase;

// The moment at which a wait gives up; time_point::max() waits without limit.
using XpSyncDeadline = std::chrono::steady_clock::time_point;

// The deadline of a time-out in whole seconds: negative waits without limit, 0 only tries.
XpSyncDeadline XpSyncDeadlineFromSeconds(int seconds);

class XpComboSyncObject : public XpSyncObject {
  public:
    ~XpComboSyncObject() override;

    XpComboSyncObject(const XpComboSyncObject&) = delete;
    XpComboSyncObject& operator=(const XpComboSyncObject&) = delete;

    // LockWithTimeout without limit.
    [[nodiscard]] XpResult Lock() override { return LockWithTimeout(-1); }
    // LockWithTimeout with 0.
    [[nodiscard]] XpResult TryLock() override { return LockWithTimeout(0); }
    // Takes the object, waiting at most that many seconds: 0 or kXpErrTimeout.
    [[nodiscard]] virtual XpResult LockWithTimeout(int seconds) = 0;

    // Registers a multi-object waiter (once) to be woken on every change; RemoveWaiter ends
    // that. Both take the guard.
    void AddWaiter(XpMultiWaiterBase* waiter);
    void RemoveWaiter(XpMultiWaiterBase* waiter);

  protected:
    XpComboSyncObject();

    // Protects the state of the derived object; LockWithTimeout and Unlock hold it throughout.
    XpCriticalSection& Guard() { return guard_; }

    // Called with the guard held exactly once, in a loop that tests the object's condition:
    // gives back the guard while it waits and holds it again on return. 0 when woken (the
    // condition may still be false), kXpErrTimeout when the deadline has passed.
    XpResult WaitForSignal(XpSyncDeadline deadline);

    // Called with the guard held after a change that may let waiters proceed: wakes every
    // waiting thread and every registered multi-object waiter.
    void Signal();

    // The wait loop, the guard held: WaitForSignal until `ready()` holds (0), else the error of
    // the wait after which `ready()` still does not hold.
    template <typename Ready>
    XpResult WaitUntil(XpSyncDeadline deadline, Ready ready) {
        XpResult waited = kXpOk;
        while (!ready()) {
            if (waited != kXpOk) {
                return waited;
            }
            waited = WaitForSignal(deadline);
        }
        return kXpOk;
    }

    // WaitUntil for a lock whose writers go before new readers: a writer (`exclusive`) counts
    // itself in `waitingWriters` while it waits and, giving up, wakes the readers it held back.
    template <typename Ready>
    XpResult WaitUntilAsWriter(bool exclusive, int32_t& waitingWriters, XpSyncDeadline deadline,
                               Ready ready) {
        if (!exclusive) {
            return WaitUntil(deadline, ready);
        }
        ++waitingWriters;
        const XpResult result = WaitUntil(deadline, ready);
        --waitingWriters;
        if (result != kXpOk) {
            Signal();
        }
        return result;
    }

  private:
    XpCriticalSection guard_;
    std::vector<XpMultiWaiterBase*> waiters_;
    pthread_cond_t changed_;
};
