// The database thread: one worker that runs every command record of the content database from a
// double-ended queue. Synchronous requests go to the front and block their caller until the
// record is done; asynchronous ones go to the back and run in the order of posting. Posting and
// waiting are safe from any thread except the worker itself (a synchronous request from the
// worker would wait for itself, so it fails at once). The destructor, Stop, must not run on the
// worker.
#pragma once

#include <cstddef>
#include <deque>

#include "contentdb/DBAccessCommandRec.h"
#include "contentdb/DBAccessCore.h"
#include "platform/XpCriticalSection.h"
#include "platform/XpSemaphore.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpThreadHandle.h"

// States of the worker (see DBAccessThread.cpp): not started (the thread could not be made),
// serving, stopping (exit record queued), stopped (joined), failed (its wait failed).
class DBAccessThread {
  public:
    // Starts the worker over the core. When the thread cannot be made, IsRunning is false and
    // every request fails at once instead of waiting.
    explicit DBAccessThread(XpSharedPtr<DBAccessCore> core);
    // Stop.
    virtual ~DBAccessThread();
    DBAccessThread(const DBAccessThread&) = delete;
    DBAccessThread& operator=(const DBAccessThread&) = delete;

    // True while the worker accepts records.
    bool IsRunning() const;
    // Why the worker ended on its own: the result of its failed wait; 0 while it serves.
    XpResult GetWorkerError() const;

    // Runs the command tree at the front of the queue and waits without limit: the record's
    // result (false when any statement of the tree failed and the tree was rolled back, or the
    // worker does not run); `failure` (may be null) then says why.
    [[nodiscard]] bool ExecuteSync(HxDBSqlCommand* command, HxDBFailure* failure = nullptr);
    // Queues the command tree at the back and returns at once (false when the worker does not
    // run); the record keeps the command alive until it has run.
    bool ExecuteAsync(HxDBSqlCommand* command);

    // Queues the record at the back (toBack) or the front. False, and the record done with
    // result false, when the worker does not accept records.
    bool PostRecord(const XpSharedPtr<DBAccessCommandRec>& record, bool toBack);
    // Queues the record at the front and waits (seconds, -1 without limit): its result, or
    // false when the wait timed out or failed.
    [[nodiscard]] bool PostRecordAndWait(const XpSharedPtr<DBAccessCommandRec>& record,
                                         int seconds);

    // Runs an enumeration (DBAccessCommandRecManualDBQuery) over the command and a copy of the
    // sink, at the front, waiting without limit.
    template <typename Command, typename Sink>
    [[nodiscard]] bool RunManualQuery(Command* command, const Sink& sink) {
        XpSharedPtr<DBAccessCommandRec> record =
            XpMakeShared<DBAccessCommandRecManualDBQuery<Command, Sink>>(command, sink);
        return PostRecordAndWait(record, -1);
    }

    // Queues an enumeration at the front and returns at once (null when the worker does not
    // take it, or when called on the worker): the caller works while it runs and waits on the
    // record (WaitForResult) afterwards.
    template <typename Command, typename Sink>
    XpSharedPtr<DBAccessCommandRec> PostManualQuery(Command* command, const Sink& sink) {
        XpSharedPtr<DBAccessCommandRec> record =
            XpMakeShared<DBAccessCommandRecManualDBQuery<Command, Sink>>(command, sink);
        if (IsWorkerThread() || !PostRecord(record, false)) {
            return XpSharedPtr<DBAccessCommandRec>();
        }
        return record;
    }

    // Queues the exit record at the front, joins the worker and drops the records queued behind
    // it without running them (their waiters get false). Returns true.
    [[nodiscard]] bool Stop();

    // The number of queued records, and whether a record runs now.
    size_t GetQueuedCount() const;
    bool IsBusy() const;

    // Makes the next construction behave as if the worker thread could not be made.
    static void FailNextStartForTesting();
    // Makes every later wait of the worker for a record fail, as a broken semaphore would.
    void FailWaitsForTesting();

  private:
    // Whether the calling thread is this object's worker (a request from it would wait for
    // itself).
    bool IsWorkerThread() const;
    static uint32_t ThreadProc(void* argument);
    XpSharedPtr<DBAccessCommandRec> Pop();
    void EndOnFailedWait(XpResult error);

    XpSharedPtr<DBAccessCore> core_;
    mutable XpCriticalSection queueLock_;  // guards queue_, accepting_ and worker_
    std::deque<XpSharedPtr<DBAccessCommandRec>> queue_;
    bool accepting_ = false;
    XpSemaphore pending_{0, XpSemaphore::kNoMaximum};  // one unit per queued record
    XpThreadHandle worker_;
    std::atomic<bool> busy_{false};
    XpResult workerError_ = kXpOk;  // under queueLock_
    std::atomic<bool> failWaits_{false};
};
