#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "browser/core/BbCommandQueue.h"
#include "browser/core/BbCommandScheduler.h"
#include "browser/core/tests/BbCoreTestSupport.h"
#include "platform/XpLog.h"

using bbcore_test::Gate;
using bbcore_test::OpenOnExit;
using bbcore_test::SpinUntil;
using bbcore_test::Watched;

namespace {

using Log = Watched<std::vector<int32_t>>;

// Logs its id when it runs; may wait on a gate while running, and counts its deletion.
class TestCommand : public BbCommand {
  public:
    TestCommand(int32_t type, int32_t id, Log* log) : BbCommand(type), id_(id), log_(log) {}
    ~TestCommand() override {
        if (deleted != nullptr) {
            ++*deleted;
        }
    }
    void Execute() override {
        if (entered != nullptr) {
            entered->Open();
        }
        if (hold != nullptr) {
            EXPECT_TRUE(hold->Wait());
        }
        if (body) {
            body();
        }
        log_->Change([this](std::vector<int32_t>& v) { v.push_back(id_); });
    }
    bool IsSameAs(const BbCommand& last) const override {
        return sameAsLastOfType && last.GetType() == GetType();
    }

    Gate* entered = nullptr;
    Gate* hold = nullptr;
    std::atomic<int>* deleted = nullptr;
    std::function<void()> body;
    bool sameAsLastOfType = false;

  private:
    int32_t id_;
    Log* log_;
};

std::unique_ptr<TestCommand> Make(int32_t type, int32_t id, Log* log) {
    return std::make_unique<TestCommand>(type, id, log);
}

auto SizeIs(size_t n) {
    return [n](const std::vector<int32_t>& v) { return v.size() >= n; };
}

std::vector<int32_t> PopAllIds(BbCommandQueue& queue, Log& log) {
    while (std::unique_ptr<BbCommand> command = queue.Pop()) {
        command->Execute();
    }
    return log.Get();
}

// Keeps the worker busy in a first command until the gate opens.
struct BusyWorker {
    Gate entered;
    Gate hold;
    void Start(BbCommandScheduler& scheduler, Log* log) {
        auto blocker = Make(0x301, -1, log);
        blocker->entered = &entered;
        blocker->hold = &hold;
        ASSERT_EQ(scheduler.Submit(std::move(blocker), false), 0);
        ASSERT_TRUE(entered.Wait());
    }
};

}  // namespace

TEST(BbCommandQueueTest, ServesTheClassesTopDownAndUrgentOnlyWithinItsClass) {
    Log log;
    BbCommandQueue queue;
    // (type, id, urgent)
    const struct {
        int32_t type;
        int32_t id;
        bool urgent;
    } pushes[] = {
        {0x101, 1, false}, {0x201, 2, false},  {0x304, 3, false}, {0x401, 4, false},
        {0x501, 5, false}, {0x600, 6, false},  {0x302, 7, false}, {0x305, 8, true},
        {0x001, 9, true},  {0x202, 10, false},
    };
    for (const auto& push : pushes) {
        if (push.urgent) {
            queue.PushFront(Make(push.type, push.id, &log));
        } else {
            queue.PushBack(Make(push.type, push.id, &log));
        }
    }
    EXPECT_TRUE(queue.HasClassCommands(4));
    EXPECT_FALSE(queue.HasClassCommands(7));
    EXPECT_EQ(PopAllIds(queue, log), (std::vector<int32_t>{5, 4, 8, 3, 7, 2, 10, 9, 1, 6}));
    EXPECT_EQ(queue.Pop(), nullptr);
    EXPECT_EQ(queue.PopFromClass(4), nullptr);
}

TEST(BbCommandQueueTest, ReordersAndPrunesTheReadQueueStably) {
    Log log;
    BbCommandQueue queue;
    auto fill = [&] {
        queue.PushBack(Make(0x304, 1, &log));
        queue.PushBack(Make(0x305, 2, &log));
        queue.PushBack(Make(0x304, 3, &log));
        queue.PushBack(Make(0x307, 4, &log));
    };
    fill();
    queue.RemoveReadCommandsIf(0x304);
    EXPECT_EQ(PopAllIds(queue, log), (std::vector<int32_t>{1, 3, 2, 4}));

    log.Change([](std::vector<int32_t>& v) { v.clear(); });
    fill();
    queue.DeleteReadCommandsIf(0x304);
    EXPECT_EQ(queue.GetTypesForTesting(BbCommandQueue::kReadQueue),
              (std::deque<int32_t>{0x305, 0x307}));
    queue.PushBack(Make(0x201, 5, &log));
    queue.ClearReadCommands();
    EXPECT_EQ(queue.GetCountForTesting(BbCommandQueue::kReadQueue), 0u);
    EXPECT_EQ(queue.GetCountForTesting(3), 1u);
}

