// Reader/writer locks on the waitable-object mechanism. XpRwLock serves waiting
// writers before new readers and lets the writer thread take the exclusive
// lock again. XpRwLockEx records its readers per thread, so that the writer
// may also take shared locks (as further write levels) and a sole reader may
// take the exclusive lock (an upgrade). On both, Lock, TryLock and
// LockWithTimeout take the exclusive lock and Unlock gives back the calling
// thread's innermost lock of either kind. Time-outs are whole seconds (-1
// without limit, 0 only tries). Safe from any thread.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/XpComboSyncObject.h"

// A thread holding a lock and its recursion count; thread id 0 is nobody.
struct XpLockOwner {
    uint32_t threadId = 0;
    int32_t count = 0;
};

class XpRwLock : public XpComboSyncObject {
  public:
    XpRwLock() = default;

    // The exclusive lock: 0 or kXpErrTimeout.
    [[nodiscard]] XpResult LockWithTimeout(int seconds) override;
    // Gives back the calling thread's write level, else one shared lock. 0.
    [[nodiscard]] XpResult Unlock() override;
    // A shared lock: 0 or kXpErrTimeout. A thread holding the exclusive lock
    // that asks for a shared one waits for itself until the time-out.
    [[nodiscard]] virtual XpResult LockSharedWithTimeout(int seconds);
    [[nodiscard]] virtual XpResult TryLockShared() { return LockSharedWithTimeout(0); }

    // Whether a lock of that kind would have to wait now for the calling
    // thread.
    bool IsBusy(bool exclusive);

  private:
    XpResult LockKind(bool exclusive, int seconds);
    bool MayProceed(bool exclusive, uint32_t self) const;

    int32_t readers_ = 0;
    int32_t writerLevels_ = 0;
    int32_t waitingWriters_ = 0;
    uint32_t writerThread_ = 0;
};

class XpRwLockEx : public XpComboSyncObject {
  public:
    XpRwLockEx() = default;

    // The exclusive lock; a thread holding the only shared lock gets it at once.
    [[nodiscard]] XpResult LockWithTimeout(int seconds) override;
    // Gives back the calling thread's write level first, else one of its
    // shared locks. 0.
    [[nodiscard]] XpResult Unlock() override;
    // A shared lock; the writer thread gets it at once as one more write level.
    [[nodiscard]] virtual XpResult LockSharedWithTimeout(int seconds);
    [[nodiscard]] virtual XpResult TryLockShared() { return LockSharedWithTimeout(0); }

  private:
    XpResult LockKind(bool exclusive, int seconds);
    bool MustWait(bool exclusive, uint32_t self) const;

    int32_t waitingWriters_ = 0;
    std::vector<XpLockOwner> readers_;
    XpLockOwner writer_;
};
