// A recursive lock within the process: the owning thread may take it again and gives it back
// as often. Uncontended Lock and Unlock make no kernel call; taking the lock again only counts.
// The lock knows its owning thread, so code that must run under it says so with AssertHeld (a
// debug check). Safe from any thread.
#pragma once

#include <pthread.h>
#include <atomic>
#include <thread>

#include "platform/XpDCheck.h"
#include "platform/XpSyncObject.h"

class XpCriticalSection : public XpSyncObject {
  public:
    XpCriticalSection();
    ~XpCriticalSection() override;

    XpCriticalSection(const XpCriticalSection&) = delete;
    XpCriticalSection& operator=(const XpCriticalSection&) = delete;

    // Always 0.
    [[nodiscard]] XpResult Lock() override;
    // 0, or kXpErrNotOwner when the calling thread does not hold the lock.
    [[nodiscard]] XpResult Unlock() override;
    // Not supported: always kXpErrTryLockUnsupported. Code that must try uses a waitable object.
    [[nodiscard]] XpResult TryLock() override;

    // True when the calling thread holds the lock.
    bool IsHeldByCurrentThread() const {
        return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id();
    }
    // Stops a debug build when the calling thread does not hold the lock.
    void AssertHeld() const { XP_DCHECK(IsHeldByCurrentThread()); }

  private:
    friend class XpComboSyncObject;  // waits on the lock with its condition variable

    // Around a condition wait, which gives the lock back and takes it again: forgets the owner
    // and returns the depth to restore afterwards.
    int ReleaseOwnershipForWait();
    void RestoreOwnershipAfterWait(int depth);

    pthread_mutex_t mutex_;
    // The holding thread (none when free) and how often it took the lock; the depth is touched
    // only by the holder. The owner is read by any thread, which sees its own id there only
    // when it holds the lock.
    std::atomic<std::thread::id> owner_{};
    int depth_ = 0;
};
