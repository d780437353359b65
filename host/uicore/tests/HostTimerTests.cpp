// Timers on virtual time: restart, coalescing while the UI thread is busy, periods counted from
// delivery, timer procedures (the auto-scroll periods 60, 100, 60 and 20 ms), and timers started
// from other threads.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "host/uicore/HostClock.h"
#include "host/uicore/HostMessage.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/tests/HostUiCoreTestSupport.h"

namespace {

using uicoretest::Target;

class TimerTest : public uicoretest::QueueTest {
  protected:
    void SetUp() override {
        QueueTest::SetUp();
        Queue().SetClock(&clock_);
        window_.OpenHandle();
        window_.handler = [this](HostMessage& m) {
            if (m.id == HostMsg::kTimer) {
                fired_.push_back({static_cast<uint32_t>(m.wParam), clock_.NowMs()});
            }
            return 0;
        };
    }
    void TearDown() override {
        window_.CloseHandle();
        QueueTest::TearDown();
    }

    // Moves virtual time in steps of `step` ms up to `ms`, dispatching after each step as a UI
    // thread with nothing else to do would.
    void Run(uint32_t ms, uint32_t step = 1) {
        for (uint32_t t = 0; t < ms; t += step) {
            clock_.Advance(step);
            Queue().DispatchBatch();
        }
    }

    struct Firing {
        uint32_t id;
        uint64_t at;
        bool operator==(const Firing&) const = default;
    };

    HostManualClock clock_;
    Target window_;
    std::vector<Firing> fired_;
};

TEST_F(TimerTest, NothingFiresUntilVirtualTimeReachesThePeriod) {
    ASSERT_TRUE(window_.SetTimer(1234, 100));
    EXPECT_EQ(Queue().MillisecondsToNextTimer(), 100);
    Run(99);
    EXPECT_TRUE(fired_.empty());
    Run(1);
    EXPECT_EQ(fired_, (std::vector<Firing>{{1234, 100}}));
    Run(200);
    EXPECT_EQ(fired_, (std::vector<Firing>{{1234, 100}, {1234, 200}, {1234, 300}}));
}

TEST_F(TimerTest, StartingARunningTimerRestartsIt) {
    ASSERT_TRUE(window_.SetTimer(1059, 300));
    Run(200);
    ASSERT_TRUE(window_.SetTimer(1059, 300));  // each change restarts the wait
    Run(299);
    EXPECT_TRUE(fired_.empty());
    Run(1);
    EXPECT_EQ(fired_, (std::vector<Firing>{{1059, 500}}));
    EXPECT_TRUE(window_.KillTimer(1059));
    EXPECT_FALSE(window_.KillTimer(1059));
    Run(600);
    EXPECT_EQ(fired_.size(), 1u);
}

TEST_F(TimerTest, FiringsCoalesceWhileTheUiThreadIsBusyAndTheNextPeriodCountsFromDelivery) {
    ASSERT_TRUE(window_.SetTimer(200, 100));
    clock_.Advance(530);  // five periods pass without a dispatch
    Queue().DispatchBatch();
    Queue().DispatchBatch();
    EXPECT_EQ(fired_, (std::vector<Firing>{{200, 530}}));
    Run(99);
    EXPECT_EQ(fired_.size(), 1u);
    Run(1);
    EXPECT_EQ(fired_, (std::vector<Firing>{{200, 530}, {200, 630}}));
}

TEST_F(TimerTest, TimersComeAfterThePostsOfTheirBatch) {
    ASSERT_TRUE(window_.SetTimer(5, 10));
    clock_.Advance(10);
    ASSERT_TRUE(Queue().Post(window_.Handle(), HostMsg::App(1)));
    Queue().DispatchBatch();
    ASSERT_EQ(window_.Received().size(), 2u);
    EXPECT_EQ(window_.Received()[0].id, HostMsg::App(1));
    EXPECT_EQ(window_.Received()[1].id, HostMsg::kTimer);
}

// The auto-scroll timer: started at 60 ms, then restarted by its procedure with 100 ms while
// the cursor is less than 50 pixels beyond the edge, 60 ms below 100 pixels, 20 ms beyond.
TEST_F(TimerTest, TheAutoScrollProcedureRunsAtItsPeriods) {
    const std::vector<int> distances = {30, 70, 120, 120, 0};
    size_t next = 0;
    std::vector<uint64_t> steps;
    std::function<void(uint32_t)> procedure = [&](uint32_t id) {
        EXPECT_EQ(id, 111u);
        EXPECT_TRUE(window_.KillTimer(111));
        const int m = distances[next++];
        steps.push_back(clock_.NowMs());
        if (m > 0) {
            window_.SetTimer(111, m < 50 ? 100 : m < 100 ? 60 : 20, procedure);
        }
    };
    ASSERT_TRUE(window_.SetTimer(111, 60, procedure));
    Run(400);
    EXPECT_EQ(steps, (std::vector<uint64_t>{60, 160, 220, 240, 260}));
    EXPECT_TRUE(fired_.empty());  // a procedure's timer sends no message
}

TEST_F(TimerTest, TimersStartedOnOtherThreadsFireOnTheUiThread) {
    std::thread other([this] {
        EXPECT_TRUE(window_.SetTimer(1234, 100));
        EXPECT_TRUE(window_.SetTimer(1059, 300));
        EXPECT_FALSE(HostMessageQueue::Instance().SetTimer(HostWindowHandle(), 1, 10));
    });
    other.join();
    Run(300);
    EXPECT_EQ(fired_, (std::vector<Firing>{{1234, 100}, {1234, 200}, {1059, 300}, {1234, 300}}));
}

}  // namespace
