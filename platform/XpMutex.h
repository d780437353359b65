// A lock that one thread of one process at a time holds, across processes, by
// its name: recursive for its owning thread inside the process, and exclusive
// between processes through the name's lock file (see XpLockFile.h), which it
// takes for the first level only and gives back at the last. A holder that
// dies, even by SIGKILL, releases the name. Two objects of one name inside one
// process exclude each other like two processes do. Safe from any thread.
#pragma once

#include "platform/XpComboSyncObject.h"
#include "platform/XpLockFile.h"
#include "platform/XpRwLock.h"
#include "platform/XpStringT.h"

class XpMutex : public XpComboSyncObject {
  public:
    // Opens (or creates) the named lock; an empty name gives a lock inside the
    // process only. The lock is not taken.
    explicit XpMutex(const XpStringT& name);

    // Only -1 (without limit) and 0 (only try) are accepted, any other time-out
    // gives kXpErrInvalidHandle and takes nothing. 0; kXpErrTimeout when
    // another thread or process holds it; kXpErrInvalidHandle when the name's
    // lock file could not be opened.
    [[nodiscard]] XpResult LockWithTimeout(int seconds) override;
    // Gives back one level of the calling thread; at the last one the name is
    // released. 0.
    [[nodiscard]] XpResult Unlock() override;

    bool IsOwnedByOtherThread();

  private:
    XpLockOwner owner_;
    XpLockFile file_;
    bool named_ = false;
};
