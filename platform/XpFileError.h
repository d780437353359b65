// The one table by which a failed system call's error number (errno) becomes a result code of
// the file category, for every file, directory, process and mapping call of the project. Safe
// from any thread.
#pragma once

#include "platform/XpResult.h"

// The result code of `error`. `openFlags` are the access flags (kXpFileRead, kXpFileWrite) of
// the open or creation that failed, 0 for any other call: a missing entry is "not found" when
// reading and a failed creation when writing. Errors without a closer code give kXpErrFile.
//
//   0                                       kXpOk
//   ENOENT                                  kXpErrFileNotFound, or kXpErrCreateFailed when writing
//   ENOTDIR EISDIR ENAMETOOLONG ELOOP       kXpErrFileNotOpen
//   EACCES EPERM EROFS EBADF ETXTBSY        kXpErrAccessDenied
//   EEXIST                                  kXpErrAlreadyExists
//   EINVAL E2BIG                            kXpErrFileInvalidArg
//   EMFILE ENFILE                           kXpErrTooManyOpenFiles
//   ENOSPC EDQUOT EFBIG                     kXpErrDiskFull
//   ENOMEM                                  kXpErrOutOfMemory
//   ENOTEMPTY                               kXpErrDirNotEmpty
//   ESTALE                                  kXpErrFileInvalid
//   EIO ENXIO ENODEV ENOMEDIUM and the network-down errors   kXpErrDeviceNotReady
[[nodiscard]] XpResult XpResultFromErrno(int error, int openFlags = 0);
