// Sorting and grouping 100,000 contents objects with the contents sorter, by date taken and by
// file name, beside std::stable_sort of a plain vector of the same keys, precomputed, in the same
// run, each timed in its thread's CPU time. The sorter reads every key from its contents once
// (under the content's lock) into a record, sorts the records and rebuilds the objects vector; the
// plain sort only sorts. Each sorter run reports its time as a multiple of the plain sort's
// ("of_stable_sort"; the goal is 1.5 or less). The contents are made as an enumeration makes them
// and the objects in the same order, as a style makes them, each run starting from that order
// (copying the vector is not timed); the keys are in no order. A last pair starts from the objects
// in file-name order, so that the sorter reads the contents in no order of memory either.
//
// The plain sort is given what the sorter must fetch: reading the dates taken of 100,000 contents
// spread over the heap, each under its lock, costs 0.5 to 0.8 of the plain sort by itself (a
// cache miss or two per content; the more, the more a loaded core's neighbours take of the
// caches), and with each date's month, as the month grouping needs it, 0.8 (BM_ReadDatesTaken
// and BM_ReadDatesTakenAndMonths measure those floors alone, in the same run).
// For the sort by date taken and the month grouping the goal is therefore on what the sorter adds
// beyond its reads: "beyond_reads_of_stable_sort", (sorter - reads) / plain sort, 1.5 or less.
#include <benchmark/benchmark.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbProperty.h"
#include "browser/core/BbUIObjectSort.h"
#include "browser/core/browsers/BbUIObjectSorter.h"
#include "browser/view/BbUIObjectContents.h"

namespace {

constexpr int kContents = 100000;

// The contents with names such as "DSC_4711.JPG" and "IMG_12.JPG" (digit runs of any length)
// and dates taken over eleven years, their objects in the same order, and the objects in file-name
// order.
struct Fixture {
    std::vector<XpSharedPtr<BbContents>> contents;
    BbUIObjectVector objects;
    BbUIObjectVector objectsByName;
    std::vector<XpSharedPtr<BbContents>> contentsByName;

