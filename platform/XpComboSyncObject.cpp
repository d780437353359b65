/*
 * A derived object tests its condition under the guard and sleeps in WaitForSignal; whoever
 * changes the state calls Signal under the same guard. As the guard is given up only inside the
 * condition wait, no change can slip in between test and sleep.
 */
#include "platform/XpComboSyncObject.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>

#include "platform/XpMultiLock.h"
#include "platform/XpSingleLock.h"

XpSyncDeadline XpSyncDeadlineFromSeconds(int seconds) {
    if (seconds < 0) {
        // max() is the mark that WaitForSignal recognises as no limit.
        return XpSyncDeadline::max();
    }
    return std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
}

XpComboSyncObject::XpComboSyncObject() {
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    // The steady clock is CLOCK_MONOTONIC, so deadlines do not move with the wall clock.
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    if (pthread_cond_init(&changed_, &attributes) != 0) {
        std::abort();
    }
    pthread_condattr_destroy(&attributes);
}

XpComboSyncObject::~XpComboSyncObject() {
    pthread_cond_destroy(&changed_);
}

void XpComboSyncObject::AddWaiter(XpMultiWaiterBase* waiter) {
    XpSingleLock lock(&guard_);
    if (std::find(waiters_.begin(), waiters_.end(), waiter) == waiters_.end()) {
        waiters_.push_back(waiter);
    }
}

void XpComboSyncObject::RemoveWaiter(XpMultiWaiterBase* waiter) {
    XpSingleLock lock(&guard_);
    waiters_.erase(std::remove(waiters_.begin(), waiters_.end(), waiter), waiters_.end());
}

XpResult XpComboSyncObject::WaitForSignal(XpSyncDeadline deadline) {
    guard_.AssertHeld();
    int error = 0;
    if (deadline == XpSyncDeadline::max()) {
        // pthread_cond_wait releases the mutex without the lock's own bookkeeping, so owner and
        // depth are cleared before and restored after, while the mutex is held.
        const int depth = guard_.ReleaseOwnershipForWait();
        error = pthread_cond_wait(&changed_, &guard_.mutex_);
        guard_.RestoreOwnershipAfterWait(depth);
        return XpSyncErrorFromErrno(error);
    }
    // A deadline of 0 seconds has already passed here, so a mere try never gives up the guard.
    const auto remaining = deadline - std::chrono::steady_clock::now();
    if (remaining <= XpSyncDeadline::duration::zero()) {
        return kXpErrTimeout;
    }
    const auto sinceEpoch =
        std::chrono::duration_cast<std::chrono::nanoseconds>(deadline.time_since_epoch());
    timespec at{};
    // Splits the nanoseconds: 5250000000 becomes 5 s and 250000000 ns.
    at.tv_sec = static_cast<time_t>(sinceEpoch.count() / 1000000000);
    at.tv_nsec = static_cast<long>(sinceEpoch.count() % 1000000000);
    const int depth = guard_.ReleaseOwnershipForWait();
    error = pthread_cond_timedwait(&changed_, &guard_.mutex_, &at);
    guard_.RestoreOwnershipAfterWait(depth);
    return XpSyncErrorFromErrno(error);
}

void XpComboSyncObject::Signal() {
    guard_.AssertHeld();
    pthread_cond_broadcast(&changed_);
    // The guard keeps other threads from changing the list during the loop.
    for (XpMultiWaiterBase* waiter : waiters_) {
        waiter->Wake();
    }
}
