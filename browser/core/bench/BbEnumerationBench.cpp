// Enumeration of "hxdb:///AllContents/" of a content database of 100,000 contents into the
// contents tree through the content-database accessor (the database thread reads the rows, the
// enumerating thread makes the nodes), contents per second, beside a plain SQLite select of the
// same columns in the same run: the tree's node enumerated again (a refresh, where the nodes of
// unchanged contents are kept), and a new node each time (every node made). Each runs for some
// seconds, three times, so that the medians are stable; the enumerations report their rate as a
// share of the select's ("of_select", the goal is 0.70 or more).
#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <string>

#include "browser/core/BbContents.h"
#include "browser/core/BbDatabaseAccessorTrevaneDB.h"
#include "browser/core/bench/BbContentDbBenchFixture.h"
#include "contentdb/HxDBContentQueries.h"

namespace {

using Fixture = BbContentDbBenchFixture;
constexpr int kContents = BbContentDbBenchFixture::kContents;

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// False, the benchmark skipped, when the database could not be made.
bool IsReady(benchmark::State& state, const Fixture& fixture) {
    if (!fixture.ready) {
        state.SkipWithError("the database could not be made");
        return false;
    }
    return true;
}

// True when the enumeration into `node` succeeded and left every content in it.
bool GaveEveryContent(int32_t result, const XpSharedPtr<BbContents>& node) {
    const XpSharedPtr<BbContentsVector> children = node->GetChildren();
    return result == 0 && children && children->size() == static_cast<size_t>(kContents);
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
    if (!IsReady(state, fixture)) {
        return;
    }
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int32_t result = fixture.accessor->EnumerateChildren(fixture.node, false);
        spent += std::chrono::steady_clock::now() - start;
        if (!GaveEveryContent(result, fixture.node)) {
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
    if (!IsReady(state, fixture)) {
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
        const bool complete = GaveEveryContent(result, node);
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
    if (!IsReady(state, fixture)) {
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
