// What the test programs adapt to in the ThreadSanitizer tree (make tsan). Used on the test
// program's main thread.
#pragma once

#if defined(__SANITIZE_THREAD__)
#include <dirent.h>

#include <chrono>
#include <thread>
#endif

// True when the program is built with ThreadSanitizer.
#if defined(__SANITIZE_THREAD__)
inline constexpr bool kOrvThreadSanitizer = true;
#else
inline constexpr bool kOrvThreadSanitizer = false;
#endif

// ThreadSanitizer starts a thread of its own when the process starts its first one. Called
// before any test runs, this makes that thread part of the process before a test counts the
// process's threads. Does nothing in the other trees.
inline void OrvStartTheSanitizersThread() {
#if defined(__SANITIZE_THREAD__)
    auto taskCount = [] {
        int count = 0;
        if (DIR* tasks = ::opendir("/proc/self/task")) {
            while (const dirent* entry = ::readdir(tasks)) {
                count += entry->d_name[0] != '.';
            }
            ::closedir(tasks);
        }
        return count;
    };
    const int before = taskCount();
    std::thread([] {}).join();
    // A joined thread leaves the kernel's task list a moment after the join returns.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (taskCount() > before + 1 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
    }
#endif
}
