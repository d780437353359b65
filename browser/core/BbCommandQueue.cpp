/*
 * Sorts waiting commands into five deques by the class bits of their type and hands them out from
 * the lowest-numbered deque that isn't empty. PushBack and PushFront store a command under the
 * lock and then raise the semaphore, on which the consumer waits before it calls Pop. Dropped
 * duplicates are counted too, and the delete operations don't lower the count, so a wake-up can
 * find the queue empty and Pop must be allowed to return null.
 */
#include "browser/core/BbCommandQueue.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "browser/core/BbContents.h"
#include "platform/XpSingleLock.h"

// Commands taken out of a queue are deleted after the queue lock is released: their
// destructors release contents, whose own locks must not be taken under the queue's lock.

BbCommandQueue::~BbCommandQueue() {
    // Takes no lock, so no other thread may still be using the queue.
    for (Queue& queue : queues_) {
        queue.clear();
    }
}

int BbCommandQueue::QueueOf(int32_t type) {
    // The low byte plays no part: 0x304 gives 0x300 and queue 2, while 0x103 gives 0x100 and falls
    // to queue 4.
    switch (type & 0xFF00) {
        case 0x500:
            return 0;
        case 0x400:
            return 1;
        case 0x300:
            return 2;
        case 0x200:
            return 3;
        default:
            return 4;
    }
}

void BbCommandQueue::PushBack(std::unique_ptr<BbCommand> command) {
    if (!command) {
        return;
    }
    std::unique_ptr<BbCommand> dropped;
    {
        XpSingleLock lock(&lock_);
        Queue& queue = queues_[QueueOf(command->GetType())];
        // Only the last command of the class is compared, so an equal one further ahead doesn't
        // stop this one from being queued.
        if (!queue.empty() && command->IsSameAs(*queue.back())) {
            dropped = std::move(command);
        } else {
            queue.push_back(std::move(command));
        }
    }
    (void)semaphore_.Unlock();  // an unbounded semaphore: its release cannot fail
}

void BbCommandQueue::PushFront(std::unique_ptr<BbCommand> command) {
    if (!command) {
        return;
    }
    {
        XpSingleLock lock(&lock_);
        // Urgent commands of one class come out in reverse: after pushing A and then B, B is
        // popped first.
        queues_[QueueOf(command->GetType())].push_front(std::move(command));
    }
    (void)semaphore_.Unlock();  // an unbounded semaphore: its release cannot fail
}

std::unique_ptr<BbCommand> BbCommandQueue::Pop() {
    XpSingleLock lock(&lock_);
    // The scan restarts at queue 0 on each call, so a lower class waits as long as a higher one
    // has commands.
    for (Queue& queue : queues_) {
        if (!queue.empty()) {
            std::unique_ptr<BbCommand> command = std::move(queue.front());
            queue.pop_front();
            return command;
        }
    }
    return nullptr;
}

// The answer can be outdated once the lock is released, so a caller must still expect null from
// PopFromClass.
bool BbCommandQueue::HasClassCommands(int queue) {
    if (queue < 0 || queue >= kQueueCount) {
        return false;
    }
    XpSingleLock lock(&lock_);
    return !queues_[queue].empty();
}

std::unique_ptr<BbCommand> BbCommandQueue::PopFromClass(int queue) {
    if (queue < 0 || queue >= kQueueCount) {
        return nullptr;
    }
    XpSingleLock lock(&lock_);
    if (queues_[queue].empty()) {
        return nullptr;
    }
    std::unique_ptr<BbCommand> command = std::move(queues_[queue].front());
    queues_[queue].pop_front();
    return command;
}

void BbCommandQueue::ClearReadCommands() {
    Queue dropped;
    {
        XpSingleLock lock(&lock_);
        // The swap keeps the locked part short; the commands die with the local queue after the
        // inner block.
        dropped.swap(queues_[kReadQueue]);
    }
}

void BbCommandQueue::RemoveReadCommandsIf(int32_t type) {
    XpSingleLock lock(&lock_);
    Queue& queue = queues_[kReadQueue];
    // Deletes nothing. The partition must be stable to keep first in, first out: 0x304, 0x305,
    // 0x306, 0x305 with type 0x305 becomes 0x305, 0x305, 0x304, 0x306.
    std::stable_partition(queue.begin(), queue.end(), [type](const std::unique_ptr<BbCommand>& c) {
        return c->GetType() == type;
    });
}

void BbCommandQueue::DeleteReadCommandsIf(int32_t type) {
    Queue dropped;
    {
        XpSingleLock lock(&lock_);
        Queue kept;
        for (std::unique_ptr<BbCommand>& command : queues_[kReadQueue]) {
            (command->GetType() == type ? dropped : kept).push_back(std::move(command));
        }
        // The loop has left only null pointers in the old queue, so destroying it under the lock
        // deletes no command.
        queues_[kReadQueue].swap(kept);
    }
}

void BbCommandQueue::DeleteCommandsUnless(int32_t type,
                                          const std::function<bool(const BbContents*)>& keep) {
    Queue dropped;  // deleted after the lock is released
    {
        XpSingleLock lock(&lock_);
        Queue& queue = queues_[QueueOf(type)];
        Queue kept;
        for (std::unique_ptr<BbCommand>& command : queue) {
            // `keep` runs under the queue's lock, and only for commands of the given type. It gets
            // null for a command without a target, and the pointer is guaranteed only during the
            // call.
            const bool drop =
                command->GetType() == type && !keep(command->GetTargetContents().get());
            (drop ? dropped : kept).push_back(std::move(command));
        }
        queue.swap(kept);
    }
}

void BbCommandQueue::DeleteReadCommandsFor(const XpSharedPtr<BbContentsVector>& contents,
                                           int32_t type) {
    if (!contents || contents->empty()) {
        return;
    }
    Queue dropped;
    {
        XpSingleLock lock(&lock_);
        Queue kept;
        for (std::unique_ptr<BbCommand>& command : queues_[kReadQueue]) {
            const XpSharedPtr<BbContents> target = command->GetTargetContents();
            const bool typeMatches = type == 0 || command->GetType() == type;
            // A command without a target never matches, even if the given list holds an empty
            // pointer.
            const bool targetMatches = target && std::any_of(contents->begin(), contents->end(),
                                                             [&](const XpSharedPtr<BbContents>& c) {
                                                                 return c.get() == target.get();
                                                             });
            (typeMatches && targetMatches ? dropped : kept).push_back(std::move(command));
        }
        queues_[kReadQueue].swap(kept);
    }
}

size_t BbCommandQueue::GetCount() {
    // One lock spans all five sizes, so a command can't be missed or counted twice while the sum
    // is made.
    XpSingleLock lock(&lock_);
    size_t count = 0;
    for (const Queue& queue : queues_) {
        count += queue.size();
    }
    return count;
}

// The index isn't checked here, so it must be 0 to 4.
size_t BbCommandQueue::GetCountForTesting(int queue) {
    XpSingleLock lock(&lock_);
    return queues_[queue].size();
}

std::deque<int32_t> BbCommandQueue::GetTypesForTesting(int queue) {
    XpSingleLock lock(&lock_);
    std::deque<int32_t> types;
    for (const std::unique_ptr<BbCommand>& command : queues_[queue]) {
        types.push_back(command->GetType());
    }
    return types;
}
