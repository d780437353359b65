// Posts and sends between threads: many posters and senders on a plain UI loop, sends that fail
// fast for a gone receiver and after shutdown, a send served inside the UI thread's prompt wait,
// and a tick thread paced by virtual time.
#include <gtest/gtest.h>

#include <array>
#include <future>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "host/uicore/HostClock.h"
#include "host/uicore/HostMessage.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostPlainLoop.h"
#include "host/uicore/HostUiWait.h"
#include "host/uicore/tests/HostUiCoreTestSupport.h"
#include "testing/OrvWaitUntil.h"

namespace {

using uicoretest::Counted;
using uicoretest::QueueTest;
using uicoretest::Target;

// These tests drive the process-wide HostMessageQueue from several threads and check what the
// receivers saw and what the senders were told. Two of them run a HostPlainLoop, so the UI thread
// is the loop's own; the QueueTest ones make the test thread the UI thread, and there nothing is
// delivered until the test dispatches or enters one of the HostUiWait waits. A Send blocks its
// caller until it is answered or fails, so it runs on a second thread. Tests that need it in the
// queue first poll HasWork, then act, then read the result. Each test starts from a reset queue,
// because the queue outlives the test.
constexpr uint32_t kMsgPost = HostMsg::App(1);
constexpr uint32_t kMsgSend = HostMsg::App(2);
constexpr uint32_t kMsgTick = HostMsg::App(200);

TEST(HostSend, EightThreadsPostAndSendToSixteenReceiversOfAPlainLoop) {
    HostMessageQueue::Instance().ResetForTesting();
    constexpr int kThreads = 8, kTargets = 16, kEach = 400;
    HostPlainLoop loop;
    loop.Start();
    std::array<Target, kTargets> targets;
    // Per target: per poster, the sequence numbers of its posts and sends as received.
    std::array<std::map<uintptr_t, std::vector<intptr_t>>, kTargets> posted, sent;
    // The handlers are set before the handles open and run on the loop's thread alone, so the two
    // maps need no lock. The test thread reads them only after the drain below.
    for (int t = 0; t < kTargets; ++t) {
        targets[t].handler = [&, t](HostMessage& m) -> intptr_t {
            EXPECT_TRUE(HostUiWait::IsUiThread());
            (m.id == kMsgSend ? sent : posted)[t][m.wParam].push_back(m.lParam);
            return m.id == kMsgSend ? m.lParam * 3 + 1 : 0;
        };
    }
    ASSERT_TRUE(loop.Invoke([&] {
        for (Target& t : targets) {
            t.OpenHandle();
        }
    }));

    std::atomic<int> wrongAnswers{0};
    std::vector<std::thread> threads;
    for (int p = 0; p < kThreads; ++p) {
        threads.emplace_back([&, p] {
            HostMessageQueue& q = HostMessageQueue::Instance();
            for (int i = 0; i < kEach; ++i) {
                // The stride spreads the posters over the receivers. As 16 is a multiple of 4, a
                // poster reaches a given receiver with one kind only: thread 0 hits receiver 3 at
                // i = 3, 19, 35 and so on, all sends, 25 in total.
                const HostWindowHandle to = targets[(p * 5 + i) % kTargets].Handle();
                if (i % 4 == 3) {
                    // The answer must belong to this very request: i = 3 expects 3 * 3 + 1 = 10,
                    // so an answer handed to the wrong sender shows up as a mismatch.
                    const HostSendResult r = q.Send(to, kMsgSend, static_cast<uintptr_t>(p), i);
                    if (r.status != HostSendStatus::Handled || r.value != i * 3 + 1) {
                        ++wrongAnswers;
                    }
                } else if (!q.Post(to, kMsgPost, static_cast<uintptr_t>(p), i)) {
                    ++wrongAnswers;
                }
            }
        });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    // A call posted last runs after every post before it.
    std::promise<void> drained;
    // Joining the posters proves that their sends were answered, but their last posts may still be
    // queued.
    ASSERT_TRUE(loop.Post([&] { drained.set_value(); }));
    ASSERT_EQ(drained.get_future().wait_for(uicoretest::kWait), std::future_status::ready);

    EXPECT_EQ(wrongAnswers, 0);
    size_t posts = 0, sends = 0;
    for (int t = 0; t < kTargets; ++t) {
        for (auto* kind : {&posted[t], &sent[t]}) {
            for (const auto& [poster, sequence] : *kind) {
                // Order is checked per poster, since the interleaving of different threads is
                // arbitrary. A sorted sequence could still have gaps or repeats, which the totals
                // below rule out.
                EXPECT_TRUE(std::is_sorted(sequence.begin(), sequence.end()))
                    << "receiver " << t << ", thread " << poster;
                (kind == &posted[t] ? posts : sends) += sequence.size();
            }
        }
    }
    // 8 threads * 400 messages = 3200, of which three in four are posts (2400) and one in four is
    // a send (800).
    EXPECT_EQ(posts, size_t{kThreads} * kEach * 3 / 4);
    EXPECT_EQ(sends, size_t{kThreads} * kEach / 4);
    // The handles close on the loop's thread, so this has to come before Stop.
    ASSERT_TRUE(loop.Invoke([&] {
        for (Target& t : targets) {
            t.CloseHandle();
        }
    }));
    loop.Stop();
}

TEST(HostPlainLoop, TheIdleHandlerRunsOnTheLoopAfterABatchThatDispatched) {
    HostMessageQueue::Instance().ResetForTesting();
    HostPlainLoop loop;
    std::atomic<int> idles{0};
    std::atomic<bool> onLoop{true};
    loop.SetIdleHandler([&] {
        // The flag is updated before the count, so a test thread that sees the new count also sees
        // this pass's result.
        onLoop = onLoop && HostUiWait::IsUiThread();
        ++idles;
    });
    loop.Start();
    EXPECT_FALSE(HostUiWait::IsUiThread());
    // Idle passes may already have happened since Start, so the test compares with this count
    // rather than with zero.
    const int before = idles;
    std::promise<void> ran;
    ASSERT_TRUE(loop.Post([&] { ran.set_value(); }));
    ASSERT_EQ(ran.get_future().wait_for(uicoretest::kWait), std::future_status::ready);
    EXPECT_TRUE(OrvWaitUntil([&] { return idles > before; }, "an idle pass", uicoretest::kWait));
    EXPECT_TRUE(onLoop);
    loop.Stop();
    EXPECT_FALSE(loop.IsRunning());
    EXPECT_FALSE(loop.Post([] {}));
}

// Starts a thread that sends to `to` and waits until its send is queued.
std::future<HostSendResult> SendFromAnotherThread(HostWindowHandle to, uint32_t id) {
    auto result = std::async(std::launch::async,
                             [to, id] { return HostMessageQueue::Instance().Send(to, id); });
    // This is EXPECT, not ASSERT, because ASSERT can't be used in a function that returns a value.
    // The caller must serve or fail the send before it calls get(), or it waits forever.
    EXPECT_TRUE(OrvWaitUntil(
        [] { return HostMessageQueue::Instance().HasWork(HostMessageFilter::Sends()); },
        "the queued send", uicoretest::kWait));
    return result;
}

TEST_F(QueueTest, ASendFailsWhenItsReceiverGoesAwayBeforeServingIt) {
    std::atomic<int> destroyed{0};
    Target t;
    t.OpenHandle();
    auto pending = std::async(std::launch::async, [&] {
        return Queue().Send(t.Handle(), kMsgSend, 0, 0, HostPayload::Make<Counted>(&destroyed));
    });
    // Without this wait the handle could close before the send is queued, and the test would not
    // cover a send already waiting.
    ASSERT_TRUE(OrvWaitUntil([&] { return Queue().HasWork(HostMessageFilter::Sends()); },
                             "the queued send", uicoretest::kWait));
    t.CloseHandle();
    EXPECT_EQ(pending.get().status, HostSendStatus::NoWindow);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(t.Received().empty());
}

TEST_F(QueueTest, BeginShutdownReleasesABlockedSenderAndRefusesLaterOnes) {
    std::atomic<int> destroyed{0};
    Target frame;
    frame.OpenHandle();
    // Every call makes a fresh payload, so the count rises by one per failed send: 1 after the
    // blocked one, 2 after the refused one.
    auto sendWithPayload = [&] {
        return Queue().Send(frame.Handle(), HostMsg::kPromptFirst, 0, 0,
                            HostPayload::Make<Counted>(&destroyed));
    };
    auto blocked = std::async(std::launch::async, sendWithPayload);
    ASSERT_TRUE(OrvWaitUntil([&] { return Queue().HasWork(HostMessageFilter::Sends()); },
                             "the queued send", uicoretest::kWait));
    Queue().BeginShutdown();
    EXPECT_EQ(blocked.get().status, HostSendStatus::ShuttingDown);
    EXPECT_EQ(destroyed, 1);
    // Nothing dispatches while get() waits, so this send has to be refused without the UI thread's
    // help.
    auto later = std::async(std::launch::async, sendWithPayload);
    EXPECT_EQ(later.get().status, HostSendStatus::ShuttingDown);
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(frame.Received().empty());
    // Posts still arrive.
    EXPECT_TRUE(Queue().Post(frame.Handle(), kMsgPost));
    EXPECT_TRUE(Queue().DispatchBatch());
    EXPECT_EQ(frame.Received().size(), 1u);
}

TEST_F(QueueTest, ASendWhoseHandlerHasStartedCompletesThroughShutdown) {
    Target frame;
    frame.OpenHandle();
    // The handler runs inside DispatchOne, so shutdown begins while this send is being served; its
    // answer of 7 must still reach the sender.
    frame.handler = [](HostMessage&) {
        HostMessageQueue::Instance().BeginShutdown();  // the main window starts to go
        return intptr_t{7};
    };
    auto running = SendFromAnotherThread(frame.Handle(), HostMsg::kPromptFirst);
    EXPECT_TRUE(Queue().DispatchOne(HostMessageFilter::Sends()));
    const HostSendResult r = running.get();
    EXPECT_EQ(r.status, HostSendStatus::Handled);
    EXPECT_EQ(r.value, 7);
}

TEST_F(QueueTest, ASendDuringTheUiThreadsAnswerWaitIsServedWhileATickStaysQueued) {
    Target frame, view;
    frame.OpenHandle();
    view.OpenHandle();
    ASSERT_TRUE(Queue().Post(view.Handle(), kMsgTick));
    ASSERT_TRUE(frame.SetTimer(3324, 10));
    std::atomic<int> served{0};
    frame.handler = [&](HostMessage& m) {
        if (HostMsg::IsPrompt(m.id)) {
            ++served;
        }
        return intptr_t{4};
    };
    // A dispatcher posts one prompt and sends another while the UI thread waits for its answer.
    std::thread dispatcher([&] {
        HostMessageQueue::Instance().Post(frame.Handle(), HostMsg::kPromptFirst + 1);
        const HostSendResult r =
            HostMessageQueue::Instance().Send(frame.Handle(), HostMsg::kPromptFirst);
        EXPECT_EQ(r.status, HostSendStatus::Handled);
        EXPECT_EQ(r.value, 4);
    });
    // The wait ends after the posted prompt and the sent one, and both handlers run on this thread
    // inside it. The send is thus answered by the time the dispatcher is joined.
    HostUiWait::WaitServingPrompts([&] { return served == 2; });
    dispatcher.join();
    EXPECT_TRUE(Queue().IsPending(view.Handle(), kMsgTick));
    EXPECT_TRUE(view.Received().empty());
    for (const Target::Seen& s : frame.Received()) {
        EXPECT_TRUE(HostMsg::IsPrompt(s.id)) << s.id;  // the timer did not fire in the wait
    }
}

TEST_F(QueueTest, AJoinServesTheSendsOfTheThreadItWaitsFor) {
    Target frame;
    frame.OpenHandle();
    frame.handler = [](HostMessage&) { return intptr_t{1}; };
    std::atomic<bool> finished{false};
    HostSendResult result;
    std::thread worker([&] {
        result = HostMessageQueue::Instance().Send(frame.Handle(), HostMsg::kPromptFirst);
        finished = true;
    });
    // A bare join would deadlock: the worker is blocked in Send until this thread serves it. The
    // result is written before the flag and read after the join, so it needs no lock.
    HostUiWait::JoinServingSends([&] { return finished.load(); }, [&] { worker.join(); });
    EXPECT_EQ(result.status, HostSendStatus::Handled);
}

TEST_F(QueueTest, ATickThreadPacedByTheManualClockKeepsAtMostFivePending) {
    HostManualClock clock;
    Queue().SetClock(&clock);
    Target view;
    view.OpenHandle();
    std::atomic<int> pendingTicks{0};
    std::atomic<bool> stop{false};
    std::atomic<int> refused{0};
    view.handler = [&](HostMessage&) {
        --pendingTicks;
        return 0;
    };
    std::thread tick([&] {
        while (!stop) {
            clock.SleepFor(33);
            if (pendingTicks < 5) {
                // Counting before posting keeps the handler from decrementing first and taking the
                // count below zero. Only this thread increments, so the check above can't be
                // overtaken and the limit of five holds.
                ++pendingTicks;
                if (!HostMessageQueue::Instance().Post(view.Handle(), kMsgTick)) {
                    --pendingTicks;
                    ++refused;
                }
            }
        }
    });
    for (int i = 0; i < 8; ++i) {
        // Waiting for the sleeper ties one pass of the thread to each advance. Of the eight
        // passes, the first five post and the last three find five pending and skip.
        ASSERT_TRUE(clock.WaitForSleepers(1, 20000));
        clock.Advance(33);
    }
    ASSERT_TRUE(clock.WaitForSleepers(1, 20000));
    EXPECT_EQ(pendingTicks, 5);
    // The five deliveries bring the count back to 0, so the thread tries to post again on its next
    // pass.
    Queue().DispatchBatch();
    EXPECT_EQ(view.Received().size(), 5u);
    view.CloseHandle();
    clock.Advance(33);  // the next post finds the window gone
    ASSERT_TRUE(clock.WaitForSleepers(1, 20000));
    EXPECT_EQ(refused, 1);
    // The thread is asleep and needs one more advance to wake. It then makes another refused post
    // before it reads the flag, which is why the refusals are checked above.
    stop = true;
    clock.Advance(33);
    tick.join();
    // The clock is a local of this test, so the queue must let go of it before it is destroyed.
    Queue().SetClock(nullptr);
}

}  // namespace
