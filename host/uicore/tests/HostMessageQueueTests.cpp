// The message queue on the test thread as the UI thread: order, liveness, purging and payloads,
// the pending test, batches and the prompt filter.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "host/uicore/HostMessage.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/tests/HostUiCoreTestSupport.h"

namespace {

using uicoretest::Counted;
using uicoretest::QueueTest;
using uicoretest::Target;
using Seen = Target::Seen;

// Drives the process-wide queue by hand: a test posts, then calls DispatchBatch or DispatchOne
// itself, so what each call delivers can be checked step by step. Target records the messages it
// receives and can run a handler set by the test, while a Counted payload raises a counter when it
// is destroyed, which shows the moment the queue lets go of it. The HostUiWait tests don't use the
// QueueTest fixture, so they reset the queue and set and clear the UI thread themselves.
constexpr uint32_t kMsgTick = HostMsg::App(200);
constexpr uint32_t kMsgLayoutRequest = HostMsg::App(201);

TEST(HostPayload, HoldsOneTypeAndAnswersNullForAnother) {
    std::atomic<int> destroyed{0};
    HostPayload p = HostPayload::Make<Counted>(&destroyed);
    ASSERT_NE(p.Get<Counted>(), nullptr);
    // Asking for the wrong type gives null instead of a reinterpreted pointer, so a receiver can
    // test what it was sent.
    EXPECT_EQ(p.Get<std::string>(), nullptr);
    EXPECT_EQ(p.Get<int>(), nullptr);
    HostPayload moved = std::move(p);
    // Moving empties the source, which leaves one owner and one destruction: the count is still 0
    // after the move and becomes 1 at Reset.
    EXPECT_FALSE(p.HasValue());
    EXPECT_EQ(p.Get<Counted>(), nullptr);
    EXPECT_EQ(destroyed, 0);
    moved.Reset();
    EXPECT_EQ(destroyed, 1);
    // Adopting a null pointer gives an empty payload, not one that holds null.
    EXPECT_EQ(HostPayload::Adopt(std::unique_ptr<int>()).HasValue(), false);
}

TEST_F(QueueTest, PostsArriveInOneOrderAcrossReceivers) {
    Target a, b;
    a.OpenHandle();
    b.OpenHandle();
    std::vector<std::pair<char, uintptr_t>> order;
    a.handler = [&](HostMessage& m) {
        order.push_back({'a', m.wParam});
        return 0;
    };
    b.handler = [&](HostMessage& m) {
        order.push_back({'b', m.wParam});
        return 0;
    };
    for (uintptr_t i = 0; i < 6; ++i) {
        // Posts 0 and 3 go to b and the others to a. A queue kept per receiver would deliver them
        // grouped, not in the order b a a b a a.
        ASSERT_TRUE(Queue().Post(i % 3 == 0 ? b.Handle() : a.Handle(), HostMsg::App(1), i));
    }
    EXPECT_TRUE(Queue().DispatchBatch());
    const std::vector<std::pair<char, uintptr_t>> want = {{'b', 0}, {'a', 1}, {'a', 2},
                                                          {'b', 3}, {'a', 4}, {'a', 5}};
    EXPECT_EQ(order, want);
    EXPECT_FALSE(Queue().DispatchBatch());
}

TEST_F(QueueTest, APostToAGoneReceiverIsRefusedAndItsPayloadFreed) {
    std::atomic<int> destroyed{0};
    EXPECT_FALSE(Queue().Post(HostWindowHandle(), HostMsg::App(1), 0, 0,
                              HostPayload::Make<Counted>(&destroyed)));
    // The refused post has already destroyed its payload, so a caller has nothing to clean up when
    // Post returns false.
    EXPECT_EQ(destroyed, 1);

    HostWindowHandle gone;
    {
        Target t;
        gone = t.OpenHandle();
        EXPECT_TRUE(gone.IsAlive());
    }
    EXPECT_FALSE(gone.IsAlive());
    EXPECT_FALSE(
        Queue().Post(gone, HostMsg::App(210), 0, 0, HostPayload::Make<Counted>(&destroyed)));
    EXPECT_EQ(destroyed, 2);
    EXPECT_FALSE(Queue().PostCall(gone, [] { ADD_FAILURE() << "ran for a gone receiver"; }));
    EXPECT_EQ(Queue().Send(gone, HostMsg::App(1)).status, HostSendStatus::NoWindow);
    // None of the refused calls left anything behind in the queue.
    EXPECT_FALSE(Queue().HasWork());
}

TEST_F(QueueTest, ReleasingAHandlePurgesItsPostsAndTimersAndFreesTheirPayloads) {
    std::atomic<int> destroyed{0};
    Target keep, drop;
    keep.OpenHandle();
    const HostWindowHandle old = drop.OpenHandle();
    // Posts for the two receivers alternate, so the purge has to pick out those of one handle and
    // keep the rest.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(
            Queue().Post(old, HostMsg::App(106), 0, 0, HostPayload::Make<Counted>(&destroyed)));
        ASSERT_TRUE(Queue().Post(keep.Handle(), HostMsg::App(1), i));
    }
    ASSERT_TRUE(drop.SetTimer(7, 10));
    drop.CloseHandle();
    // The payloads are freed during CloseHandle, not at the next dispatch.
    EXPECT_EQ(destroyed, 3);
    EXPECT_FALSE(Queue().IsPending(old, HostMsg::App(106)));
    EXPECT_FALSE(drop.KillTimer(7));
    // The only timer belonged to the closed handle; -1 means that no timer is left to wait for.
    EXPECT_EQ(Queue().MillisecondsToNextTimer(), -1);

    // A receiver that takes the freed slot is a new one: the old handle does not reach it.
    Target next;
    const HostWindowHandle reused = next.OpenHandle();
    // Same slot but a new generation, which is what makes the two handles differ.
    EXPECT_EQ(reused.Slot(), old.Slot());
    EXPECT_NE(reused, old);
    EXPECT_FALSE(old.IsAlive());
    EXPECT_FALSE(Queue().Post(old, HostMsg::App(1)));

    Queue().DispatchBatch();
    EXPECT_TRUE(drop.Received().empty());
    EXPECT_TRUE(next.Received().empty());
    EXPECT_EQ(keep.Received().size(), 3u);
}

