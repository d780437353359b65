/*
 * Keeps raw listener pointers and calls them in registration order while holding the lock, so
 * Register and Unregister from another thread wait until a running pass ends.
 */
#include "platform/XpVolumeCallbackList.h"

#include <algorithm>

#include "platform/XpSingleLock.h"

XpResult XpVolumeCallbackList::Register(IXpVolumeWatchDogCallback* callback) {
    if (callback == nullptr) {
        return kXpErrFileInvalidArg;
    }
    XpSingleLock lock(&lock_);
    // A listener added twice is stored twice and called twice per pass.
    callbacks_.push_back(callback);
    return kXpOk;
}

XpResult XpVolumeCallbackList::Unregister(IXpVolumeWatchDogCallback* callback) {
    XpSingleLock lock(&lock_);
    std::erase(callbacks_, callback);
    return kXpOk;
}

void XpVolumeCallbackList::Report(const XpStringT& root, bool arrived) {
    XpSingleLock lock(&lock_);
    // A listener may unregister itself (or another) from its call: each is looked up again.
    const std::vector<IXpVolumeWatchDogCallback*> pass = callbacks_;
    // Walks the copy, as a change to callbacks_ from inside a call would invalidate its iterators.
    for (IXpVolumeWatchDogCallback* callback : pass) {
        if (std::find(callbacks_.begin(), callbacks_.end(), callback) == callbacks_.end()) {
            continue;
        }
        if (arrived) {
            callback->OnVolumeArrived(root);
        } else {
            callback->OnVolumeRemoved(root);
        }
    }
}
