// The picture decodes of the browser commands on threads of their own, at most one per core: the
// scheduler's worker hands a decode command over once a thread is free and goes on with the queue,
// so the decodes of a shown folder run side by side. Threads are started as decodes come, and run
// one priority step below normal like the worker
// (they stay out of the worker's priority group, whose thread list is fixed once it is registered).
// Dispatch and WaitForFreeThread belong to the scheduler's worker; WaitUntilIdle, GetBusyCount and
// CurrentIndex are safe from any thread; Stop and the destructor belong to the owner (the
// scheduler).
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "browser/core/BbCommand.h"
#include "platform/XpThreadHandle.h"

class BbDecodePool {
  public:
    // One thread per core the machine reports, at least one.
    static size_t DefaultThreadCount();

    // `onFinished` is called on the pool thread after every command the pool ran and deleted.
    BbDecodePool(size_t threads, std::function<void()> onFinished);
    ~BbDecodePool();
    BbDecodePool(const BbDecodePool&) = delete;
    BbDecodePool& operator=(const BbDecodePool&) = delete;

    size_t GetThreadCount() const { return limit_; }
    // The index (0 .. GetThreadCount() - 1) of the pool thread that calls, -1 on any other thread.
    static int32_t CurrentIndex();

    // Waits until a thread can take a command at once.
    void WaitForFreeThread();
    // Runs the command on a free thread (after WaitForFreeThread); a command that throws is
    // logged and deleted like any other.
    void Dispatch(std::unique_ptr<BbCommand> command);
    // Waits until no command is running on the pool (at once on a pool thread: it is running).
    void WaitUntilIdle();
    // The commands handed over and not finished yet.
    size_t GetBusyCount();
    // Lets the running commands end, then ends the threads. Safe to call twice.
    void Stop();

  private:
    uint32_t ThreadLoop(int32_t index);

    const size_t limit_;
    std::function<void()> onFinished_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::unique_ptr<BbCommand>> waiting_;  // handed over, not taken by a thread yet
    size_t busy_ = 0;                                 // handed over and not finished
    size_t idleThreads_ = 0;
    bool stop_ = false;
    std::vector<XpThreadHandle> threads_;
};