TEST_F(QueueTest, ThirtyLayoutRequestsGiveOneLayout) {
    Target view;
    view.OpenHandle();
    int layouts = 0;
    view.handler = [&](HostMessage& m) {
        // A message being handled no longer counts as pending. The first 29 requests each still
        // see another one queued and skip the layout; the 30th sees none and does it once.
        if (m.id == kMsgLayoutRequest &&
            !HostMessageQueue::Instance().IsPending(m.target, kMsgLayoutRequest)) {
            ++layouts;
        }
        return 0;
    };
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(Queue().Post(view.Handle(), kMsgLayoutRequest));
    }
    EXPECT_TRUE(Queue().IsPending(view.Handle(), kMsgLayoutRequest));
    EXPECT_FALSE(Queue().IsPending(view.Handle(), kMsgTick));
    Queue().DispatchBatch();
    EXPECT_EQ(view.Received().size(), 30u);
    EXPECT_EQ(layouts, 1);
    EXPECT_FALSE(Queue().IsPending(view.Handle(), kMsgLayoutRequest));
}

TEST_F(QueueTest, ABatchTakesOnlyThePostsQueuedWhenItBegan) {
    Target ticker;
    ticker.OpenHandle();
    int ticks = 0;
    ticker.handler = [&](HostMessage& m) {
        ++ticks;
        // If a batch ran until the queue was empty, this handler would keep it going for ever. The
        // new post waits for the next batch instead, so each DispatchBatch adds one tick.
        HostMessageQueue::Instance().Post(m.target, kMsgTick);  // a poster that never pauses
        return 0;
    };
    ASSERT_TRUE(Queue().Post(ticker.Handle(), kMsgTick));
    EXPECT_TRUE(Queue().DispatchBatch());
    EXPECT_EQ(ticks, 1);
    EXPECT_TRUE(Queue().HasWork());
    EXPECT_TRUE(Queue().DispatchBatch());
    EXPECT_EQ(ticks, 2);
}

TEST_F(QueueTest, CallsRunInPostOrderAndTheirTargetStaysTheSame) {
    Target t;
    t.OpenHandle();
    std::vector<int> order;
    t.handler = [&](HostMessage& m) {
        order.push_back(static_cast<int>(m.wParam));
        return 0;
    };
    Queue().Post(t.Handle(), HostMsg::App(1), 1);
    // A posted call takes its place among the messages of the same queue, so it runs between posts
    // 1 and 3.
    Queue().PostCall(t.Handle(), [&] { order.push_back(2); });
    Queue().Post(t.Handle(), HostMsg::App(1), 3);
    Queue().DispatchBatch();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    // The call never reached the handler as a message.
    EXPECT_EQ(t.Received().size(), 2u);
}

TEST_F(QueueTest, ASendOnTheUiThreadIsADirectCallAndReturnsTheHandlersResult) {
    Target t;
    t.OpenHandle();
    t.handler = [](HostMessage& m) { return static_cast<intptr_t>(m.wParam * 2 + m.lParam); };
    const HostSendResult r = Queue().Send(t.Handle(), HostMsg::App(5000), 20, 2);
    EXPECT_EQ(r.status, HostSendStatus::Handled);
    // 20 * 2 + 2 = 42, the handler's own return value.
    EXPECT_EQ(r.value, 42);
    EXPECT_FALSE(Queue().HasWork());
    // Shutdown stops cross-thread sends only.
    Queue().BeginShutdown();
    EXPECT_EQ(Queue().Send(t.Handle(), HostMsg::App(5000), 1, 0).value, 2);
}

