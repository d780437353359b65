// Named cross-process objects as lock files: the instance mutex, XpMutex and
// the suite's named mutexes and event. A name is a file in a private per-user
// folder ($XDG_RUNTIME_DIR/kivo/, else /tmp/kivo-<uid>/, mode 0700); a name
// that begins with "Global\" is one in the machine-wide /tmp/kivo-global/.
// Each open lock file holds a shared lock on its first byte for as long as it
// is open, so the name "exists" while some process has it open; the second
// byte is the owner's exclusive lock. Locks belong to the open file (Linux
// open-file-description locks): the kernel drops them when the holder ends,
// even by SIGKILL, so no name stays taken by a dead process. One object is used
// by one thread at a time; different objects may be used from any thread.
#pragma once

#include <string>

#include "platform/XpResult.h"
#include "platform/XpStringT.h"

enum class XpLockFileWait { kTryOnly, kWithoutLimit };

class XpLockFile {
  public:
    XpLockFile() = default;
    ~XpLockFile();
    XpLockFile(const XpLockFile&) = delete;
    XpLockFile& operator=(const XpLockFile&) = delete;

    // Opens (creating if needed) the file of `name` and joins its holders.
    // `firstHolder`, when given, tells whether no other open file held the name
    // at that moment. kXpErrAccessDenied when the folder is not private to the
    // user (or not a real folder); other failures are mapped from the system.
    [[nodiscard]] XpResult Open(const XpStringT& name, bool* firstHolder = nullptr);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

    // The owner's lock: kXpOk, kXpErrTimeout when another open file holds it
    // and `wait` only tries, kXpErrInvalidHandle when not open.
    [[nodiscard]] XpResult LockOwner(XpLockFileWait wait);
    void UnlockOwner();

    // The lock file of a name (UTF-8 path); empty when no folder can be chosen.
    static std::string PathForName(const XpStringT& name);

  private:
    int fd_ = -1;
};