TEST(BbCommandQueueTest, DropsADuplicateOnlyOfTheLastCommandOfItsClass) {
    Log log;
    std::atomic<int> deleted{0};
    BbCommandQueue queue;
    auto same = [&](int32_t type, int32_t id) {
        auto command = Make(type, id, &log);
        command->sameAsLastOfType = true;
        command->deleted = &deleted;
        return command;
    };
    queue.PushBack(same(0x302, 1));
    queue.PushBack(same(0x302, 2));  // dropped: the last of the read queue is the same
    EXPECT_EQ(deleted.load(), 1);
    queue.PushBack(Make(0x304, 3, &log));
    queue.PushBack(same(0x302, 4));   // kept: a read is queued behind the first
    queue.PushFront(same(0x302, 5));  // urgent: never tested
    EXPECT_EQ(deleted.load(), 1);
    EXPECT_EQ(PopAllIds(queue, log), (std::vector<int32_t>{5, 1, 3, 4}));
}

TEST(BbCommandSchedulerTest, AnUrgentReadRunsAfterTheQueuedRotations) {
    Log log;
    BusyWorker busy;  // outlives the scheduler, whose worker waits on it
    BbCommandScheduler scheduler;
    const OpenOnExit release(busy.hold);
    busy.Start(scheduler, &log);
    scheduler.Submit(Make(0x401, 1, &log), false);
    scheduler.Submit(Make(0x401, 2, &log), false);
    scheduler.Submit(Make(0x304, 3, &log), false);
    scheduler.Submit(Make(0x304, 4, &log), true);
    scheduler.Submit(Make(0x101, 5, &log), false);
    busy.hold.Open();
    ASSERT_TRUE(log.WaitFor(SizeIs(6)));
    EXPECT_EQ(log.Get(), (std::vector<int32_t>{-1, 1, 2, 4, 3, 5}));
    EXPECT_EQ(scheduler.Submit(nullptr, false), 0xC002);
}

// A command that throws ends at the worker's edge with a log line naming its type; the worker
// goes on with the next command.
TEST(BbCommandSchedulerTest, AThrowingCommandIsLoggedWithItsTypeAndTheNextOneRuns) {
    XpLogCaptureForTesting capture;
    Log log;
    BbCommandScheduler scheduler;
    auto throwing = Make(0x304, 1, &log);
    throwing->body = [] { throw std::runtime_error("no such picture"); };
    ASSERT_EQ(scheduler.Submit(std::move(throwing), false), 0);
    ASSERT_EQ(scheduler.Submit(Make(0x304, 2, &log), false), 0);
    ASSERT_TRUE(log.WaitFor(SizeIs(1)));
    EXPECT_EQ(log.Get(), (std::vector<int32_t>{2}));
    EXPECT_EQ(capture.Lines(),
              (std::vector<std::string>{"browser command of type 0x0304 failed: no such picture"}));
}

// A pause from another thread lets the running command finish and holds the next; a second,
// waiting pause while a command is held returns at once (it used to wait for the held command
// forever), and Stop while paused runs the held command and returns.
TEST(BbCommandSchedulerTest, PausingTwiceAndStoppingWhilePausedNeverHang) {
    Log log;
    std::atomic<int> deleted{0};
    BusyWorker busy;  // outlives the scheduler, whose worker waits on it
    auto scheduler = std::make_unique<BbCommandScheduler>();
    const OpenOnExit release(busy.hold);
    busy.Start(*scheduler, &log);
    scheduler->Pause(false);
    scheduler->Submit(Make(0x304, 1, &log), false);
    busy.hold.Open();
    ASSERT_TRUE(log.WaitFor(SizeIs(1)));
    // The worker takes the read and holds it.
    ASSERT_TRUE(SpinUntil([&] { return scheduler->GetQueue().GetCountForTesting(2) == 0; }));
    scheduler->Pause(true);
    scheduler->Pause(true);
    EXPECT_EQ(log.Get(), (std::vector<int32_t>{-1}));
    scheduler->Resume();
    ASSERT_TRUE(log.WaitFor(SizeIs(2)));

    scheduler->Pause(false);
    scheduler->Submit(Make(0x304, 2, &log), false);
    ASSERT_TRUE(SpinUntil([&] { return scheduler->GetQueue().GetCountForTesting(2) == 0; }));
    auto queued = Make(0x304, 3, &log);
    queued->deleted = &deleted;
    scheduler->Submit(std::move(queued), false);
    scheduler->Stop();
    EXPECT_EQ(log.Get(), (std::vector<int32_t>{-1, 1, 2}));
    EXPECT_EQ(deleted.load(), 0);
    scheduler.reset();
    EXPECT_EQ(deleted.load(), 1);
    EXPECT_EQ(log.Get().size(), 3u);
}

