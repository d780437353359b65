/*
 * Carries messages, blocking calls from other threads and timers to receivers on the UI thread.
 * Receivers are named by handles of slot and generation, so a handle kept after its receiver
 * closed no longer matches. Posts, sends and timers enter under one mutex, which then wakes a
 * waiting UI thread or the installed driver; DispatchOne and DispatchBatch take them out and call
 * the handlers with the mutex released. Closing a handle removes all that is queued for it, and
 * the dispatch code relies on this when it looks up targets without checking them.
 */
#include "host/uicore/HostMessageQueue.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "host/uicore/HostClock.h"
#include "host/uicore/HostMessageTarget.h"
#include "host/uicore/HostUiWait.h"

// States of a send record: Queued (in the send list) -> Running (taken by the UI thread, the
// handler runs) -> Done; or Queued -> Dropped (the receiver was released, or shutdown began),
// never Running -> Dropped. The sender waits until Done or Dropped.

namespace {

// A slot index splits into a chunk number and a place in that chunk: index 1030 is chunk 1, slot
// 6, because 1030 >> 10 is 1 and 1030 & 1023 is 6.
constexpr uint32_t kChunkBits = 10;
constexpr uint32_t kChunkSize = 1u << kChunkBits;
constexpr uint32_t kMaxChunks = 4096;  // 4 million receivers alive at once
// SetTimer raises shorter periods to this. As the period is never 0, a timer that was just
// delivered is not due again at the same clock reading.
constexpr uint32_t kMinimumPeriodMs = 10;

// One receiver's place in the handle table. liveGeneration is read without the lock (IsAlive);
// the rest is changed under the queue's lock and read on the UI thread.
struct Slot {
    std::atomic<uint32_t> liveGeneration{0};  // 0 while free
    // The generation the next handle of this slot gets. It skips 0, which marks a free slot in
    // liveGeneration.
    uint32_t nextGeneration = 1;
    HostMessageTarget* target = nullptr;
    // (message id, posts of it waiting): a receiver posts few kinds of message, so a short
    // list searched in order is the quickest. Ids stay with a count of 0 until the receiver goes.
    std::vector<std::pair<uint32_t, uint32_t>> pending;

    // The result points into the vector, so it must be used before another entry is appended.
    uint32_t* PendingOf(uint32_t id) {
        for (auto& entry : pending) {
            if (entry.first == id) {
                return &entry.second;
            }
        }
        return nullptr;
    }
};

struct Chunk {
    Slot slots[kChunkSize];
};

struct Key {
    uint64_t handle;
    uint32_t id;
    bool operator==(const Key&) const = default;
    // Ordering by handle first puts all timers of one receiver side by side, which lets
    // CloseHandle erase them as one range.
    bool operator<(const Key& o) const {
        return handle != o.handle ? handle < o.handle : id < o.id;
    }
};

enum class SendState { Queued, Running, Done, Dropped };

// Lives on the stack of the sending thread. The queue holds only a pointer to it, which is valid
// until the sender sees Done or Dropped and returns.
struct SendRecord {
    HostMessage message;
    SendState state = SendState::Queued;
    HostSendResult result;
    std::condition_variable finished;
};

struct Timer {
    uint32_t periodMs = 0;
    uint64_t dueMs = 0;
    std::shared_ptr<std::function<void(uint32_t)>> procedure;
};

struct Posted {
    HostMessage message;
    // Grows with each post and stays with the message when the queue is rebuilt, so the front
    // always has the lowest number. DispatchBatch uses it to tell older posts from newer ones.
    uint64_t sequence = 0;
};

// The posted messages in order, in blocks that are kept for reuse, so that posting and taking
// allocate nothing in the steady state and a burst costs one allocation per block. Taking from
// the middle (a prompt) and purging a receiver rebuild the queue: both are rare.
class PostQueue {
  public:
    PostQueue() = default;
    PostQueue(const PostQueue&) = delete;
    PostQueue& operator=(const PostQueue&) = delete;
    ~PostQueue() { Clear(); }

