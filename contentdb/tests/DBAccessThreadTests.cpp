/*
 * Tests the database worker thread: the order in which it serves requests, the transaction around
 * a command tree, and what requests get once the worker has stopped or failed. Most tests hold the
 * worker at a gate record, queue requests behind it, wait for the expected queue count and only
 * then open the gate, so the order does not depend on timing. Commands write their names to a
 * shared log from the worker, and the test compares that log with the expected run. Rows are
 * checked through the sqlite3 shell, a separate reader that sees committed data only. The last
 * tests call the SQL functions is_subdir and stricmp directly on a core's connection, without a
 * worker.
 */
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "contentdb/DBAccessThread.h"
#include "contentdb/HxDBSqlCommand.h"
#include "contentdb/tests/ContentDbTestSupport.h"
#include "platform/XpManualEvent.h"
#include "platform/XpThread.h"
#include "testing/OrvWaitUntil.h"

using contentdb_test::Sqlite3;
using contentdb_test::TempDir;

namespace {

// The order in which commands ran on the worker.
class RunLog {
  public:
    // Called on the worker thread while the test thread may be reading, hence the lock in both
    // methods.
    void Add(const std::string& name) {
        std::lock_guard<std::mutex> lock(lock_);
        names_.push_back(name);
    }
    // Returns a copy made under the lock, so the caller can compare it while the worker goes on
    // adding names.
    std::vector<std::string> Names() {
        std::lock_guard<std::mutex> lock(lock_);
        return names_;
    }

  private:
    std::mutex lock_;
    std::vector<std::string> names_;
};

// Logs its name when it runs; optionally runs one SQL statement.
class LoggingCommand : public HxDBSqlCommand {
  public:
    // The log is held as a plain pointer and must outlive every run of the command.
    LoggingCommand(RunLog* log, std::string name, std::string sql = std::string())
        : log_(log), name_(std::move(name)), sql_(std::move(sql)) {}

    // The name is logged before the SQL runs, so a command whose statement fails still appears in
    // the log, as "clash" does in the failed tree below.
    bool Execute(SQLiteDB::SQLiteConnection& connection) override {
        log_->Add(name_);
        if (!sql_.empty()) {
            connection.Execute(sql_.c_str());
        }
        return true;
    }
    // Logs "parent<-child", for example "P<-C1", which shows when a parent hears of a finished
    // child. The cast holds only while every command in a tree is a LoggingCommand.
    bool OnSubCommandDone(HxDBSqlCommand* sub) override {
        log_->Add(name_ + "<-" + static_cast<LoggingCommand*>(sub)->name_);
        return true;
    }

  private:
    RunLog* log_;
    std::string name_;
    std::string sql_;
};

// Holds the worker until it is opened.
class GateRecord : public DBAccessCommandRec {
  public:
    // Runs on the worker: it reports that it has been entered, then waits for the gate. The result
    // is true only if the gate was opened before the timeout, so a forgotten gate cannot hold the
    // worker forever. The guard is built first and so is destroyed last, after the result has been
    // set. With the false return the worker goes on to the records queued behind this one.
    bool Run(DBAccessCore&) override {
        DoneGuard done(*this);
        entered.SetSignaled(true);
        SetResult(gate.LockWithTimeout(10) == kXpOk);
        return false;
    }
    // Set by the worker once the record is running; the test waits on it before queuing anything
    // else.
    XpManualEvent entered{false};
    // Set by the test to let the worker go on.
    XpManualEvent gate{false};
};

// Waits, without sleeping, until `condition` holds or ten seconds have passed.
template <typename F>
::testing::AssertionResult WaitUntil(F condition) {
    return OrvWaitUntil(condition, "the condition of the test", std::chrono::seconds(10));
}

class DBAccessThreadTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The core is opened before the thread is made, and both share it; tests also reach its
        // connection directly through core_.
        core_ = XpMakeShared<DBAccessCore>(XpFromUtf8(File()));
        ASSERT_TRUE(core_->Open());
        thread_ = std::make_unique<DBAccessThread>(core_);
        ASSERT_TRUE(thread_->IsRunning());
    }

    std::string File() const { return dir_.File("thread.db"); }

    // Blocks the worker; the returned gate opens it.
    XpSharedPtr<GateRecord> BlockWorker() {
        // Waits until the record is running, not merely queued. It has then left the queue, so
        // GetQueuedCount() counts only what the test posts afterwards.
        XpSharedPtr<GateRecord> gate = XpMakeShared<GateRecord>();
        EXPECT_TRUE(thread_->PostRecord(gate, true));
        EXPECT_EQ(gate->entered.LockWithTimeout(10), kXpOk);
        return gate;
    }

    // Queues the command behind the asynchronous records already waiting and returns its record,
    // so that the test can wait for this one request, which ExecuteAsync does not offer.
    XpSharedPtr<DBAccessCommandRec> PostAsync(HxDBSqlCommand* command) {
        XpSharedPtr<DBAccessCommandRec> record = XpMakeShared<DBAccessCommandRecDBQuery>(command);
        EXPECT_TRUE(thread_->PostRecord(record, true));
        return record;
    }

    // Members are destroyed in reverse order: the thread goes first, then the core, the log its
    // commands write to, and last the folder with the database file.
    TempDir dir_;
    RunLog log_;
    XpSharedPtr<DBAccessCore> core_;
    std::unique_ptr<DBAccessThread> thread_;
};

