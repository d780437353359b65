// Enumeration of "hxdb:///AllContents/" of a content database of 100,000 contents into the
// contents tree through the content-database accessor (the database thread reads the rows, the
// enumerating thread makes the nodes), contents per second, beside a plain SQLite select of the
// same columns in the same run: the tree's node enumerated again (a refresh, where the nodes of
// unchanged contents are kept), and a new node each time (every node made). Each runs for some
// seconds, three times, so that the medians are stable; the enumerations report their rate as a
// share of the select's ("of_select", the goal is 0.70 or more).
#include <benchmark/benchmark.h>

#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "browser/core/BbContents.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbDatabaseAccessorTrevaneDB.h"
#include "contentdb/HxDBContentQueries.h"
#include "contentdb/HxDataBaseManager.h"
#include "framework/FfApplication.h"

namespace {

constexpr int kContents = 100000;

// The program's application in a folder of its own over the database, made once.
struct Fixture {
    std::string root;
    std::string database;
    BbDatabaseAccessorTrevaneDB* accessor = nullptr;
    XpSharedPtr<BbContents> node;
    bool ready = false;

    Fixture() {
        std::string pattern =
            std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/bbenum-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        root = pattern;
        for (const char* name :
             {"home", "config", "data", "cache", "runtime", "registry", "program"}) {
            std::filesystem::create_directories(root + "/" + name);
        }
        setenv("HOME", (root + "/home").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (root + "/cache").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
        setenv("ORV_REGISTRY_DIR", (root + "/registry").c_str(), 1);
        setenv("ORV_PROGRAM_DIR", (root + "/program").c_str(), 1);
        unsetenv("ORV_MACHINE_REGISTRY");
        database = root + "/hxdb.sd3";
        {
            HxDataBaseManager maker;
            if (!maker.Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(database), nullptr)) {
                return;
            }
        }
        // Camera-like rows with every column filled, written by the sqlite3 shell.
        const std::string script =
            "BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kContents) +
            ") INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, Date, CreateDate, "
            "UpdateDate, Latitude, Longitude, Ranking, Width, Height, ExposureTimeNumerator, "
            "ExposureTimeDenominator, ISO, Flash, FocalLength, FNumber, Make, Model, Comment) "
            "SELECT i, 268435713, '/home/u/Pictures/2008/IMG_' || i || '.JPG', 3500000 + i, "
            "39500.5 + i / 100.0, 39500.5, 39501.5, 35.5, 139.5, i % 5, 4000, 3000, 1, 125, 200, "
            "16, 6.3, 2.8, 'KIVO', 'K-1', '' FROM n; COMMIT;";
        const std::string command = "sqlite3 -batch '" + database + "'";
        FILE* shell = popen(command.c_str(), "w");
        if (shell == nullptr) {
            return;
        }
        fwrite(script.data(), 1, script.size(), shell);
        if (pclose(shell) != 0 || !FfCreateApplication()) {
            return;
        }
        FfApplication* application = FfGetApplication();
        if (!application->GetDataBaseManager()->Open(XpSharedPtr<IHxPathConverter>(),
                                                     XpFromUtf8(database), nullptr)) {
            return;
        }
        BbCore* core = application->GetCore();
        accessor = dynamic_cast<BbDatabaseAccessorTrevaneDB*>(
            core->GetAccessorManager().FindAccessor(u"hxdb:///"));
        node = core->FindContents(u"hxdb:///AllContents/");
        ready = accessor != nullptr && node;
    }
    ~Fixture() {
        node = XpSharedPtr<BbContents>();
        if (FfGetApplication() != nullptr) {
            FfDestroyApplication();
        }
        if (!root.empty()) {
            std::filesystem::remove_all(root);
        }
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// Contents per second of the last select run, for the enumerations' share.
double g_selectRate = 0.0;

void Rate(benchmark::State& state, std::chrono::steady_clock::duration spent, double* rate) {
    state.counters["contents/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kContents, benchmark::Counter::kIsRate);
    const double seconds = std::chrono::duration<double>(spent).count();
    const double own = seconds > 0.0 ? state.iterations() * kContents / seconds : 0.0;
    if (rate != nullptr) {
        *rate = own;
    } else if (g_selectRate > 0.0) {
        state.counters["of_select"] = own / g_selectRate;
    }
}

void BM_EnumerateAllContentsIntoTheTree(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    if (!fixture.ready) {
        state.SkipWithError("the database could not be made");
        return;
    }
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int32_t result = fixture.accessor->EnumerateChildren(fixture.node, false);
        spent += std::chrono::steady_clock::now() - start;
        const XpSharedPtr<BbContentsVector> children = fixture.node->GetChildren();
        if (result != 0 || !children || children->size() != static_cast<size_t>(kContents)) {
            state.SkipWithError("the enumeration did not give every content");
            break;
        }
    }
    Rate(state, spent, nullptr);
}

// Every node made anew: a node of the same location that has no children yet, released (not
// timed) after each enumeration.
void BM_EnumerateAllContentsIntoANewNode(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    if (!fixture.ready) {
        state.SkipWithError("the database could not be made");
        return;
    }
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        XpSharedPtr<BbContents> node =
            XpMakeShared<BbContentsComposite>(fixture.node->GetName(), fixture.node->GetParent());
        const auto start = std::chrono::steady_clock::now();
        const int32_t result = fixture.accessor->EnumerateChildren(node, false);
        spent += std::chrono::steady_clock::now() - start;
        state.PauseTiming();
        bool complete = false;
        {
            const XpSharedPtr<BbContentsVector> children = node->GetChildren();
            complete =
                result == 0 && children && children->size() == static_cast<size_t>(kContents);
        }
        node = XpSharedPtr<BbContents>();
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("the enumeration did not give every content");
            break;
        }
    }
    Rate(state, spent, nullptr);
}

// The same SELECT read column by column with the SQLite library alone.
void BM_PlainSelectOfTheSameColumns(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    if (!fixture.ready) {
        state.SkipWithError("the database could not be made");
        return;
    }
    HxDBSqlCommandGetAllContentsEnumerator command;
    const std::string sql = command.GetSQLText();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(fixture.database.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        state.SkipWithError("the database could not be opened");
        sqlite3_close(db);
        return;
    }
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
        int rows = 0;
        int64_t sum = 0;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const int columns = sqlite3_column_count(statement);
            for (int c = 0; c < columns; ++c) {
                switch (sqlite3_column_type(statement, c)) {
                    case SQLITE_INTEGER:
                        sum += sqlite3_column_int64(statement, c);
                        break;
                    case SQLITE_FLOAT:
                        sum += static_cast<int64_t>(sqlite3_column_double(statement, c));
                        break;
                    case SQLITE_TEXT:
                        sum += sqlite3_column_bytes(statement, c) +
                               (sqlite3_column_text(statement, c) != nullptr ? 1 : 0);
                        break;
                    default:
                        break;
                }
            }
            ++rows;
        }
        sqlite3_finalize(statement);
        spent += std::chrono::steady_clock::now() - start;
        benchmark::DoNotOptimize(sum);
        if (rows != kContents) {
            state.SkipWithError("the select did not give every content");
            break;
        }
    }
    sqlite3_close(db);
    Rate(state, spent, &g_selectRate);
}

// The select first: the enumerations' share is taken against its last run.
BENCHMARK(BM_PlainSelectOfTheSameColumns)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EnumerateAllContentsIntoTheTree)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_EnumerateAllContentsIntoANewNode)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(4.0)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