    bool empty() const { return size_ == 0; }
    size_t size() const { return size_; }
    const Posted& front() const { return head_->items[headPos_]; }

    void push_back(Posted&& p) {
        // A missing tail is tested first, because tailPos_ keeps its old value when the last block
        // is given back.
        if (tail_ == nullptr || tailPos_ == kBlock) {
            Block* block = NewBlock();
            if (tail_) {
                tail_->next = block;
            } else {
                head_ = block;
                headPos_ = 0;
            }
            tail_ = block;
            tailPos_ = 0;
        }
        tail_->items[tailPos_++] = std::move(p);
        ++size_;
    }

    // The queue must not be empty. A block is given back when its last place was read, and also
    // when the queue runs empty partway through it; after 5 posts put and taken, the next post
    // starts a block at place 0 again.
    HostMessage pop_front() {
        HostMessage m = std::move(head_->items[headPos_].message);
        --size_;
        if (++headPos_ == kBlock || size_ == 0) {
            Block* done = head_;
            head_ = head_->next;
            headPos_ = 0;
            if (head_ == nullptr) {
                tail_ = nullptr;
            }
            Recycle(done);
        }
        return m;
    }

    // The position of the first message `match` takes, SIZE_MAX when there is none.
    template <class Predicate>
    size_t Find(Predicate match) const {
        size_t index = 0;
        for (const Block* b = head_; b; b = b->next) {
            // Only the tail block is partly filled and only the head block partly read. With
            // headPos_ 126 and two messages in a second block, the places visited are 126, 127, 0
            // and 1, at positions 0 to 3.
            const size_t end = b == tail_ ? tailPos_ : kBlock;
            for (size_t k = b == head_ ? headPos_ : 0; k < end; ++k, ++index) {
                if (match(b->items[k])) {
                    return index;
                }
            }
        }
        return SIZE_MAX;
    }

    HostMessage Take(size_t position) {
        if (position == 0) {
            return pop_front();
        }
        HostMessage taken;
        size_t index = 0;
        Rebuild([&](Posted& p) {
            if (index++ != position) {
                return true;
            }
            taken = std::move(p.message);
            return false;
        });
        return taken;
    }

    // Moves the messages `drop` chooses into `dropped`, keeping the order of the rest.
    template <class Predicate>
    void RemoveIf(Predicate drop, std::vector<HostMessage>& dropped) {
        Rebuild([&](Posted& p) {
            if (!drop(p)) {
                return true;
            }
            dropped.push_back(std::move(p.message));
            return false;
        });
    }

    void Clear() {
        while (head_) {
            Block* next = head_->next;
            delete head_;
            head_ = next;
        }
        for (Block* b : spare_) {
            delete b;
        }
        spare_.clear();
        tail_ = nullptr;
        headPos_ = tailPos_ = size_ = 0;
    }

  private:
    static constexpr size_t kBlock = 128;
    static constexpr size_t kSpareBlocks = 8;
    struct Block {
        Posted items[kBlock];
        Block* next = nullptr;
    };

    Block* NewBlock() {
        if (spare_.empty()) {
            return new Block;
        }
        Block* b = spare_.back();
        spare_.pop_back();
        b->next = nullptr;
        return b;
    }
    void Recycle(Block* b) {
        // Caps the memory kept after a burst at 8 blocks of 128 messages; further blocks are
        // freed.
        if (spare_.size() < kSpareBlocks) {
            spare_.push_back(b);
        } else {
            delete b;
        }
    }
    // Takes every message out and puts back those `keep` answers true for, in order.
    template <class Keep>
    void Rebuild(Keep keep) {
        std::vector<Posted> all;
        all.reserve(size_);
        while (size_ > 0) {
            // Read before pop_front, which returns the message alone and may recycle the block
            // that holds the number.
            const uint64_t sequence = front().sequence;
            all.push_back(Posted{pop_front(), sequence});
        }
        for (Posted& p : all) {
            if (keep(p)) {
                push_back(std::move(p));
            }
        }
    }

