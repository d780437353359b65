// States of the content-command thread:
//   not started --Start ok--> waiting --command queued--> running --Execute returned--> waiting
//   not started --Start refused--> failed: posts are refused (false) and released, nothing runs
//   waiting/running --Stop--> stopping: the running command is asked to stop, the loop ends at
//     its next wake-up without taking another command --ended within a second: joined--> stopped
//   stopping --still in a command after a second--> abandoned: the worker is detached with the
//     shared state it uses and ends on its own when the command returns; nothing waits for it.
//   Queued commands are released without running when the thread object goes.
// A command interrupted by a folder deletion goes from running back to queued (right after the
// deletions at the front of the queue), its stop request cleared, so it runs again from the start.
// Lock order: the process-wide start/stop lock, then the queue lock, then the current lock; the
// thread never takes the queue lock while it holds the current lock.

#include "contentdb/HxContentCmdThread.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxContentScanner.h"
#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "platform/XpLog.h"
#include "platform/XpThread.h"

namespace {

std::atomic<bool> g_failNextStart{false};

constexpr int kPriorityStepsDown = 15;

HxContentCmdAddRegisterFolder* AsAddCommand(const XpSharedPtr<HxContentCmd>& command) {
    return command && command->kind == HxContentCmdKind::kAddFolders
               ? dynamic_cast<HxContentCmdAddRegisterFolder*>(command.get())
               : nullptr;
}

HxContentCmdDeleteRegisterFolder* AsDeleteCommand(const XpSharedPtr<HxContentCmd>& command) {
    return command && command->kind == HxContentCmdKind::kRemoveFolders
               ? dynamic_cast<HxContentCmdDeleteRegisterFolder*>(command.get())
               : nullptr;
}

// Drops from the add command every folder that the deletion removes (paths in their normal form,
// compared with case, as the database compares folder paths).
void RemoveDeletedFolders(HxContentCmdAddRegisterFolder& add,
                          const HxContentCmdDeleteRegisterFolder& deletion) {
    std::vector<XpStringT> folders = add.GetFolders();
    const std::vector<XpStringT>& deleted = deletion.GetFolders();
    folders.erase(std::remove_if(folders.begin(), folders.end(),
                                 [&deleted](const XpStringT& folder) {
                                     for (const XpStringT& gone : deleted) {
                                         if (HxComparePaths(HxNormalizeFolderPath(folder),
                                                            HxNormalizeFolderPath(gone)) == 0) {
                                             return true;
                                         }
                                     }
                                     return false;
                                 }),
                  folders.end());
    add.SetFolders(folders);
}

}  // namespace

bool HxContentCmdSubmitter::Submit(const XpSharedPtr<HxContentCmd>& command) {
    return thread_ && command && thread_->SubmitWithRules(command);
}

struct HxContentCmdThread::State {
    std::atomic<bool> stop{false};

    std::mutex queueLock;
    std::list<XpSharedPtr<HxContentCmd>> queue;
    XpSemaphore semaphore{0, XpSemaphore::kNoMaximum};

    std::mutex currentLock;  // guards current and requeueCurrent
    XpSharedPtr<HxContentCmd> current;
    bool requeueCurrent = false;

    std::mutex endLock;  // guards ended
    std::condition_variable endChanged;
    bool ended = false;

    void PushBack(const XpSharedPtr<HxContentCmd>& command) {
        queue.push_back(command);
        (void)semaphore.Unlock();  // an unbounded semaphore: its release cannot fail
    }
    void CancelCurrent() {
        XpSharedPtr<HxContentCmd> running;
        {
            std::lock_guard<std::mutex> lock(currentLock);
            running = current;
        }
        if (running) {
            (void)running->Cancel();  // false once the command has ended: nothing left to stop
        }
    }
};

HxContentCmdThread::HxContentCmdThread() : state_(std::make_shared<State>()) {}

HxContentCmdThread::~HxContentCmdThread() {
    Stop();
    std::lock_guard<std::mutex> lock(state_->queueLock);
    state_->queue.clear();
}

