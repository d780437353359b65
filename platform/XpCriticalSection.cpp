#include "platform/XpCriticalSection.h"

#include <cstdlib>

XpCriticalSection::XpCriticalSection() {
    // A plain mutex: the lock counts its own depth, so taking it again costs no mutex call.
    if (pthread_mutex_init(&mutex_, nullptr) != 0) {
        std::abort();  // only for lack of memory; a lock that does not exist cannot be reported
    }
}

XpCriticalSection::~XpCriticalSection() {
    pthread_mutex_destroy(&mutex_);
}

XpResult XpCriticalSection::Lock() {
    const std::thread::id self = std::this_thread::get_id();
    // Only this thread ever stores its own id, so seeing it means the lock is held already.
    if (owner_.load(std::memory_order_relaxed) == self) {
        ++depth_;
        return kXpOk;
    }
    const int error = pthread_mutex_lock(&mutex_);
    if (error != 0) {
        return XpSyncErrorFromErrno(error);
    }
    owner_.store(self, std::memory_order_relaxed);
    depth_ = 1;
    return kXpOk;
}

XpResult XpCriticalSection::Unlock() {
    // A caller that does not hold the lock is refused here and changes nothing; the mutex is
    // never handed an unlock by a thread that does not hold it.
    if (!IsHeldByCurrentThread()) {
        return kXpErrNotOwner;
    }
    if (--depth_ > 0) {
        return kXpOk;
    }
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    const int error = pthread_mutex_unlock(&mutex_);
    return error == 0 ? kXpOk : XpSyncErrorFromErrno(error);
}

int XpCriticalSection::ReleaseOwnershipForWait() {
    XP_DCHECK(depth_ == 1);  // a condition wait gives back one level only
    const int depth = depth_;
    depth_ = 0;
    owner_.store(std::thread::id(), std::memory_order_relaxed);
    return depth;
}

void XpCriticalSection::RestoreOwnershipAfterWait(int depth) {
    owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    depth_ = depth;
}

XpResult XpCriticalSection::TryLock() {
    return kXpErrTryLockUnsupported;
}