    Block* head_ = nullptr;
    Block* tail_ = nullptr;
    size_t headPos_ = 0;
    size_t tailPos_ = 0;
    size_t size_ = 0;
    std::vector<Block*> spare_;
};

}  // namespace

struct HostMessageQueue::State {
    mutable std::mutex mutex;
    std::condition_variable workArrived;
    // Lets Notify skip the condition variable while no thread is inside WaitForWork.
    int waiters = 0;
    // Stays set until a WaitForWork ends, so a wake that comes just before the wait is not lost.
    bool wakeRequested = false;

    // Chunks are added but never moved or freed before the State goes, so a slot's address stays
    // valid and Alive can read it without the lock.
    std::atomic<Chunk*> chunks[kMaxChunks] = {};
    uint32_t slotsUsed = 1;  // slot 0 is never handed out: handle 0 is no receiver
    std::vector<uint32_t> freeSlots;

    PostQueue posts;
    uint64_t nextSequence = 0;
    // The number of prompts in `posts`, which spares a search when there are none. Each path that
    // adds or removes a post must keep it exact.
    size_t promptPosts = 0;

    std::deque<SendRecord*> sends;
    std::map<Key, Timer> timers;
    bool shuttingDown = false;

    IHostQueueDriver* driver = nullptr;
    // Set when the driver is due a wake and cleared when a batch starts, so a hundred posts
    // between two batches wake it once.
    bool driverWoken = false;
    std::atomic<IHostClock*> clock{&HostSteadyClock::Instance()};

    ~State() {
        for (auto& chunk : chunks) {
            delete chunk.load();
        }
    }

    Slot* SlotOf(HostWindowHandle h) const {
        const uint32_t index = h.Slot();
        if (index >> kChunkBits >= kMaxChunks) {
            return nullptr;
        }
        Chunk* chunk = chunks[index >> kChunkBits].load(std::memory_order_acquire);
        return chunk ? &chunk->slots[index & (kChunkSize - 1)] : nullptr;
    }

    // Needs no lock: the chunk pointer and the generation are atomics stored with release order.
    // Away from the UI thread and without the lock, the answer may be outdated as soon as it is
    // given.
    bool Alive(HostWindowHandle h) const {
        if (!h || h.Generation() == 0) {
            return false;
        }
        const Slot* slot = SlotOf(h);
        return slot && slot->liveGeneration.load(std::memory_order_acquire) == h.Generation();
    }

    uint64_t Now() const { return clock.load()->NowMs(); }

    bool TimerDue(uint64_t now) const {
        return std::any_of(timers.begin(), timers.end(),
                           [&](const auto& t) { return t.second.dueMs <= now; });
    }

    bool HasWork(HostMessageFilter f) const {
        // Sends count under every filter, since a thread is blocked on each and both dispatch
        // methods serve them first.
        if (!sends.empty()) {
            return true;
        }
        if (f.TakesAllPosts() ? !posts.empty() : f.TakesPrompts() && promptPosts > 0) {
            return true;
        }
        return f.TakesTimers() && !timers.empty() && TimerDue(Now());
    }

    // Tells a waiting UI thread and, once per batch, the driver. The driver is returned to be
    // woken after the lock is released.
    IHostQueueDriver* Notify() {
        if (waiters > 0) {
            // One notification is enough because WaitForWork runs on the UI thread only.
            workArrived.notify_one();
        }
        if (driver && !driverWoken) {
            driverWoken = true;
            return driver;
        }
        return nullptr;
    }

    // Takes the post at position i out of the queue with its bookkeeping.
    HostMessage Take(size_t i) {
        HostMessage m = posts.Take(i);
        // The slot lookup cannot fail: a post enters only for a live receiver, and CloseHandle
        // purges the posts of a receiver that goes.
        if (uint32_t* count = SlotOf(m.target)->PendingOf(m.id); count && *count > 0) {
            --*count;
        }
        if (HostMsg::IsPrompt(m.id)) {
            --promptPosts;
        }
        return m;
    }