bool HxContentCmdThread::Start() {
    if (thread_) {
        return true;
    }
    if (g_failNextStart.exchange(false)) {
        return false;
    }
    // A new state for every start: a worker abandoned by an earlier Stop keeps its own.
    if (state_->stop.load()) {
        state_ = std::make_shared<State>();
    }
    std::shared_ptr<State> state = state_;
    thread_ = XpThreadHandle::Start([state]() { return Loop(state); });
    if (!thread_) {
        return false;
    }
    for (int i = 0; i < kPriorityStepsDown; ++i) {
        (void)thread_->LowerPriority();  // a refused step leaves the priority as it is
    }
    return true;
}

void HxContentCmdThread::Stop() {
    if (!thread_) {
        return;
    }
    state_->stop.store(true);
    (void)state_->semaphore.Unlock();  // an unbounded semaphore: its release cannot fail
    state_->CancelCurrent();
    bool ended = false;
    {
        std::unique_lock<std::mutex> lock(state_->endLock);
        ended = state_->endChanged.wait_for(lock, std::chrono::milliseconds(kStopWaitMilliseconds),
                                            [this] { return state_->ended; });
    }
    if (ended) {
        // The loop has returned; the join only collects the thread.
        (void)thread_.Join();
    } else {
        thread_.Detach();  // the worker holds the state it still uses
    }
}

bool HxContentCmdThread::IsRunning() const {
    return thread_ && !state_->stop.load();
}

void HxContentCmdThread::PushBack(const XpSharedPtr<HxContentCmd>& command) {
    state_->PushBack(command);
}

void HxContentCmdThread::PushFront(const XpSharedPtr<HxContentCmd>& command) {
    state_->queue.push_front(command);
    (void)state_->semaphore.Unlock();  // an unbounded semaphore: its release cannot fail
}

void HxContentCmdThread::CancelCurrent() {
    state_->CancelCurrent();
}

int32_t HxContentCmdThread::OnNotify(XpSharedPtr<XfNotification> notification) {
    if (notification && notification->GetId() == kHxIdCancelRequest &&
        notification->GetDocument() == HxGetContentDocument()) {
        CancelCurrent();
    }
    return 0;
}

bool HxContentCmdThread::SubmitWithRules(const XpSharedPtr<HxContentCmd>& command) {
    State& state = *state_;
    std::lock_guard<std::mutex> lock(state.queueLock);
    if (!IsRunning()) {
        return false;
    }
    switch (command->kind) {
        case HxContentCmdKind::kConsistencyCheck: {
            // A check makes the scans before it stop; they still pass through the thread.
            for (const XpSharedPtr<HxContentCmd>& queued : state.queue) {
                switch (queued->kind) {
                    case HxContentCmdKind::kFirstRegistration:
                    case HxContentCmdKind::kStartupUpdate:
                    case HxContentCmdKind::kConsistencyCheck:
                    case HxContentCmdKind::kFolderRefresh:
                    case HxContentCmdKind::kAddFolders:
                        (void)queued->Cancel();  // false once it has ended
                        break;
                    default:
                        break;
                }
            }
            state.CancelCurrent();
            state.PushBack(command);
            return true;
        }
        case HxContentCmdKind::kFolderRefresh: {
            const auto* refresh =
                dynamic_cast<const HxContentCmdDBConsistencyForFolder*>(command.get());
            for (const XpSharedPtr<HxContentCmd>& queued : state.queue) {
                const auto* other =
                    dynamic_cast<const HxContentCmdDBConsistencyForFolder*>(queued.get());
                if (queued->kind == HxContentCmdKind::kFolderRefresh && refresh != nullptr &&
                    other != nullptr && other->GetKeywordID() == refresh->GetKeywordID()) {
                    return true;  // the same folder is refreshed once
                }
            }
            state.PushBack(command);
            return true;
        }
        case HxContentCmdKind::kRemoveFolders: {
            // The running command stops and runs again after the deletion; the deletion goes
            // to the front, so the poster never waits for the running command.
            {
                std::lock_guard<std::mutex> current(state.currentLock);
                if (state.current) {
                    state.requeueCurrent = true;
                    (void)state.current->Cancel();  // false once it has ended
                }
            }
            const HxContentCmdDeleteRegisterFolder* deletion = AsDeleteCommand(command);
            if (deletion != nullptr) {
                for (const XpSharedPtr<HxContentCmd>& queued : state.queue) {
                    if (HxContentCmdAddRegisterFolder* add = AsAddCommand(queued)) {
                        RemoveDeletedFolders(*add, *deletion);
                    }
                }
            }
            // After the deletions already waiting at the front, in posting order.
            auto position = state.queue.begin();
            while (position != state.queue.end() &&
                   (*position)->kind == HxContentCmdKind::kRemoveFolders) {
                ++position;
            }
            state.queue.insert(position, command);
            (void)state.semaphore.Unlock();  // an unbounded semaphore: its release cannot fail
            return true;
        }
        default:
            state.PushBack(command);
            return true;
    }
}

