// Content rows through the command objects and the database thread, beside a plain loop over the
// SQLite C interface doing the same inserts and the same select in the same run: 100,000 rows
// inserted in transactions of 1,000, then every row enumerated back into records. The
// enumerations report their peak memory (the heap of the program and SQLite's own) beside the
// query that reads all rows into one vector: a streamed enumeration stays flat however many
// rows there are. The open of the 100,000-row file with its quick check, beside the same open
// without it and beside the sqlite3 shell's own "PRAGMA quick_check" of the same file: the
// check may cost no more than the shell's, and delay an undamaged start's database work (the
// open and one enumeration of every row) by no more than 10 %.
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <string>

#include <benchmark/benchmark.h>

#include "contentdb/AddBbContents.h"
#include "contentdb/HxDBContentQueries.h"
#include "contentdb/HxDBContentUpdates.h"
#include "contentdb/HxDataBaseManager.h"
#include "contentdb/HxSqlComposer.h"
#include "testing/OrvBenchRatioReporter.h"

// The heap in use and its peak, counted by the program's operator new and delete.
std::atomic<int64_t> g_heapInUse{0};
// Only operator new raises this, and PeakMemory sets it back to the current level when a
// measurement starts.
std::atomic<int64_t> g_heapPeak{0};

// Replaces the global allocator for the whole program. The standard array forms call this one by
// default, so they are counted too. The size counted is the block's usable size, not the requested
// one, because operator delete can ask for the same figure from the pointer alone, and the two
// then cancel exactly. A request for 0 bytes becomes 1, so that a null result means only failure.
[[gnu::noinline]] void* operator new(size_t size) {
    void* block = std::malloc(size != 0 ? size : 1);
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    // fetch_add returns the level before the addition, so the block's size is added once more to
    // get the level that includes it.
    const int64_t now = g_heapInUse.fetch_add(static_cast<int64_t>(malloc_usable_size(block))) +
                        static_cast<int64_t>(malloc_usable_size(block));
    // Raises the peak without a lock. A failed exchange reloads peak with the stored value: with
    // now at 120 and peak read as 100, another thread storing 130 makes the exchange fail, peak
    // becomes 130 and the loop ends without lowering it.
    int64_t peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
    return block;
}

// Deleting null is allowed and changes nothing. The usable size must be read before free, after
// which the block may no longer be examined.
[[gnu::noinline]] void operator delete(void* block) noexcept {
    if (block != nullptr) {
        g_heapInUse.fetch_sub(static_cast<int64_t>(malloc_usable_size(block)));
        std::free(block);
    }
}

// The size passed in is ignored: the unsized form subtracts the usable size, which is what
// operator new added.
void operator delete(void* block, size_t) noexcept {
    operator delete(block);
}

namespace {

// The peak of the program's heap and of SQLite's memory above their levels at its start.
class PeakMemory {
  public:
    // Records both starting levels, then restarts both peaks from there. The heap peak is stored
    // as the level just read, and sqlite3_memory_highwater(1) resets SQLite's mark to its current
    // use. The counters are global, so two overlapping PeakMemory objects would disturb each
    // other.
    PeakMemory() : heapStart_(g_heapInUse.load()), sqliteStart_(sqlite3_memory_used()) {
        g_heapPeak.store(heapStart_);
        sqlite3_memory_highwater(1);
    }
    // Gives the growth above the start in MiB, over all iterations since construction and not per
    // iteration. The argument 0 reads SQLite's mark without resetting it.
    void Report(benchmark::State& state) const {
        state.counters["peak_heap_MiB"] =
            static_cast<double>(g_heapPeak.load() - heapStart_) / (1024.0 * 1024.0);
        state.counters["peak_sqlite_MiB"] =
            static_cast<double>(sqlite3_memory_highwater(0) - sqliteStart_) / (1024.0 * 1024.0);
    }

