// Helpers of the browser-core tests: a gate and a waiter with bounded time-outs, so that tests
// of the worker and delivery threads wait on signals and never sleep.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

namespace bbcore_test {

constexpr std::chrono::seconds kWaitLimit{20};

// A flag that threads wait for; Open releases every waiter, now and later.
class Gate {
  public:
    void Open() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // False when the gate did not open within the limit.
    bool Wait() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kWaitLimit, [this] { return m_open; });
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_open = false;
};

// Opens the gate when it goes out of scope. Declared after the owner of the threads that wait
// on the gate (and the gate before both), it lets them go before that owner joins them, also
// when a test ends early on a failed assertion.
class OpenOnExit {
  public:
    explicit OpenOnExit(Gate& gate) : m_gate(gate) {}
    ~OpenOnExit() { m_gate.Open(); }
    OpenOnExit(const OpenOnExit&) = delete;
    OpenOnExit& operator=(const OpenOnExit&) = delete;

  private:
    Gate& m_gate;
};

// A guarded value that one side changes and the other waits on until a condition holds.
template <typename T>
class Watched {
  public:
    void Change(const std::function<void(T&)>& change) {
        std::lock_guard<std::mutex> lock(m_mutex);
        change(m_value);
        m_changed.notify_all();
    }
    // False when the condition did not hold within the limit.
    bool WaitFor(const std::function<bool(const T&)>& condition) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kWaitLimit, [&] { return condition(m_value); });
    }
    T Get() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_value;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    T m_value{};
};

}  // namespace bbcore_test

namespace bbcore_test {

// Spins (yielding) until the condition holds or the limit has passed; for states that nothing
// signals, such as a command having been taken off a queue.
inline bool SpinUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitLimit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

}  // namespace bbcore_test
