/*
 * Runs queued work against the database and tells the waiting caller how it ended. A record stores
 * its failure and result first and only then signals done, because a waiter reads both as soon as
 * it wakes. A command tree runs inside a transaction guard, whose destructor undoes the tree when
 * an exception leaves before Commit. Such an exception becomes a failure and a false result, so
 * the worker thread goes on.
 */
#include "contentdb/DBAccessCommandRec.h"

#include <new>

#include "platform/XpResult.h"

HxDBFailure HxDBFailure::FromException(const SQLiteDB::SQLiteException& exception) {
    HxDBFailure failure;
    // A code of 0 would make IsSet false and the failure look like none, so it becomes
    // SQLITE_ERROR.
    failure.code = exception.GetCode() != 0 ? exception.GetCode() : SQLITE_ERROR;
    failure.message =
        !exception.GetMessage().empty() ? exception.GetMessage() : exception.GetErrorText();
    return failure;
}

DBAccessCommandRec::DBAccessCommandRec() = default;

DBAccessCommandRec::~DBAccessCommandRec() {
    SignalDone();
}

void DBAccessCommandRec::SignalDone() {
    // Run's guard, the worker and the destructor may all call this; the exchange lets only the
    // first one signal.
    if (!done_.exchange(true, std::memory_order_acq_rel)) {
        doneEvent_.SetSignaled(true);
    }
}

bool DBAccessCommandRec::ExchangeDoneFlag(bool done) {
    return done_.exchange(done, std::memory_order_acq_rel);
}

bool DBAccessCommandRec::WaitForResult(int seconds) {
    if (IsDone()) {
        return GetResult();
    }
    if (doneEvent_.LockWithTimeout(seconds) != kXpOk) {
        // Giving up does not withdraw the record: it stays queued and may still run later.
        return false;
    }
    return GetResult();
}

bool DBAccessComandRecExit::Run(DBAccessCore&) {
    SetResult(true);
    SignalDone();
    return true;
}

DBAccessCommandRecDBQuery::DBAccessCommandRecDBQuery(HxDBSqlCommand* command) : command_(command) {
    if (command_ != nullptr) {
        command_->AddRef();
    }
}

DBAccessCommandRecDBQuery::~DBAccessCommandRecDBQuery() {
    if (command_ != nullptr) {
        command_->Release();
    }
}

bool DBAccessCommandRecDBQuery::Run(DBAccessCore& core) {
    // Declared first and so destroyed last: the event fires after SetResult below.
    DoneGuard done(*this);
    bool result = false;
    try {
        const XpSharedPtr<SQLiteDB::SQLiteConnection> connection = core.GetConnection();
        if (connection) {
            HxDBTransactionGuard transaction(*connection);
            HxDBRunCommandTree(*connection, command_);
            transaction.Commit();
            result = true;
        } else {
            SetFailure(HxDBFailure{SQLITE_MISUSE, "the database is not open"});
        }
    } catch (const SQLiteDB::SQLiteException& exception) {
        // The transaction was rolled back on the way out.
        SetFailure(core.FailureOf(exception));
    } catch (const std::bad_alloc&) {
        SetFailure(HxDBFailure{SQLITE_NOMEM, "out of memory"});
    } catch (...) {
        SetFailure(HxDBFailure{SQLITE_ERROR, "the command failed"});
    }
    SetResult(result);
    return false;
}

bool DBAccessCommandRecCompact::Run(DBAccessCore& core) {
    DoneGuard done(*this);
    SetResult(core.Vacuum());
    return false;
}

HxDBTransactionGuard::HxDBTransactionGuard(SQLiteDB::SQLiteConnection& connection)
    : connection_(connection) {
    // If this throws, the destructor does not run, so no rollback is tried for a transaction that
    // never began.
    connection_.Execute("BEGIN TRANSACTION");
}

HxDBTransactionGuard::~HxDBTransactionGuard() {
    if (committed_ || connection_.IsAutoCommit()) {
        return;  // committed, or SQLite has rolled back already
    }
    try {
        connection_.Execute("ROLLBACK TRANSACTION");
    } catch (...) {
        // Nothing more can be done; SQLite rolls a hot journal back on the next open.
    }
}

void HxDBTransactionGuard::Commit() {
    connection_.Execute("END TRANSACTION");
    committed_ = true;
}
