// States of the command thread:
//   not started  - made; commands may be queued, nothing runs. Start -> waiting.
//   waiting      - the worker sleeps on the stop and wake events; idle and drained are set.
//                  A push (wake) -> draining; the stop -> stopped.
//   draining     - the worker takes the front command out under the queue lock and runs it
//                  outside (skipped when cancelled); an empty queue sets idle and drained
//                  under the lock -> waiting; the stop between two commands -> stopped.
//   stopped      - the worker has returned 0; Stop has joined it. A command whose Run throws
//                  counts as done (the pass goes on); a thread that cannot be made leaves the
//                  object not started (Start answers false).
#include "viewer/FfContentsViewerControllerThread.h"

#include <exception>
#include <utility>

#include "framework/XfMessagePump.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpMultiLock.h"
#include "platform/XpSemaphore.h"
#include "platform/XpSingleLock.h"
#include "viewer/FfContentsViewerPixmapKeeper.h"

// The drained event starts signalled, like idle_, because an empty queue with no running command
// counts as drained.
FfContentsViewerControllerThread::FfContentsViewerControllerThread(
    FfContentsViewerPixmapKeeper* keeper, FfContentsViewerControllerNotifier* notifier)
    : keeper_(keeper), notifier_(notifier), drained_(keeper, true) {}

FfContentsViewerControllerThread::~FfContentsViewerControllerThread() {
    // The worker uses the queue and the running command, so it has to be joined before they are
    // dropped.
    Stop();
    XpSingleLock lock(&queueLock_);
    running_ = nullptr;
    queue_.clear();
}

bool FfContentsViewerControllerThread::Start() {
    if (worker_ != nullptr) {
        return true;
    }
    // Cleared before the thread exists; a worker that ended quickly could otherwise have its true
    // overwritten by this false.
    workerEnded_.store(false);
    worker_ = XpThread::Create([this] {
        const uint32_t result = Main();
        // Set once Main has returned, which is what Stop polls on the UI thread before it joins.
        workerEnded_.store(true);
        return result;
    });
    return worker_ != nullptr;
}

void FfContentsViewerControllerThread::Stop() {
    stop_.Set();
    if (worker_ == nullptr) {
        return;
    }
    // A command may be waiting for the answer to a prompt that the UI thread shows.
    if (HostUiWait::IsUiThread()) {
        XfWaitServingPrompts([this] { return workerEnded_.load(); });
    }
    (void)XpThread::Join(worker_);
    // A second Stop, such as the destructor's after an explicit one, then returns early instead of
    // joining again.
    worker_ = nullptr;
}

uint32_t FfContentsViewerControllerThread::Main() {
    for (;;) {
        {
            // The semaphore starts at 0 and is never released, so it cannot end the wait. Index 1
            // is the wake event and leads to a pass; the stop event at index 0, or any other
            // result, ends the thread.
            XpSemaphore wake(0, XpSemaphore::kNoMaximum);
            XpMultiLockOne waited(false, &stop_.GetEvent(), &wake_.GetEvent(), &wake, -1);
            if (waited.GetIndex() != 1) {
                return 0;
            }
        }
        // Reset before the pass, not after it: a push during the pass sets the event again and the
        // next wait returns at once. A reset afterwards could wipe out the wake of a command
        // pushed just after the queue was found empty.
        wake_.Reset();
        Drain();
    }
}

void FfContentsViewerControllerThread::Drain() {
    for (;;) {
        XpSharedPtr<FfContentsViewerControllerCommand> command;
        {
            XpSingleLock lock(&queueLock_);
            // The test and both signals share one hold of the queue lock. Push resets the events
            // under the same lock, so no command can slip in between and be reported as done.
            if (queue_.empty()) {
                idle_.Set();
                drained_.GetEvent().Set();
                return;
            }
            // On a stop the remaining commands stay in the queue unrun; the destructor drops them.
            if (!stop_.IsNotSignaled()) {
                return;
            }
            // Leaving the queue and becoming the running command happen under one lock, so Push
            // sees an edit either as waiting or as running, never as neither.
            command = queue_.front();
            queue_.pop_front();
            running_ = command;
        }
        bool goOn = true;
        if (!command->IsCancelled()) {
            // The command runs without the queue lock, so other threads can push, clear or cancel
            // meanwhile.
            try {
                goOn = command->Run();
            } catch (const std::exception&) {
                goOn = true;
            }
        }
        {
            XpSingleLock lock(&queueLock_);
            running_ = nullptr;
        }
        if (!goOn) {
            return;
        }
    }
}

