// States of the content-command thread:
//   not started --Start ok--> waiting --command queued--> running --Execute returned--> waiting
//   not started --Start refused--> failed: posts are refused (false) and released, nothing runs
//   waiting/running --Stop--> stopping: the running command is asked to stop, the loop ends at
//     its next wake-up without taking another command --join--> stopped; queued commands are
//     released without running when the thread object goes.
// A command interrupted by a folder deletion goes from running back to queued (right after the
// deletions at the front of the queue), its stop request cleared, so it runs again from the start.
// Lock order: the process-wide start/stop lock, then the queue lock, then the current lock; the
// thread never takes the queue lock while it holds the current lock.

#include "contentdb/HxContentCmdThread.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>

#include "contentdb/HxContentNotifications.h"
#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "platform/XpThread.h"

namespace {

std::atomic<bool> g_failNextStart{false};

constexpr int kPriorityStepsDown = 15;

HxContentCmdAddRegisterFolder* AsAddCommand(const XpSharedPtr<HxContentCmd>& command) {
    return command && command->kind == 7
               ? dynamic_cast<HxContentCmdAddRegisterFolder*>(command.get())
               : nullptr;
}

HxContentCmdDeleteRegisterFolder* AsDeleteCommand(const XpSharedPtr<HxContentCmd>& command) {
    return command && command->kind == 8
               ? dynamic_cast<HxContentCmdDeleteRegisterFolder*>(command.get())
               : nullptr;
}

// Drops from the add command every folder that the deletion removes (letter case folded, as the
// database compares folder paths).
void RemoveDeletedFolders(HxContentCmdAddRegisterFolder& add,
                          const HxContentCmdDeleteRegisterFolder& deletion) {
    std::vector<XpStringT> folders = add.GetFolders();
    const std::vector<XpStringT>& deleted = deletion.GetFolders();
    folders.erase(std::remove_if(folders.begin(), folders.end(),
                                 [&deleted](const XpStringT& folder) {
                                     for (const XpStringT& gone : deleted) {
                                         if (folder.CompareNoCase(gone.GetCStr()) == 0) {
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
    return thread_ != nullptr && command && thread_->SubmitWithRules(command);
}

HxContentCmdThread::HxContentCmdThread() = default;

HxContentCmdThread::~HxContentCmdThread() {
    Stop();
    std::lock_guard<std::mutex> lock(queueLock_);
    queue_.clear();
}

bool HxContentCmdThread::Start() {
    if (thread_ != nullptr) {
        return true;
    }
    if (g_failNextStart.exchange(false)) {
        return false;
    }
    stop_.store(false);
    thread_ = XpThread::Create([this]() { return Loop(); });
    if (thread_ == nullptr) {
        return false;
    }
    for (int i = 0; i < kPriorityStepsDown; ++i) {
        (void)thread_->LowerPriority();  // a refused step leaves the priority as it is
    }
    return true;
}

void HxContentCmdThread::Stop() {
    if (thread_ == nullptr) {
        return;
    }
    stop_.store(true);
    (void)semaphore_.Unlock();
    CancelCurrent();
    (void)XpThread::Join(thread_);
    thread_ = nullptr;
}

bool HxContentCmdThread::IsRunning() const {
    return thread_ != nullptr && !stop_.load();
}

void HxContentCmdThread::PushBack(const XpSharedPtr<HxContentCmd>& command) {
    queue_.push_back(command);
    (void)semaphore_.Unlock();
}

void HxContentCmdThread::PushFront(const XpSharedPtr<HxContentCmd>& command) {
    queue_.push_front(command);
    (void)semaphore_.Unlock();
}

void HxContentCmdThread::CancelCurrent() {
    XpSharedPtr<HxContentCmd> current;
    {
        std::lock_guard<std::mutex> lock(currentLock_);
        current = current_;
    }
    if (current) {
        current->Cancel();
    }
}

int32_t HxContentCmdThread::OnNotify(XpSharedPtr<XfNotification> notification) {
    if (notification && notification->GetId() == kHxIdCancelRequest &&
        notification->GetDocument() == HxGetContentDocument()) {
        CancelCurrent();
    }
    return 0;
}

bool HxContentCmdThread::SubmitWithRules(const XpSharedPtr<HxContentCmd>& command) {
    std::lock_guard<std::mutex> lock(queueLock_);
    if (!IsRunning()) {
        return false;
    }
    switch (command->kind) {
        case 3: {
            // A check makes the scans before it stop; they still pass through the thread.
            for (const XpSharedPtr<HxContentCmd>& queued : queue_) {
                const int32_t kind = queued->kind;
                if (kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 7) {
                    queued->Cancel();
                }
            }
            CancelCurrent();
            PushBack(command);
            return true;
        }
        case 4: {
            const auto* refresh =
                dynamic_cast<const HxContentCmdDBConsistencyForFolder*>(command.get());
            for (const XpSharedPtr<HxContentCmd>& queued : queue_) {
                const auto* other =
                    dynamic_cast<const HxContentCmdDBConsistencyForFolder*>(queued.get());
                if (queued->kind == 4 && refresh != nullptr && other != nullptr &&
                    other->GetKeywordID() == refresh->GetKeywordID()) {
                    return true;  // the same folder is refreshed once
                }
            }
            PushBack(command);
            return true;
        }
        case 8: {
            // The running command stops and runs again after the deletion; the deletion goes
            // to the front, so the poster never waits for the running command.
            {
                std::lock_guard<std::mutex> current(currentLock_);
                if (current_) {
                    requeueCurrent_ = true;
                    current_->Cancel();
                }
            }
            const HxContentCmdDeleteRegisterFolder* deletion = AsDeleteCommand(command);
            if (deletion != nullptr) {
                for (const XpSharedPtr<HxContentCmd>& queued : queue_) {
                    if (HxContentCmdAddRegisterFolder* add = AsAddCommand(queued)) {
                        RemoveDeletedFolders(*add, *deletion);
                    }
                }
            }
            // After the deletions already waiting at the front, in posting order.
            auto position = queue_.begin();
            while (position != queue_.end() && (*position)->kind == 8) {
                ++position;
            }
            queue_.insert(position, command);
            (void)semaphore_.Unlock();
            return true;
        }
        default:
            PushBack(command);
            return true;
    }
}

void HxContentCmdThread::RequeueInterrupted(const XpSharedPtr<HxContentCmd>& command) {
    command->ResetCancel();
    std::lock_guard<std::mutex> lock(queueLock_);
    auto position = queue_.begin();
    while (position != queue_.end() && (*position)->kind == 8) {
        if (HxContentCmdAddRegisterFolder* add = AsAddCommand(command)) {
            if (const HxContentCmdDeleteRegisterFolder* deletion = AsDeleteCommand(*position)) {
                RemoveDeletedFolders(*add, *deletion);
            }
        }
        ++position;
    }
    queue_.insert(position, command);
    (void)semaphore_.Unlock();
}

uint32_t HxContentCmdThread::Loop() {
    (void)semaphore_.LockWithTimeout(-1);
    while (!stop_.load()) {
        XpSharedPtr<HxContentCmd> command;
        {
            std::lock_guard<std::mutex> lock(queueLock_);
            if (!queue_.empty()) {
                command = queue_.front();
                queue_.pop_front();
            }
        }
        if (command) {
            {
                std::lock_guard<std::mutex> lock(currentLock_);
                current_ = command;
                requeueCurrent_ = false;
            }
            try {
                command->Execute();
            } catch (...) {
                // A failed command ends here; the thread goes on with the next one.
            }
            bool requeue = false;
            {
                std::lock_guard<std::mutex> lock(currentLock_);
                requeue = requeueCurrent_;
                requeueCurrent_ = false;
                current_ = XpSharedPtr<HxContentCmd>();
            }
            if (requeue && !stop_.load()) {
                RequeueInterrupted(command);
            }
        }
        command = XpSharedPtr<HxContentCmd>();
        (void)semaphore_.LockWithTimeout(-1);
    }
    return 0;
}

void HxContentCmdThread::FailNextStartForTesting() {
    g_failNextStart.store(true);
}

size_t HxContentCmdThread::GetQueueSizeForTesting() {
    std::lock_guard<std::mutex> lock(queueLock_);
    return queue_.size();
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
