// The threads of the test process as the kernel lists them, and a bounded wait for their
// number. A thread that pthread_join has returned for can stay listed in /proc/self/task for a
// moment: the joiner is woken while the kernel is still finishing the thread's exit, which on a
// loaded machine can take a while. Tests that check that no thread outlives a teardown wait
// for the count with a deadline instead of reading it once. Used on the test's thread.
#pragma once

#include <dirent.h>
#include <sched.h>

#include <chrono>

// The threads of this process.
inline int OrvThreadCount() {
    int count = 0;
    if (DIR* tasks = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(tasks)) {
            count += entry->d_name[0] != '.';
        }
        closedir(tasks);
    }
    return count;
}

// Waits until the process has at most `count` threads, at most `limit`; the number of threads
// at the end, which is above `count` when a thread really outlived what the test ended.
inline int OrvWaitForThreadCount(
    int count, std::chrono::steady_clock::duration limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int now = OrvThreadCount();
    while (now > count && std::chrono::steady_clock::now() < deadline) {
        sched_yield();
        now = OrvThreadCount();
    }
    return now;
}
