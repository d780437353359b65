// The waiting browser commands in five priority classes, served top to bottom: 0x500, 0x400,
// 0x300 (the read queue), 0x200 and every other class; first in, first out within a class. A
// semaphore counts submissions for the worker. Every operation is safe from any thread.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "browser/core/BbCommand.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSemaphore.h"
#include "platform/XpSharedPtr.h"

class BbContentsVector;

class BbCommandQueue {
  public:
    static constexpr int kQueueCount = 5;
    static constexpr int kReadQueue = 2;
    static constexpr int kDiskCacheQueue = 4;

    BbCommandQueue() = default;
    virtual ~BbCommandQueue();

    BbCommandQueue(const BbCommandQueue&) = delete;
    BbCommandQueue& operator=(const BbCommandQueue&) = delete;

    // The queue number (0 to 4) of a type code.
    static int QueueOf(int32_t type);

    // Appends the command to its class, or deletes it when it IsSameAs the last command queued
    // there; counts the submission in both cases. A null command is ignored.
    void PushBack(std::unique_ptr<BbCommand> command);
    // Puts the command at the front of its class, without a duplicate test, and counts it.
    void PushFront(std::unique_ptr<BbCommand> command);
    // The front command of the first non-empty class; null when all are empty.
    std::unique_ptr<BbCommand> Pop();
    // Whether that queue (0 to 4) holds a command.
    bool HasClassCommands(int queue);
    // The front command of that queue (0 to 4), or null.
    std::unique_ptr<BbCommand> PopFromClass(int queue);

    // Deletes every command of the read queue.
    void ClearReadCommands();
    // Moves the read commands of that type to the front of the read queue, keeping the order
    // within the moved ones and within the rest.
    void RemoveReadCommandsIf(int32_t type);
    // Deletes the read commands whose target is one of the given contents objects (by
    // identity) and whose type is `type`, or any type when `type` is 0.
    void DeleteReadCommandsFor(const XpSharedPtr<BbContentsVector>& contents, int32_t type);
    // Deletes the read commands of that type.
    void DeleteReadCommandsIf(int32_t type);
    // Deletes the commands of that type, in its class, whose target is not kept by `keep`.
    void DeleteCommandsUnless(int32_t type, const std::function<bool(const BbContents*)>& keep);

    // The number of commands in all five queues.
    size_t GetCount();
    // The number of commands in that queue (0 to 4).
    size_t GetCountForTesting(int queue);
    // The type codes of that queue, front first.
    std::deque<int32_t> GetTypesForTesting(int queue);

    // The submission count that the scheduler's worker waits on.
    XpSemaphore& GetSemaphore() { return semaphore_; }

  private:
    using Queue = std::deque<std::unique_ptr<BbCommand>>;

    XpCriticalSection lock_;  // guards the five queues
    XpSemaphore semaphore_{0, XpSemaphore::kNoMaximum};
    Queue queues_[kQueueCount];
};