  private:
    int64_t heapStart_;
    int64_t sqliteStart_;
};

// Must be a multiple of kBatch: the insert loops run each batch to its full length without
// clamping the last one. Here that makes 100 batches.
constexpr int kRows = 100000;
constexpr int kBatch = 1000;

// A folder for the benchmark's files, removed at the end.
class BenchDir {
  public:
    BenchDir() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern =
            std::string(base != nullptr ? base : "/tmp") + "/contentdb-bench-XXXXXX";
        path_ = mkdtemp(pattern.data()) != nullptr ? pattern : std::string("/tmp");
    }
    ~BenchDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const char* name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Builds the insert with numbered parameters 1 to 34. The count has to match both the column list
// and the offsets 0 to 33 in BindContent, so a new column means changing all of them. The comma
// goes before each parameter but the first.
std::string InsertText() {
    std::string text = "INSERT INTO Content (";
    text.append(HxDBContentAllColumns()).append(") VALUES (");
    for (int i = 1; i <= 34; ++i) {
        text.append(i > 1 ? "," : "").append(HxSqlParameterText(i));
    }
    return text.append(")");
}

// Built on the first call and kept for the rest of the program, so the returned reference stays
// valid.
const std::string& InsertSql() {
    static const std::string text = InsertText();
    return text;
}

// Makes a record from its number alone, so that both insert benchmarks store equal data. For i = 1
// that is ID 1, IMG_100001.JPG, a size of 3,000,001 and ranking 1. Callers pass 1 to kRows, which
// keeps IDs and paths unique.
HxDBContentData MakeContent(int i) {
    HxDBContentData c;
    c.ContentID = i;
    c.ContentType = HxContentType(kXpFileTypeJpegPicture);
    c.FullPath =
        XpFromUtf8("/home/user/Pictures/2008/05/01/IMG_" + std::to_string(100000 + i) + ".JPG");
    c.FileSize = 3000000 + i;
    // The floating divisor matters: integer division would give the same date to a thousand rows
    // in a row.
    c.Date = XpDateTime(39569.5 + i / 1000.0);
    c.CreateDate = XpDateTime(39569.25);
    c.UpdateDate = XpDateTime(39569.75);
    c.GeoPosition.Set(35.5, 139.25);
    // Cycles through 0 to 5.
    c.Ranking = i % 6;
    c.Width = 4000;
    c.Height = 3000;
    c.ExposureTimeNumerator = 1;
    c.ExposureTimeDenominator = 250;
    c.ISO = 200;
    c.Flash = 16;
    c.FocalLength = 6.3;
    c.FNumber = 2.8;
    c.Make = XpStringT(u"KIVO");
    c.Model = XpStringT(u"KIVO DSC-100");
    return c;
}

// Binds one record to 34 consecutive parameters, with n as the index of the first. SQLite counts
// parameters from 1, so the insert passes n = 1 and the last offset, 33, lands on parameter 34.
// Each offset is the column's place in HxDBContentAllColumns, and a shifted one would store values
// under the wrong column. Every parameter is set on every call, so nothing is left over from the
// row before.
void BindContent(SQLiteDB::SQLiteStatementHandleBase& s, int n, const HxDBContentData& c) {
    // Empty text is stored as NULL, not as an empty string.
    auto text = [&](int index, const XpStringT& value) {
        if (value.IsEmpty()) {
            s.BindNull(index);
        } else {
            const std::string utf8 = HxToUtf8(value);
            s.BindText(index, utf8.data(), static_cast<int>(utf8.size()));
        }
    };
    s.BindInt(n + 0, c.ContentID);
    s.BindInt(n + 1, c.ContentType);
    // The path columns go through HxToStoredPath before binding, while make, model and comment are
    // bound as they are.
    text(n + 2, HxToStoredPath(c.FullPath));
    s.BindInt64(n + 3, c.FileSize);
    s.BindDouble(n + 4, c.Date.GetValue());
    s.BindDouble(n + 5, c.CreateDate.GetValue());
    s.BindDouble(n + 6, c.UpdateDate.GetValue());
    s.BindDouble(n + 7, c.GeoPosition.GetLatitude());
    s.BindDouble(n + 8, c.GeoPosition.GetLongitude());
    s.BindInt(n + 9, c.Ranking);
    s.BindInt(n + 10, c.Width);
    s.BindInt(n + 11, c.Height);
    s.BindInt(n + 12, c.ExposureTimeNumerator);
    s.BindInt(n + 13, c.ExposureTimeDenominator);
    s.BindInt(n + 14, c.ISO);
    s.BindInt(n + 15, c.Flash);
    s.BindDouble(n + 16, c.FocalLength);
    s.BindDouble(n + 17, c.FNumber);
    text(n + 18, c.Make);
    text(n + 19, c.Model);
    text(n + 20, HxToStoredPath(c.SubFilePath1));
    s.BindInt(n + 21, c.SubFileType1);
    text(n + 22, HxToStoredPath(c.SubFilePath2));
    s.BindInt(n + 23, c.SubFileType2);
    text(n + 24, HxToStoredPath(c.SubFilePath3));
    s.BindInt(n + 25, c.SubFileType3);
    text(n + 26, c.Comment);
    s.BindInt(n + 27, c.StatusFlag);
    s.BindInt(n + 28, c.Mark);
    s.BindDouble(n + 29, c.Duration);
    // The fourth and fifth sub-file pairs follow the comment, status, mark and duration columns
    // instead of continuing after the third pair at offset 25.
    text(n + 30, HxToStoredPath(c.SubFilePath4));
    s.BindInt(n + 31, c.SubFileType4);
    text(n + 32, HxToStoredPath(c.SubFilePath5));
    s.BindInt(n + 33, c.SubFileType5);
}

// Counts the rows the loader hands over.
class CountingParent : public IHxContentsParent {
  public:
    void ReserveChildren(int32_t) override {}
    // Asks to go on after every row, so the count reaches the full table. DoNotOptimize keeps the
    // compiler from dropping the read of the record.
    HxEnumerationStep AppendContent(const HxDBContentData& content) override {
        ++rows;
        benchmark::DoNotOptimize(content.ContentID);
        return HxEnumerationStep::kGoOn;
    }
    // Never reset: each iteration makes a new parent, so the count starts at 0 and can be compared
    // with kRows.
    int rows = 0;
};

// Measures the inserts through command objects into a new database per iteration. Building the
// records and commands is inside the timed part, as MakeContent is in the plain loop.
void BM_CommandObjects_Insert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        // Declared before the manager, so on an early return the manager is destroyed first and
        // the folder after it.
        BenchDir dir;
        auto manager = std::make_unique<HxDataBaseManager>();
        if (!manager->Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(dir.File("hxdb.sd3")),
                           nullptr)) {
            state.SkipWithError("open failed");
            return;
        }
        state.ResumeTiming();
        for (int first = 0; first < kRows; first += kBatch) {
            // One parent command collects the 1,000 inserts of a batch and is executed as a whole.
            auto batch = HxDBMakeCommand<HxDBSqlCommand>();
            for (int i = first; i < first + kBatch; ++i) {
                // The loop counts from 0 but content IDs from 1, hence i + 1: the first batch
                // holds IDs 1 to 1,000, the last ends at 100,000.
                auto insert = HxDBMakeCommand<HxDBSqlCommandSetContents>(MakeContent(i + 1));
                batch->AddSubCommand(insert.Get());
            }
            if (!manager->ExecuteCommand(batch.Get(), false)) {
                state.SkipWithError("insert failed");
                return;
            }
        }
        state.PauseTiming();
        // Closing happens with the timer paused, as sqlite3_close does in the plain loop.
        manager.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The plain loop: one prepared statement, reset and re-bound per row, a transaction per batch.
