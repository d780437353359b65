#include "platform/XpMutex.h"

#include <unistd.h>

#include "platform/XpSingleLock.h"

namespace {

uint32_t CallingThread() {
    return static_cast<uint32_t>(gettid());
}

}  // namespace

XpMutex::XpMutex(const XpStringT& name) : named_(!name.IsEmpty()) {
    if (named_) {
        // A name whose file cannot be opened stays closed; every first-level
        // lock then fails instead of claiming a lock no other process sees.
        (void)file_.Open(name);
    }
}

XpResult XpMutex::LockWithTimeout(int seconds) {
    if (seconds != -1 && seconds != 0) {
        return kXpErrInvalidHandle;
    }
    const XpSyncDeadline deadline = XpSyncDeadlineFromSeconds(seconds);
    const uint32_t self = CallingThread();
    {
        XpSingleLock lock(&Guard());
        XpResult waited = kXpOk;
        for (;;) {
            if (owner_.count <= 0 || owner_.threadId == self) {
                ++owner_.count;
                owner_.threadId = self;
                break;
            }
            if (waited != kXpOk) {
                return waited;
            }
            waited = WaitForSignal(deadline);
        }
        if (owner_.count > 1) {
            return kXpOk;
        }
    }
    // The first level also takes the name, outside the guard: other threads of
    // the process wait on the level meanwhile.
    XpResult result = kXpOk;
    if (named_) {
        result = file_.IsOpen() ? file_.LockOwner(seconds < 0 ? XpLockFileWait::kWithoutLimit
                                                              : XpLockFileWait::kTryOnly)
                                : kXpErrInvalidHandle;
    }
    if (result != kXpOk) {
        // Not held after all: give the level back so that others may try.
        XpSingleLock lock(&Guard());
        owner_ = XpLockOwner();
        Signal();
    }
    return result;
}

XpResult XpMutex::Unlock() {
    const uint32_t self = CallingThread();
    XpSingleLock lock(&Guard());
    if (owner_.count > 0 && owner_.threadId == self) {
        if (--owner_.count == 0) {
            file_.UnlockOwner();
            owner_ = XpLockOwner();
            Signal();
        }
    }
    return kXpOk;
}

bool XpMutex::IsOwnedByOtherThread() {
    const uint32_t self = CallingThread();
    XpSingleLock lock(&Guard());
    return owner_.count >= 1 && owner_.threadId != self;
}