TEST_F(DBAccessThreadTest, SynchronousRequestsOvertakeQueuedAsynchronousOnes) {
    auto a = HxDBMakeCommand<LoggingCommand>(&log_, "A");
    auto b = HxDBMakeCommand<LoggingCommand>(&log_, "B");
    auto c = HxDBMakeCommand<LoggingCommand>(&log_, "C");
    auto s = HxDBMakeCommand<LoggingCommand>(&log_, "S");
    XpSharedPtr<GateRecord> gate = BlockWorker();
    PostAsync(a.Get());
    PostAsync(b.Get());
    XpSharedPtr<DBAccessCommandRec> last = PostAsync(c.Get());
    std::atomic<bool> syncResult{false};
    std::jthread caller([&] { syncResult = thread_->ExecuteSync(s.Get()); });
    // Four records are A, B, C and the synchronous S. Opening the gate before S is queued would
    // let A run first and make the test depend on timing.
    ASSERT_TRUE(WaitUntil([&] { return thread_->GetQueuedCount() == 4; }));
    gate->gate.SetSignaled(true);
    caller.join();
    EXPECT_TRUE(syncResult);
    EXPECT_TRUE(last->WaitForResult(10));
    EXPECT_EQ(log_.Names(), (std::vector<std::string>{"S", "A", "B", "C"}));
}

TEST_F(DBAccessThreadTest, SynchronousRequestsQueuedTogetherRunLastFirst) {
    auto first = HxDBMakeCommand<LoggingCommand>(&log_, "first");
    auto second = HxDBMakeCommand<LoggingCommand>(&log_, "second");
    XpSharedPtr<GateRecord> gate = BlockWorker();
    std::jthread one([&] { EXPECT_TRUE(thread_->ExecuteSync(first.Get())); });
    // The counts 1 and then 2 fix the order of arrival: "first" is in the queue before the second
    // thread starts. Each synchronous request goes to the front, so "second" ends up ahead of it.
    ASSERT_TRUE(WaitUntil([&] { return thread_->GetQueuedCount() == 1; }));
    std::jthread two([&] { EXPECT_TRUE(thread_->ExecuteSync(second.Get())); });
    ASSERT_TRUE(WaitUntil([&] { return thread_->GetQueuedCount() == 2; }));
    gate->gate.SetSignaled(true);
    one.join();
    two.join();
    EXPECT_EQ(log_.Names(), (std::vector<std::string>{"second", "first"}));
}