    // Serves the first waiting send; the lock is released while its handler runs.
    void ServeSend(std::unique_lock<std::mutex>& lock) {
        SendRecord* record = sends.front();
        // Taken off the list before the handler runs, so a nested dispatch, CloseHandle or
        // BeginShutdown cannot serve or drop the same record again.
        sends.pop_front();
        record->state = SendState::Running;
        // The pointer stays good after the unlock, because handles are closed on this same thread
        // and nothing runs here between the unlock and the call.
        HostMessageTarget* target = SlotOf(record->message.target)->target;
        lock.unlock();
        // The sender is released even when the handler throws.
        struct Finish {
            SendRecord* record;
            std::unique_lock<std::mutex>& lock;
            intptr_t value = 0;
            ~Finish() {
                // State and notification change under the lock. The sender cannot return and
                // destroy the record until the lock is released, so notify_one still finds a
                // living condition variable. If the handler threw, the sender gets Handled with
                // value 0.
                lock.lock();
                record->result = {HostSendStatus::Handled, value};
                record->state = SendState::Done;
                record->finished.notify_one();
            }
        } finish{record, lock};
        finish.value = HostMessageQueue::Deliver(*target, record->message);
    }

    // Needs the lock, and the caller must also take the record off `sends` before releasing it, as
    // the sender's stack frame may be gone right after.
    void Drop(SendRecord* record, HostSendStatus why) {
        record->state = SendState::Dropped;
        record->result = {why, 0};
        record->finished.notify_one();
    }

    // The first due timer in key order.
    std::map<Key, Timer>::iterator FirstDue(uint64_t now) {
        return std::find_if(timers.begin(), timers.end(),
                            [&](const auto& t) { return t.second.dueMs <= now; });
    }

    // Delivers the due timer at `it`; the lock is released while its handler runs.
    void FireTimer(std::unique_lock<std::mutex>& lock, uint64_t now,
                   std::map<Key, Timer>::iterator it) {
        // A timer of 50 ms that was due at 100 but is delivered at 130 is next due at 180, so
        // missed periods do not pile up. This is set before the handler runs, so that a handler
        // that restarts or kills the timer has the last word.
        it->second.dueMs = now + it->second.periodMs;  // the next period counts from delivery
        const HostWindowHandle handle = HostWindowHandle::FromValue(it->first.handle);
        const uint32_t id = it->first.id;
        // The shared copy keeps the function alive while it runs, even if it kills or replaces its
        // own timer. `it` must not be used after the unlock for the same reason.
        std::shared_ptr<std::function<void(uint32_t)>> procedure = it->second.procedure;
        HostMessageTarget* target = SlotOf(handle)->target;
        lock.unlock();
        if (procedure) {
            (*procedure)(id);
        } else {
            HostMessage m{.target = handle,
                          .id = HostMsg::kTimer,
                          .time = static_cast<uint32_t>(now),
                          .wParam = id,
                          .lParam = 0,
                          .payload = {}};
            HostMessageQueue::Deliver(*target, m);
        }
        lock.lock();
    }
};

intptr_t HostMessageQueue::Deliver(HostMessageTarget& target, HostMessage& message) {
    // A posted call runs here and never reaches the receiver's OnMessage. The receiver still
    // matters: once its handle is closed, the call is dropped with its other posts.
    if (message.id == HostMsg::kCall) {
        if (auto* call = message.payload.Get<std::function<void()>>(); call && *call) {
            (*call)();
        }
        return 0;
    }
    return target.OnMessage(message);
}

HostMessageQueue& HostMessageQueue::Instance() {
    // Never destroyed: threads and static objects may still reach the queue while the
    // process ends.
    static HostMessageQueue* queue = new HostMessageQueue;
    return *queue;
}

HostMessageQueue::HostMessageQueue() : state_(std::make_unique<State>()) {}

HostMessageQueue::~HostMessageQueue() = default;

