#include "platform/XpThreadHandle.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/XpManualEvent.h"
#include "platform/XpResult.h"

namespace {

// A thread that waits for the release event, then marks that it ended.
struct Worker {
    XpManualEvent release{false};
    std::atomic<bool> ended{false};
    XpThreadHandle Start(uint32_t result) {
        return XpThreadHandle::Start([this, result]() -> uint32_t {
            (void)release.Lock();
            ended = true;
            return result;
        });
    }
};

TEST(XpThreadHandleTest, JoinWaitsForTheThreadAndGivesItsResult) {
    Worker worker;
    XpThreadHandle handle = worker.Start(42);
    ASSERT_TRUE(handle);
    EXPECT_FALSE(worker.ended);
    worker.release.SetSignaled(true);
    EXPECT_EQ(handle.Join(), 42u);
    EXPECT_TRUE(worker.ended);
    EXPECT_FALSE(handle);
    EXPECT_EQ(handle.Join(), static_cast<uint32_t>(kXpErrInvalidHandle));
}

TEST(XpThreadHandleTest, TheEndOfAHandleAndAnAssignmentOverItWaitForTheThreadHeld) {
    Worker first;
    Worker second;
    {
        XpThreadHandle handle = first.Start(1);
        first.release.SetSignaled(true);
        handle = second.Start(2);
        EXPECT_TRUE(first.ended);  // joined by the assignment
        XpThreadHandle moved = std::move(handle);
        EXPECT_FALSE(handle);
        second.release.SetSignaled(true);
    }
    EXPECT_TRUE(second.ended);  // joined by the end of the handle it was moved to
}

TEST(XpThreadHandleTest, AThreadCannotJoinItsOwnHandle) {
    XpManualEvent started{false};
    XpManualEvent tried{false};
    XpThreadHandle handle;
    std::atomic<uint32_t> selfJoin{0};
    std::atomic<bool> stillHeld{false};
    handle = XpThreadHandle::Start([&]() -> uint32_t {
        (void)started.Lock();  // the handle is assigned before the event is set
        selfJoin = handle.Join();
        stillHeld = static_cast<bool>(handle);
        tried.SetSignaled(true);
        return 7;
    });
    ASSERT_TRUE(handle);
    started.SetSignaled(true);
    ASSERT_EQ(tried.LockWithTimeout(20), kXpOk);  // the handle is left alone until then
    EXPECT_EQ(selfJoin.load(), static_cast<uint32_t>(kXpErrJoinSelf));
    EXPECT_TRUE(stillHeld);
    EXPECT_EQ(handle.Join(), 7u);
}

}  // namespace
