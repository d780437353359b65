// The viewer controller's command thread: the queue of commands (decodes, edits, rotations,
// trimmings, date inserts) and the worker that runs them one after another against the pixmap
// keeper. Showing another content clears the queue and cancels the read in progress, a newer edit
// replaces one that waits (and drops the result of the one that runs), and windows wait until the
// queue has drained.
//
// The UI thread starts, stops, pushes, clears, cancels and waits; the worker runs the commands.
// The queue, the running command and the read's callback are touched only under the queue lock
// (re-entrant; the controller holds it while it queues an edit). Lock order: the queue lock,
// then the keeper's, then its decode list's. The waits serve prompts on the UI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>

#include "browser/core/BbContents.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"
#include "platform/XpThread.h"
#include "viewer/FfContentsViewerControllerCommand.h"
#include "viewer/FfContentsViewerControllerEvent.h"

class FfContentsViewerControllerNotifier;
class FfContentsViewerPixmapKeeper;
class IFfContentsViewerRotationTarget;

class FfContentsViewerControllerThread {
  public:
    // The worker is not started; the drained and idle events are signalled.
    FfContentsViewerControllerThread(FfContentsViewerPixmapKeeper* keeper,
                                     FfContentsViewerControllerNotifier* notifier);
    // Stops a worker that still runs, then drops the queue.
    virtual ~FfContentsViewerControllerThread();
    FfContentsViewerControllerThread(const FfContentsViewerControllerThread&) = delete;
    FfContentsViewerControllerThread& operator=(const FfContentsViewerControllerThread&) = delete;

    // Starts the worker; false when the thread could not be created.
    bool Start();
    // Signals the stop and joins the worker, which ends after the command that runs (on the UI
    // thread prompts are served meanwhile).
    void Stop();

    // An edit makes a running edit's result dropped and takes the place of a waiting edit (the
    // waiting command gets the newer text); any other command is appended.
    void Push(XpSharedPtr<FfContentsViewerControllerCommand> command);
    void QueueDecode(int32_t ownerIndex, int32_t index, int32_t notificationId,
                     XpSharedPtr<BbContents> content);
    void QueueEdit(int32_t index, const XpStringT& text);
    void QueueRotate(int32_t index, int32_t kind, IFfContentsViewerRotationTarget* controller);
    void QueueTrimming(int32_t index, const FfRect& rect, int32_t presetIndex, bool horizontal);
    void QueueDateInsert(int32_t index, const FfDatePrintSettings& settings,
                         const XpDateTime& date);

    // Drops every queued command (not the running one).
    void ClearQueue();
    // Cancels the read in progress unless it reads the index; -1 cancels any read.
    void CancelDecode(int32_t index);
    // Drops the queued decodes of other indices than the keeper's.
    void RemoveStaleDecodes();
    // Waits without limit until the queue is empty and no command runs.
    void WaitIdle();
    // Signalled while the queue is empty and no command runs (from the start on).
    FfContentsViewDecodeEvent& GetDrainedEvent() { return drained_; }
    XpCriticalSection& GetQueueLock() { return queueLock_; }

    // Before Start: a hook called by every progress call of a read (see the command header).
    void SetProgressHookForTesting(FfContentsViewerProgressHook hook);
    // Rotations queued from then on wait at most that many seconds for the core's end.
    void SetRotationWaitForTesting(int seconds);
    // The number of queued commands.
    int32_t GetQueuedCountForTesting();

  private:
    uint32_t Main();
    // One pass over the queue until it is empty (or the stop is signalled).
    void Drain();

    FfContentsViewerPixmapKeeper* keeper_;
    FfContentsViewerControllerNotifier* notifier_;
    XpCriticalSection queueLock_;
    XpThread* worker_ = nullptr;  // joined (and deleted) by Stop
    std::atomic<bool> workerEnded_{false};
    FfContentsViewerControllerEvent stop_{false};
    FfContentsViewerControllerEvent wake_{false};
    FfContentsViewerControllerEvent idle_{true};
    FfContentsViewDecodeEvent drained_;
    std::deque<XpSharedPtr<FfContentsViewerControllerCommand>> queue_;
    FfContentsViewerControllerImageIoCallback* decodeCallback_ = nullptr;  // the read in progress
    XpSharedPtr<FfContentsViewerControllerCommand> running_;
    FfContentsViewerProgressHook progressHook_;
    int rotationWaitSeconds_ = FfContentsViewerControllerRotateCommand::kRotationWaitSeconds;
};
