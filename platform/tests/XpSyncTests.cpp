/*
 * Checks the semaphore, the manual event, the critical section and the scoped locks built on them,
 * both on one thread and between threads. The scoped locks wait in their constructor, keep the
 * outcome for GetResult and may give back in the destructor what they took, so the tests hold them
 * in inner blocks and count units inside and after. Timeouts are in seconds, and 0 means no
 * waiting. Worker threads report through their return value, which Join hands to the test. The
 * last test runs producers and consumers over a queue, a semaphore and a stop event.
 */
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "platform/XpCriticalSection.h"
#include "platform/XpManualEvent.h"
#include "platform/XpMultiLock.h"
#include "platform/XpResult.h"
#include "platform/XpSemaphore.h"
#include "platform/XpSingleLock.h"
#include "platform/XpThread.h"

namespace {

using Clock = std::chrono::steady_clock;

// With this maximum each Unlock adds a unit, however many there are.
constexpr uint32_t kNone = XpSemaphore::kNoMaximum;

// Takes units until a try fails and gives them back; the number of units that were available.
int AvailableUnits(XpSemaphore& semaphore) {
    int units = 0;
    // All units are taken before one is given back; returning each at once would find the same
    // unit for ever. Meanwhile the semaphore looks empty, so no other thread may be using it.
    while (semaphore.TryLock() == kXpOk) {
        ++units;
    }
    // The refill obeys the maximum: a semaphore started at 5 with a maximum of 2 reports 5 units
    // but holds 2 afterwards.
    for (int i = 0; i < units; ++i) {
        semaphore.Unlock();
    }
    return units;
}

TEST(XpSemaphoreTest, CountAfterUnlocks) {
    struct Case {
        uint32_t initial;
        uint32_t maximum;
        int unlocks;
        int units;
    };
    // The maximum limits what Unlock adds, not what is already there: from 5 with a maximum of 2,
    // an unlock neither adds a unit nor cuts the count. With a maximum of 0 no unit can ever be
    // added.
    const Case cases[] = {
        {0, kNone, 0, 0},                // nothing to take
        {0, kNone, 1, 1},                // one unlock, one unit
        {0, kNone, 3, 3}, {2, 2, 1, 2},  // at the maximum the count stays
        {0, 2, 5, 2},     {5, 2, 0, 5},  // the initial count is not limited by the maximum
        {5, 2, 1, 5},     {0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        XpSemaphore semaphore(c.initial, c.maximum);
        for (int i = 0; i < c.unlocks; ++i) {
            // Unlock reports success even when the count is at the maximum and the unit is
            // dropped, so a caller cannot tell from the result.
            EXPECT_EQ(semaphore.Unlock(), kXpOk);
        }
        EXPECT_EQ(AvailableUnits(semaphore), c.units)
            << c.initial << " " << c.maximum << " " << c.unlocks;
    }
}

TEST(XpSemaphoreTest, TryLockTakesOneUnitAtATime) {
    XpSemaphore semaphore(0, kNone);
    EXPECT_EQ(semaphore.TryLock(), kXpErrTimeout);
    EXPECT_EQ(semaphore.Unlock(), kXpOk);
    EXPECT_EQ(semaphore.TryLock(), kXpOk);
    EXPECT_EQ(semaphore.TryLock(), kXpErrTimeout);
}

TEST(XpSemaphoreTest, LockWaitsForAnUnlockOnAnotherThread) {
    XpSemaphore semaphore(0, kNone);
    XpManualEvent ready(false);
    XpThread* waiter = XpThread::Create([&]() -> uint32_t {
        // Set before the wait starts, so the Unlock may come before or after the waiter sleeps.
        // The semaphore keeps the unit, so the outcome is the same.
        ready.SetSignaled(true);
        return static_cast<uint32_t>(semaphore.LockWithTimeout(10));
    });
    ASSERT_NE(waiter, nullptr);
    // A failed ASSERT would leave the function while the thread still uses these locals, so an
    // EXPECT lets the test reach the Join.
    EXPECT_EQ(ready.LockWithTimeout(10), kXpOk);  // the thread is joined below
    EXPECT_EQ(semaphore.Unlock(), kXpOk);
    // The waiter returns its lock result as a number, and 0 is kXpOk.
    EXPECT_EQ(XpThread::Join(waiter), 0u);
    EXPECT_EQ(semaphore.TryLock(), kXpErrTimeout);  // the waiter took the unit
}

TEST(XpManualEventTest, TimesOutAfterAboutOneSecond) {
    XpManualEvent event(false);
    const auto start = Clock::now();
    EXPECT_EQ(event.LockWithTimeout(1), kXpErrTimeout);
    const auto waited = Clock::now() - start;
    // The bounds are loose: the wait may end ten milliseconds early, and a busy machine may take
    // up to five seconds.
    EXPECT_GE(waited, std::chrono::milliseconds(990));
    EXPECT_LT(waited, std::chrono::seconds(5));
    EXPECT_EQ(event.TryLock(), kXpErrTimeout);
}

TEST(XpManualEventTest, StaysSignalledUntilReset) {
    XpManualEvent event(false);
    event.SetSignaled(true);
    // None of the three kinds of wait resets the event, so all nine calls succeed.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(event.Lock(), kXpOk);
        EXPECT_EQ(event.TryLock(), kXpOk);
        EXPECT_EQ(event.LockWithTimeout(1), kXpOk);
    }
    event.SetSignaled(false);
    EXPECT_EQ(event.TryLock(), kXpErrTimeout);
    EXPECT_EQ(event.Unlock(), kXpOk);  // unlocking sets it
    EXPECT_EQ(event.TryLock(), kXpOk);
    EXPECT_EQ(XpManualEvent(true).TryLock(), kXpOk);
}

TEST(XpManualEventTest, SettingWakesEveryWaiter) {
    XpManualEvent event(false);
    // Counts the threads that have started. A unit does not prove that its thread already sleeps
    // on the event, but a late one passes too, because the event stays set.
    XpSemaphore started(0, kNone);
    std::vector<XpThread*> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.push_back(XpThread::Create([&]() -> uint32_t {
            started.Unlock();
            return static_cast<uint32_t>(event.LockWithTimeout(10));
        }));
        ASSERT_NE(waiters.back(), nullptr);
    }
    for (size_t i = 0; i < waiters.size(); ++i) {
        ASSERT_EQ(started.LockWithTimeout(10), kXpOk);
    }
    event.SetSignaled(true);
    for (XpThread* waiter : waiters) {
        EXPECT_EQ(XpThread::Join(waiter), 0u);
    }
}

