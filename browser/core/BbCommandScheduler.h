// The one worker thread of the browser commands: it takes the next command of the queue, waits
// while the scheduler is paused, executes it and deletes it, one at a time, one priority step
// below normal. The picture decodes (fine thumbnails, large images and the disk cache's own reads
// of pictures) are the exception: the worker hands each to the decode pool once a pool thread is
// free, so they run side by side. Every other command still runs on the worker, one at a time in
// queue order; the thumbnail reads and the disk cache's bookkeeping go on beside the decodes, and
// the rest (edits, creations, enumerations, tag and full-image reads) first waits until the
// decodes in flight have ended. Submit, Pause, Resume and GetOutstandingCount are safe from any
// thread, also from within a running command; WaitUntilDrained from any thread but the worker and
// the pool; Stop and the destructor belong to the owner (the browser core).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "browser/core/BbCommand.h"
#include "browser/core/BbCommandQueue.h"
#include "browser/core/BbDecodePool.h"
#include "framework/XfPriorityThreadGroup.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpManualEvent.h"
#include "platform/XpThreadHandle.h"

class BbCommandScheduler : public XfPriorityThreadGroup {
  public:
    // The group type by which a thread-group manager tells scheduler groups apart.
    static constexpr int32_t kGroupType = 0x42624353;

    // Starts the worker and registers with the application's thread-group manager when there
    // is an application.
    BbCommandScheduler();
    // With that many decode threads (0: one per core).
    explicit BbCommandScheduler(size_t decodeThreads);
    ~BbCommandScheduler() override;

    int32_t GetType() const override { return kGroupType; }

    // Queues the command: at the front of its class when urgent, else at the back (where a
    // duplicate of the last command of its class is deleted). 0xC002 for a null command, else
    // 0 also when the command was dropped.
    int32_t Submit(std::unique_ptr<BbCommand> command, bool urgent);

    // Holds the next command before it runs. With waitForRunning it returns only after a
    // command that is executing has finished, the decodes in flight included; it never waits
    // for a command that is only popped and held by an earlier pause. From within a running
    // command it returns at once.
    void Pause(bool waitForRunning);
    void Resume();
    // Ends the worker: a command held by a pause runs first, queued commands stay queued (and
    // are deleted with the scheduler). Safe to call twice.
    void Stop();

    BbCommandQueue& GetQueue() { return queue_; }
    // The most decodes that run at once.
    size_t GetDecodeThreadCount() const { return pool_.GetThreadCount(); }
    // Whether the command type is a picture decode, run on the decode pool.
    static bool IsDecode(int32_t type);
    // Whether the command type runs on the worker while decodes are in flight; every other one
    // waits until the pool is idle.
    static bool RunsBesideDecodes(int32_t type);

    // The commands not finished yet: those queued, the one the worker holds (waiting for a
    // resume, or executing) and the decodes in flight.
    size_t GetOutstandingCount();
    // Waits until no command is outstanding, at most `limit`: true when the scheduler drained.
    // The thumbnail and image reads of the views are such commands, so tests wait on this for
    // the pictures their views asked for.
    [[nodiscard]] bool WaitUntilDrained(std::chrono::milliseconds limit);

  private:
    uint32_t WorkerLoop();
    void RunHeld(std::unique_ptr<BbCommand> command);
    void SetHolding(bool holding);

    BbCommandQueue queue_;
    std::atomic<bool> stop_{false};
    XpManualEvent runEvent_{true};  // signalled while running, reset while paused
    std::mutex holdMutex_;          // guards holding_
    std::condition_variable holdEnded_;
    bool holding_ = false;        // the worker has woken for a command and not finished it
    XpCriticalSection execLock_;  // held by the worker while a command executes
    XpThreadHandle thread_;
    XfPriorityThreadGroupManager* manager_ = nullptr;  // not owned
    BbDecodePool pool_;                                // stopped before the queue goes
};