// Reuses the slot freed last, or takes the next new one and adds its chunk when needed. Returns an
// empty handle when the table is full. The target is only pointed to, so it must stay alive until
// CloseHandle.
HostWindowHandle HostMessageQueue::OpenHandle(HostMessageTarget& target) {
    assert(HostUiWait::IsUiThread());
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    uint32_t index;
    if (!s.freeSlots.empty()) {
        index = s.freeSlots.back();
        s.freeSlots.pop_back();
    } else {
        if (s.slotsUsed >= kMaxChunks * kChunkSize) {
            return HostWindowHandle();
        }
        index = s.slotsUsed++;
        auto& chunk = s.chunks[index >> kChunkBits];
        if (chunk.load(std::memory_order_relaxed) == nullptr) {
            // Release order makes the chunk's initialised slots visible to a thread that reads the
            // pointer without the lock.
            chunk.store(new Chunk, std::memory_order_release);
        }
    }
    Slot& slot = s.chunks[index >> kChunkBits].load()->slots[index & (kChunkSize - 1)];
    slot.target = &target;
    const uint32_t generation = slot.nextGeneration;
    slot.liveGeneration.store(generation, std::memory_order_release);
    // The slot goes in the high 32 bits and the generation in the low ones: slot 3 in generation 2
    // gives 0x0000000300000002.
    return HostWindowHandle::FromValue(uint64_t{index} << 32 | generation);
}

void HostMessageQueue::CloseHandle(HostWindowHandle handle) {
    assert(HostUiWait::IsUiThread());
    State& s = *state_;
    std::vector<HostMessage> dropped;  // destroyed after the lock is released
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.Alive(handle)) {
            return;
        }
        Slot* slot = s.SlotOf(handle);
        // Cleared first, so IsAlive in other threads turns false at once; Post and Send check
        // again under the lock.
        slot->liveGeneration.store(0, std::memory_order_release);
        slot->target = nullptr;
        // The next user of the slot gets another generation, so old handles do not reach it. After
        // 0xFFFFFFFF the count goes on at 1, because 0 means free.
        slot->nextGeneration = handle.Generation() + 1 == 0 ? 1 : handle.Generation() + 1;
        s.freeSlots.push_back(handle.Slot());

        s.posts.RemoveIf(
            [&](const Posted& p) {
                if (p.message.target != handle) {
                    return false;
                }
                if (HostMsg::IsPrompt(p.message.id)) {
                    --s.promptPosts;
                }
                return true;
            },
            dropped);
        slot->pending.clear();
        for (auto it = s.sends.begin(); it != s.sends.end();) {
            if ((*it)->message.target == handle) {
                // Releases senders still waiting for this receiver, which would otherwise block
                // for good. A send whose handler is running is no longer in the list and ends as
                // Handled.
                s.Drop(*it, HostSendStatus::NoWindow);
                it = s.sends.erase(it);
            } else {
                ++it;
            }
        }
        // Covers the ids 0 to UINT32_MAX of this handle, which is every timer it can have.
        s.timers.erase(s.timers.lower_bound(Key{handle.Value(), 0}),
                       s.timers.upper_bound(Key{handle.Value(), UINT32_MAX}));
    }
}

bool HostMessageQueue::IsAlive(HostWindowHandle handle) const {
    return state_->Alive(handle);
}

bool HostMessageQueue::Post(HostWindowHandle to, uint32_t id, uintptr_t wParam, intptr_t lParam,
                            HostPayload payload) {
    State& s = *state_;
    IHostQueueDriver* wake = nullptr;
    const uint32_t time = static_cast<uint32_t>(s.clock.load()->CoarseNowMs());
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.Alive(to)) {
            return false;  // the payload goes with this call, on the posting thread
        }
        // The sequence number is drawn under the same lock as the insertion, so queue order and
        // number order agree.
        s.posts.push_back(Posted{HostMessage{to, id, time, wParam, lParam, std::move(payload)},
                                 s.nextSequence++});
        Slot* slot = s.SlotOf(to);
        if (uint32_t* count = slot->PendingOf(id)) {
            ++*count;
        } else {
            slot->pending.emplace_back(id, 1);
        }
        if (HostMsg::IsPrompt(id)) {
            ++s.promptPosts;
        }
        wake = s.Notify();
    }
    if (wake) {
        wake->Wake();
    }
    return true;
}