    Fixture() {
        std::mt19937 random(20240611);
        const char* prefixes[] = {"IMG_", "DSC_", "P", "img", "Holiday "};
        for (int i = 0; i < kContents; ++i) {
            char name[64];
            std::snprintf(name, sizeof name, "%s%u.JPG", prefixes[random() % 5],
                          static_cast<unsigned>(random() % 100000));
            char path[96];
            std::snprintf(path, sizeof path, "/photos/%u/%s", static_cast<unsigned>(i % 500), name);
            XpSharedPtr<BbContents> c(XpMakeShared<BbContentsItem>(
                XpFromUtf8(path), XpSharedPtr<BbContents>(), XpFromUtf8(path)));
            (void)c->GetFileName();  // the name cache, as a shown content has it
            c->SetOriginalDateTime(XpDateTime(
                2000 + static_cast<int>(random() % 11), 1 + static_cast<int>(random() % 12),
                1 + static_cast<int>(random() % 28), static_cast<int>(random() % 24),
                static_cast<int>(random() % 60), static_cast<int>(random() % 60)));
            contents.push_back(c);
        }
        for (const XpSharedPtr<BbContents>& c : contents) {
            objects.push_back(XpSharedPtr<BbUIObject>(XpMakeShared<BbUIObjectContents>(c)));
        }
        objectsByName = objects;
        (void)BbUIObjectSorter().Sort(objectsByName, {kBbPropertyFileName, true});
        for (const XpSharedPtr<BbUIObject>& o : objectsByName) {
            contentsByName.push_back(static_cast<const BbUIObjectContents&>(*o).GetContents());
        }
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// The plain sorts' seconds per run, by benchmark.
double g_plainDate = 0.0;
double g_plainName = 0.0;
double g_plainMonthDate = 0.0;
double g_plainMonthName = 0.0;
double g_plainDateByName = 0.0;
// The bare reads of the dates taken (and of their months) that the date runs start with.
double g_readDates = 0.0;
double g_readMonths = 0.0;

// The month key of a date, as the month grouping numbers it.
int32_t Month(const XpDateTime& date) {
    return (date.GetYear() * 256 + date.GetMonth()) * 256;
}

// The CPU time of the calling thread in seconds.
double ThreadCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Times `run` on a fresh copy of `start` each iteration; the mean seconds of a run, in the
// thread's CPU time: on a loaded machine the wall time measures mostly how long the neighbours
// held the core (two to three times the CPU time beside compilers on the same two cores).
template <typename T, typename Run>
double Timed(benchmark::State& state, const std::vector<T>& start, Run run) {
    double spent = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<T> work = start;
        state.ResumeTiming();
        const double begin = ThreadCpuSeconds();
        run(work);
        spent += ThreadCpuSeconds() - begin;
        benchmark::DoNotOptimize(work.data());
    }
    return spent / static_cast<double>(state.iterations());
}

void Report(benchmark::State& state, double seconds, double plain, double reads = 0.0) {
    state.counters["objects/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kContents, benchmark::Counter::kIsRate);
    if (plain > 0.0) {
        state.counters["of_stable_sort"] = seconds / plain;
        if (reads > 0.0) {
            state.counters["beyond_reads_of_stable_sort"] = (seconds - reads) / plain;
        }
    }
}

// The date taken of every object's contents read as the sorter reads it (the object's answer,
// the content's lock), into records of the object's index and the date; with `months`, each
// date's month too, as the month grouping needs it.
double ReadDates(benchmark::State& state, bool months) {
    const double seconds = Timed(state, TheFixture().objects, [months](BbUIObjectVector& objects) {
        std::vector<std::pair<int32_t, XpDateTime>> records;
        records.reserve(objects.size());
        int32_t sum = 0;
        for (size_t i = 0; i < objects.size(); ++i) {
            const BbUIObjectContents* shown = objects[i]->AsContents();
            records.emplace_back(static_cast<int32_t>(i),
                                 shown->GetContentsPointer()->GetOriginalDateTime());
            int year = 0;
            int month = 0;
            int day = 0;
            if (months &&
                records.back().second.GetParts(&year, &month, &day, nullptr, nullptr, nullptr)) {
                sum += (year * 256 + month) * 256;
            }
        }
        benchmark::DoNotOptimize(records.data());
        benchmark::DoNotOptimize(sum);
    });
    Report(state, seconds, months ? g_plainMonthDate : g_plainDate);
    return seconds;
}

void BM_ReadDatesTaken(benchmark::State& state) {
    g_readDates = ReadDates(state, false);
}

void BM_ReadDatesTakenAndMonths(benchmark::State& state) {
    g_readMonths = ReadDates(state, true);
}

double PlainSortOfDates(benchmark::State& state,
                        const std::vector<XpSharedPtr<BbContents>>& contents) {
    std::vector<XpDateTime> keys;
    for (const XpSharedPtr<BbContents>& c : contents) {
        keys.push_back(c->GetOriginalDateTime());
    }
    const double seconds = Timed(
        state, keys, [](std::vector<XpDateTime>& k) { std::stable_sort(k.begin(), k.end()); });
    Report(state, seconds, 0.0);
    return seconds;
}

void BM_PlainStableSortOfDates(benchmark::State& state) {
    g_plainDate = PlainSortOfDates(state, TheFixture().contents);
}

void BM_PlainStableSortOfDatesInNameOrder(benchmark::State& state) {
    g_plainDateByName = PlainSortOfDates(state, TheFixture().contentsByName);
}

void BM_PlainStableSortOfNames(benchmark::State& state) {
    std::vector<XpStringT> keys;
    for (const XpSharedPtr<BbContents>& c : TheFixture().contents) {
        keys.push_back(c->GetFileName());
    }
    g_plainName = Timed(state, keys, [](std::vector<XpStringT>& k) {
        std::stable_sort(k.begin(), k.end(), BbUILogicalLess);
    });
    Report(state, g_plainName, 0.0);
}

void BM_PlainStableSortOfMonthsAndDates(benchmark::State& state) {
    std::vector<std::pair<int32_t, XpDateTime>> keys;
    for (const XpSharedPtr<BbContents>& c : TheFixture().contents) {
        keys.emplace_back(Month(c->GetOriginalDateTime()), c->GetOriginalDateTime());
    }
    g_plainMonthDate = Timed(state, keys, [](std::vector<std::pair<int32_t, XpDateTime>>& k) {
        std::stable_sort(k.begin(), k.end());
    });
    Report(state, g_plainMonthDate, 0.0);
}

void BM_PlainStableSortOfMonthsAndNames(benchmark::State& state) {
    std::vector<std::pair<int32_t, XpStringT>> keys;
    for (const XpSharedPtr<BbContents>& c : TheFixture().contents) {
        keys.emplace_back(Month(c->GetOriginalDateTime()), c->GetFileName());
    }
    g_plainMonthName = Timed(state, keys, [](std::vector<std::pair<int32_t, XpStringT>>& k) {
        std::stable_sort(k.begin(), k.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : BbUILogicalLess(a.second, b.second);
        });
    });
    Report(state, g_plainMonthName, 0.0);
}

void BM_SortByDateTaken(benchmark::State& state) {
    const double seconds = Timed(state, TheFixture().objects, [](BbUIObjectVector& objects) {
        (void)BbUIObjectSorter().Sort(objects, {kBbPropertyDateTaken, true});
    });
    Report(state, seconds, g_plainDate, g_readDates);
}

void BM_SortByDateTakenFromNameOrder(benchmark::State& state) {
    const double seconds = Timed(state, TheFixture().objectsByName, [](BbUIObjectVector& objects) {
        (void)BbUIObjectSorter().Sort(objects, {kBbPropertyDateTaken, true});
    });
    Report(state, seconds, g_plainDateByName);
}

void BM_SortByFileName(benchmark::State& state) {
    const double seconds = Timed(state, TheFixture().objects, [](BbUIObjectVector& objects) {
        (void)BbUIObjectSorter().Sort(objects, {kBbPropertyFileName, true});
    });
    Report(state, seconds, g_plainName);
}

void BM_GroupByMonthSortByDateTaken(benchmark::State& state) {
    const double seconds = Timed(state, TheFixture().objects, [](BbUIObjectVector& objects) {
        BbUIObjectVector groups;
        BbUIObjectSorter().Group(objects, {kBbPropertyDateTaken, true}, groups,
                                 {kBbGroupKeyMonth, true});
    });
    Report(state, seconds, g_plainMonthDate, g_readMonths);
}

void BM_GroupByMonthSortByFileName(benchmark::State& state) {
    const double seconds = Timed(state, TheFixture().objects, [](BbUIObjectVector& objects) {
        BbUIObjectVector groups;
        BbUIObjectSorter().Group(objects, {kBbPropertyFileName, true}, groups,
                                 {kBbGroupKeyMonth, true});
    });
    Report(state, seconds, g_plainMonthName);
}

// Each plain sort before the sorter run it is compared with.
#define ORV_SORT_BENCHMARK(name) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0)
ORV_SORT_BENCHMARK(BM_PlainStableSortOfDates);
ORV_SORT_BENCHMARK(BM_ReadDatesTaken);
ORV_SORT_BENCHMARK(BM_SortByDateTaken);
ORV_SORT_BENCHMARK(BM_PlainStableSortOfNames);
ORV_SORT_BENCHMARK(BM_SortByFileName);
ORV_SORT_BENCHMARK(BM_PlainStableSortOfMonthsAndDates);
ORV_SORT_BENCHMARK(BM_ReadDatesTakenAndMonths);
ORV_SORT_BENCHMARK(BM_GroupByMonthSortByDateTaken);
ORV_SORT_BENCHMARK(BM_PlainStableSortOfMonthsAndNames);
ORV_SORT_BENCHMARK(BM_GroupByMonthSortByFileName);
ORV_SORT_BENCHMARK(BM_PlainStableSortOfDatesInNameOrder);
ORV_SORT_BENCHMARK(BM_SortByDateTakenFromNameOrder);

}  // namespace

BENCHMARK_MAIN();
