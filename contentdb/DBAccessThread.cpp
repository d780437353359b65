// States of the worker:
//
//   not started --(XpThread::Create failed)--> requests fail at once, Stop does nothing
//   serving     --(Stop: exit record at the front)--> stopping
//   stopping    --(worker ran the exit record and ended; joined)--> stopped
//   stopped     : records posted afterwards, and those left behind the exit record, are done with
//                 result false without running.
//   serving     --(the wait on the semaphore failed)--> failed: the worker ends by itself; the
//                 records queued then and posted afterwards are done with result false without
//                 running, GetWorkerError tells the wait's result, Stop only joins.
//
// While serving, the worker waits on the semaphore, takes the front record under the queue lock,
// and runs it without the lock. A record whose Run returns true (only the exit record) ends it.
#include "contentdb/DBAccessThread.h"

#include <utility>

#include "platform/XpSingleLock.h"

namespace {

// The DBAccessThread whose worker is the calling thread, if any.
thread_local const DBAccessThread* t_workerOf = nullptr;

std::atomic<bool> g_failNextStart{false};

}  // namespace

DBAccessThread::DBAccessThread(XpSharedPtr<DBAccessCore> core) : core_(std::move(core)) {
    XpSingleLock lock(&queueLock_);
    if (!g_failNextStart.exchange(false)) {
        worker_ = XpThreadHandle::Start(&DBAccessThread::ThreadProc, this);
    }
    accepting_ = static_cast<bool>(worker_);
}

DBAccessThread::~DBAccessThread() {
    (void)Stop();  // always true
}

bool DBAccessThread::IsRunning() const {
    XpSingleLock lock(&queueLock_);
    return accepting_;
}

XpResult DBAccessThread::GetWorkerError() const {
    XpSingleLock lock(&queueLock_);
    return workerError_;
}

bool DBAccessThread::ExecuteSync(HxDBSqlCommand* command, HxDBFailure* failure) {
    XpSharedPtr<DBAccessCommandRec> record = XpMakeShared<DBAccessCommandRecDBQuery>(command);
    if (PostRecordAndWait(record, -1)) {
        return true;
    }
    if (failure != nullptr) {
        *failure = record->GetFailure().IsSet()
                       ? record->GetFailure()
                       : HxDBFailure{SQLITE_MISUSE, "the database thread does not run"};
    }
    return false;
}

bool DBAccessThread::ExecuteAsync(HxDBSqlCommand* command) {
    XpSharedPtr<DBAccessCommandRec> record = XpMakeShared<DBAccessCommandRecDBQuery>(command);
    return PostRecord(record, true);
}

bool DBAccessThread::PostRecord(const XpSharedPtr<DBAccessCommandRec>& record, bool toBack) {
    if (!record) {
        return false;
    }
    {
        XpSingleLock lock(&queueLock_);
        if (accepting_) {
            if (toBack) {
                queue_.push_back(record);
            } else {
                queue_.push_front(record);
            }
            (void)pending_.Unlock();  // an unbounded semaphore: its release cannot fail
            return true;
        }
    }
    record->SignalDone();
    return false;
}

bool DBAccessThread::IsWorkerThread() const {
    return t_workerOf == this;
}

bool DBAccessThread::PostRecordAndWait(const XpSharedPtr<DBAccessCommandRec>& record, int seconds) {
    if (IsWorkerThread() || !PostRecord(record, false)) {
        return false;
    }
    return record->WaitForResult(seconds);
}

bool DBAccessThread::Stop() {
    XpThreadHandle worker;
    {
        XpSingleLock lock(&queueLock_);
        if (!worker_ || t_workerOf == this) {
            return true;
        }
        accepting_ = false;
        queue_.push_front(XpSharedPtr<DBAccessCommandRec>(XpMakeShared<DBAccessComandRecExit>()));
        (void)pending_.Unlock();  // an unbounded semaphore: its release cannot fail
        worker = std::move(worker_);
    }
    (void)worker.Join();  // the worker ends with the exit record; its result says nothing more

    std::deque<XpSharedPtr<DBAccessCommandRec>> left;
    {
        XpSingleLock lock(&queueLock_);
        left.swap(queue_);
    }
    for (const XpSharedPtr<DBAccessCommandRec>& record : left) {
        record->SignalDone();  // never run: its waiter gets false
    }
    return true;
}

void DBAccessThread::FailNextStartForTesting() {
    g_failNextStart.store(true);
}

void DBAccessThread::FailWaitsForTesting() {
    failWaits_.store(true);
}

size_t DBAccessThread::GetQueuedCount() const {
    XpSingleLock lock(&queueLock_);
    return queue_.size();
}

bool DBAccessThread::IsBusy() const {
    return busy_.load(std::memory_order_acquire);
}

XpSharedPtr<DBAccessCommandRec> DBAccessThread::Pop() {
    for (;;) {
        XpResult waited = pending_.LockWithTimeout(-1);
        if (failWaits_.load()) {
            waited = kXpErrThread;
        }
        if (waited != kXpOk) {
            EndOnFailedWait(waited);
            return XpSharedPtr<DBAccessCommandRec>();
        }
        XpSingleLock lock(&queueLock_);
        if (!queue_.empty()) {
            XpSharedPtr<DBAccessCommandRec> record = queue_.front();
            queue_.pop_front();
            return record;
        }
    }
}

// A wait that fails would fail again at once: instead of spinning, the worker stops accepting
// records and releases every waiter of the queue.
void DBAccessThread::EndOnFailedWait(XpResult error) {
    std::deque<XpSharedPtr<DBAccessCommandRec>> left;
    {
        XpSingleLock lock(&queueLock_);
        accepting_ = false;
        workerError_ = error;
        left.swap(queue_);
    }
    for (const XpSharedPtr<DBAccessCommandRec>& record : left) {
        record->SignalDone();
    }
}

uint32_t DBAccessThread::ThreadProc(void* argument) {
    auto* self = static_cast<DBAccessThread*>(argument);
    t_workerOf = self;
    for (;;) {
        XpSharedPtr<DBAccessCommandRec> record = self->Pop();
        if (!record) {
            break;  // the wait failed: the failed state
        }
        self->busy_.store(true, std::memory_order_release);
        bool stop = false;
        try {
            stop = record->Run(*self->core_);
        } catch (...) {
            stop = false;  // no exception leaves a record; its waiter gets its result
        }
        record->SignalDone();
        record.Reset();
        self->busy_.store(false, std::memory_order_release);
        if (stop) {
            break;
        }
    }
    t_workerOf = nullptr;
    return 0;
}