TEST(XpCriticalSectionTest, RecursiveExclusiveAndWithoutTry) {
    XpCriticalSection section;
    // The section is free here, so the refusal is about the call itself and not about an owner.
    EXPECT_EQ(section.TryLock(), kXpErrTryLockUnsupported);
    {
        XpSingleLock outer(&section);
        // Each lock gives back one level, inner first. Both must be gone before the threads below
        // start, or these would wait for ever.
        XpSingleLock inner(&section);  // the owner may take it again
        EXPECT_EQ(inner.GetResult(), kXpOk);
    }

    constexpr int kThreads = 4;
    constexpr int kRounds = 20000;
    int64_t counter = 0;  // guarded by the section
    std::vector<XpThread*> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(XpThread::Create([&]() -> uint32_t {
            for (int i = 0; i < kRounds; ++i) {
                XpSingleLock lock(&section);
                // Reading, yielding and writing are separate steps, so without exclusion two
                // threads could read the same value and lose an increment. With it the total is 4
                // * 20000 = 80000.
                const int64_t seen = counter;
                XpYieldThread();
                counter = seen + 1;
            }
            return 0;
        }));
        ASSERT_NE(threads.back(), nullptr);
    }
    for (XpThread* thread : threads) {
        EXPECT_EQ(XpThread::Join(thread), 0u);
    }
    EXPECT_EQ(counter, int64_t{kThreads} * kRounds);
}

