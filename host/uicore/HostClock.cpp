/*
 * Implements two clocks behind one interface: one reads and sleeps in system time, the other holds
 * a counter that moves only through Advance. Sleepers of the manual clock record their deadline,
 * then wait on a condition variable that Advance, WakeSleepers and new sleepers all signal. To end
 * a SleepUnless early, set its stop flag first and then call WakeSleepers.
 */
#include "host/uicore/HostClock.h"

#include <time.h>

#include <chrono>
#include <iterator>
#include <thread>

uint64_t HostSteadyClock::NowMs() const {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now().time_since_epoch())
                                     .count());
}

uint64_t HostSteadyClock::CoarseNowMs() const {
    // The same clock as steady_clock's, read from the last tick instead of the hardware.
    timespec now{};
    if (::clock_gettime(CLOCK_MONOTONIC_COARSE, &now) != 0) {
        return NowMs();
    }
    // Whole milliseconds, rounded down: 2 s and 5999999 ns give 2005.
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

void HostSteadyClock::SleepFor(uint32_t ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool HostSteadyClock::SleepUnless(uint32_t ms, const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    // The condition is tested before the first wait, so a flag that is already set returns false
    // without sleeping.
    return !wake_.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stop.load(); });
}

void HostSteadyClock::WakeSleepers() {
    // The lock keeps the signal from falling between a sleeper's test of its flag and the start of
    // its wait, where it would be lost.
    std::lock_guard<std::mutex> lock(mutex_);
    wake_.notify_all();
}

HostSteadyClock& HostSteadyClock::Instance() {
    static HostSteadyClock clock;
    return clock;
}

uint64_t HostManualClock::NowMs() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return now_;
}

void HostManualClock::SleepFor(uint32_t ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t until = now_ + ms;
    // Erasing by this iterator later removes just this thread's entry, even when others share the
    // deadline.
    const auto entry = deadlines_.insert(until);
    // Lets WaitForSleepers count again.
    changed_.notify_all();
    changed_.wait(lock, [&] { return now_ >= until; });
    deadlines_.erase(entry);
}

bool HostManualClock::SleepUnless(uint32_t ms, const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> lock(mutex_);
    const uint64_t until = now_ + ms;
    const auto entry = deadlines_.insert(until);
    changed_.notify_all();
    changed_.wait(lock, [&] { return now_ >= until || stop.load(); });
    deadlines_.erase(entry);
    changed_.notify_all();
    // A set flag wins even when the time has passed as well.
    return !stop.load();
}

void HostManualClock::WakeSleepers() {
    std::lock_guard<std::mutex> lock(mutex_);
    changed_.notify_all();
}

void HostManualClock::SetAdvanceListener(std::function<void()> listener) {
    std::lock_guard<std::mutex> lock(mutex_);
    listener_ = std::move(listener);
}

void HostManualClock::Advance(uint32_t ms) {
    std::function<void()> listener;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        now_ += ms;
        listener = listener_;
        changed_.notify_all();
    }
    // Called on a copy after the lock is released, so the listener may use this clock without
    // deadlock.
    if (listener) {
        listener();
    }
}

int HostManualClock::Sleepers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Skips deadlines at or before now_: at 100, the deadlines 100, 150 and 150 count as 2.
    return static_cast<int>(std::distance(deadlines_.upper_bound(now_), deadlines_.end()));
}

bool HostManualClock::WaitForSleepers(int count, uint32_t realMs) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(realMs), [&] {
        return std::distance(deadlines_.upper_bound(now_), deadlines_.end()) >= count;
    });
}
