/*
 * Starts real threads and checks what can be seen of them: the result that comes back through
 * Join, identity, priority, stack placement, rounding mode and sleep. A thread body reports
 * through its return value, with a different small number for each step that fails, and the main
 * thread asserts on what Join returns. Where a thread must stay alive while it is examined, it
 * waits on an event that the main thread sets before joining. Bodies capture locals of the test by
 * reference, so the join has to come before those locals go away.
 */
#include <pthread.h>

#include <atomic>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/XpManualEvent.h"
#include "platform/XpResult.h"
#include "platform/XpThread.h"

namespace {

// Runs `body` on a new thread and returns its result through Join.
uint32_t RunOnThread(std::function<uint32_t()> body) {
    XpThread* thread = XpThread::Create(std::move(body));
    if (thread == nullptr) {
        ADD_FAILURE() << "the thread did not start";
        // ADD_FAILURE has already failed the test but does not leave the function, so some value
        // must be returned; this one equals no result that the callers expect.
        return 0xDEADBEEF;
    }
    return XpThread::Join(thread);
}

uint32_t ReturnArgument(void* argument) {
    return *static_cast<uint32_t*>(argument);
}

TEST(XpThreadTest, JoinReturnsTheProcedureResult) {
    for (uint32_t value : {0u, 7u, 0x8201u, 0xFFFFFFFFu}) {
        uint32_t argument = value;
        // The thread gets a pointer to the loop's local variable, which stays valid because the
        // join comes before the iteration ends.
        XpThread* thread = XpThread::Create(ReturnArgument, &argument);
        ASSERT_NE(thread, nullptr);
        EXPECT_EQ(XpThread::Join(thread), value);
        EXPECT_EQ(RunOnThread([value] { return value; }), value);
    }
}

TEST(XpThreadTest, JoinOfNullAndCreateWithoutProcedure) {
    EXPECT_EQ(XpThread::Join(nullptr), static_cast<uint32_t>(kXpErrInvalidHandle));
    // Both forms of Create, procedure with argument and function object, refuse an empty callable
    // with null, so there is no thread to join.
    EXPECT_EQ(XpThread::Create(nullptr, nullptr), nullptr);
    EXPECT_EQ(XpThread::Create(std::function<uint32_t()>()), nullptr);
}

TEST(XpThreadTest, JoinOfTheOwnThreadFailsAndLeavesTheObjectValid) {
    std::atomic<XpThread*> self{nullptr};
    XpManualEvent published(false);
    // The body can run before Create has returned, so it waits until the pointer has been stored
    // in self. Its refused join becomes its own result, which the outer Join then hands to the
    // test.
    XpThread* thread = XpThread::Create([&]() -> uint32_t {
        if (published.LockWithTimeout(10) != kXpOk) {
            return 1;
        }
        XpThread* me = self.load();
        const uint32_t joined = XpThread::Join(me);
        // The object must still be usable after the refused join.
        if (!me->IsCurrentThread()) {
            return 2;
        }
        return joined;
    });
    ASSERT_NE(thread, nullptr);
    // The store must come before the event is set, or the thread could load null and call a method
    // on it.
    self = thread;
    published.SetSignaled(true);
    EXPECT_EQ(XpThread::Join(thread), static_cast<uint32_t>(kXpErrJoinSelf));
}

TEST(XpThreadTest, ExceptionEndsTheThreadWithAResult) {
    EXPECT_EQ(RunOnThread([]() -> uint32_t { throw std::runtime_error("failed"); }),
              static_cast<uint32_t>(kXpErrThread));
    // Running out of memory has its own result, apart from the general one for other exceptions.
    EXPECT_EQ(RunOnThread([]() -> uint32_t { throw std::bad_alloc(); }),
              static_cast<uint32_t>(kXpErrOutOfMemory));
}

TEST(XpThreadTest, ThreadIdentity) {
    XpManualEvent stop(false);
    std::atomic<XpThread*> self{nullptr};
    XpManualEvent published(false);
    auto body = [&]() -> uint32_t {
        if (published.LockWithTimeout(10) != kXpOk) {
            return 1;
        }
        const bool current = self.load()->IsCurrentThread();
        // The first thread stays here until stop is set, so both threads are alive during the
        // comparisons below; the id of an ended thread could be used again.
        return (current && stop.LockWithTimeout(10) == kXpOk) ? 0 : 2;
    };
    XpThread* first = XpThread::Create(body);
    ASSERT_NE(first, nullptr);
    self = first;
    published.SetSignaled(true);
    XpThread* second =
        XpThread::Create([&]() -> uint32_t { return stop.LockWithTimeout(10) == kXpOk ? 0 : 1; });
    ASSERT_NE(second, nullptr);

    EXPECT_FALSE(first->IsCurrentThread());
    EXPECT_TRUE(first->IsSameThread(*first));
    EXPECT_FALSE(first->IsSameThread(*second));
    EXPECT_NE(first->GetThreadId(), second->GetThreadId());

    // One set has to release both waiting threads, so the event must stay signaled after the first
    // gets through.
    stop.SetSignaled(true);
    EXPECT_EQ(XpThread::Join(first), 0u);
    EXPECT_EQ(XpThread::Join(second), 0u);
}

TEST(XpThreadTest, PriorityChanges) {
    XpManualEvent stop(false);
    XpThread* thread =
        XpThread::Create([&]() -> uint32_t { return stop.LockWithTimeout(10) == kXpOk ? 0 : 1; });
    ASSERT_NE(thread, nullptr);

    const int start = thread->GetPriority();
    ASSERT_NE(start, XpThread::kPriorityError);
    ASSERT_EQ(thread->LowerPriority(), kXpOk);
    // Lowering moves the priority by exactly one step.
    EXPECT_EQ(thread->GetPriority(), start - 1);

    // Going back up needs the right to raise priorities; without it the change is refused and
    // nothing moves.
    const XpResult raised = thread->RaisePriority();
    if (raised == kXpOk) {
        EXPECT_EQ(thread->GetPriority(), start);
    } else {
        EXPECT_EQ(raised, kXpErrPriority);
        EXPECT_EQ(thread->GetPriority(), start - 1);
    }

    // This is start or start - 1, depending on whether the raise was allowed; a refused value must
    // leave either one untouched.
    const int before = thread->GetPriority();
    for (int refused : {100, -100, XpThread::kPriorityError}) {
        EXPECT_EQ(thread->SetPriority(refused), kXpErrPriority) << refused;
        EXPECT_EQ(thread->GetPriority(), before);
    }

    stop.SetSignaled(true);
    EXPECT_EQ(XpThread::Join(thread), 0u);
}

// How far below the top of its stack the calling function's frame lies.
size_t StackDepth() {
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0) {
        return 0;
    }
    void* base = nullptr;
    size_t size = 0;
    pthread_attr_getstack(&attributes, &base, &size);
    pthread_attr_destroy(&attributes);
    // pthread_attr_getstack gives the lowest address, while the stack grows down from the highest.
    // With base 0x10000, size 0x8000 and a frame at 0x17F00, the top is 0x18000 and the depth
    // 0x100.
    const auto top = reinterpret_cast<uintptr_t>(base) + size;
    return top - reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
}