// Another thread cannot give back a lock it does not hold.
TEST(XpCriticalSectionTest, AnotherThreadCannotGiveItBack) {
    XpCriticalSection section;
    XpSingleLock outer(&section);
    XpSingleLock inner(&section);
    // This thread holds the section twice while the other one tries to unlock it; the refusal
    // travels back as the thread's return value.
    EXPECT_EQ(
        XpThread::Join(XpThread::Create([&] { return static_cast<uint32_t>(section.Unlock()); })),
        static_cast<uint32_t>(kXpErrNotOwner));
}

TEST(XpSingleLockTest, UnlocksOnlyWhatItLocked) {
    {
        // A null object counts as locked, so callers may pass one where no lock is needed. The
        // casts choose between the overloads for the two base types.
        XpSingleLock none(static_cast<XpSyncObject*>(nullptr));
        EXPECT_EQ(none.GetResult(), kXpOk);
        XpSingleLock noneTimed(static_cast<XpComboSyncObject*>(nullptr), 1);
        EXPECT_EQ(noneTimed.GetResult(), kXpOk);
    }

    XpSemaphore empty(0, kNone);
    {
        // The count is 0 and no waiting is allowed, so the lock fails. If the destructor unlocked
        // all the same, a unit would appear that nobody had put in.
        XpSingleLock failed(&empty, 0);
        EXPECT_EQ(failed.GetResult(), kXpErrTimeout);
    }
    EXPECT_EQ(AvailableUnits(empty), 0);  // a failed lock gives nothing back

    XpSemaphore one(1, kNone);
    {
        XpSingleLock taken(&one, 0);
        EXPECT_EQ(taken.GetResult(), kXpOk);
        EXPECT_EQ(one.TryLock(), kXpErrTimeout);
    }
    EXPECT_EQ(AvailableUnits(one), 1);
    {
        // The cast selects the constructor for the plain base type, which takes no timeout here.
        XpSingleLock taken(static_cast<XpSyncObject*>(&one));
        EXPECT_EQ(taken.GetResult(), kXpOk);
        EXPECT_EQ(AvailableUnits(one), 0);
    }
    EXPECT_EQ(AvailableUnits(one), 1);
}

TEST(XpMultiLockOneTest, TakesTheFirstReadyObject) {
    struct Case {
        bool stopSet;
        uint32_t units;
        bool unlockOnDestroy;
        XpResult result;
        // Position of the taken object in the argument order: 0 for the stop, 1 for the queue, -1
        // for none.
        int32_t index;
        // Counted while the wait object still lives. With unlockOnDestroy one unit reads 0 here
        // and 1 afterwards; without it, two units read 1 both times, as the taken one stays
        // consumed.
        int unitsAfterWait;
        int unitsAfterDestroy;
    };
    const Case cases[] = {
        {true, 1, false, kXpOk, 0, 1, 1},           // the stop comes first; the unit stays
        {false, 2, false, kXpOk, 1, 1, 1},          // one unit taken
        {false, 1, true, kXpOk, 1, 0, 1},           // and given back on destruction
        {false, 0, true, kXpErrTimeout, -1, 0, 0},  // nothing ready
    };
    for (const Case& c : cases) {
        XpManualEvent stop(c.stopSet);
        XpSemaphore queue(c.units, kNone);
        XpSemaphore wake(0, kNone);
        {
            XpMultiLockOne wait(c.unlockOnDestroy, &stop, &queue, &wake, 0);
            EXPECT_EQ(wait.GetResult(), c.result);
            EXPECT_EQ(wait.GetIndex(), c.index);
            EXPECT_EQ(AvailableUnits(queue), c.unitsAfterWait);
        }
        EXPECT_EQ(AvailableUnits(queue), c.unitsAfterDestroy);
        // Being chosen does not reset the stop, so other threads waiting on it would still see it.
        EXPECT_EQ(stop.TryLock(), c.stopSet ? kXpOk : kXpErrTimeout);
    }
}

TEST(XpMultiLockOneTest, WithoutWakeSemaphoreOnlyTries) {
    XpManualEvent stop(false);
    XpSemaphore queue(0, kNone);
    // Neither object is ready and there is no semaphore to sleep on, so the result is
    // kXpErrInvalidHandle and not a timeout.
    XpMultiLockOne wait(false, &stop, &queue, nullptr, 10);
    EXPECT_EQ(wait.GetResult(), kXpErrInvalidHandle);
    EXPECT_EQ(wait.GetIndex(), -1);
}

