// The content-command thread: one low-priority worker that runs the content commands one at a
// time in queue order, with the queue rules of the command kinds (a check stops the running and
// queued scans, a folder refresh is not queued twice, a folder deletion stops what runs, runs
// first and lets the interrupted command start again afterwards). HxStartContentCmdThread,
// HxStopContentCmdThread and HxContentCmdThreadPost are its whole outside interface; they and the
// submitter are safe from any thread. The UI thread never waits for a running command: a
// deletion is queued at the front instead of being run by the poster.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>

#include "contentdb/HxContentCmd.h"
#include "framework/IXfNotificationObserver.h"
#include "platform/XpSemaphore.h"
#include "platform/XpSharedPtr.h"

class XpThread;
class HxContentCmdThread;

// Applies the queue rules of the kinds to a new command.
class HxContentCmdSubmitter {
  public:
    explicit HxContentCmdSubmitter(HxContentCmdThread* thread) : thread_(thread) {}

    // False when the command was not taken (the thread is not running); it is released then.
    bool Submit(const XpSharedPtr<HxContentCmd>& command);

  private:
    HxContentCmdThread* thread_;
};

class HxContentCmdThread : public IXfNotificationObserver {
  public:
    HxContentCmdThread();
    // Stops the thread when it runs; queued commands are released without running.
    ~HxContentCmdThread() override;
    HxContentCmdThread(const HxContentCmdThread&) = delete;
    HxContentCmdThread& operator=(const HxContentCmdThread&) = delete;

    // Starts the worker at the lowest priority; false when it cannot be started.
    bool Start();
    // Asks the running command to stop, ends the worker and joins it.
    void Stop();
    bool IsRunning() const;

    // Queue operations; each releases the semaphore once.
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
    uint32_t Loop();
    // Puts the interrupted command back after the deletions at the front (the thread, after
    // its Execute returned).
    void RequeueInterrupted(const XpSharedPtr<HxContentCmd>& command);

    XpThread* thread_ = nullptr;
    std::atomic<bool> stop_{false};

    std::mutex queueLock_;
    std::list<XpSharedPtr<HxContentCmd>> queue_;
    XpSemaphore semaphore_{0, XpSemaphore::kNoMaximum};

    std::mutex currentLock_;  // guards current_ and requeueCurrent_
    XpSharedPtr<HxContentCmd> current_;
    bool requeueCurrent_ = false;
};

// Starts the thread and registers it on the bus; true when it runs (or already ran).
bool HxStartContentCmdThread();
// Drops later posts, stops the thread and releases what was queued.
void HxStopContentCmdThread();
// Hands the command to the thread's rules; false, and the command released without running,
// when no thread runs (never started, failed to start, or stopped).
bool HxContentCmdThreadPost(XpSharedPtr<HxContentCmd> command);
