// The debug checks: XP_DCHECK, the thread checker of one-thread objects, and the lock that knows
// its owner. The death tests use one of the one-thread classes from a second thread and expect
// the check to stop the program; they run where the checks are on (the test trees).
#include "platform/XpDCheck.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/XpCriticalSection.h"
#include "platform/XpFileReplacement.h"
#include "platform/XpSemaphore.h"
#include "platform/XpSingleLock.h"
#include "platform/XpThreadChecker.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

// XpDCheckWithNdebugTests.cpp: the same macros compiled with NDEBUG, as the release tree does.
int XpDCheckEvaluationsWithNdebug();
bool XpDCheckIsOnWithNdebug();

namespace {

bool CalledOnValidThreadElsewhere(const XpThreadChecker& checker) {
    bool valid = false;
    std::thread([&] { valid = checker.CalledOnValidThread(); }).join();
    return valid;
}

TEST(XpThreadChecker, TheFirstCallerBindsItUntilItIsDetached) {
    XpThreadChecker checker;
    EXPECT_TRUE(CalledOnValidThreadElsewhere(checker));  // binds that thread
    EXPECT_FALSE(checker.CalledOnValidThread());
    checker.DetachFromThread();
    EXPECT_TRUE(checker.CalledOnValidThread());  // binds this one
    EXPECT_TRUE(checker.CalledOnValidThread());
    EXPECT_FALSE(CalledOnValidThreadElsewhere(checker));
}

TEST(XpCriticalSection, KnowsWhetherTheCallingThreadHoldsIt) {
    XpCriticalSection section;
    EXPECT_FALSE(section.IsHeldByCurrentThread());
    {
        XpSingleLock outer(&section);
        {
            XpSingleLock inner(&section);
            EXPECT_TRUE(section.IsHeldByCurrentThread());
        }
        EXPECT_TRUE(section.IsHeldByCurrentThread()) << "still held once";
        bool heldElsewhere = true;
        std::thread([&] {
            heldElsewhere = section.IsHeldByCurrentThread();
            EXPECT_EQ(section.Unlock(), kXpErrNotOwner);
        }).join();
        EXPECT_FALSE(heldElsewhere);
        EXPECT_TRUE(section.IsHeldByCurrentThread()) << "a refused unlock changes nothing";
    }
    EXPECT_FALSE(section.IsHeldByCurrentThread());
}

// A waitable object's guard is given back during the wait and taken again after it: the waker
// holds it meanwhile (its signal asserts so), and the waiter holds it again on return.
TEST(XpCriticalSection, AConditionWaitHandsTheGuardOverAndBack) {
    XpSemaphore semaphore(0, 1);
    std::thread waker([&] { EXPECT_EQ(semaphore.Unlock(), kXpOk); });
    EXPECT_EQ(semaphore.LockWithTimeout(30), kXpOk);
    waker.join();
    EXPECT_EQ(semaphore.LockWithTimeout(0), kXpErrTimeout);
}

TEST(XpDCheck, WithNdebugTheConditionIsCompiledButNeverEvaluated) {
    EXPECT_FALSE(XpDCheckIsOnWithNdebug());
    EXPECT_EQ(XpDCheckEvaluationsWithNdebug(), 0);
}

class XpDCheckDeathTest : public testing::Test {
  protected:
    void SetUp() override {
        if (!XP_DCHECK_IS_ON) {
            GTEST_SKIP() << "debug checks are off in this build";
        }
        // The child runs the test anew from the start, so threads of the parent do not matter.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
    }
};

TEST_F(XpDCheckDeathTest, AFalseConditionStopsTheProgramWithItsText) {
    const int answer = 41;
    EXPECT_DEATH(XP_DCHECK(answer == 42),
                 "XP_DCHECK failed: .*XpDCheckTests.cpp:[0-9]+: answer == 42");
}

TEST_F(XpDCheckDeathTest, AOneThreadObjectUsedFromASecondThreadStopsTheProgram) {
    OrvTempFolder folder;
    XpFileReplacement replacement(folder.Wide("target"));
    ASSERT_EQ(replacement.Begin(), kXpOk);
    EXPECT_DEATH(std::thread([&] { (void)replacement.Commit(); }).join(),
                 "XP_DCHECK failed: .*CalledOnValidThread");
    EXPECT_EQ(replacement.Commit(), kXpOk);  // on its own thread it goes on
}

TEST_F(XpDCheckDeathTest, AssertHeldStopsAThreadThatDoesNotHoldTheLock) {
    XpCriticalSection section;
    EXPECT_DEATH(section.AssertHeld(), "XP_DCHECK failed: .*IsHeldByCurrentThread");
    XpSingleLock lock(&section);
    section.AssertHeld();
    EXPECT_DEATH(std::thread([&] { section.AssertHeld(); }).join(), "IsHeldByCurrentThread");
}

}  // namespace
