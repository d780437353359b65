// The one message queue of the user-interface thread: messages posted to receivers by handle,
// sends that block their thread until the UI thread has handled them, timers per (handle, id),
// and the table of live handles. Posts are kept in one FIFO across all receivers; a batch of
// dispatch serves the waiting sends first, then the posts that were queued when it began, then
// the timers that are due, so that a thread that posts without pause cannot starve the rest.
// A handle's release purges its posts, sends and timers under the queue's lock, so no message
// reaches a receiver that is gone; the payloads of dropped messages are destroyed. After
// BeginShutdown, cross-thread sends fail at once (the threads that send may then be joined),
// while a send whose handler has started always completes.
//
// Threads: Post, PostCall, IsPending, Send, SetTimer, KillTimer, IsAlive, BeginShutdown and
// WakeWaiters are safe from any thread. OpenHandle, CloseHandle, the Dispatch functions and
// WaitForWork belong to the UI thread (HostUiWait::SetUiThread); debug builds assert it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "host/uicore/HostMessage.h"
#include "host/uicore/HostWindowHandle.h"

class HostMessageTarget;
class IHostClock;

enum class HostSendStatus {
    Handled,       // the handler ran; value is its result
    NoWindow,      // the receiver did not exist or went away before its handler started
    ShuttingDown,  // BeginShutdown came first
};

struct HostSendResult {
    HostSendStatus status = HostSendStatus::NoWindow;
    intptr_t value = 0;
};

// What a dispatch or a wait takes. Sends are always taken.
class HostMessageFilter {
  public:
    // Sends, posts and due timers.
    static constexpr HostMessageFilter All() { return HostMessageFilter(Kind::All); }
    // Sends, and posts in the bus's prompt range (HostMsg::kPromptFirst to kPromptLast).
    static constexpr HostMessageFilter Prompts() { return HostMessageFilter(Kind::Prompts); }
    // Sends only.
    static constexpr HostMessageFilter Sends() { return HostMessageFilter(Kind::Sends); }

    constexpr bool TakesPost(uint32_t id) const {
        return kind_ == Kind::All || (kind_ == Kind::Prompts && HostMsg::IsPrompt(id));
    }
    constexpr bool TakesAllPosts() const { return kind_ == Kind::All; }
    constexpr bool TakesPrompts() const { return kind_ != Kind::Sends; }
    constexpr bool TakesTimers() const { return kind_ == Kind::All; }

  private:
    enum class Kind { All, Prompts, Sends };
    constexpr explicit HostMessageFilter(Kind kind) : kind_(kind) {}
    Kind kind_;
};

// The event loop that runs the UI thread (Qt's, or a test's). Wake is called on any thread,
// outside the queue's lock, when work arrives that the loop does not know of yet (a post, a
// send, a timer started or a clock advanced); the loop then has the UI thread call
// DispatchBatch, and arms its timer for MillisecondsToNextTimer.
class IHostQueueDriver {
  public:
    virtual ~IHostQueueDriver() = default;
    virtual void Wake() = 0;
};

class HostMessageQueue {
  public:
    static HostMessageQueue& Instance();

    HostMessageQueue(const HostMessageQueue&) = delete;
    HostMessageQueue& operator=(const HostMessageQueue&) = delete;

    // Handles (UI thread). Messages reach the target's OnMessage from OpenHandle until
    // CloseHandle, which drops everything still queued for it.
    HostWindowHandle OpenHandle(HostMessageTarget& target);
    void CloseHandle(HostWindowHandle handle);
    bool IsAlive(HostWindowHandle handle) const;

    // Queues a message; false (and the payload destroyed) when the receiver does not exist.
    bool Post(HostWindowHandle to, uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0,
              HostPayload payload = {});
    // Runs `call` on the UI thread, in the order of the posts, while `to` exists.
    bool PostCall(HostWindowHandle to, std::function<void()> call);
    // True while a message (to, id) posted earlier waits in the queue; a message counts until
    // it is taken for dispatch, before its handler runs.
    bool IsPending(HostWindowHandle to, uint32_t id) const;
    // On the UI thread a direct call of the receiver's handler. From another thread: queues the
    // message, wakes the UI thread and blocks until the handler has returned.
    HostSendResult Send(HostWindowHandle to, uint32_t id, uintptr_t wParam = 0, intptr_t lParam = 0,
                        HostPayload payload = {});

    // Starts or restarts timer `id` of the receiver: due `periodMs` from now (at least 10 ms),
    // then each period counted from its last delivery; at most one firing waits at a time. The
    // firing is a kTimer message (wParam the id) or a call of `procedure` with the id. False
    // when the receiver does not exist.
    bool SetTimer(HostWindowHandle to, uint32_t id, uint32_t periodMs,
                  std::function<void(uint32_t)> procedure = {});
    // False when no such timer runs.
    bool KillTimer(HostWindowHandle to, uint32_t id);

    // Queued and later cross-thread sends fail with ShuttingDown.
    void BeginShutdown();
    bool IsShuttingDown() const;

    // UI thread: serves every waiting send, then at most one post the filter takes, or, when
    // nothing else was dispatched and the filter takes timers, one due timer. True when
    // anything was dispatched.
    bool DispatchOne(HostMessageFilter filter = HostMessageFilter::All());
    // UI thread: sends, the posts queued at entry (with the sends that arrive in between), then
    // the timers due at that moment. True when anything was dispatched. Wakes the driver again
    // when work is left.
    bool DispatchBatch();
    // True when work the filter takes is waiting: a send, a post, a due timer.
    bool HasWork(HostMessageFilter filter = HostMessageFilter::All()) const;
    // UI thread: returns when work the filter takes waits, after WakeWaiters, or after `max`.
    void WaitForWork(std::chrono::milliseconds max,
                     HostMessageFilter filter = HostMessageFilter::All());
    // Wakes WaitForWork and the driver (an answer was given, the clock moved).
    void WakeWaiters();
    // Milliseconds of the queue's clock until the earliest timer is due, 0 when one is, -1
    // when none runs.
    int64_t MillisecondsToNextTimer() const;

    // Installs the loop's driver (null: none) and returns the previous one.
    IHostQueueDriver* SetDriver(IHostQueueDriver* driver);
    // Timers and message times follow this clock (null: the steady clock). Set it while no
    // timer runs.
    void SetClock(IHostClock* clock);
    IHostClock& Clock() const;

    // Drops every post, send and timer, ends shutdown, and restores the steady clock and no
    // driver. Handles stay as they are.
    void ResetForTesting();

  private:
    HostMessageQueue();
    ~HostMessageQueue();
    // The handler of a message: the queue runs kCall itself, the target handles the rest.
    static intptr_t Deliver(HostMessageTarget& target, HostMessage& message);
    struct State;
    std::unique_ptr<State> state_;
};
