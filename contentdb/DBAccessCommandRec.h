// Command records: the units of work of the database thread. A record is made by its poster,
// queued, run once by the worker (Run, on the database thread) and destroyed when the worker and
// every waiting caller have let it go. Its done event goes from not signalled to signalled exactly
// once: when the record has run, or when it is dropped without running. The result is written
// before the event is signalled and read by the caller after it. Also the transaction scope of the
// records: a command tree either commits whole or leaves nothing behind.
#pragma once

#include <atomic>
#include <string>

#include "contentdb/DBAccessCore.h"
#include "contentdb/HxDBSqlCommand.h"
#include "contentdb/SQLiteDB.h"
#include "platform/XpManualEvent.h"

// Why a record failed: the SQLite result code and the connection's message at the time
// ("database or disk is full", "database is locked", ...); code 0 while nothing failed.
struct HxDBFailure {
    int code = 0;
    std::string message;

    bool IsSet() const { return code != 0; }
    // The failure of an SQLite exception (its message, or the code's fixed text when empty).
    static HxDBFailure FromException(const SQLiteDB::SQLiteException& exception);
};

class DBAccessCommandRec {
  public:
    DBAccessCommandRec();
    // Signals the done event if it never was, so that no waiter is left behind.
    virtual ~DBAccessCommandRec();
    DBAccessCommandRec(const DBAccessCommandRec&) = delete;
    DBAccessCommandRec& operator=(const DBAccessCommandRec&) = delete;

    // Executes the record on the worker; true means that the worker stops after it.
    [[nodiscard]] virtual bool Run(DBAccessCore& core) = 0;
    virtual const char16_t* GetName() const { return u"DBAccessCommandRec"; }
    virtual void Cancel() {}
    // The wrapped command, null for records without one.
    virtual HxDBSqlCommand* GetCommand() const { return nullptr; }

    // Sets the done flag and signals the event, once.
    void SignalDone();
    // Sets the done flag to `done` and returns what it was.
    bool ExchangeDoneFlag(bool done);
    bool IsDone() const { return done_.load(std::memory_order_acquire); }

    [[nodiscard]] bool GetResult() const { return result_.load(std::memory_order_acquire); }
    void SetResult(bool result) { result_.store(result, std::memory_order_release); }
    // The first failure of the run; written by the worker before the done event, read by the
    // waiter after it.
    const HxDBFailure& GetFailure() const { return failure_; }
    void SetFailure(const HxDBFailure& failure) {
        if (!failure_.IsSet()) {
            failure_ = failure;
        }
    }

    // Waits (seconds, -1 without limit) until the record is done: its result, or false when the
    // wait timed out or failed.
    bool WaitForResult(int seconds);

    // Signals the record's done event when a Run is left by any path.
    class DoneGuard {
      public:
        explicit DoneGuard(DBAccessCommandRec& record) : record_(record) {}
        ~DoneGuard() { record_.SignalDone(); }
        DoneGuard(const DoneGuard&) = delete;
        DoneGuard& operator=(const DoneGuard&) = delete;

      private:
        DBAccessCommandRec& record_;
    };

  private:
    XpManualEvent doneEvent_{false};
    std::atomic<bool> done_{false};
    std::atomic<bool> result_{false};
    HxDBFailure failure_;
};

// The record that ends the worker.
class DBAccessComandRecExit final : public DBAccessCommandRec {
  public:
    [[nodiscard]] bool Run(DBAccessCore& core) override;
    const char16_t* GetName() const override { return u"Exit"; }
};

// A command tree run in one transaction: children before their parent, depth first, in the order
// of addition. Any SQLite failure in the tree stops it, rolls the whole tree back and makes the
// result false. Holds a reference to the command until it is destroyed.
class DBAccessCommandRecDBQuery final : public DBAccessCommandRec {
  public:
    explicit DBAccessCommandRecDBQuery(HxDBSqlCommand* command);
    ~DBAccessCommandRecDBQuery() override;

    [[nodiscard]] bool Run(DBAccessCore& core) override;
    const char16_t* GetName() const override { return u"Sql"; }
    HxDBSqlCommand* GetCommand() const override { return command_; }

  private:
    HxDBSqlCommand* command_;  // one reference
};

// Compacts the file; the worker goes on serving afterwards.
class DBAccessCommandRecCompact final : public DBAccessCommandRec {
  public:
    [[nodiscard]] bool Run(DBAccessCore& core) override;
    const char16_t* GetName() const override { return u"Compact"; }
};

// The transaction of a record: begins in its constructor, commits in Commit, and rolls back in its
// destructor when it was not committed. The destructor never throws.
class HxDBTransactionGuard {
  public:
    // "BEGIN TRANSACTION"; throws SQLiteException.
    explicit HxDBTransactionGuard(SQLiteDB::SQLiteConnection& connection);
    ~HxDBTransactionGuard();
    HxDBTransactionGuard(const HxDBTransactionGuard&) = delete;
    HxDBTransactionGuard& operator=(const HxDBTransactionGuard&) = delete;

    // "END TRANSACTION"; throws SQLiteException, and the destructor then rolls back.
    void Commit();

  private:
    SQLiteDB::SQLiteConnection& connection_;
    bool committed_ = false;
};

// An enumeration: runs the command and then the sink over it inside one transaction, so that the
// sink reads the command's kept recordset while it is open. The result is the sink's: true when
// it read every row. The poster keeps the command alive while it waits; the sink is a copy.
// Command: an HxDBSqlCommand with an enumerator processor. Sink: bool operator()(Command&).
template <typename Command, typename Sink>
class DBAccessCommandRecManualDBQuery final : public DBAccessCommandRec {
  public:
    DBAccessCommandRecManualDBQuery(Command* command, const Sink& sink)
        : command_(command), sink_(sink) {}

    const char16_t* GetName() const override { return u"ManualSql"; }
    HxDBSqlCommand* GetCommand() const override { return command_; }

    [[nodiscard]] bool Run(DBAccessCore& core) override {
        DoneGuard done(*this);
        bool result = false;
        try {
            const XpSharedPtr<SQLiteDB::SQLiteConnection> connection = core.GetConnection();
            if (connection && command_ != nullptr) {
                HxDBTransactionGuard transaction(*connection);
                // A command that failed leaves no rows: that is a failure, not an empty result.
                HxDBFailure failure;
                result = core.RunCommand(command_, &failure) && sink_(*command_);
                if (!result && !failure.IsSet()) {
                    // The sink keeps what stopped it to itself; a damaged page is noted all the
                    // same.
                    core.NoteDamage(*connection);
                }
                SetFailure(failure);
                // The statement is finalized before the transaction ends, whatever the sink did.
                command_->DropRecordset();
                if (result) {
                    transaction.Commit();
                }
            }
        } catch (const SQLiteDB::SQLiteException& exception) {
            SetFailure(core.FailureOf(exception));
            result = false;
        } catch (...) {
            result = false;
        }
        SetResult(result);
        return false;
    }

  private:
    Command* command_;
    Sink sink_;
};
