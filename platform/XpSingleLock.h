// The scope lock through which nearly all locking is done: takes an object in its constructor
// and gives it back in its destructor, but only when the lock succeeded. Code that locks with a
// time-out tests GetResult before it touches the guarded data. Lives on one thread.
#pragma once

#include "platform/XpSyncObject.h"
#include "platform/XpThreadChecker.h"

class XpComboSyncObject;

class XpSingleLock {
  public:
    // Locks the object without limit; a null object is not locked and gives result 0. Defined
    // here, as the destructor is: nearly every read of a shared value takes one of these, and a
    // call of its own would cost about as much as the uncontended lock.
    explicit XpSingleLock(XpSyncObject* object) : object_(object) {
        XP_DCHECK_ON_THREAD(threadChecker_);
        if (object_ != nullptr) {
            result_ = object_->Lock();
        }
    }
    // Locks the waitable object, waiting at most that many seconds.
    XpSingleLock(XpComboSyncObject* object, int seconds);
    virtual ~XpSingleLock() {
        XP_DCHECK_ON_THREAD(threadChecker_);
        if (object_ != nullptr && result_ == kXpOk) {
            (void)object_->Unlock();  // held by this lock, so the release cannot be refused
        }
    }

    XpSingleLock(const XpSingleLock&) = delete;
    XpSingleLock& operator=(const XpSingleLock&) = delete;

    // The result of the lock: 0 when it was taken (or the object is null).
    [[nodiscard]] XpResult GetResult() const {
        XP_DCHECK_ON_THREAD(threadChecker_);
        return result_;
    }

  private:
    XpSyncObject* object_;
    XpResult result_ = kXpOk;
    XpThreadChecker threadChecker_;  // bound by the constructor
};