TEST(XpThreadTest, ConsecutiveStartsBeginAtStaggeredStackDepths) {
    EXPECT_EQ(XpThread::StackOffsetForTesting(), 0u);  // not started through XpThread

    struct Start {
        uint32_t offset;
        size_t depth;
    };
    // Offsets repeat after 16384 / 2048 = 8 starts, so nine starts pass the wrap once wherever the
    // first one falls.
    std::vector<Start> starts(9);
    for (Start& start : starts) {
        // Each thread is joined before the next one starts, which keeps the records in start
        // order.
        EXPECT_EQ(RunOnThread([&start]() -> uint32_t {
                      start.offset = XpThread::StackOffsetForTesting();
                      start.depth = StackDepth();
                      return 0;
                  }),
                  0u);
    }
    for (size_t i = 1; i < starts.size(); ++i) {
        // After 14336 the next offset is (14336 + 2048) % 16384 = 0.
        EXPECT_EQ(starts[i].offset, (starts[i - 1].offset + 2048) % 16384) << i;
        // The offset is really taken from the stack: the same code runs that much deeper.
        const auto moved = static_cast<long>(starts[i].depth) - static_cast<long>(starts[0].depth);
        // The difference is signed because a start after the wrap can lie less deep than the
        // first: offsets 0 and 14336 give -14336.
        const auto expected =
            static_cast<long>(starts[i].offset) - static_cast<long>(starts[0].offset);
        // The tolerance allows for small differences between stacks, yet is far below the step of
        // 2048, so an offset that was reported but not applied would fail.
        EXPECT_NEAR(moved, expected, 256) << i;
    }
}

TEST(XpThreadTest, ThreadsRoundToNearestInsideAndOutsideTheRoundingScope) {
    // Every thread computes and formats with rounding to the nearest; the rounding scope keeps
    // it. Under truncation 2.8 would print as 2.7.
    const uint32_t result = RunOnThread([]() -> uint32_t {
        auto nearest = [] {
            char text[16];
            std::snprintf(text, sizeof text, "%.1f", 2.8);
            // The values tell the modes apart: rounding up would turn 2.5 into 3, rounding down or
            // truncating would turn 2.7 into 2, and the tie at 2.5 goes to the even 2.
            return fegetround() == FE_TONEAREST && std::lrint(2.5) == 2 && std::lrint(2.7) == 3 &&
                   std::lrint(-2.7) == -3 && std::string(text) == "2.8";
        };
        if (!nearest()) {
            return 1;
        }
        XpFpuRoundingScope scope;
        if (!nearest()) {
            return 2;
        }
        // Restoring is called explicitly so that the mode can be checked once more while the
        // thread still runs.
        scope.Restore();
        return nearest() ? 0 : 3;
    });
    EXPECT_EQ(result, 0u);
}

TEST(XpThreadTest, SleepTakesMilliseconds) {
    const auto start = std::chrono::steady_clock::now();
    XpSleep(30);
    XpYieldThread();
    // Only the lower bound is checked, since a busy machine may wake the thread late; a sleep of
    // 30 microseconds would normally fall short of it.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(30));
}

}  // namespace