TEST(XpMultiLockOneTest, WokenByAChangeOnAnotherThread) {
    // 0 sets the stop and 1 adds a queue unit, matching the index the waiter should return.
    for (int32_t which : {0, 1}) {
        XpManualEvent stop(false);
        XpSemaphore queue(0, kNone);
        XpManualEvent ready(false);
        XpThread* waiter = XpThread::Create([&]() -> uint32_t {
            // Declared before the wait object and so destroyed after it, which keeps it valid for
            // the whole wait.
            XpSemaphore wake(0, kNone);
            ready.SetSignaled(true);
            XpMultiLockOne wait(false, &stop, &queue, &wake, 10);
            // 99 matches neither index, so a failed wait cannot pass for a success.
            return wait.GetResult() == kXpOk ? static_cast<uint32_t>(wait.GetIndex()) : 99u;
        });
        ASSERT_NE(waiter, nullptr);
        EXPECT_EQ(ready.LockWithTimeout(10), kXpOk);  // the thread is joined below
        if (which == 0) {
            stop.SetSignaled(true);
        } else {
            EXPECT_EQ(queue.Unlock(), kXpOk);
        }
        EXPECT_EQ(XpThread::Join(waiter), static_cast<uint32_t>(which));
    }
}

TEST(XpMultiLockAllTest, TakesEveryObjectLastToFirst) {
    XpSemaphore a(1, kNone);
    XpSemaphore b(1, kNone);
    XpSemaphore wake(0, kNone);
    {
        XpMultiLockAll wait(true, &a, &b, &wake, 0);
        EXPECT_EQ(wait.GetResult(), kXpOk);
        // Listed in the order of taking: b, the last argument, comes first.
        EXPECT_EQ(wait.GetAcquiredIndexes(), (std::vector<int32_t>{1, 0}));
        EXPECT_EQ(AvailableUnits(a) + AvailableUnits(b), 0);
    }
    EXPECT_EQ(AvailableUnits(a) + AvailableUnits(b), 2);
}

TEST(XpMultiLockAllTest, FailedWaitKeepsWhatItTook) {
    for (bool unlockOnDestroy : {false, true}) {
        XpSemaphore a(1, kNone);
        XpSemaphore b(0, kNone);
        XpSemaphore wake(0, kNone);
        {
            XpMultiLockAll wait(unlockOnDestroy, &a, &b, &wake, 0);
            EXPECT_EQ(wait.GetResult(), kXpErrTimeout);
            // b has no unit, yet a is still taken before the wait gives up. Without
            // unlockOnDestroy the caller has to return that unit, and this list tells which
            // objects are concerned.
            EXPECT_EQ(wait.GetAcquiredIndexes(), (std::vector<int32_t>{0}));
        }
        EXPECT_EQ(AvailableUnits(a), unlockOnDestroy ? 1 : 0);
    }
}

TEST(XpMultiLockAllTest, WaitsUntilTheLastObjectIsReady) {
    XpSemaphore a(1, kNone);
    XpManualEvent b(false);
    XpManualEvent ready(false);
    XpThread* waiter = XpThread::Create([&]() -> uint32_t {
        XpSemaphore wake(0, kNone);
        ready.SetSignaled(true);
        // With false the unit of a stays taken after the wait object is gone, which is why the
        // final TryLock fails.
        XpMultiLockAll wait(false, &a, &b, &wake, 10);
        return static_cast<uint32_t>(wait.GetResult());
    });
    ASSERT_NE(waiter, nullptr);
    EXPECT_EQ(ready.LockWithTimeout(10), kXpOk);  // the thread is joined below
    b.SetSignaled(true);
    EXPECT_EQ(XpThread::Join(waiter), 0u);
    EXPECT_EQ(a.TryLock(), kXpErrTimeout);
}