TEST(BbCommandSchedulerTest, ACommandMayPauseAndResumeItsOwnScheduler) {
    Log log;
    BbCommandScheduler scheduler;
    auto rotate = Make(0x401, 1, &log);
    rotate->body = [&] {
        scheduler.Pause(true);
        scheduler.GetQueue().DeleteReadCommandsIf(0x304);
        scheduler.Resume();
    };
    scheduler.Submit(std::move(rotate), false);
    scheduler.Submit(Make(0x305, 2, &log), false);
    ASSERT_TRUE(log.WaitFor(SizeIs(2)));
    EXPECT_EQ(log.Get(), (std::vector<int32_t>{1, 2}));
}

// Eight threads submit while two others pause and resume; every command runs exactly once.
TEST(BbCommandSchedulerTest, EightSubmittersWithPausesRunEveryCommandOnce) {
    Log log;
    BbCommandScheduler scheduler;
    constexpr int kThreads = 8;
    constexpr int kEach = 200;
    const int32_t types[] = {0x501, 0x401, 0x304, 0x201, 0x101};
    std::atomic<bool> done{false};
    std::vector<std::thread> pausers;
    for (int p = 0; p < 2; ++p) {
        pausers.emplace_back([&, p] {
            while (!done) {
                scheduler.Pause(p == 0);
                std::this_thread::yield();
                scheduler.Resume();
            }
        });
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                scheduler.Submit(Make(types[i % 5], t * kEach + i, &log), i % 3 == 0);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    done = true;
    for (std::thread& thread : pausers) {
        thread.join();
    }
    scheduler.Resume();
    ASSERT_TRUE(log.WaitFor(SizeIs(kThreads * kEach)));
    std::vector<int32_t> ran = log.Get();
    std::sort(ran.begin(), ran.end());
    for (int32_t i = 0; i < kThreads * kEach; ++i) {
        ASSERT_EQ(ran[i], i);
    }
}

// The outstanding count covers the queued commands and the one the worker holds, paused or
// executing; a wait for the drained scheduler returns once the last one is deleted, also when
// the rest were deleted from the queue without running.
TEST(BbCommandSchedulerTest, ItDrainsWhenTheLastHeldOrQueuedCommandIsDone) {
    Log log;
    BbCommandScheduler scheduler;
    EXPECT_EQ(scheduler.GetOutstandingCount(), 0u);
    EXPECT_TRUE(scheduler.WaitUntilDrained(std::chrono::milliseconds(0)));

    BusyWorker busy;
    busy.Start(scheduler, &log);
    ASSERT_EQ(scheduler.Submit(Make(0x304, 1, &log), false), 0);
    ASSERT_EQ(scheduler.Submit(Make(0x305, 2, &log), false), 0);
    EXPECT_EQ(scheduler.GetOutstandingCount(), 3u);
    EXPECT_FALSE(scheduler.WaitUntilDrained(std::chrono::milliseconds(20)));

    scheduler.GetQueue().DeleteReadCommandsIf(0x305);
    EXPECT_EQ(scheduler.GetOutstandingCount(), 2u);
    busy.hold.Open();
    ASSERT_TRUE(scheduler.WaitUntilDrained(std::chrono::seconds(20)));
    EXPECT_EQ(scheduler.GetOutstandingCount(), 0u);
    EXPECT_EQ(log.Get(), (std::vector<int32_t>{-1, 1}));

    // A command held by a pause is outstanding until the resume lets it run.
    scheduler.Pause(true);
    ASSERT_EQ(scheduler.Submit(Make(0x304, 3, &log), false), 0);
    EXPECT_FALSE(scheduler.WaitUntilDrained(std::chrono::milliseconds(20)));
    EXPECT_EQ(scheduler.GetOutstandingCount(), 1u);
    scheduler.Resume();
    ASSERT_TRUE(scheduler.WaitUntilDrained(std::chrono::seconds(20)));
    EXPECT_EQ(log.Get(), (std::vector<int32_t>{-1, 1, 3}));
}

// Fine thumbnail and large image reads run side by side on the decode pool, at most one per pool
// thread; a decode beyond that stays queued (where a view may still drop it) until a thread is
// free. A waiting pause returns only once no decode runs, and an edit (here a rotation) waits for
// the decodes in flight, so it never runs beside one.
TEST(BbCommandSchedulerTest, DecodesRunSideBySideAndAnEditRunsAlone) {
    constexpr int kThreads = 3;
    Log log;
    Gate hold;
    std::atomic<int> decoding{0};
    std::atomic<int> most{0};
    BbCommandScheduler scheduler(kThreads);
    const OpenOnExit release(hold);
    EXPECT_EQ(scheduler.GetDecodeThreadCount(), static_cast<size_t>(kThreads));
    for (int i = 0; i <= kThreads; ++i) {
        auto decode = Make(i % 2 == 0 ? 0x305 : 0x307, i, &log);
        decode->body = [&] {
            const int now = ++decoding;
            int seen = most.load();
            while (now > seen && !most.compare_exchange_weak(seen, now)) {
            }
            EXPECT_TRUE(hold.Wait());
            --decoding;
        };
        ASSERT_EQ(scheduler.Submit(std::move(decode), false), 0);
    }
    ASSERT_TRUE(SpinUntil([&] { return decoding.load() == kThreads; }));
    std::atomic<int> decodingBesideRotation{-1};
    auto rotation = Make(0x401, 10, &log);
    rotation->body = [&] { decodingBesideRotation = decoding.load(); };
    ASSERT_EQ(scheduler.Submit(std::move(rotation), false), 0);
    EXPECT_EQ(scheduler.GetQueue().GetCountForTesting(2), 1u);
    EXPECT_EQ(scheduler.GetOutstandingCount(), static_cast<size_t>(kThreads + 2));
    scheduler.GetQueue().DeleteReadCommandsIf(0x307);  // the view no longer shows that one
    EXPECT_EQ(scheduler.GetQueue().GetCountForTesting(2), 0u);

    std::atomic<int> decodingAfterPause{-1};
    std::thread pauser([&] {
        scheduler.Pause(true);
        decodingAfterPause = decoding.load();
    });
    hold.Open();
    pauser.join();
    EXPECT_EQ(decodingAfterPause.load(), 0);
    scheduler.Resume();
    ASSERT_TRUE(scheduler.WaitUntilDrained(std::chrono::seconds(20)));
    EXPECT_EQ(most.load(), kThreads);
    EXPECT_EQ(decodingBesideRotation.load(), 0);
    std::vector<int32_t> ran = log.Get();
    ASSERT_EQ(ran.size(), 4u);
    std::sort(ran.begin(), ran.end());
    EXPECT_EQ(ran, (std::vector<int32_t>{0, 1, 2, 10}));
}

// While decodes run (a fine read and the disk cache's read of another picture), the worker goes
// on with the thumbnail reads and the disk cache's saves in queue order; the commands that change
// files or the tree (an edit, an enumeration) wait until the decodes in flight have ended.
TEST(BbCommandSchedulerTest, ThumbnailReadsAndCacheSavesRunBesideTheDecodesEditsDoNot) {
    Log log;
    Gate hold;
    std::atomic<int> decoding{0};
    BbCommandScheduler scheduler(3);
    const OpenOnExit release(hold);
    for (int32_t type : {0x305, 0x202}) {
        ASSERT_TRUE(BbCommandScheduler::IsDecode(type));
        auto decode = Make(type, type, &log);
        decode->body = [&] {
            ++decoding;
            EXPECT_TRUE(hold.Wait());
            --decoding;
        };
        ASSERT_EQ(scheduler.Submit(std::move(decode), false), 0);
    }
    ASSERT_TRUE(SpinUntil([&] { return decoding.load() == 2; }));

    const struct {
        int32_t type;
        int besideDecodes;  // the decodes running while it ran
    } cases[] = {{0x304, 2}, {0x201, 2}, {0x401, 0}, {0x301, 0}};
    std::atomic<int> seen[4] = {-1, -1, -1, -1};
    const auto submit = [&](int i) {
        auto command = Make(cases[i].type, cases[i].type, &log);
        command->body = [&, i] { seen[i] = decoding.load(); };
        ASSERT_EQ(scheduler.Submit(std::move(command), false), 0);
    };
    submit(0);
    submit(1);
    ASSERT_TRUE(log.WaitFor(SizeIs(2)));
    EXPECT_EQ(log.Get(), (std::vector<int32_t>{0x304, 0x201}));
    submit(2);
    submit(3);
    hold.Open();
    ASSERT_TRUE(scheduler.WaitUntilDrained(std::chrono::seconds(20)));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].load(), cases[i].besideDecodes) << std::hex << cases[i].type;
    }
}
