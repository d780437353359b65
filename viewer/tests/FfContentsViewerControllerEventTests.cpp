// The viewer's manual events: a wait clears them, a state wait leaves them set, and a wait on
// the UI thread keeps serving prompts while one on another thread waits plainly.

#include "viewer/FfContentsViewerControllerEvent.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "framework/XfMessagePump.h"
#include "host/uicore/HostUiWait.h"

namespace {

TEST(FfContentsViewerControllerEvent, AWaitOfNoTimeOnASignalledEventSucceedsAndClearsIt) {
    FfContentsViewerControllerEvent event(true);
    EXPECT_FALSE(event.IsNotSignaled());
    EXPECT_TRUE(event.WaitFor(0));
    EXPECT_TRUE(event.IsNotSignaled());
    EXPECT_FALSE(event.WaitFor(0));
}

TEST(FfContentsViewerControllerEvent, AStateWaitLeavesTheEventSignalledForOtherWaiters) {
    FfContentsViewDecodeEvent drained(nullptr, true);
    EXPECT_TRUE(drained.WaitDrained(0));
    EXPECT_TRUE(drained.WaitDrained(-1));
    drained.GetEvent().Reset();
    EXPECT_FALSE(drained.WaitDrained(0));
}

TEST(FfContentsViewerControllerEvent, AnUnboundedWaitEndsWhenAnotherThreadSetsTheEvent) {
    FfContentsViewerControllerEvent event(false);
    std::thread setter([&] { event.Set(); });
    EXPECT_TRUE(event.Wait());
    setter.join();
    EXPECT_TRUE(event.IsNotSignaled());
}

// A pump hook that counts its calls and, at the third, sets the event: what a prompt answered
// on the UI thread does for a worker that then finishes.
class PumpingWait : public ::testing::Test {
  protected:
    void SetUp() override {
        previous_ = XfSetPumpHook([this] {
            if (++pumps_ == 3) {
                event_.Set();
            }
            return true;
        });
    }
    void TearDown() override {
        XfSetPumpHook(previous_);
        HostUiWait::ClearUiThread();
    }

    FfContentsViewerControllerEvent event_{false};
    std::atomic<int> pumps_{0};
    XfPumpHook previous_;
};

TEST_F(PumpingWait, TheUiThreadServesPromptsWhileItWaits) {
    HostUiWait::SetUiThread();
    EXPECT_TRUE(event_.WaitFor(-1));
    EXPECT_EQ(pumps_.load(), 3);
}

TEST_F(PumpingWait, AnotherThreadWaitsWithoutPumping) {
    HostUiWait::SetUiThread();
    bool signaled = true;
    std::thread worker([&] { signaled = event_.WaitFor(1); });
    worker.join();
    EXPECT_FALSE(signaled);
    EXPECT_EQ(pumps_.load(), 0);
}

}  // namespace