void FfContentsViewerControllerThread::Push(
    XpSharedPtr<FfContentsViewerControllerCommand> command) {
    if (!command) {
        return;
    }
    XpSingleLock lock(&queueLock_);
    if (command->GetType() == kFfViewerCommandEdit) {
        if (running_ && running_->GetType() == kFfViewerCommandEdit) {
            // The running edit works with older text, so its result is no longer wanted, whether
            // the new edit is appended or merged into a waiting one.
            running_->Cancel();
        }
        for (const auto& waiting : queue_) {
            if (waiting->GetType() == kFfViewerCommandEdit) {
                auto* edit = static_cast<FfContentsViewerControllerEditCommand*>(waiting.get());
                // Only the text is taken over, and the new command object is dropped. With a
                // decode and an edit "a" waiting, pushing an edit "ab" leaves two commands, the
                // second now with "ab" in its old place.
                edit->SetText(
                    static_cast<FfContentsViewerControllerEditCommand*>(command.get())->GetText());
                // The drained event needs no reset on this path, because the push that queued the
                // waiting edit has already reset it.
                idle_.Reset();
                wake_.Set();
                return;
            }
        }
    }
    queue_.push_back(std::move(command));
    idle_.Reset();
    drained_.GetEvent().Reset();
    wake_.Set();
}

void FfContentsViewerControllerThread::QueueDecode(int32_t ownerIndex, int32_t index,
                                                   int32_t notificationId,
                                                   XpSharedPtr<BbContents> content) {
    // The command gets the addresses of the callback pointer and of the lock that guards it, which
    // ties its read to CancelDecode.
    Push(XpSharedPtr<FfContentsViewerControllerCommand>(
        XpMakeShared<FfContentsViewerControllerDecodeCommand>(
            keeper_, notifier_, &drained_, ownerIndex, index, notificationId, std::move(content),
            &decodeCallback_, &queueLock_, &progressHook_)));
}

void FfContentsViewerControllerThread::QueueEdit(int32_t index, const XpStringT& text) {
    Push(XpSharedPtr<FfContentsViewerControllerCommand>(
        XpMakeShared<FfContentsViewerControllerEditCommand>(keeper_, notifier_, &drained_, index,
                                                            text)));
}

void FfContentsViewerControllerThread::QueueRotate(int32_t index, int32_t kind,
                                                   IFfContentsViewerRotationTarget* controller) {
    Push(XpSharedPtr<FfContentsViewerControllerCommand>(
        XpMakeShared<FfContentsViewerControllerRotateCommand>(
            keeper_, notifier_, &drained_, index, kind, controller, &stop_, rotationWaitSeconds_)));
}

void FfContentsViewerControllerThread::QueueTrimming(int32_t index, const FfRect& rect,
                                                     int32_t presetIndex, bool horizontal) {
    Push(XpSharedPtr<FfContentsViewerControllerCommand>(
        XpMakeShared<FfContentsViewerControllerTrimmingCommand>(
            keeper_, notifier_, &drained_, index, rect, presetIndex, horizontal)));
}

void FfContentsViewerControllerThread::QueueDateInsert(int32_t index,
                                                       const FfDatePrintSettings& settings,
                                                       const XpDateTime& date) {
    Push(XpSharedPtr<FfContentsViewerControllerCommand>(
        XpMakeShared<FfContentsViewerControllerDateInsertCommand>(keeper_, notifier_, &drained_,
                                                                  index, settings, date)));
}

void FfContentsViewerControllerThread::ClearQueue() {
    XpSingleLock lock(&queueLock_);
    // The events are not signalled here. A worker woken by the earlier pushes finds the queue
    // empty and sets them itself.
    queue_.clear();
}

void FfContentsViewerControllerThread::CancelDecode(int32_t index) {
    XpSingleLock lock(&queueLock_);
    // A null callback means that no read is in progress. While index 5 is being read,
    // CancelDecode(5) lets it go on, but CancelDecode(6) and CancelDecode(-1) cancel it.
    if (decodeCallback_ != nullptr && (index == -1 || decodeCallback_->GetIndex() != index)) {
        decodeCallback_->Cancel();
    }
}

void FfContentsViewerControllerThread::RemoveStaleDecodes() {
    XpSingleLock lock(&queueLock_);
    // The keeper is asked while the queue lock is held, which follows the lock order. A decode
    // that already runs has left the queue and is not affected; CancelDecode deals with that one.
    const int32_t current = keeper_->GetIndex();
    std::erase_if(queue_, [current](const XpSharedPtr<FfContentsViewerControllerCommand>& c) {
        return c->GetType() == kFfViewerCommandDecode &&
               static_cast<const FfContentsViewerControllerDecodeCommand*>(c.get())
                       ->GetDecodeIndex() != current;
    });
}

// Must not be called from a command or with the queue lock held: the worker sets idle only between
// commands and needs that lock to do so, so the wait would never end.
void FfContentsViewerControllerThread::WaitIdle() {
    (void)idle_.WaitUntilSignaled(-1);
}

void FfContentsViewerControllerThread::SetProgressHookForTesting(
    FfContentsViewerProgressHook hook) {
    progressHook_ = std::move(hook);
}

void FfContentsViewerControllerThread::SetRotationWaitForTesting(int seconds) {
    rotationWaitSeconds_ = seconds;
}

int32_t FfContentsViewerControllerThread::GetQueuedCountForTesting() {
    XpSingleLock lock(&queueLock_);
    return static_cast<int32_t>(queue_.size());
}
