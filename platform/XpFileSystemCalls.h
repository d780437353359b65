// The system calls through which files are written, flushed and put in place, gathered in one
// table so that tests can make them fail: a failed or short write, a full disk, a failed flush, a
// process killed before the rename. Production code always runs the real calls. The table is
// read from any thread; tests replace it only while no other thread writes files.
#pragma once

#include <sys/types.h>

#include <cstddef>

struct XpFileSystemCalls {
    ssize_t (*write)(int fd, const void* buffer, size_t count);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};

// The calls in use.
const XpFileSystemCalls& XpGetFileSystemCalls();

// Puts `calls` in place for the life of the object, then the previous table again.
class XpFileSystemCallsOverrideForTesting {
  public:
    explicit XpFileSystemCallsOverrideForTesting(const XpFileSystemCalls& calls);
    ~XpFileSystemCallsOverrideForTesting();
    XpFileSystemCallsOverrideForTesting(const XpFileSystemCallsOverrideForTesting&) = delete;
    XpFileSystemCallsOverrideForTesting& operator=(const XpFileSystemCallsOverrideForTesting&) =
        delete;

  private:
    const XpFileSystemCalls* previous_;
};
