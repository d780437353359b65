// Process set-up, the per-program instance mutex and facts about the machine.
// XpInitializeProcess runs once on the main thread before any other thread
// starts; the rest is safe from any thread (one XpSingleInstanceMutex object
// on one thread at a time).
#pragma once

#include <cstdint>

#include "platform/XpLockFile.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

// Sets the C library's locale from the environment, once for the process:
// every category from the user's settings (C.UTF-8 where those name no usable
// locale, and a UTF-8 character type in any case) with LC_NUMERIC kept at "C",
// so that numbers in files are always written and read with a decimal point.
// The floating-point unit keeps rounding to the nearest. Without TZ in the environment, TZ
// names the system's zone file, so the C library reads it once instead of looking at it again
// for every local-time conversion. Later calls do nothing.
void XpInitializeProcess();

// Tells whether another instance of the same program file runs: the name is the
// program's path with its letters A to Z in lower case, in the session's
// namespace or, when global, in the machine's ("Global\" in front). The name
// exists while any instance keeps its object; a crashed holder leaves nothing.
class XpSingleInstanceMutex {
  public:
    explicit XpSingleInstanceMutex(bool global);
    virtual ~XpSingleInstanceMutex() = default;
    XpSingleInstanceMutex(const XpSingleInstanceMutex&) = delete;
    XpSingleInstanceMutex& operator=(const XpSingleInstanceMutex&) = delete;

    // True when no other object of this name existed in any process when this
    // one was made; false also when the name could not be created.
    bool IsFirstInstance() const { return firstInstance_; }
    // The name, for what is named after the instance (the hand-over socket).
    const XpStringT& GetName() const { return name_; }

  private:
    XpStringT name_;
    XpLockFile file_;
    bool firstInstance_ = false;
};

struct XpPhysicalMemory {
    uint64_t total = 0;      // bytes
    uint64_t available = 0;  // bytes the system can give without swapping
};

// Fills the record from /proc/meminfo (MemTotal, MemAvailable), else from
// sysinfo().
void XpGetPhysicalMemory(XpPhysicalMemory* memory);
uint64_t XpGetTotalPhysicalMemory();
uint64_t XpGetAvailablePhysicalMemory();

// The processors the system has online.
int XpGetProcessorCount();

// Now, as seconds since 1970-01-01 UTC.
int64_t XpGetTime64();

// Platform ids of XpGetOSVersion.
constexpr uint32_t kXpPlatformWin32Windows = 1;
constexpr uint32_t kXpPlatformWin32Nt = 2;

// The feature level the system is built for, reported as a fixed version: the
// NT platform (2), version 6.0, so that every branch for newer systems is
// taken. Each output may be null. Always 0.
[[nodiscard]] XpResult XpGetOSVersion(uint32_t* platform, uint32_t* major = nullptr,
                                      uint32_t* minor = nullptr);
