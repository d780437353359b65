#include "platform/XpCriticalSection.h"

#include <cstdlib>

XpCriticalSection::XpCriticalSection() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    if (pthread_mutex_init(&mutex_, &attributes) != 0) {
        std::abort();  // only for lack of memory; a lock that does not exist cannot be reported
    }
    pthread_mutexattr_destroy(&attributes);
}

XpCriticalSection::~XpCriticalSection() {
    pthread_mutex_destroy(&mutex_);
}

XpResult XpCriticalSection::Lock() {
    const int error = pthread_mutex_lock(&mutex_);
    if (error == 0) {
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
        ++depth_;
    }
    return XpSyncErrorFromErrno(error);
}

XpResult XpCriticalSection::Unlock() {
    // A caller that does not hold the lock is refused here and changes nothing; the mutex is
    // never handed an unlock by a thread that does not hold it.
    if (!IsHeldByCurrentThread()) {
        return kXpErrNotOwner;
    }
    if (--depth_ == 0) {
        owner_.store(std::thread::id(), std::memory_order_relaxed);
    }
    return XpSyncErrorFromErrno(pthread_mutex_unlock(&mutex_));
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
