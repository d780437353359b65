// A recursive lock within the process: the owning thread may take it again and gives it back
// as often. Uncontended Lock and Unlock make no kernel call. Safe from any thread.
#pragma once

#include <pthread.h>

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
    XpResult Unlock() override;
    // Not supported: always kXpErrTryLockUnsupported. Code that must try uses a waitable object.
    [[nodiscard]] XpResult TryLock() override;

  private:
    friend class XpComboSyncObject;  // waits on the lock with its condition variable

    pthread_mutex_t mutex_;
};
