// The content-command thread: one low-priority worker that runs the content commands one at a
// time in queue order, with the queue rules of the command kinds (a check stops the running and
// queued scans, a folder refresh is not queued twice, a folder deletion stops what runs, runs
// first and lets the interrupted command start again afterwards). HxStartContentCmdThread,
// HxStopContentCmdThread and HxContentCmdThreadPost are its whole outside interface; they and the
// submitter are safe from any thread. The UI thread never waits for a running command: a
// deletion is queued at the front instead of being run by the poster, and stopping the thread
// waits at most a second for a command blocked in I/O.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>

#include "contentdb/HxContentCmd.h"
#include "framework/IXfNotificationObserver.h"
#include "platform/XpSemaphore.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpThreadHandle.h"

class HxContentCmdThread;

// Applies the queue rules of the kinds to a new command.
class HxContentCmdSubmitter {
  public:
    explicit HxContentCmdSubmitter(HxContentCmdThread* thread) : thread_(thread) {}

    // False when the command was not taken (the thread is not running); it is released then.
    [[nodiscard]] bool Submit(const XpSharedPtr<HxContentCmd>& command);

  private:
    HxContentCmdThread* thread_;
};

class HxContentCmdThread : public IXfNotificationObserver {
  public:
    // How long Stop waits for a running command to return after it was asked to stop.
    static constexpr int kStopWaitMilliseconds = 1000;

    HxContentCmdThread();
    // Stops the thread when it runs; queued commands are released without running.
    ~HxContentCmdThread() override;
    HxContentCmdThread(const HxContentCmdThread&) = delete;
    HxContentCmdThread& operator=(const HxContentCmdThread&) = delete;

    // Starts the worker at the lowest priority; false when it cannot be started.
    [[nodiscard]] bool Start();
    // Asks the running command to stop and ends the worker: joined when it ends within
    // kStopWaitMilliseconds, else left to end on its own (a command blocked in a system call
    // on a hung file system) with the state it uses, and never waited for again.
    void Stop();
    bool IsRunning() const;

    // Queue operations; each releases the semaphore once. The caller holds the queue lock.
    void PushBack(const XpSharedPtr<HxContentCmd>& command);
    void PushFront(const XpSharedPtr<HxContentCmd>& command);
    void CancelCurrent();
    // A cancel request (20027) of a progress dialog of the content document stops the running
    // command; never marks the notification handled.
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override;

    // The submitter's rules, under the queue lock.
    bool SubmitWithRules(const XpSharedPtr<HxContentCmd>& command);

    // Tests: the next Start fails as if the system refused the thread.
    static void FailNextStartForTesting();
    // Tests: the number of queued commands.
    size_t GetQueueSizeForTesting();

  private:
    // What the worker uses; shared with it, so that a worker left behind by Stop never touches
    // a destroyed thread object.
    struct State;

    static uint32_t Loop(const std::shared_ptr<State>& state);
    // Puts the interrupted command back after the deletions at the front (the thread, after
    // its Execute returned).
    static void RequeueInterrupted(State& state, const XpSharedPtr<HxContentCmd>& command);

    XpThreadHandle thread_;
    std::shared_ptr<State> state_;
};

// Starts the thread and registers it on the bus; true when it runs (or already ran).
[[nodiscard]] bool HxStartContentCmdThread();
// Drops later posts, stops the thread and releases what was queued.
void HxStopContentCmdThread();
// Hands the command to the thread's rules; false, and the command released without running,
// when no thread runs (never started, failed to start, or stopped).
[[nodiscard]] bool HxContentCmdThreadPost(XpSharedPtr<HxContentCmd> command);
