/*
 * Waits for one or for all of several objects by trying each without blocking and sleeping on a
 * semaphore between rounds. The waiter registers with the objects before its first try, and Wake
 * adds a unit to the semaphore, so a change between a try and the sleep is not lost. The whole
 * wait runs in the constructor; the destructor releases what was acquired if asked to.
 */
#include "platform/XpMultiLock.h"

#include <utility>

XpMultiWaiterBase::XpMultiWaiterBase(bool unlockOnDestroy, XpSemaphore* wake)
    : wake_(wake), unlockOnDestroy_(unlockOnDestroy) {}

void XpMultiWaiterBase::Wake() {
    if (wake_ != nullptr) {
        (void)wake_->Unlock();  // fails only at its maximum: the waiter wakes anyway
    }
}

void XpMultiWaiterBase::Register(const std::vector<XpComboSyncObject*>& objects) {
    for (XpComboSyncObject* object : objects) {
        if (object != nullptr) {
            object->AddWaiter(this);
        }
    }
}

void XpMultiWaiterBase::Unregister(const std::vector<XpComboSyncObject*>& objects) {
    for (XpComboSyncObject* object : objects) {
        if (object != nullptr) {
            object->RemoveWaiter(this);
        }
    }
}

XpMultiLockOne::XpMultiLockOne(bool unlockOnDestroy, const std::vector<XpComboSyncObject*>& objects,
                               XpSemaphore* wake, int seconds)
    : XpMultiWaiterBase(unlockOnDestroy, wake) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    WaitForAny(objects, seconds);
}

// A null second object is allowed and skipped; the index is 0 for the first and 1 for the second.
XpMultiLockOne::XpMultiLockOne(bool unlockOnDestroy, XpComboSyncObject* first,
                               XpComboSyncObject* second, XpSemaphore* wake, int seconds)
    : XpMultiLockOne(unlockOnDestroy, std::vector<XpComboSyncObject*>{first, second}, wake,
                     seconds) {}

XpMultiLockOne::~XpMultiLockOne() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    // After a timeout or error nothing was acquired, so there is nothing to release.
    if (unlockOnDestroy_ && acquired_ != nullptr) {
        (void)acquired_->Unlock();  // acquired by this lock, so the release cannot be refused
    }
}

void XpMultiLockOne::WaitForAny(const std::vector<XpComboSyncObject*>& objects, int seconds) {
    // Fixed once, so repeated wake-ups do not lengthen the wait.
    const XpSyncDeadline deadline = XpSyncDeadlineFromSeconds(seconds);
    Register(objects);
    for (;;) {
        // The earliest free object wins. Null entries keep their place, so for a null followed by
        // a free object the index is 1.
        for (size_t i = 0; i < objects.size(); ++i) {
            if (objects[i] != nullptr && objects[i]->LockWithTimeout(0) == kXpOk) {
                index_ = static_cast<int32_t>(i);
                acquired_ = objects[i];
                result_ = kXpOk;
                Unregister(objects);
                return;
            }
        }
        // A change of any object since its try has left a unit here, so this returns at once.
        result_ = wake_ != nullptr ? wake_->LockUntil(deadline) : kXpErrInvalidHandle;
        if (result_ != kXpOk) {
            Unregister(objects);
            return;
        }
    }
}

XpMultiLockAll::XpMultiLockAll(bool unlockOnDestroy, const std::vector<XpComboSyncObject*>& objects,
                               XpSemaphore* wake, int seconds)
    : XpMultiWaiterBase(unlockOnDestroy, wake) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    WaitForAll(objects, seconds);
}

XpMultiLockAll::XpMultiLockAll(bool unlockOnDestroy, XpComboSyncObject* first,
                               XpComboSyncObject* second, XpSemaphore* wake, int seconds)
    : XpMultiLockAll(unlockOnDestroy, std::vector<XpComboSyncObject*>{first, second}, wake,
                     seconds) {}

XpMultiLockAll::~XpMultiLockAll() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (unlockOnDestroy_) {
        for (XpComboSyncObject* object : acquired_) {
            (void)object->Unlock();  // acquired by this lock
        }
    }
}

// Objects are kept as they are acquired, round by round. When the wait fails, those already taken
// stay in acquired_ and locked until the destructor or the owner releases them.
void XpMultiLockAll::WaitForAll(const std::vector<XpComboSyncObject*>& objects, int seconds) {
    const XpSyncDeadline deadline = XpSyncDeadlineFromSeconds(seconds);
    Register(objects);
    std::vector<std::pair<int32_t, XpComboSyncObject*>> pending;
    for (size_t i = 0; i < objects.size(); ++i) {
        if (objects[i] != nullptr) {
            // The original position is kept, because erasing shifts the places in this list.
            pending.emplace_back(static_cast<int32_t>(i), objects[i]);
        }
    }
    // Stands when there is nothing to wait for: an empty list, or one of nulls, succeeds at once.
    result_ = kXpOk;
    for (;;) {
        // Backwards, so that erasing an entry moves only ones already tried. Three free objects
        // are therefore recorded as 2, 1, 0.
        for (size_t i = pending.size(); i-- > 0;) {
            if (pending[i].second->LockWithTimeout(0) == kXpOk) {
                acquiredIndexes_.push_back(pending[i].first);
                acquired_.push_back(pending[i].second);
                pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
        if (pending.empty()) {
            break;
        }
        // Without a semaphore there is just one round of tries, and anything still pending ends in
        // an error.
        result_ = wake_ != nullptr ? wake_->LockUntil(deadline) : kXpErrInvalidHandle;
        if (result_ != kXpOk) {
            break;
        }
    }
    // Success and failure both pass here, so no object keeps a pointer to this waiter.
    Unregister(objects);
}
