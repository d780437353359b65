// The UI thread's queue under load, beside the plainest queue that could stand in for it (a
// mutex, a condition variable and a deque): one million posts from four threads dispatched on
// the UI thread, and cross-thread sends that wait for their answer. The layer's queue also keeps
// the pending counts, the liveness check and the batch order; the goal is within twice the
// plain queue's time.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "host/uicore/HostMessage.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostMessageTarget.h"
#include "host/uicore/HostUiWait.h"

namespace {

// Times the same loads through the HostMessageQueue singleton and through PlainQueue, as pairs of
// benchmarks whose results are read side by side. In two pairs other threads post or send while
// the benchmark thread serves the queue; the post-then-dispatch pair does both on one thread.
// Counter and PlainCounter do the same small work per message, and the posting loops watch their
// received count to know when an iteration is over. The host benchmarks need a UiThread object
// first, since it resets the queue, makes the benchmark thread the UI thread and opens the
// target's handle.
constexpr int kPosters = 4;
// Has to be a multiple of kPosters, because each poster sends kPosts / kPosters messages (250000
// here) and the serving loop ends only when received reaches kPosts. With 3 posters just 999999
// would arrive and the loop would never end.
constexpr int kPosts = 1000000;
constexpr int kSends = 20000;

class Counter : public HostMessageTarget {
  public:
    using HostMessageTarget::CloseHandle;
    using HostMessageTarget::OpenHandle;
    int64_t received = 0;
    int64_t sum = 0;

  protected:
    intptr_t OnMessage(HostMessage& m) override {
        ++received;
        sum += m.lParam;
        // The answer depends on the message (lParam 5 gives 6), so a send has to bring a real
        // value back.
        return m.lParam + 1;
    }
};

// The plain queue carries the same messages, handled by a virtual call.
using PlainMessage = HostMessage;

PlainMessage Message(uint32_t id, intptr_t lParam) {
    PlainMessage m;
    m.id = id;
    m.lParam = lParam;
    return m;
}

class PlainHandler {
  public:
    virtual ~PlainHandler() = default;
    virtual intptr_t Handle(PlainMessage& m) = 0;
};

class PlainCounter final : public PlainHandler {
  public:
    int64_t received = 0;
    int64_t sum = 0;
    intptr_t Handle(PlainMessage& m) override {
        ++received;
        sum += m.lParam;
        return m.lParam + 1;
    }
};

// One mutex guards both deques, waiting_ and the result fields of each queued Request.
class PlainQueue {
  public:
    struct Request {
        PlainMessage message;
        intptr_t result = 0;
        bool done = false;
        std::condition_variable finished;
    };

    void Post(PlainMessage m) {
        std::lock_guard<std::mutex> lock(mutex_);
        posts_.push_back(std::move(m));
        // No wake is lost by skipping the notify: waiting_ is read under the mutex, and Serve
        // looks at both deques under that same mutex before it sleeps.
        if (waiting_) {
            arrived_.notify_one();
        }
    }
    intptr_t Send(PlainMessage m) {
        // The request lives on the sender's stack and the deque holds only its address. That works
        // because Send doesn't return before Serve has set done.
        Request r;
        r.message = std::move(m);
        std::unique_lock<std::mutex> lock(mutex_);
        sends_.push_back(&r);
        if (waiting_) {
            arrived_.notify_one();
        }
        r.finished.wait(lock, [&] { return r.done; });
        return r.result;
    }
    // Serves what is queued; waits briefly when nothing is.
    void Serve(PlainHandler& handler) {
        std::unique_lock<std::mutex> lock(mutex_);
        if (posts_.empty() && sends_.empty()) {
            waiting_ = true;
            // The 10 ms limit returns control to the caller, whose own end condition (the finished
            // flag of the send benchmark) doesn't signal arrived_.
            arrived_.wait_for(lock, std::chrono::milliseconds(10),
                              [&] { return !posts_.empty() || !sends_.empty(); });
            waiting_ = false;
        }
        while (!sends_.empty() || !posts_.empty()) {
            // Sends are looked at first on each round, so a send overtakes posts that were queued
            // before it.
            if (!sends_.empty()) {
                Request* r = sends_.front();
                sends_.pop_front();
                // The handler runs without the lock, so other threads can go on queueing
                // meanwhile.
                lock.unlock();
                const intptr_t result = handler.Handle(r->message);
                lock.lock();
                r->result = result;
                r->done = true;
                // Notified while the mutex is held: the sender can't leave wait and destroy r,
                // with its condition variable, until this thread lets go of the lock.
                r->finished.notify_one();
                continue;
            }
            PlainMessage m = std::move(posts_.front());
            posts_.pop_front();
            lock.unlock();
            handler.Handle(m);
            lock.lock();
        }
    }