void BM_PlainSqlite_Insert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        BenchDir dir;
        {
            // The inner scope closes this manager before the plain connection opens the same file.
            HxDataBaseManager maker;  // the same schema
            if (!maker.Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(dir.File("hxdb.sd3")),
                            nullptr)) {
                state.SkipWithError("open failed");
                return;
            }
        }
        sqlite3* db = nullptr;
        sqlite3_open(dir.File("hxdb.sd3").c_str(), &db);
        state.ResumeTiming();
        sqlite3_stmt* insert = nullptr;
        // Preparing the statement is timed, but it happens once for all 100,000 rows.
        sqlite3_prepare_v2(db, InsertSql().c_str(), -1, &insert, nullptr);
        SQLiteDB::SQLiteStatementHandleBase binder(insert);
        for (int first = 0; first < kRows; first += kBatch) {
            // Without an explicit transaction SQLite would commit each insert on its own, and the
            // comparison with the batched commands would not hold.
            sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
            for (int i = first; i < first + kBatch; ++i) {
                BindContent(binder, 1, MakeContent(i + 1));
                // An INSERT returns no rows, so SQLITE_DONE is its only successful answer.
                if (sqlite3_step(insert) != SQLITE_DONE) {
                    state.SkipWithError("insert failed");
                }
                // A statement that has been stepped must be reset before SQLite accepts new
                // bindings. The reset keeps the old values, which BindContent then overwrites.
                sqlite3_reset(insert);
            }
            sqlite3_exec(db, "END TRANSACTION", nullptr, nullptr, nullptr);
        }
        // Finalized before the close, because sqlite3_close refuses a connection that still has
        // prepared statements.
        sqlite3_finalize(insert);
        state.PauseTiming();
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// A file of kRows contents, made once for both enumerations.
class FilledDatabase {
  public:
    // Fills the file through the command objects. The manager is local, so it is gone before a
    // benchmark opens the file. A failed open leaves ok_ false.
    FilledDatabase() {
        HxDataBaseManager maker;
        if (!maker.Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(File()), nullptr)) {
            return;
        }
        for (int first = 0; first < kRows; first += kBatch) {
            auto batch = HxDBMakeCommand<HxDBSqlCommand>();
            for (int i = first; i < first + kBatch; ++i) {
                auto insert = HxDBMakeCommand<HxDBSqlCommandSetContents>(MakeContent(i + 1));
                batch->AddSubCommand(insert.Get());
            }
            ok_ = maker.ExecuteCommand(batch.Get(), false);
        }
    }
    std::string File() const { return dir_.File("filled.sd3"); }
    bool IsOk() const { return ok_; }

  private:
    // Owned here, so the folder lasts as long as the static object in Filled, that is, until the
    // program exits.
    BenchDir dir_;
    bool ok_ = false;
};

