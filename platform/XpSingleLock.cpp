/*
 * Locks with a time limit; the kept result decides whether the destructor unlocks.
 */
#include "platform/XpSingleLock.h"

#include "platform/XpComboSyncObject.h"

XpSingleLock::XpSingleLock(XpComboSyncObject* object, int seconds) : object_(object) {
    XP_DCHECK_ON_THREAD(threadChecker_);
    if (object != nullptr) {
        result_ = object->LockWithTimeout(seconds);
    }
}
