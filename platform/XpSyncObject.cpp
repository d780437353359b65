/*
 * Turns an error number passed as an argument, never errno itself, into a result code; a busy
 * try-lock counts as a time-out too.
 */
#include "platform/XpSyncObject.h"

#include <cerrno>

XpResult XpSyncErrorFromErrno(int error) {
    switch (error) {
        case 0:
            return kXpOk;
        case ETIMEDOUT:
        case EBUSY:
        case EWOULDBLOCK:
            return kXpErrTimeout;
        case EPERM:
            return kXpErrNotOwner;
        case EOWNERDEAD:
            return kXpErrAbandoned;
        case EINVAL:
        case EBADF:
            return kXpErrInvalidHandle;
        default:
            return kXpErrThread;
    }
}