// The first caller pays for the fill. In the registered order that is BM_PlainSqlite_Enumerate,
// which calls it ahead of its timed loop.
FilledDatabase& Filled() {
    static FilledDatabase database;
    return database;
}

// The filled file opened by `manager`; false, the benchmark skipped, when it could not be.
bool OpenFilled(benchmark::State& state, HxDataBaseManager& manager) {
    if (!Filled().IsOk()) {
        state.SkipWithError("the file was not filled");
        return false;
    }
    if (!manager.Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(Filled().File()), nullptr)) {
        state.SkipWithError("open failed");
        return false;
    }
    return true;
}

void BM_CommandObjects_Enumerate(benchmark::State& state) {
    HxDataBaseManager manager;
    if (!OpenFilled(state, manager)) {
        return;
    }
    // Taken after the open, so the memory of the open connection belongs to the starting level and
    // only the enumeration's growth is reported.
    const PeakMemory peak;
    for (auto _ : state) {
        XpSharedPtr<CountingParent> parent = XpMakeShared<CountingParent>();
        auto command = HxDBMakeCommand<HxDBSqlCommandGetAllContentsEnumerator>();
        // The count is compared right after the query, so an enumeration that ends early is
        // reported as a failure rather than as a fast result.
        if (!manager.GetAccessThread()->RunManualQuery(command.Get(), AddBbContents(parent)) ||
            parent->rows != kRows) {
            state.SkipWithError("enumeration failed");
            return;
        }
    }
    peak.Report(state);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The same rows read into one vector of records by the list query, for the memory beside it.
void BM_CommandObjects_AllContentsVector(benchmark::State& state) {
    HxDataBaseManager manager;
    if (!OpenFilled(state, manager)) {
        return;
    }
    // Starts at the same point as in the streamed enumeration, which makes the two peaks
    // comparable.
    const PeakMemory peak;
    for (auto _ : state) {
        auto command = HxDBMakeCommand<HxDBSqlCommandGetAllContents>();
        // The whole result is held in the command's collection, so its size is checked in place of
        // a counting parent.
        if (!manager.ExecuteCommand(command.Get(), false) ||
            command->GetCollection().size() != static_cast<size_t>(kRows)) {
            state.SkipWithError("query failed");
            return;
        }
    }
    peak.Report(state);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The plain loop reads the same 34 columns into the same record.
void BM_PlainSqlite_Enumerate(benchmark::State& state) {
    if (!Filled().IsOk()) {
        state.SkipWithError("the file was not filled");
        return;
    }
    sqlite3* db = nullptr;
    sqlite3_open(Filled().File().c_str(), &db);
    // Uses the shared column list, so the result columns 0 to 33 below follow the same order as
    // the bindings in BindContent.
    const std::string select = "SELECT " + HxDBContentAllColumns() + " FROM Content";
    const PeakMemory peak;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN TRANSACTION", nullptr, nullptr, nullptr);
        sqlite3_stmt* statement = nullptr;
        // Prepared anew in each iteration, so the cost of compiling the query is part of the time.
        sqlite3_prepare_v2(db, select.c_str(), -1, &statement, nullptr);
        int rows = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            HxDBContentData c;
            // A NULL column gives a null pointer and a length of 0, which makes an empty view and
            // so empty text.
            auto text = [&](int column) {
                return XpFromUtf8(std::string_view(
                    reinterpret_cast<const char*>(sqlite3_column_text(statement, column)),
                    static_cast<size_t>(sqlite3_column_bytes(statement, column))));
            };
            // Result columns count from 0, unlike bound parameters: the path is column 2 here but
            // parameter 3 in the insert.
            c.ContentID = sqlite3_column_int(statement, 0);
            c.ContentType = sqlite3_column_int(statement, 1);
            c.FullPath = text(2);
            c.FileSize = sqlite3_column_int64(statement, 3);
            c.Date = XpDateTime(sqlite3_column_double(statement, 4));
            c.CreateDate = XpDateTime(sqlite3_column_double(statement, 5));
            c.UpdateDate = XpDateTime(sqlite3_column_double(statement, 6));
            c.GeoPosition.Set(sqlite3_column_double(statement, 7),
                              sqlite3_column_double(statement, 8));
            c.Ranking = sqlite3_column_int(statement, 9);
            c.Width = sqlite3_column_int(statement, 10);
            c.Height = sqlite3_column_int(statement, 11);
            c.ExposureTimeNumerator = sqlite3_column_int(statement, 12);
            c.ExposureTimeDenominator = sqlite3_column_int(statement, 13);
            c.ISO = sqlite3_column_int(statement, 14);
            c.Flash = sqlite3_column_int(statement, 15);
            c.FocalLength = sqlite3_column_double(statement, 16);
            c.FNumber = sqlite3_column_double(statement, 17);
            c.Make = text(18);
            c.Model = text(19);
            c.SubFilePath1 = text(20);
            c.SubFileType1 = sqlite3_column_int(statement, 21);
            c.SubFilePath2 = text(22);
            c.SubFileType2 = sqlite3_column_int(statement, 23);
            c.SubFilePath3 = text(24);
            c.SubFileType3 = sqlite3_column_int(statement, 25);
            c.Comment = text(26);
            c.StatusFlag = sqlite3_column_int(statement, 27);
            c.Mark = sqlite3_column_int(statement, 28);
            c.Duration = sqlite3_column_double(statement, 29);
            c.SubFilePath4 = text(30);
            c.SubFileType4 = sqlite3_column_int(statement, 31);
            c.SubFilePath5 = text(32);
            c.SubFileType5 = sqlite3_column_int(statement, 33);
            benchmark::DoNotOptimize(c.ContentID);
            ++rows;
        }
        sqlite3_finalize(statement);
        sqlite3_exec(db, "END TRANSACTION", nullptr, nullptr, nullptr);
        // Leaves by break instead of return, so that the connection is still closed below.
        if (rows != kRows) {
            state.SkipWithError("enumeration failed");
            break;
        }
    }
    peak.Report(state);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// The filled file opened and closed again by a manager with the quick-check limit given.
void OpenAndClose(benchmark::State& state, int quickCheckMilliseconds) {
    for (auto _ : state) {
        // Made inside the loop, so each iteration times an open and the close in the destructor.
        // The limit is set ahead of the open, which is when the check runs.
        HxDataBaseManager manager;
        manager.SetQuickCheckLimit(quickCheckMilliseconds);
        if (!OpenFilled(state, manager)) {
            break;
        }
    }
}

void BM_OpenWithQuickCheck(benchmark::State& state) {
    OpenAndClose(state, HxDataBaseManager::kDefaultQuickCheckMilliseconds);
}

void BM_OpenWithoutQuickCheck(benchmark::State& state) {
    // A limit of 0 turns the check off. The rest of the path is the same as in
    // BM_OpenWithQuickCheck, so main can take the difference of the two as the cost of the check.
    OpenAndClose(state, 0);
}

void BM_Sqlite3Shell_QuickCheck(benchmark::State& state) {
    if (!Filled().IsOk()) {
        state.SkipWithError("the file was not filled");
        return;
    }
    // The quotes keep a path with spaces in one argument. The time includes starting the command
    // shell and the sqlite3 program, not only the check.
    const std::string command =
        "sqlite3 '" + Filled().File() + "' 'PRAGMA quick_check;' >/dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("the sqlite3 shell failed");
            break;
        }
    }
}

