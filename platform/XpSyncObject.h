// The lock interface that every guarded class takes through XpSingleLock, and the mapping of
// the platform's error numbers onto the thread category of result codes. Every time-out of the
// locks is in whole seconds: -1 (any negative value) waits without limit, 0 only tries. Safe
// from any thread.
#pragma once

#include "platform/XpResult.h"

class XpSyncObject {
  public:
    virtual ~XpSyncObject() = default;

    // Takes the lock, waiting without limit.
    [[nodiscard]] virtual XpResult Lock() = 0;
    // Gives it back.
    [[nodiscard]] virtual XpResult Unlock() = 0;
    // Takes it only if that needs no waiting.
    [[nodiscard]] virtual XpResult TryLock() = 0;
};

// The result code of a failed lock call's error number: 0 for 0, kXpErrTimeout for a time-out,
// kXpErrNotOwner for a lock the caller does not hold, kXpErrAbandoned for a lock whose holder
// died, kXpErrInvalidHandle for an object that is not valid, kXpErrThread for anything else.
XpResult XpSyncErrorFromErrno(int error);
