/*
 * Keeps one flag under the base class's guard: waits test it through WaitUntil, and setting it
 * calls Signal before the guard is released.
 */
#include "platform/XpManualEvent.h"

#include "platform/XpSingleLock.h"

XpManualEvent::XpManualEvent(bool initiallySignaled) : signaled_(initiallySignaled) {}

XpResult XpManualEvent::LockWithTimeout(int seconds) {
    return LockUntil(XpSyncDeadlineFromSeconds(seconds));
}

XpResult XpManualEvent::LockUntil(XpSyncDeadline deadline) {
    XpSingleLock lock(&Guard());
    // Waiting leaves the flag set, so later waits pass too.
    return WaitUntil(deadline, [this] { return signaled_; });
}

XpResult XpManualEvent::Unlock() {
    SetSignaled(true);
    return kXpOk;
}

void XpManualEvent::SetSignaled(bool signaled) {
    XpSingleLock lock(&Guard());
    signaled_ = signaled;
    if (signaled) {
        Signal();
    }
}