TEST_F(DBAccessThreadTest, ATreeRunsChildrenFirstAndCommitsWhole) {
    Sqlite3(File(), "CREATE TABLE t (id integer PRIMARY KEY);");
    auto parent = HxDBMakeCommand<LoggingCommand>(&log_, "P", "INSERT INTO t VALUES (3)");
    auto child1 = HxDBMakeCommand<LoggingCommand>(&log_, "C1", "INSERT INTO t VALUES (1)");
    auto grandchild = HxDBMakeCommand<LoggingCommand>(&log_, "G", "INSERT INTO t VALUES (2)");
    child1->AddSubCommand(grandchild.Get());
    parent->AddSubCommand(child1.Get());
    EXPECT_TRUE(thread_->ExecuteSync(parent.Get()));
    // Depth first: G runs, C1 is told of it and runs, then P is told of C1 and runs. The rows
    // therefore go in as 2, 1, 3; the query below lists them by key, so only the log proves the
    // order.
    EXPECT_EQ(log_.Names(), (std::vector<std::string>{"G", "C1<-G", "C1", "P<-C1", "P"}));
    EXPECT_EQ(Sqlite3(File(), "SELECT group_concat(id) FROM t;"), "1,2,3\n");
}

TEST_F(DBAccessThreadTest, AFailedStatementInsideATreeLeavesNoRowOfTheTree) {
    Sqlite3(File(), "CREATE TABLE t (id integer PRIMARY KEY); INSERT INTO t VALUES (10);");
    auto parent = HxDBMakeCommand<LoggingCommand>(&log_, "P", "INSERT INTO t VALUES (3)");
    auto ok = HxDBMakeCommand<LoggingCommand>(&log_, "ok", "INSERT INTO t VALUES (1)");
    auto temp = HxDBMakeCommand<LoggingCommand>(&log_, "temp", "CREATE TEMP TABLE tmp AS SELECT 1");
    // Key 10 is already in the table, so this insert breaks the primary key in the middle of the
    // tree.
    auto clash = HxDBMakeCommand<LoggingCommand>(&log_, "clash", "INSERT INTO t VALUES (10)");
    auto after = HxDBMakeCommand<LoggingCommand>(&log_, "after", "INSERT INTO t VALUES (2)");
    parent->AddSubCommand(ok.Get());
    parent->AddSubCommand(temp.Get());
    parent->AddSubCommand(clash.Get());
    parent->AddSubCommand(after.Get());

    EXPECT_FALSE(thread_->ExecuteSync(parent.Get()));
    // The run ends at "clash": its parent is not told of it, and neither "after" nor the parent
    // itself runs. Row 1, which "ok" had inserted, is rolled back with the rest, leaving only row
    // 10.
    EXPECT_EQ(log_.Names(), (std::vector<std::string>{"ok", "P<-ok", "temp", "P<-temp", "clash"}));
    EXPECT_EQ(Sqlite3(File(), "SELECT group_concat(id) FROM t;"), "10\n");

    // The temporary table went with the rollback, and the worker serves the next tree.
    auto again =
        HxDBMakeCommand<LoggingCommand>(&log_, "again", "CREATE TEMP TABLE tmp AS SELECT 2");
    // The table has the same name as the one made in the failed tree, on the same connection, so
    // this would fail if that one had survived.
    EXPECT_TRUE(thread_->ExecuteSync(again.Get()));
}

TEST_F(DBAccessThreadTest, ANullCommandCommitsAnEmptyTransaction) {
    EXPECT_TRUE(thread_->ExecuteSync(nullptr));
    // Auto-commit is on again only when no transaction has been left open on the connection.
    EXPECT_TRUE(core_->GetConnection()->IsAutoCommit());
}

