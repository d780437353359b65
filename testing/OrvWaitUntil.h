// A bounded wait for a condition that another thread makes true: the test's thread checks it
// again and again (yielding, never sleeping), and the wait fails the test (an assertion result
// naming `what`) when the time limit passes first. Used on the test's thread.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

// Waits until `condition()` is true, at most `limit`.
template <typename Condition>
::testing::AssertionResult OrvWaitUntil(
    Condition&& condition, const std::string& what,
    std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= deadline) {
            return ::testing::AssertionFailure()
                   << "gave up after " << limit.count() << " ms waiting for " << what;
        }
        std::this_thread::yield();
    }
    return ::testing::AssertionSuccess();
}
