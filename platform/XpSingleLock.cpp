#include "platform/XpSingleLock.h"

#include "platform/XpComboSyncObject.h"

XpSingleLock::XpSingleLock(XpSyncObject* object) : object_(object) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (object_ != nullptr) {
        result_ = object_->Lock();
    }
}

XpSingleLock::XpSingleLock(XpComboSyncObject* object, int seconds) : object_(object) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (object != nullptr) {
        result_ = object->LockWithTimeout(seconds);
    }
}

XpSingleLock::~XpSingleLock() {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (object_ != nullptr && result_ == kXpOk) {
        (void)object_->Unlock();  // held by this lock, so the release cannot be refused
    }
}
