/*
 * Counts free places under the object's guard: a lock waits until the count is above zero and
 * takes one, an unlock gives one back.
 */
#include "platform/XpSemaphore.h"

#include "platform/XpSingleLock.h"

XpSemaphore::XpSemaphore(uint32_t initialCount, uint32_t maximum)
    : count_(initialCount), maximum_(maximum) {}

XpResult XpSemaphore::LockWithTimeout(int seconds) {
    return LockUntil(XpSyncDeadlineFromSeconds(seconds));
}

XpResult XpSemaphore::LockUntil(XpSyncDeadline deadline) {
    XpSingleLock lock(&Guard());
    const XpResult waited = WaitUntil(deadline, [this] { return count_ != 0; });
    if (waited != kXpOk) {
        return waited;
    }
    --count_;
    return kXpOk;
}

XpResult XpSemaphore::Unlock() {
    XpSingleLock lock(&Guard());
    // At the maximum a surplus unlock adds nothing and still returns success: with a maximum of 3,
    // a count of 3 stays 3.
    if (maximum_ == kNoMaximum || count_ < maximum_) {
        ++count_;
    }
    if (count_ > 0) {
        Signal();
    }
    return kXpOk;
}