TEST_F(DBAccessThreadTest, AsynchronousRequestsKeepTheirCommandAliveUntilTheyRan) {
    Sqlite3(File(), "CREATE TABLE t (id integer);");
    // The gate keeps the command from running until the block below has ended and the test's own
    // reference is gone.
    XpSharedPtr<GateRecord> gate = BlockWorker();
    {
        auto command = HxDBMakeCommand<LoggingCommand>(&log_, "async", "INSERT INTO t VALUES (5)");
        EXPECT_TRUE(thread_->ExecuteAsync(command.Get()));
    }  // the caller's reference is gone
    gate->gate.SetSignaled(true);
    auto barrier = HxDBMakeCommand<LoggingCommand>(&log_, "barrier");
    // ExecuteAsync gives back no record to wait on. Asynchronous records run in the order they
    // were queued, so once the barrier is done the insert has run too.
    XpSharedPtr<DBAccessCommandRec> last = PostAsync(barrier.Get());
    EXPECT_TRUE(last->WaitForResult(10));
    EXPECT_EQ(Sqlite3(File(), "SELECT id FROM t;"), "5\n");
}

TEST_F(DBAccessThreadTest, StopDropsTheRecordsQueuedBehindTheExitRecord) {
    auto queued = HxDBMakeCommand<LoggingCommand>(&log_, "queued");
    XpSharedPtr<GateRecord> gate = BlockWorker();
    XpSharedPtr<DBAccessCommandRec> behind = PostAsync(queued.Get());
    // Stop is called on a thread of its own, so that the test thread stays free to open the gate
    // the worker is held at.
    std::jthread stopper([&] { EXPECT_TRUE(thread_->Stop()); });
    // Two records: the queued command and the exit record of Stop, which goes in front of it.
    ASSERT_TRUE(WaitUntil([&] { return thread_->GetQueuedCount() == 2; }));
    gate->gate.SetSignaled(true);
    stopper.join();

    // A dropped record is marked done with a false result, so anyone waiting for it is released
    // although its command never ran, as the empty log shows.
    EXPECT_TRUE(behind->IsDone());
    EXPECT_FALSE(behind->WaitForResult(10));
    EXPECT_TRUE(log_.Names().empty());
    // Requests after the stop fail at once instead of waiting for a worker that is gone.
    EXPECT_FALSE(thread_->IsRunning());
    EXPECT_FALSE(thread_->ExecuteSync(queued.Get()));
    EXPECT_FALSE(thread_->ExecuteAsync(queued.Get()));
}

TEST_F(DBAccessThreadTest, TheWorkerKeepsServingAfterACompaction) {
    // About 1 MB (2,000 rows of 500 bytes) is written and deleted again. Without auto-vacuum
    // SQLite keeps the emptied pages in the file, so the page count falls only when the file is
    // compacted.
    Sqlite3(File(),
            "CREATE TABLE t (x); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
            "FROM n WHERE i < 2000) INSERT INTO t SELECT randomblob(500) FROM n; "
            "DELETE FROM t;");
    const std::string pagesBefore = Sqlite3(File(), "PRAGMA page_count;");
    XpSharedPtr<DBAccessCommandRec> compact = XpMakeShared<DBAccessCommandRecCompact>();
    EXPECT_TRUE(thread_->PostRecordAndWait(compact, -1));
    EXPECT_LT(std::stoi(Sqlite3(File(), "PRAGMA page_count;")), std::stoi(pagesBefore));

    auto next = HxDBMakeCommand<LoggingCommand>(&log_, "next");
    EXPECT_TRUE(thread_->ExecuteSync(next.Get()));
    EXPECT_EQ(log_.Names(), std::vector<std::string>{"next"});
}

TEST_F(DBAccessThreadTest, ACompactionThatFailsSaysSo) {
    Sqlite3(File(), "CREATE TABLE t (x); INSERT INTO t VALUES (1);");
    // VACUUM cannot run while another statement of the connection is still stepping.
    SQLiteDB::SQLiteRecordset open = core_->GetConnection()->Execute("SELECT x FROM t");
    XpSharedPtr<DBAccessCommandRec> compact = XpMakeShared<DBAccessCommandRecCompact>();
    // The recordset is a local of the test and still stands on its row here, so its SELECT is
    // active while the compaction is tried.
    EXPECT_FALSE(thread_->PostRecordAndWait(compact, -1));
}

