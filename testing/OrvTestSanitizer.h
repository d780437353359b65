// What the test programs adapt to in the ThreadSanitizer tree (make tsan) and under the
// sanitizers' allocator. Used on the test program's main thread.
#pragma once

#include <malloc.h>

#include <cstddef>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// The sanitizer's allocator statistics (its runtime defines it; the compiler ships no header).
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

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

// The bytes the program's heap holds now. Under a sanitizer its allocator counts them (the sizes
// asked for, without the C library's chunk heads); else the C library's figures, mapped blocks
// included.
inline size_t OrvHeapInUse() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