  private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    bool waiting_ = false;
    std::deque<PlainMessage> posts_;
    std::deque<Request*> sends_;
};

struct UiThread {
    UiThread() {
        HostMessageQueue::Instance().ResetForTesting();
        HostUiWait::SetUiThread();
        target.OpenHandle();
    }
    ~UiThread() {
        // The reverse of the constructor's order, because a handle must be closed while this
        // thread is still the UI thread.
        target.CloseHandle();
        HostUiWait::ClearUiThread();
    }
    Counter target;
};

void BM_HostQueuePostsFromFourThreads(benchmark::State& state) {
    UiThread ui;
    HostMessageQueue& queue = HostMessageQueue::Instance();
    for (auto _ : state) {
        ui.target.received = 0;
        std::vector<std::thread> posters;
        for (int p = 0; p < kPosters; ++p) {
            posters.emplace_back([&] {
                for (int i = 0; i < kPosts / kPosters; ++i) {
                    queue.Post(ui.target.Handle(), HostMsg::App(1), 0, i);
                }
            });
        }
        // Ends by count and not by an empty queue, which may only mean that the posters are slower
        // than the dispatcher.
        while (ui.target.received < kPosts) {
            if (!queue.DispatchBatch()) {
                queue.WaitForWork(std::chrono::milliseconds(10));
            }
        }
        for (std::thread& t : posters) {
            t.join();
        }
    }
    state.SetItemsProcessed(state.iterations() * kPosts);
}
// Real time is measured because the work is spread over five threads, and the CPU time of the
// benchmark thread alone would miss the posters' share.
BENCHMARK(BM_HostQueuePostsFromFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainQueuePostsFromFourThreads(benchmark::State& state) {
    PlainQueue queue;
    PlainCounter counter;
    for (auto _ : state) {
        counter.received = 0;
        std::vector<std::thread> posters;
        for (int p = 0; p < kPosters; ++p) {
            posters.emplace_back([&] {
                for (int i = 0; i < kPosts / kPosters; ++i) {
                    queue.Post(Message(HostMsg::App(1), i));
                }
            });
        }
        while (counter.received < kPosts) {
            queue.Serve(counter);
        }
        for (std::thread& t : posters) {
            t.join();
        }
    }
    state.SetItemsProcessed(state.iterations() * kPosts);
}
BENCHMARK(BM_PlainQueuePostsFromFourThreads)->Unit(benchmark::kMillisecond)->UseRealTime();

// One thread posting and dispatching in turn: the cost of the work itself, without contention.
void BM_HostQueuePostThenDispatch(benchmark::State& state) {
    UiThread ui;
    HostMessageQueue& queue = HostMessageQueue::Instance();
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            queue.Post(ui.target.Handle(), HostMsg::App(1), 0, i);
        }
        // One call is enough for all 1000, as a batch takes the posts that were queued when it
        // began.
        queue.DispatchBatch();
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_HostQueuePostThenDispatch);

void BM_PlainQueuePostThenDispatch(benchmark::State& state) {
    PlainQueue queue;
    PlainCounter counter;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            queue.Post(Message(HostMsg::App(1), i));
        }
        queue.Serve(counter);
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PlainQueuePostThenDispatch);

void BM_HostQueueSendRoundTrips(benchmark::State& state) {
    UiThread ui;
    HostMessageQueue& queue = HostMessageQueue::Instance();
    for (auto _ : state) {
        std::atomic<bool> finished{false};
        std::thread sender([&] {
            for (int i = 0; i < kSends; ++i) {
                benchmark::DoNotOptimize(queue.Send(ui.target.Handle(), HostMsg::App(2), 0, i));
            }
            finished = true;
            // Follows the store to finished, so that a loop woken from WaitForWork sees true and
            // needn't sit out its 10 ms.
            queue.WakeWaiters();
        });
        while (!finished) {
            // Each Send blocks the sender until it is served here, so at most one is outstanding
            // and 20000 round trips run strictly one after another.
            if (!queue.DispatchOne(HostMessageFilter::Sends())) {
                queue.WaitForWork(std::chrono::milliseconds(10), HostMessageFilter::Sends());
            }
        }
        sender.join();
    }
    state.SetItemsProcessed(state.iterations() * kSends);
}
BENCHMARK(BM_HostQueueSendRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PlainQueueSendRoundTrips(benchmark::State& state) {
    PlainQueue queue;
    PlainCounter counter;
    for (auto _ : state) {
        std::atomic<bool> finished{false};
        std::thread sender([&] {
            for (int i = 0; i < kSends; ++i) {
                benchmark::DoNotOptimize(queue.Send(Message(HostMsg::App(2), i)));
            }
            finished = true;
        });
        while (!finished) {
            queue.Serve(counter);
        }
        sender.join();
    }
    state.SetItemsProcessed(state.iterations() * kSends);
}
BENCHMARK(BM_PlainQueueSendRoundTrips)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