bool HostMessageQueue::PostCall(HostWindowHandle to, std::function<void()> call) {
    return Post(to, HostMsg::kCall, 0, 0,
                HostPayload::Make<std::function<void()>>(std::move(call)));
}

bool HostMessageQueue::IsPending(HostWindowHandle to, uint32_t id) const {
    const State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.Alive(to)) {
        return false;
    }
    // Counts waiting posts only, not sends or timers. The count falls when a post is taken, before
    // its handler runs, so a handler asking about its own id learns whether another one is
    // waiting.
    const uint32_t* count = s.SlotOf(to)->PendingOf(id);
    return count && *count > 0;
}

HostSendResult HostMessageQueue::Send(HostWindowHandle to, uint32_t id, uintptr_t wParam,
                                      intptr_t lParam, HostPayload payload) {
    State& s = *state_;
    // On the UI thread the handler runs at once, ahead of everything queued, because waiting here
    // for the queue would block the thread that serves it. This path does not look at
    // shuttingDown, and its lock is released first so that the handler can use the queue.
    if (HostUiWait::IsUiThread()) {
        HostMessageTarget* target;
        uint64_t now;
        {
            std::lock_guard<std::mutex> lock(s.mutex);
            if (!s.Alive(to)) {
                return {HostSendStatus::NoWindow, 0};
            }
            target = s.SlotOf(to)->target;
            now = s.Now();
        }
        HostMessage m{to, id, static_cast<uint32_t>(now), wParam, lParam, std::move(payload)};
        return {HostSendStatus::Handled, Deliver(*target, m)};
    }
    SendRecord record;
    std::unique_lock<std::mutex> lock(s.mutex);
    // Checked under the lock that BeginShutdown takes, so a send is either refused here or already
    // listed for it to drop.
    if (s.shuttingDown) {
        return {HostSendStatus::ShuttingDown, 0};
    }
    if (!s.Alive(to)) {
        return {HostSendStatus::NoWindow, 0};
    }
    record.message =
        HostMessage{to, id, static_cast<uint32_t>(s.Now()), wParam, lParam, std::move(payload)};
    s.sends.push_back(&record);
    if (IHostQueueDriver* wake = s.Notify()) {
        lock.unlock();
        wake->Wake();
        lock.lock();
    }
    // The UI thread may have finished the record while the lock was free for Wake. The condition
    // is tested before sleeping, so that early notification is not missed.
    record.finished.wait(lock, [&] {
        return record.state == SendState::Done || record.state == SendState::Dropped;
    });
    return record.result;
}

bool HostMessageQueue::SetTimer(HostWindowHandle to, uint32_t id, uint32_t periodMs,
                                std::function<void(uint32_t)> procedure) {
    State& s = *state_;
    IHostQueueDriver* wake = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.Alive(to)) {
            return false;
        }
        // Setting an id that already exists restarts it with the new period and procedure; there
        // is one timer for each handle and id.
        Timer& timer = s.timers[Key{to.Value(), id}];
        timer.periodMs = std::max(periodMs, kMinimumPeriodMs);
        timer.dueMs = s.Now() + timer.periodMs;
        timer.procedure =
            procedure ? std::make_shared<std::function<void(uint32_t)>>(std::move(procedure))
                      : nullptr;
        // A running wait worked out its limit from the older timers, so it must wake and look at
        // this one.
        wake = s.Notify();
    }
    if (wake) {
        wake->Wake();
    }
    return true;
}

bool HostMessageQueue::KillTimer(HostWindowHandle to, uint32_t id) {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.timers.erase(Key{to.Value(), id}) != 0;
}

// Fails the waiting sends and refuses later ones from other threads; a send already running
// completes normally. Posts and timers are still accepted and delivered.
void HostMessageQueue::BeginShutdown() {
    State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.shuttingDown = true;
    for (SendRecord* record : s.sends) {
        s.Drop(record, HostSendStatus::ShuttingDown);
    }
    s.sends.clear();
}

bool HostMessageQueue::IsShuttingDown() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->shuttingDown;
}

