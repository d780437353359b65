/*
 * Two reader/writer locks that keep their holders in plain fields under the object's Guard and
 * wait until a test over those fields lets the caller in. LockKind serves both kinds of lock: it
 * waits with MayProceed or MustWait as the test and then records the new holder. Unlock is not
 * told the kind, so it looks at the writer first and then at the readers, and signals so that
 * waiting threads can go on.
 */
#include "platform/XpRwLock.h"

#include <unistd.h>

#include <algorithm>

#include "platform/XpSingleLock.h"

namespace {

uint32_t CallingThread() {
    return static_cast<uint32_t>(gettid());
}

}  // namespace

// ---- XpRwLock ----------------------------------------------------------------

bool XpRwLock::MayProceed(bool exclusive, uint32_t self) const {
    if (exclusive) {
        // readers_ holds no thread ids, so a caller's own shared lock blocks it here too; only
        // exclusive locks of the same thread nest.
        return readers_ <= 0 && (writerLevels_ <= 0 || writerThread_ == self);
    }
    return writerLevels_ <= 0 && waitingWriters_ <= 0;
}

XpResult XpRwLock::LockKind(bool exclusive, int seconds) {
    const XpSyncDeadline deadline = XpSyncDeadlineFromSeconds(seconds);
    const uint32_t self = CallingThread();
    XpSingleLock lock(&Guard());
    const XpResult result = WaitUntilAsWriter(exclusive, waitingWriters_, deadline,
                                              [&] { return MayProceed(exclusive, self); });
    if (result != kXpOk) {
        return result;
    }
    if (exclusive) {
        ++writerLevels_;
        writerThread_ = self;
    } else {
        ++readers_;
    }
    return kXpOk;
}

XpResult XpRwLock::LockWithTimeout(int seconds) {
    return LockKind(true, seconds);
}

XpResult XpRwLock::LockSharedWithTimeout(int seconds) {
    return LockKind(false, seconds);
}

XpResult XpRwLock::Unlock() {
    const uint32_t self = CallingThread();
    XpSingleLock lock(&Guard());
    if (writerThread_ != 0 && writerThread_ == self) {
        if (writerLevels_ > 0) {
            // Two nested exclusive locks go 2, 1, 0. The thread id must stay until 0, or the
            // second Unlock would not be recognised as the writer's.
            if (--writerLevels_ == 0) {
                writerThread_ = 0;
            }
        } else {
            writerThread_ = 0;
        }
    } else if (readers_ > 0) {
        --readers_;
    }
    if (readers_ == 0 || writerLevels_ == 0) {
        Signal();
    }
    return kXpOk;
}

// The answer is a snapshot: the guard is released on return, so another thread can change the
// state before the caller acts on it.
bool XpRwLock::IsBusy(bool exclusive) {
    const uint32_t self = CallingThread();
    XpSingleLock lock(&Guard());
    if (exclusive) {
        return readers_ > 0 || (writerLevels_ > 0 && writerThread_ != self);
    }
    return writerLevels_ > 0 || waitingWriters_ > 0;
}

// ---- XpRwLockEx --------------------------------------------------------------

bool XpRwLockEx::MustWait(bool exclusive, uint32_t self) const {
    if (writer_.threadId != 0 && writer_.threadId != self && writer_.count >= 1) {
        return true;
    }
    if (exclusive) {
        // readers_ has one entry per thread: a sole reader with three nested shared locks can
        // still upgrade, but a second reading thread prevents it.
        return readers_.size() >= 2 || (readers_.size() == 1 && readers_[0].threadId != self);
    }
    // Tested before waitingWriters_, or the writer would queue behind threads that wait for it to
    // finish.
    if (writer_.threadId == self && writer_.count > 0) {
        return false;
    }
    return waitingWriters_ > 0;
}

XpResult XpRwLockEx::LockKind(bool exclusive, int seconds) {
    const XpSyncDeadline deadline = XpSyncDeadlineFromSeconds(seconds);
    const uint32_t self = CallingThread();
    XpSingleLock lock(&Guard());
    const XpResult result = WaitUntilAsWriter(exclusive, waitingWriters_, deadline,
                                              [&] { return !MustWait(exclusive, self); });
    if (result != kXpOk) {
        return result;
    }
    // An upgrade leaves the thread's entry in readers_: shared, then exclusive gives a count of 1
    // in both, and the first Unlock ends the write level, the second the shared lock.
    if (exclusive || (writer_.threadId == self && writer_.count > 0)) {
        ++writer_.count;
        writer_.threadId = self;
        return kXpOk;
    }
    const auto own = std::find_if(readers_.begin(), readers_.end(),
                                  [self](const XpLockOwner& r) { return r.threadId == self; });
    if (own != readers_.end()) {
        ++own->count;
    } else {
        readers_.push_back({self, 1});
    }
    return kXpOk;
}

XpResult XpRwLockEx::LockWithTimeout(int seconds) {
    return LockKind(true, seconds);
}

XpResult XpRwLockEx::LockSharedWithTimeout(int seconds) {
    return LockKind(false, seconds);
}

XpResult XpRwLockEx::Unlock() {
    const uint32_t self = CallingThread();
    XpSingleLock lock(&Guard());
    if (writer_.threadId != 0 && writer_.threadId == self) {
        if (writer_.count > 0) {
            --writer_.count;
        }
        if (writer_.count == 0) {
            writer_.threadId = 0;
        }
    } else {
        const auto own = std::find_if(readers_.begin(), readers_.end(),
                                      [self](const XpLockOwner& r) { return r.threadId == self; });
        // An entry at 0 must go, since MustWait counts entries and a leftover one would keep other
        // threads' writers out.
        if (own != readers_.end() && --own->count <= 0) {
            readers_.erase(own);
        }
    }
    if (readers_.empty() || writer_.count == 0) {
        Signal();
    }
    return kXpOk;
}