// The shape of every worker thread: a queue counted by a semaphore, a stop event that comes
// first, several producers and consumers. Every item must be consumed exactly once and every
// consumer must end on the stop.
TEST(XpMultiLockOneTest, ProducersAndConsumersOverStopEventAndQueueSemaphore) {
    constexpr int kProducers = 4;
    constexpr int kConsumers = 3;
    constexpr int kItemsEach = 2000;
    constexpr int kTotal = kProducers * kItemsEach;

    XpCriticalSection queueLock;
    std::deque<int> queue;  // guarded by queueLock
    // One unit stands for one queued item.
    XpSemaphore queued(0, kNone);
    XpManualEvent stop(false);
    XpManualEvent allConsumed(false);
    // One unit per finished consumer, which lets the test wait with a timeout before it calls
    // Join.
    XpSemaphore exited(0, kNone);
    // One counter per item number, all starting at zero.
    std::vector<std::atomic<int>> seen(kTotal);
    std::atomic<int> consumed{0};

    std::vector<XpThread*> consumers;
    for (int c = 0; c < kConsumers; ++c) {
        consumers.push_back(XpThread::Create([&]() -> uint32_t {
            XpSemaphore wake(0, kNone);
            uint32_t result = 0;
            for (;;) {
                // The unit must stay taken, hence false: given back at the end of the round, it
                // would stand for an item that has already left the queue.
                XpMultiLockOne wait(false, &stop, &queued, &wake, 10);
                if (wait.GetResult() != kXpOk) {
                    result = static_cast<uint32_t>(wait.GetResult());
                    break;
                }
                // The stop wins even while units remain, so it may be set only after the last item
                // is consumed, or items would be left behind.
                if (wait.GetIndex() == 0) {
                    break;
                }
                // Item numbers start at 0, so -1 marks an empty queue.
                int item = -1;
                {
                    XpSingleLock lock(&queueLock);
                    if (!queue.empty()) {
                        item = queue.front();
                        queue.pop_front();
                    }
                }
                if (item < 0) {
                    result = 1;  // a unit without an item
                    break;
                }
                seen[item].fetch_add(1);
                // fetch_add returns the old value, so exactly one consumer sees the new total
                // reach 8000 and sets the event.
                if (consumed.fetch_add(1) + 1 == kTotal) {
                    allConsumed.SetSignaled(true);
                }
            }
            exited.Unlock();
            return result;
        }));
        ASSERT_NE(consumers.back(), nullptr);
    }

    std::vector<XpThread*> producers;
    for (int p = 0; p < kProducers; ++p) {
        // p is copied because the loop changes it while earlier producers are still running.
        producers.push_back(XpThread::Create([&, p]() -> uint32_t {
            for (int i = 0; i < kItemsEach; ++i) {
                {
                    XpSingleLock lock(&queueLock);
                    // The numbers do not overlap: producer 2 adds 4000 to 5999, and together they
                    // cover 0 to 7999.
                    queue.push_back(p * kItemsEach + i);
                }
                // The unit follows the push; the other way round a consumer could hold a unit and
                // find the queue empty.
                queued.Unlock();
            }
            return 0;
        }));
        ASSERT_NE(producers.back(), nullptr);
    }
    for (XpThread* producer : producers) {
        EXPECT_EQ(XpThread::Join(producer), 0u);
    }

    EXPECT_EQ(allConsumed.LockWithTimeout(30), kXpOk) << consumed.load() << " consumed";
    stop.SetSignaled(true);
    for (int c = 0; c < kConsumers; ++c) {
        // Join takes no timeout here, so a consumer that never ends is caught at this wait first.
        ASSERT_EQ(exited.LockWithTimeout(10), kXpOk) << "a consumer ignored the stop";
    }
    for (XpThread* consumer : consumers) {
        EXPECT_EQ(XpThread::Join(consumer), 0u);
    }

    int wrong = 0;
    // A count of 0 is a lost item, and 2 is one handed out twice.
    for (const auto& count : seen) {
        wrong += count.load() != 1;
    }
    EXPECT_EQ(wrong, 0);
    // All threads have been joined, so the queue can be read without its lock.
    EXPECT_TRUE(queue.empty());
    EXPECT_EQ(queued.TryLock(), kXpErrTimeout);  // no unit left over
}

}  // namespace