BENCHMARK(BM_PlainSqlite_Insert)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_CommandObjects_Insert)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_PlainSqlite_Enumerate)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CommandObjects_Enumerate)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_CommandObjects_AllContentsVector)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();
// The iteration count and the real-time setting become part of the reported name, such as
// BM_OpenWithQuickCheck/iterations:10/real_time. main looks the results up by that name, so
// changing the 10 here or the 5 of BM_CommandObjects_Enumerate means changing main as well.
BENCHMARK(BM_Sqlite3Shell_QuickCheck)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_OpenWithoutQuickCheck)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_OpenWithQuickCheck)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Passed to the run in place of the default reporter, and read afterwards for the times by
    // benchmark name.
    OrvBenchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Returns -1 for a benchmark with no recorded time, for instance one left out by a filter. No
    // real time is negative, so the conditions below can test for it.
    const auto time = [&](const char* name) {
        const auto found = reporter.times.find(std::string(name) + "/iterations:10/real_time");
        return found != reporter.times.end() ? found->second : -1.0;
    };
    const double with = time("BM_OpenWithQuickCheck");
    const double without = time("BM_OpenWithoutQuickCheck");
    const double shell = time("BM_Sqlite3Shell_QuickCheck");
    const auto enumerate =
        reporter.times.find("BM_CommandObjects_Enumerate/iterations:5/real_time");
    // The difference of the two opens is the check alone. With 30 ms with it, 10 ms without it and
    // 25 ms for the shell, the result is 20 / 25 = 0.800. The shell's time must be above 0 because
    // it is the divisor.
    if (with >= 0 && without >= 0 && shell > 0) {
        std::printf("quick check at open / sqlite3 shell's quick_check = %.3f (goal: at most 1)\n",
                    (with - without) / shell);
    }
    // Adds the same enumeration time to both sides. With the opens at 30 and 10 ms and an
    // enumeration of 200 ms, that is 230 / 210 = 1.095, just within the goal.
    if (with >= 0 && without >= 0 && enumerate != reporter.times.end()) {
        std::printf(
            "undamaged start (open and one enumeration) with the check / without = %.3f "
            "(goal: at most 1.10)\n",
            (with + enumerate->second) / (without + enumerate->second));
    }
    benchmark::Shutdown();
    return 0;
}