TEST_F(QueueTest, ThePromptFilterTakesOnePromptAndLeavesTheRest) {
    Target frame;
    frame.OpenHandle();
    // The first and last posts lie outside the prompt range and the middle two on its bounds, so
    // this checks that both bounds are included.
    Queue().Post(frame.Handle(), kMsgTick, 1);
    Queue().Post(frame.Handle(), HostMsg::kPromptFirst, 2);
    Queue().Post(frame.Handle(), HostMsg::kPromptLast, 3);
    Queue().Post(frame.Handle(), HostMsg::kPromptLast + 1, 4);
    EXPECT_TRUE(Queue().HasWork(HostMessageFilter::Prompts()));
    // Prompts overtake the older tick but keep their own order. The third call finds none and
    // returns false, although two other posts are still queued.
    EXPECT_TRUE(Queue().DispatchOne(HostMessageFilter::Prompts()));
    EXPECT_TRUE(Queue().DispatchOne(HostMessageFilter::Prompts()));
    EXPECT_FALSE(Queue().DispatchOne(HostMessageFilter::Prompts()));
    EXPECT_FALSE(Queue().HasWork(HostMessageFilter::Prompts()));
    // The filter for sends takes no posts, whatever their ids.
    EXPECT_FALSE(Queue().DispatchOne(HostMessageFilter::Sends()));
    EXPECT_EQ(frame.Received(),
              (std::vector<Seen>{{HostMsg::kPromptFirst, 2, 0}, {HostMsg::kPromptLast, 3, 0}}));
    EXPECT_TRUE(Queue().IsPending(frame.Handle(), kMsgTick));
    Queue().DispatchBatch();
    EXPECT_EQ(frame.Received().size(), 4u);
}

TEST_F(QueueTest, TheDriverIsWokenOncePerBatch) {
    struct Driver : IHostQueueDriver {
        std::atomic<int> wakes{0};
        // Atomic because Post may be called from any thread, and a wake may come from there.
        void Wake() override { ++wakes; }
    } driver;
    Queue().SetDriver(&driver);
    Target t;
    t.OpenHandle();
    for (int i = 0; i < 5; ++i) {
        Queue().Post(t.Handle(), HostMsg::App(1));
    }
    // The first post wakes the driver and the next four rely on that wake. The batch ends this
    // state, so the post after it wakes the driver again.
    EXPECT_EQ(driver.wakes, 1);
    Queue().DispatchBatch();
    Queue().Post(t.Handle(), HostMsg::App(1));
    EXPECT_EQ(driver.wakes, 2);
    // The driver is a local object and must be detached before it goes out of scope.
    Queue().SetDriver(nullptr);
}

TEST(HostUiWait, PumpingIsForTheUiThreadOnly) {
    HostMessageQueue::Instance().ResetForTesting();
    HostUiWait::ClearUiThread();
    EXPECT_FALSE(HostUiWait::IsUiThread());
    EXPECT_FALSE(HostUiWait::PumpPrompts());
    HostUiWait::SetUiThread();
    EXPECT_TRUE(HostUiWait::IsUiThread());
    // Starts as true, so the test fails if the thread's function never writes its result.
    bool other = true;
    std::thread([&] { other = HostUiWait::IsUiThread() || HostUiWait::PumpPrompts(); }).join();
    EXPECT_FALSE(other);
    HostUiWait::ClearUiThread();
}

// Handles and dispatch belong to the UI thread: a dispatcher thread that tries them stops a debug
// build instead of touching windows it does not own.
TEST(HostUiWaitDeathTest, HandlesAndDispatchOffTheUiThreadStopADebugBuild) {
#ifdef NDEBUG
    GTEST_SKIP() << "debug checks are off in this build";
#else
    // This style runs the test binary afresh for each death test instead of continuing from a bare
    // fork, which suits statements that start threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    HostMessageQueue::Instance().ResetForTesting();
    HostUiWait::SetUiThread();
    // The failed check ends the whole child process, so a join that never returns there does no
    // harm to the test.
    auto offThread = [](const std::function<void()>& call) { std::thread(call).join(); };
    EXPECT_DEATH(offThread([] { HostMessageQueue::Instance().DispatchBatch(); }), "IsUiThread");
    EXPECT_DEATH(offThread([] { HostMessageQueue::Instance().DispatchOne(); }), "IsUiThread");
    EXPECT_DEATH(offThread([] { Target().OpenHandle(); }), "IsUiThread");
    Target t;
    t.OpenHandle();
    EXPECT_DEATH(offThread([&] { t.CloseHandle(); }), "IsUiThread");
    // The close attempted above happened in the child process only. Here the handle is still open
    // and has to be closed on the UI thread.
    t.CloseHandle();
    HostUiWait::ClearUiThread();
#endif
}

}  // namespace
