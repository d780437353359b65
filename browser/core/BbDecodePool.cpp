/*
 * Runs commands on threads started on demand, up to limit_. Dispatch queues a command in waiting_
 * and raises busy_; ThreadLoop takes it out, runs and deletes it, lowers busy_ and then calls
 * onFinished_. One mutex guards the queue, the counters and the stop flag, and one condition
 * variable serves the pool threads, WaitForFreeThread and WaitUntilIdle alike. After Stop,
 * Dispatch drops new commands, while those already queued still run.
 */
#include "browser/core/BbDecodePool.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>

#include "platform/XpLog.h"

namespace {

thread_local int32_t tPoolIndex = -1;

}  // namespace

size_t BbDecodePool::DefaultThreadCount() {
    // hardware_concurrency may report 0 when the count is unknown; the pool then gets one thread.
    return std::max<size_t>(1, std::thread::hardware_concurrency());
}

BbDecodePool::BbDecodePool(size_t threads, std::function<void()> onFinished)
    : limit_(std::max<size_t>(1, threads)), onFinished_(std::move(onFinished)) {
    threads_.reserve(limit_);
}

BbDecodePool::~BbDecodePool() {
    Stop();
}

int32_t BbDecodePool::CurrentIndex() {
    return tPoolIndex;
}

void BbDecodePool::WaitForFreeThread() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return busy_ < limit_ || stop_; });
}

void BbDecodePool::Dispatch(std::unique_ptr<BbCommand> command) {
    if (!command) {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) {
            return;  // deleted unrun, as queued commands are at a stop
        }
        // Idle threads are weighed against queued commands, since a notified thread still counts
        // as idle until it wakes. With one idle thread and one command waiting, 1 < 2 starts
        // another thread.
        if (idleThreads_ < waiting_.size() + 1 && threads_.size() < limit_) {
            const auto index = static_cast<int32_t>(threads_.size());
            XpThreadHandle thread =
                XpThreadHandle::Start([this, index] { return ThreadLoop(index); });
            if (thread) {
                (void)thread->LowerPriority();  // a refused step leaves the normal priority
                threads_.push_back(std::move(thread));
            }
        }
        if (!threads_.empty()) {
            ++busy_;
            waiting_.push_back(std::move(command));
        }
    }
    if (command) {
        // No thread could be started: the decode runs here, as it did before there was a pool.
        command->Execute();
        return;
    }
    changed_.notify_all();
}

void BbDecodePool::WaitUntilIdle() {
    // The caller's own command counts in busy_, so waiting here would never end.
    if (tPoolIndex >= 0) {
        return;
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return busy_ == 0; });
}

size_t BbDecodePool::GetBusyCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return busy_;
}

void BbDecodePool::Stop() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stop_) {
            return;
        }
        stop_ = true;
    }
    changed_.notify_all();
    // Joined without the mutex, which the threads need to finish.
    for (XpThreadHandle& thread : threads_) {
        (void)thread.Join();
    }
    threads_.clear();
}

uint32_t BbDecodePool::ThreadLoop(int32_t index) {
    tPoolIndex = index;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idleThreads_;
        changed_.wait(lock, [this] { return !waiting_.empty() || stop_; });
        --idleThreads_;
        if (waiting_.empty()) {
            return 0;  // stopped with nothing left to run
        }
        std::unique_ptr<BbCommand> command = std::move(waiting_.front());
        waiting_.pop_front();
        lock.unlock();
        try {
            command->Execute();
        } catch (...) {
            char type[16];
            std::snprintf(type, sizeof type, "0x%04x", static_cast<unsigned>(command->GetType()));
            XpLogCaughtException(std::string("browser decode of type ") + type + " failed");
        }
        // Deleted before busy_ falls, so WaitUntilIdle returns only once the commands are gone
        // too.
        command.reset();
        lock.lock();
        --busy_;
        lock.unlock();
        changed_.notify_all();
        if (onFinished_) {
            onFinished_();
        }
        lock.lock();
    }
}
