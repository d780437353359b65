#include "browser/core/BbCommandScheduler.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "framework/XfApplication.h"
#include "platform/XpDCheck.h"
#include "platform/XpLog.h"
#include "platform/XpSingleLock.h"
#include "platform/XpThread.h"

// The worker's states:
//   idle     waiting on the queue's semaphore (one count per submission);
//   held     a command is popped and the run event is reset: waiting on the run event without
//            holding the execution lock, so a Pause(true) from any thread returns at once;
//   running  the execution lock is held and the command executes; Pause(true) waits for it;
//   ended    the stop flag was seen after a wake-up; queued commands are left for the queue's
//            destructor.
// The run event is tested again under the execution lock, so a pause that came between the
// wait and the lock holds the command rather than letting it run. The worker marks itself
// holding as it pops, under the hold lock, and unmarks itself after the command is deleted or
// handed to the pool, so a command is always queued, held or in the pool: the scheduler has
// drained when the queue is empty, nothing is held and the pool is idle.
//
// A decode command goes to the pool instead: before it pops any command the worker waits for a
// free pool thread (so the queue, where the views reorder and drop the reads, keeps every read
// not started yet), passes the run event and the execution lock as above, and hands the decode
// over. Any other command runs on the worker in queue order as before; unless RunsBesideDecodes
// lets it run beside the decodes, it first waits until the pool is idle, so a decode never reads
// a file that is being changed. Pause(true) waits for the pool as well; the pool's threads never
// take the execution lock.

BbCommandScheduler::BbCommandScheduler() : BbCommandScheduler(0) {}

BbCommandScheduler::BbCommandScheduler(size_t decodeThreads)
    : pool_(decodeThreads != 0 ? decodeThreads : BbDecodePool::DefaultThreadCount(), [this] {
          // A decode has ended: WaitUntilDrained looks again.
          { std::lock_guard<std::mutex> lock(holdMutex_); }
          holdEnded_.notify_all();
      }) {
    thread_ = XpThreadHandle::Start([this] { return WorkerLoop(); });
    if (thread_) {
        (void)thread_->LowerPriority();  // a refused step leaves the normal priority
        AddThread(thread_.Get());
        SetPriority(thread_->GetPriority());
    }
    if (XfApplication* application = XfGetApplication()) {
        manager_ = application->GetThreadGroupManager();
        manager_->Register(this);
    }
}

BbCommandScheduler::~BbCommandScheduler() {
    Stop();
}

int32_t BbCommandScheduler::Submit(std::unique_ptr<BbCommand> command, bool urgent) {
    if (!command) {
        return 0xC002;
    }
    if (urgent) {
        queue_.PushFront(std::move(command));
    } else {
        queue_.PushBack(std::move(command));
    }
    return 0;
}

bool BbCommandScheduler::IsDecode(int32_t type) {
    return type == kBbCmdReadFineThumbnail || type == kBbCmdReadLargeImage ||
           type == kBbCmdReadThumbForDiskCache;
}

bool BbCommandScheduler::RunsBesideDecodes(int32_t type) {
    // The thumbnail reads and the disk cache's bookkeeping neither change a file nor the tree,
    // and each decode has its own file access.
    return type == kBbCmdReadThumbnail || type == kBbCmdReadVideoThumbnails ||
           type == kBbCmdSaveDiskCache || type == kBbCmdReserveDiskCache ||
           type == kBbCmdCreateDiskCache;
}

void BbCommandScheduler::Pause(bool waitForRunning) {
    if (waitForRunning && BbDecodePool::CurrentIndex() < 0) {
        {
            XpSingleLock lock(&execLock_);
            runEvent_.SetSignaled(false);
        }
        pool_.WaitUntilIdle();
    } else {
        runEvent_.SetSignaled(false);
    }
}

void BbCommandScheduler::Resume() {
    runEvent_.SetSignaled(true);
}

void BbCommandScheduler::Stop() {
    // The manager may change the priority of the group's thread until it is unregistered; the
    // join deletes that thread, so the group leaves the manager first.
    if (manager_ != nullptr) {
        manager_->Unregister(this);
        manager_ = nullptr;
    }
    if (!thread_) {
        return;
    }
    stop_ = true;
    runEvent_.SetSignaled(true);
    (void)queue_.GetSemaphore().Unlock();  // fails only at its maximum: the worker wakes anyway
    (void)thread_.Join();  // the worker's result is 0; on the worker itself it stays held
    pool_.Stop();
}

void BbCommandScheduler::RunHeld(std::unique_ptr<BbCommand> command) {
    const bool decode = IsDecode(command->GetType());
    if (!decode && !RunsBesideDecodes(command->GetType())) {
        pool_.WaitUntilIdle();
    }
    for (;;) {
        (void)runEvent_.Lock();
        XpSingleLock lock(&execLock_);
        if (runEvent_.TryLock() != 0 && !stop_) {
            continue;  // paused again between the wait and the lock
        }
        if (decode) {
            pool_.Dispatch(std::move(command));
            return;
        }
        try {
            command->Execute();
        } catch (...) {
            // A failing command never stops the worker; it has no result to give, so the log
            // tells which kind of command failed and why.
            char type[16];
            std::snprintf(type, sizeof type, "0x%04x", static_cast<unsigned>(command->GetType()));
            XpLogCaughtException(std::string("browser command of type ") + type + " failed");
        }
        command.reset();
        return;
    }
}

uint32_t BbCommandScheduler::WorkerLoop() {
    (void)queue_.GetSemaphore().Lock();
    while (!stop_) {
        pool_.WaitForFreeThread();
        // Popped and held in one step: a wake-up for a command deleted from the queue holds
        // nothing, so a drained scheduler never counts one again.
        std::unique_ptr<BbCommand> command;
        {
            std::lock_guard<std::mutex> lock(holdMutex_);
            command = queue_.Pop();
            holding_ = command != nullptr;
        }
        if (command) {
            RunHeld(std::move(command));
            SetHolding(false);
        }
        (void)queue_.GetSemaphore().Lock();
    }
    return 0;
}

void BbCommandScheduler::SetHolding(bool holding) {
    {
        std::lock_guard<std::mutex> lock(holdMutex_);
        holding_ = holding;
    }
    if (!holding) {
        holdEnded_.notify_all();
    }
}

size_t BbCommandScheduler::GetOutstandingCount() {
    std::lock_guard<std::mutex> lock(holdMutex_);
    return queue_.GetCount() + (holding_ ? 1 : 0) + pool_.GetBusyCount();
}

bool BbCommandScheduler::WaitUntilDrained(std::chrono::milliseconds limit) {
    XP_DCHECK(!thread_.IsCurrentThread());
    // Commands deleted from the queue without running end no hold: the queue is looked at
    // again at least every 10 ms.
    constexpr std::chrono::milliseconds kLookAgain{10};
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock<std::mutex> lock(holdMutex_);
    while (holding_ || queue_.GetCount() != 0 || pool_.GetBusyCount() != 0) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return false;
        }
        (void)holdEnded_.wait_for(
            lock, std::min<std::chrono::steady_clock::duration>(kLookAgain, deadline - now));
    }
    return true;
}
