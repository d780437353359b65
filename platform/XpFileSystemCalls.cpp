/*
 * File writers reach write, fsync and rename through one atomic pointer, which starts at the real
 * calls and which an override object swaps for another table during its life.
 */
#include "platform/XpFileSystemCalls.h"

#include <stdio.h>
#include <unistd.h>

#include <atomic>

namespace {

const XpFileSystemCalls kSystemCalls = {
    [](int fd, const void* buffer, size_t count) { return ::write(fd, buffer, count); },
    [](int fd) { return ::fsync(fd); },
    [](const char* from, const char* to) { return ::rename(from, to); },
};

std::atomic<const XpFileSystemCalls*> g_calls{&kSystemCalls};

}  // namespace

const XpFileSystemCalls& XpGetFileSystemCalls() {
    return *g_calls.load(std::memory_order_acquire);
}

// Keeps only the address of `calls`, so that table must outlive this object.
XpFileSystemCallsOverrideForTesting::XpFileSystemCallsOverrideForTesting(
    const XpFileSystemCalls& calls)
    : previous_(g_calls.exchange(&calls, std::memory_order_acq_rel)) {}

XpFileSystemCallsOverrideForTesting::~XpFileSystemCallsOverrideForTesting() {
    g_calls.store(previous_, std::memory_order_release);
}