void HxContentCmdThread::RequeueInterrupted(State& state,
                                            const XpSharedPtr<HxContentCmd>& command) {
    command->ResetCancel();
    std::lock_guard<std::mutex> lock(state.queueLock);
    auto position = state.queue.begin();
    while (position != state.queue.end() && (*position)->kind == HxContentCmdKind::kRemoveFolders) {
        if (HxContentCmdAddRegisterFolder* add = AsAddCommand(command)) {
            if (const HxContentCmdDeleteRegisterFolder* deletion = AsDeleteCommand(*position)) {
                RemoveDeletedFolders(*add, *deletion);
            }
        }
        ++position;
    }
    state.queue.insert(position, command);
    (void)state.semaphore.Unlock();  // an unbounded semaphore: its release cannot fail
}

uint32_t HxContentCmdThread::Loop(const std::shared_ptr<State>& shared) {
    State& state = *shared;
    // Waits without limit; a failed wait only makes the loop look at the stop flag sooner.
    (void)state.semaphore.LockWithTimeout(-1);
    while (!state.stop.load()) {
        XpSharedPtr<HxContentCmd> command;
        {
            std::lock_guard<std::mutex> lock(state.queueLock);
            if (!state.queue.empty()) {
                command = state.queue.front();
                state.queue.pop_front();
            }
        }
        if (command) {
            {
                std::lock_guard<std::mutex> lock(state.currentLock);
                state.current = command;
                state.requeueCurrent = false;
            }
            try {
                command->Execute();
            } catch (...) {
                // A failed command ends here, told in the log; the thread goes on with the next.
                XpLogCaughtException("content command of kind " +
                                     std::to_string(static_cast<int32_t>(command->kind)) +
                                     " failed");
            }
            bool requeue = false;
            {
                std::lock_guard<std::mutex> lock(state.currentLock);
                requeue = state.requeueCurrent;
                state.requeueCurrent = false;
                state.current = XpSharedPtr<HxContentCmd>();
            }
            if (requeue && !state.stop.load()) {
                RequeueInterrupted(state, command);
            }
        }
        command = XpSharedPtr<HxContentCmd>();
        (void)state.semaphore.LockWithTimeout(-1);
    }
    {
        std::lock_guard<std::mutex> lock(state.endLock);
        state.ended = true;
    }
    state.endChanged.notify_all();
    return 0;
}

void HxContentCmdThread::FailNextStartForTesting() {
    g_failNextStart.store(true);
}

size_t HxContentCmdThread::GetQueueSizeForTesting() {
    std::lock_guard<std::mutex> lock(state_->queueLock);
    return state_->queue.size();
}

// ---- the process-wide thread ----

namespace {

std::mutex g_lock;
std::unique_ptr<HxContentCmdThread> g_thread;
std::unique_ptr<HxContentCmdSubmitter> g_submitter;

}  // namespace

bool HxStartContentCmdThread() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_thread) {
        return true;
    }
    auto thread = std::make_unique<HxContentCmdThread>();
    if (!thread->Start()) {
        // No submitter: every post is refused visibly instead of waiting in a dead queue.
        return false;
    }
    if (XfNotificationManager* bus = XfGetNotificationManager()) {
        bus->AddObserver(thread.get());
    }
    g_thread = std::move(thread);
    g_submitter = std::make_unique<HxContentCmdSubmitter>(g_thread.get());
    return true;
}

void HxStopContentCmdThread() {
    std::unique_ptr<HxContentCmdThread> thread;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        g_submitter.reset();
        thread = std::move(g_thread);
    }
    if (!thread) {
        return;
    }
    if (XfNotificationManager* bus = XfGetNotificationManager()) {
        bus->RemoveObserver(thread.get());
    }
    thread->Stop();
}

bool HxContentCmdThreadPost(XpSharedPtr<HxContentCmd> command) {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_submitter && g_submitter->Submit(command);
}
