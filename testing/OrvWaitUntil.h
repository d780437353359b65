// A bounded wait for a condition that another thread makes true: the test's thread checks it
// again and again, yielding at first and then backing off (pauses that double from 50 µs up to
// 2 ms, so that a waiting test leaves the cores to the threads it waits for on a loaded machine),
// and the wait fails the test (an assertion result naming `what`) when the time limit passes
// first. Used on the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

// Waits until `condition()` is true, at most `limit`.
template <typename Condition>
::testing::AssertionResult OrvWaitUntil(
    Condition&& condition, const std::string& what,
    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    constexpr int kYields = 64;
    constexpr std::chrono::microseconds kFirstPause{50};
    constexpr std::chrono::microseconds kLongestPause{2000};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int tries = 0;
    std::chrono::microseconds pause = kFirstPause;
    while (!condition()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return ::testing::AssertionFailure()
                   << "gave up after " << limit.count() << " ms waiting for " << what;
        }
        if (++tries <= kYields) {
            std::this_thread::yield();
            continue;
        }
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, kLongestPause);
    }
    return ::testing::AssertionSuccess();
}