TEST(DBAccessThreadStartTest, AWorkerThatCannotStartFailsRequestsAtOnce) {
    TempDir dir;
    XpSharedPtr<DBAccessCore> core = XpMakeShared<DBAccessCore>(XpFromUtf8(dir.File("x.db")));
    ASSERT_TRUE(core->Open());
    // Must come before the constructor, which is where the worker is started.
    DBAccessThread::FailNextStartForTesting();
    DBAccessThread thread(core);
    EXPECT_FALSE(thread.IsRunning());
    EXPECT_FALSE(thread.ExecuteSync(nullptr));
    EXPECT_FALSE(thread.ExecuteAsync(nullptr));
    XpSharedPtr<DBAccessCommandRec> compact = XpMakeShared<DBAccessCommandRecCompact>();
    EXPECT_FALSE(thread.PostRecordAndWait(compact, -1));
    // The record is marked done even though no worker ever took it, so a waiter is not left
    // hanging.
    EXPECT_TRUE(compact->IsDone());
}

// A wait on the semaphore that fails (and would fail again at once) ends the worker instead of
// spinning: the record it was woken for is released unrun, later requests fail at once with the
// reason kept, and the stop of the destructor does not hang.
TEST(DBAccessThreadStartTest, AFailedWaitEndsTheWorkerInAnErrorState) {
    TempDir dir;
    XpSharedPtr<DBAccessCore> core = XpMakeShared<DBAccessCore>(XpFromUtf8(dir.File("w.db")));
    ASSERT_TRUE(core->Open());
    DBAccessThread thread(core);
    ASSERT_TRUE(thread.IsRunning());
    EXPECT_EQ(thread.GetWorkerError(), kXpOk);

    thread.FailWaitsForTesting();
    XpSharedPtr<DBAccessCommandRec> compact = XpMakeShared<DBAccessCommandRecCompact>();
    EXPECT_FALSE(thread.PostRecordAndWait(compact, 30));
    // A timeout would also have returned false above; the done flag tells a released record from
    // one that is still pending.
    EXPECT_TRUE(compact->IsDone()) << "the waiter was left behind";

    EXPECT_FALSE(thread.IsRunning());
    EXPECT_EQ(thread.GetWorkerError(), kXpErrThread);
    RunLog log;
    auto command = HxDBMakeCommand<LoggingCommand>(&log, "late");
    EXPECT_FALSE(thread.ExecuteAsync(command.Get()));
    XpSharedPtr<DBAccessCommandRec> late = XpMakeShared<DBAccessCommandRecCompact>();
    EXPECT_FALSE(thread.PostRecordAndWait(late, 30));
    EXPECT_TRUE(late->IsDone());
    // Stopping a worker that has already ended by itself still succeeds.
    EXPECT_TRUE(thread.Stop());
    EXPECT_TRUE(log.Names().empty());
}

TEST(DBAccessRecordTest, ARecordDestroyedUnrunReleasesItsWaiter) {
    XpSharedPtr<DBAccessCommandRec> record = XpMakeShared<DBAccessCommandRecCompact>();
    DBAccessCommandRec* raw = record.get();
    EXPECT_FALSE(raw->IsDone());
    // ExchangeDoneFlag stores the new value and returns the old one: this call finds false, and
    // the next finds the true stored here and puts false back.
    EXPECT_FALSE(raw->ExchangeDoneFlag(true));
    EXPECT_TRUE(raw->ExchangeDoneFlag(false));
    EXPECT_FALSE(raw->WaitForResult(0));  // not done: the wait times out
}