// Serves all waiting sends, then at most one post, and one timer only if there was neither.
// Handlers may call it again from a nested loop, so nothing read from the queue is kept across a
// handler.
bool HostMessageQueue::DispatchOne(HostMessageFilter filter) {
    assert(HostUiWait::IsUiThread());
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    bool any = false;
    while (!s.sends.empty()) {
        s.ServeSend(lock);
        any = true;
    }
    size_t at = s.posts.empty() ? SIZE_MAX : 0;
    if (!filter.TakesAllPosts()) {
        // With a filter that holds back ordinary posts, the first prompt it takes is pulled out
        // from between them, and the others keep their order.
        at = filter.TakesPrompts() && s.promptPosts > 0
                 ? s.posts.Find([&](const Posted& p) { return filter.TakesPost(p.message.id); })
                 : SIZE_MAX;
    }
    if (at != SIZE_MAX) {
        HostMessage m = s.Take(at);
        HostMessageTarget* target = s.SlotOf(m.target)->target;
        lock.unlock();
        Deliver(*target, m);
        return true;
    }
    if (!any && filter.TakesTimers() && !s.timers.empty()) {
        const uint64_t now = s.Now();
        if (auto due = s.FirstDue(now); due != s.timers.end()) {
            s.FireTimer(lock, now, due);
            any = true;
        }
    }
    return any;
}

// Runs the sends, the posts that were queued at entry and the timers then due, and returns whether
// any handler ran.
bool HostMessageQueue::DispatchBatch() {
    assert(HostUiWait::IsUiThread());
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    // Cleared at the start, so work that arrives during the batch can wake the driver again.
    s.driverWoken = false;
    const uint64_t end = s.nextSequence;  // the posts queued at entry
    bool any = false;
    for (;;) {
        while (!s.sends.empty()) {
            s.ServeSend(lock);
            any = true;
        }
        // Handlers that keep posting cannot hold the loop: if the next number at entry is 5, posts
        // 3 and 4 run, while one they add gets 5 and waits for the next batch. Sends are looked at
        // again before each post, so blocked threads wait for one handler at most.
        if (s.posts.empty() || s.posts.front().sequence >= end) {
            break;
        }
        HostMessage m = s.Take(0);
        HostMessageTarget* target = s.SlotOf(m.target)->target;
        lock.unlock();
        Deliver(*target, m);
        m = HostMessage();  // the payload goes before the lock is taken again
        lock.lock();
        any = true;
    }
    if (!s.timers.empty()) {
        const uint64_t now = s.Now();
        // Keys are collected first because handlers can add and erase timers while the lock is
        // free, which would make a walk over the map unsafe. Each timer fires at most once, as its
        // new due time lies after `now`.
        std::vector<Key> due;
        for (const auto& [key, timer] : s.timers) {
            if (timer.dueMs <= now) {
                due.push_back(key);
            }
        }
        for (const Key& key : due) {
            // A handler that ran before may have killed or restarted this timer.
            auto it = s.timers.find(key);
            if (it != s.timers.end() && it->second.dueMs <= now) {
                s.FireTimer(lock, now, it);
                any = true;
            }
        }
    }
    // Asks for another batch when something is left over. If a handler's post has already woken
    // the driver, Notify returns null and no second wake follows.
    IHostQueueDriver* wake = s.HasWork(HostMessageFilter::All()) ? s.Notify() : nullptr;
    lock.unlock();
    if (wake) {
        wake->Wake();
    }
    return any;
}

bool HostMessageQueue::HasWork(HostMessageFilter filter) const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    return state_->HasWork(filter);
}

