// The suite's volume watcher as the main view sees it: its program file, its start with an
// argument vector, and whether it runs. The watcher, a program of its own that sits in the
// notification area and reacts to new camera media, holds the per-user lock file
// "TrevaneTrayIconDummyWnd" (in the folder of the suite's named locks) with flock for as long as
// it runs; the browser finds it running while any process holds a lock on that file. The kernel
// drops the lock of a watcher that ended in any way, so a crash never leaves it "running".
// Safe from any thread.
#pragma once

#include <vector>

#include "platform/XpChildProcess.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

inline constexpr char16_t kMainViewVolumeWatcherLock[] = u"TrevaneTrayIconDummyWnd";

// "InstalledLocation" and "ExeName" of the suite's machine key "VolumeWatcher" (its current
// version); the folder defaults to "VolumeWatcher" beside the running program, the name to
// "ORVVolumeWatcher".
XpStringT MainViewGetVolumeWatcherPath();

// Whether a process holds the watcher's lock file.
bool MainViewIsVolumeWatcherRunning();

// Starts the watcher with the arguments; with `process` the child is handed to the caller,
// else it runs on by itself. The start result.
[[nodiscard]] XpResult MainViewRunVolumeWatcher(const std::vector<XpStringT>& arguments,
                                                XpChildProcess* process = nullptr);
