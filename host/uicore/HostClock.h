// The clock of the message queue: milliseconds for timers and message times, and the sleep of
// threads that pace themselves by it (the views' tick threads). HostSteadyClock is the monotonic
// clock of the system; HostManualClock is virtual time for tests, which moves only when the test
// advances it, so timers fire and sleepers wake at exact virtual times. Both are safe from any
// thread.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>

class IHostClock {
  public:
    virtual ~IHostClock() = default;
    // Milliseconds since an arbitrary start; never decreasing.
    virtual uint64_t NowMs() const = 0;
    // NowMs at a resolution of a few milliseconds, cheaper to read: the time stamp of posts.
    virtual uint64_t CoarseNowMs() const { return NowMs(); }
    // Returns once at least `ms` milliseconds of this clock have passed.
    virtual void SleepFor(uint32_t ms) = 0;
    // SleepFor that a stop ends early: returns false at once when `stop` is set, or as soon as
    // it is set and WakeSleepers is called; true when the time has passed.
    virtual bool SleepUnless(uint32_t ms, const std::atomic<bool>& stop) = 0;
    // Makes every SleepUnless look at its stop flag again.
    virtual void WakeSleepers() = 0;
    // Called after this clock's time moved by other means than its own passing, so that waits
    // measured in it are looked at again (the queue's due timers). The default clock never
    // calls it.
    virtual void SetAdvanceListener(std::function<void()> listener) { (void)listener; }
};

class HostSteadyClock final : public IHostClock {
  public:
    uint64_t NowMs() const override;
    uint64_t CoarseNowMs() const override;
    void SleepFor(uint32_t ms) override;
    bool SleepUnless(uint32_t ms, const std::atomic<bool>& stop) override;
    void WakeSleepers() override;
    // The process's one steady clock.
    static HostSteadyClock& Instance();

  private:
    std::mutex mutex_;
    std::condition_variable wake_;
};

class HostManualClock final : public IHostClock {
  public:
    explicit HostManualClock(uint64_t startMs = 0) : now_(startMs) {}

    uint64_t NowMs() const override;
    // Waits until the test has advanced the clock by `ms` from now.
    void SleepFor(uint32_t ms) override;
    bool SleepUnless(uint32_t ms, const std::atomic<bool>& stop) override;
    void WakeSleepers() override;
    void SetAdvanceListener(std::function<void()> listener) override;

    // Moves time forward, wakes the sleepers whose time has come and tells the listener.
    void Advance(uint32_t ms);
    // The number of threads that sleep in SleepFor and whose time has not come yet (a sleeper
    // released by Advance no longer counts, even before it has woken).
    int Sleepers() const;
    // Waits, at most `realMs` milliseconds of real time, until at least `count` threads sleep
    // as Sleepers counts them; false when they did not in time.
    bool WaitForSleepers(int count, uint32_t realMs) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    uint64_t now_;
    std::multiset<uint64_t> deadlines_;  // of the threads inside SleepFor
    std::function<void()> listener_;
};
