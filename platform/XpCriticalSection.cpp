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
    return XpSyncErrorFromErrno(pthread_mutex_lock(&mutex_));
}

XpResult XpCriticalSection::Unlock() {
    return XpSyncErrorFromErrno(pthread_mutex_unlock(&mutex_));
}

XpResult XpCriticalSection::TryLock() {
    return kXpErrTryLockUnsupported;
}