// The two SQL functions through SQL on a connection opened after the core registered them.
TEST(DBAccessCoreTest, IsSubdirComparesPathsByteForByteWithTheirCase) {
    TempDir dir;
    DBAccessCore core(XpFromUtf8(dir.File("f.db")));
    ASSERT_TRUE(core.Open());
    // A path counts as inside itself, and a longer path only if a slash follows the folder's name:
    // '/a/b' is in '/a', '/ab' is not. A folder given with a trailing slash does not match, and a
    // NULL on either side gives 0.
    const struct {
        const char* sql;
        int expected;
    } cases[] = {
        {"is_subdir('/a/b', '/a')", 1},
        {"is_subdir('/ab', '/a')", 0},
        {"is_subdir('/a', '/a')", 1},
        {"is_subdir('/a/b', '/a/')", 0},
        {"is_subdir('/A/B', '/a')", 0},
        {"is_subdir('/a', '/a/b')", 0},
        {"is_subdir(NULL, '/a')", 0},
        {"is_subdir('/a', NULL)", 0},
        {"is_subdir('<0000ABCD00000001>/DCIM/x.jpg', '<0000ABCD00000001>/DCIM')", 1},
    };
    for (const auto& c : cases) {
        const std::string sql = std::string("SELECT ") + c.sql;
        EXPECT_EQ(core.GetConnection()->Execute(sql.c_str()).At(0).GetInt(), c.expected) << c.sql;
    }
}

TEST(DBAccessCoreTest, StricmpFoldsCaseAsPythonsCasefoldDoes) {
    TempDir dir;
    DBAccessCore core(XpFromUtf8(dir.File("f.db")));
    ASSERT_TRUE(core.Open());
    // Python decides what is expected, so a pair can be added without working out its answer. The
    // literal for straße is split after \x9F because the following "e" would otherwise be read as
    // another digit of the escape.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"/Pics/IMG_0001.JPG", "/pics/img_0001.jpg"},
        {"/pics/a", "/pics/b"},
        {"abc", "abcd"},
        {"\xC3\x84pfel", "\xC3\xA4PFEL"},  // Äpfel, äPFEL
        {"stra\xC3\x9F"
         "e",
         "STRASSE"},                               // straße: full folding
        {"\xCE\xA3\xCE\xA3", "\xCF\x83\xCF\x82"},  // ΣΣ, σς
        {"k", "\xE2\x84\xAA"},                     // KELVIN SIGN folds to k
        {"", ""},
        {"a", ""},
    };
    std::string script = "import sys\n";
    for (const auto& [a, b] : pairs) {
        // The texts travel as hex digits ("k" as 6b), which keeps quotes and non-ASCII bytes out
        // of the script. It prints 1 for an equal pair and 0 otherwise, one line each.
        script += "print(1 if bytes.fromhex('" + contentdb_test::Hex(a) +
                  "').decode().casefold() == "
                  "bytes.fromhex('" +
                  contentdb_test::Hex(b) + "').decode().casefold() else 0)\n";
    }
    const contentdb_test::ProcessResult python =
        contentdb_test::RunProgram({"python3", "-"}, script);
    ASSERT_EQ(python.status, 0);
    std::string ours;
    for (const auto& [a, b] : pairs) {
        SQLiteDB::SQLiteRecordset statement(
            core.GetConnection()->Prepare("SELECT stricmp(?1, ?2)"));
        // Parameters are numbered from 1, result columns from 0. The byte length is passed, so the
        // empty text is bound as an empty string and not as NULL.
        statement.At(1).BindText(a.data(), static_cast<int>(a.size()));
        statement.At(2).BindText(b.data(), static_cast<int>(b.size()));
        ours += std::to_string(
                    SQLiteDB::SQLiteRecordset::Open(statement.GetStatementRef()).At(0).GetInt()) +
                "\n";
    }
    // Unlike the C function of that name, stricmp returns 1 for equal texts; the two outputs must
    // agree line by line, in the order of the pairs.
    EXPECT_EQ(ours, python.output);
    EXPECT_EQ(core.GetConnection()->Execute("SELECT stricmp(NULL, NULL)").At(0).GetInt(), 0);
    // Bytes that are not UTF-8 are compared as themselves.
    EXPECT_EQ(core.GetConnection()->Execute("SELECT stricmp(X'41FF', X'61FF')").At(0).GetInt(), 1);
    // In the case above 41 and 61 are "A" and "a", which fold together, and FF equals FF; here the
    // last bytes differ, FF against FE, so the result is 0.
    EXPECT_EQ(core.GetConnection()->Execute("SELECT stricmp(X'41FF', X'61FE')").At(0).GetInt(), 0);
}

}  // namespace