void HostMessageQueue::WaitForWork(std::chrono::milliseconds max, HostMessageFilter filter) {
    assert(HostUiWait::IsUiThread());
    State& s = *state_;
    std::unique_lock<std::mutex> lock(s.mutex);
    // The overall limit uses the steady clock, whatever clock the queue has, so the wait ends on
    // time even if the queue's clock stands still.
    const auto until = std::chrono::steady_clock::now() + max;
    ++s.waiters;
    while (!s.wakeRequested && !s.HasWork(filter)) {
        auto limit = until;
        if (filter.TakesTimers() && !s.timers.empty()) {
            const uint64_t now = s.Now();
            uint64_t next = UINT64_MAX;
            for (const auto& [key, timer] : s.timers) {
                // An overdue timer gives 0 rather than wrapping below zero. With timers due in 30
                // and 80 ms and a `max` of 100, the thread sleeps for 30.
                next = std::min(next, timer.dueMs > now ? timer.dueMs - now : 0);
            }
            limit = std::min(limit, std::chrono::steady_clock::now() +
                                        std::chrono::milliseconds(static_cast<int64_t>(next)));
        }
        // A timeout at a timer's limit goes round the loop again to test for work; only reaching
        // `until` ends the wait without any.
        if (s.workArrived.wait_until(lock, limit) == std::cv_status::timeout &&
            std::chrono::steady_clock::now() >= until) {
            break;
        }
    }
    --s.waiters;
    s.wakeRequested = false;
}

void HostMessageQueue::WakeWaiters() {
    State& s = *state_;
    IHostQueueDriver* wake = nullptr;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Ends a wait even when there is no work, which Notify alone would not do, as the loop in
        // WaitForWork would go back to sleep.
        s.wakeRequested = true;
        s.workArrived.notify_all();
        if (s.driver && !s.driverWoken) {
            s.driverWoken = true;
            wake = s.driver;
        }
    }
    if (wake) {
        wake->Wake();
    }
}

int64_t HostMessageQueue::MillisecondsToNextTimer() const {
    const State& s = *state_;
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.timers.empty()) {
        return -1;
    }
    const uint64_t now = s.Now();
    int64_t next = INT64_MAX;
    for (const auto& [key, timer] : s.timers) {
        // A timer due at 1200 gives 50 when the clock reads 1150, and 0 once it is due; -1 above
        // means that there is no timer.
        next = std::min(next, timer.dueMs > now ? static_cast<int64_t>(timer.dueMs - now) : 0);
    }
    return next;
}

IHostQueueDriver* HostMessageQueue::SetDriver(IHostQueueDriver* driver) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // A wake given to the previous driver does not count for the new one, so the next piece of
    // work wakes it. Work already queued does not wake it by itself.
    state_->driverWoken = false;
    return std::exchange(state_->driver, driver);
}

void HostMessageQueue::SetClock(IHostClock* clock) {
    IHostClock* next = clock ? clock : &HostSteadyClock::Instance();
    // The clock replaced is still called below, so it must outlive this call. It is not owned, and
    // null brings back the steady clock.
    IHostClock* previous = state_->clock.exchange(next);
    if (previous != next) {
        previous->SetAdvanceListener({});
    }
    // Timer limits are computed from this clock, so when it reports an advance the waiting thread
    // must return and look at the timers again.
    next->SetAdvanceListener([this] { WakeWaiters(); });
}

IHostClock& HostMessageQueue::Clock() const {
    return *state_->clock.load();
}

void HostMessageQueue::ResetForTesting() {
    State& s = *state_;
    // Declared outside the locked block, so payload destructors run with the mutex free; one that
    // used the queue under the lock would deadlock.
    std::vector<HostMessage> dropped;
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        s.posts.RemoveIf([](const Posted&) { return true; }, dropped);
        // Starts at 1 because slot 0 is never used. The receivers and their handles stay open;
        // only what was queued for them goes, so the counts must be cleared along with the posts.
        for (uint32_t i = 1; i < s.slotsUsed; ++i) {
            s.chunks[i >> kChunkBits].load()->slots[i & (kChunkSize - 1)].pending.clear();
        }
        s.promptPosts = 0;
        for (SendRecord* record : s.sends) {
            s.Drop(record, HostSendStatus::NoWindow);
        }
        s.sends.clear();
        s.timers.clear();
        s.shuttingDown = false;
        s.driver = nullptr;
        s.driverWoken = false;
        s.wakeRequested = false;
    }
    SetClock(nullptr);
}
