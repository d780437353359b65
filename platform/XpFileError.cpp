/*
 * Maps errno values to the project's result codes in one switch without reading errno itself, so
 * the caller must pass the value before another call can change it; the open flags alter the
 * answer for ENOENT alone.
 */
#include "platform/XpFileError.h"

#include <errno.h>

XpResult XpResultFromErrno(int error, int openFlags) {
    switch (error) {
        case 0:
            return kXpOk;
        case ENOENT:
            return (openFlags & 0x2) != 0 ? kXpErrCreateFailed : kXpErrFileNotFound;
        case ENOTDIR:
        case EISDIR:
        case ENAMETOOLONG:
        case ELOOP:
            return kXpErrFileNotOpen;
        case EACCES:
        case EPERM:
        case EROFS:
        case EBADF:
        case ETXTBSY:
            return kXpErrAccessDenied;
        case EEXIST:
            return kXpErrAlreadyExists;
        case EINVAL:
        case E2BIG:
            return kXpErrFileInvalidArg;
        case EMFILE:
        case ENFILE:
            return kXpErrTooManyOpenFiles;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return kXpErrDiskFull;
        case ENOMEM:
            return kXpErrOutOfMemory;
        case ENOTEMPTY:
            return kXpErrDirNotEmpty;
        case ESTALE:
            return kXpErrFileInvalid;
        case EIO:
        case ENXIO:
        case ENODEV:
        case ENOMEDIUM:
        case ENETDOWN:
        case ENETUNREACH:
        case EHOSTDOWN:
        case EHOSTUNREACH:
        case ENOLINK:
            return kXpErrDeviceNotReady;
        default:
            // EXDEV, for one, ends up here, so code that wants to fall back to a copy across
            // volumes must test errno before mapping it.
            return kXpErrFile;
    }
}
