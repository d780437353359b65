// Helpers of the browser-core tests: a gate and a waiter with bounded time-outs, so that tests
// of the worker and delivery threads wait on signals and never sleep.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "testing/OrvWaitUntil.h"

namespace bbcore_test {

constexpr std::chrono::seconds kWaitLimit{20};

// A flag that threads wait for; Open releases every waiter, now and later.
class Gate {
  public:
    void Open() {
        std::lock_guard<std::mutex> lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    // False when the gate did not open within the limit.
    bool Wait() {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kWaitLimit, [this] { return open_; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// Opens the gate when it goes out of scope. Declared after the owner of the threads that wait
// on the gate (and the gate before both), it lets them go before that owner joins them, also
// when a test ends early on a failed assertion.
class OpenOnExit {
  public:
    explicit OpenOnExit(Gate& gate) : gate_(gate) {}
    ~OpenOnExit() { gate_.Open(); }
    OpenOnExit(const OpenOnExit&) = delete;
    OpenOnExit& operator=(const OpenOnExit&) = delete;

  private:
    Gate& gate_;
};

// A guarded value that one side changes and the other waits on until a condition holds.
template <typename T>
class Watched {
  public:
    void Change(const std::function<void(T&)>& change) {
        std::lock_guard<std::mutex> lock(mutex_);
        change(value_);
        changed_.notify_all();
    }
    // False when the condition did not hold within the limit.
    bool WaitFor(const std::function<bool(const T&)>& condition) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, kWaitLimit, [&] { return condition(value_); });
    }
    T Get() {
        std::lock_guard<std::mutex> lock(mutex_);
        return value_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    T value_{};
};

}  // namespace bbcore_test

namespace bbcore_test {

// Spins (yielding) until the condition holds or the limit has passed; for states that nothing
// signals, such as a command having been taken off a queue.
inline ::testing::AssertionResult SpinUntil(const std::function<bool()>& condition) {
    return OrvWaitUntil(condition, "the condition of the test",
                        std::chrono::duration_cast<std::chrono::milliseconds>(kWaitLimit));
}

}  // namespace bbcore_test
