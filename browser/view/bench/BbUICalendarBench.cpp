// The calendar style over 100,000 contents spread over 1990 to 2025: building the tree (36 years
// of day objects, the contents filed under their days) and one arrangement pass of each view in
// a 1164 x 768 window (the filter pass, the layout of every year, month and day with their
// pictures, and the visible set). The goal is every pass well inside one 33 ms tick on one core.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "browser/core/BbContents.h"
#include "browser/core/browsers/BbUIObjectSorter.h"
#include "browser/view/BbUIStyleCalendar.h"

namespace {

// The styles sort with the browsers' sorters, as the program's application object installs them.
[[maybe_unused]] const bool kSortersInstalled = (BbInstallUIObjectSorters(), true);

constexpr int kContents = 100000;
constexpr int kFirstYear = 1990;
constexpr int kYears = 36;

XpDateTime Now() {
    return XpDateTime(2008, 5, 17, 14, 3, 0);
}

XpSharedPtr<BbContentsVector> MakeContents() {
    auto contents = XpMakeShared<BbContentsVector>();
    contents->reserve(kContents);
    const double first = XpDateTime(kFirstYear, 1, 1, 0, 0, 0).GetValue();
    const double span = XpDateTime(kFirstYear + kYears, 1, 1, 0, 0, 0).GetValue() - first;
    for (int i = 0; i < kContents; ++i) {
        char path[64];
        std::snprintf(path, sizeof path, "/photos/%06d.jpg", i);
        XpSharedPtr<BbContents> c(XpMakeShared<BbContentsItem>(
            XpFromUtf8(path), XpSharedPtr<BbContents>(), XpFromUtf8(path)));
        c->SetImageSize(i % 7 == 0 ? XpPoint(400, 600) : XpPoint(640, 480));
        // Spread evenly, at different times of day.
        c->SetOriginalDateTime(XpDateTime(first + span * (i + 0.5) / kContents));
        contents->push_back(c);
    }
    return contents;
}

const XpSharedPtr<BbContentsVector>& Contents() {
    static const XpSharedPtr<BbContentsVector> contents = MakeContents();
    return contents;
}

void ArrangeOnce(BbUIStyleCalendar& style) {
    XpRect content;
    XpRect scroll;
    const XpRect view(0, 0, 1164, 768);
    (void)style.Arrange(view, view, content, scroll, nullptr);
}

void BM_CalendarBuildTree(benchmark::State& state) {
    const XpSharedPtr<BbContentsVector>& contents = Contents();
    BbUIStyleCalendar style(&Now);
    for (auto _ : state) {
        style.BuildTree(contents);
        benchmark::DoNotOptimize(style.GetYears().get());
    }
    state.counters["years"] = static_cast<double>(style.GetYears()->GetChildCount());
}
BENCHMARK(BM_CalendarBuildTree)->Unit(benchmark::kMillisecond);

void BM_CalendarArrange(benchmark::State& state) {
    BbUIStyleCalendar style(&Now);
    style.BuildTree(Contents());
    (void)style.SetArrangeType(static_cast<int32_t>(state.range(0)));
    style.PrepareArrange(true);
    ArrangeOnce(style);
    for (auto _ : state) {
        ArrangeOnce(style);
    }
    state.SetLabel(state.range(0) == 3 ? "year" : state.range(0) == 4 ? "month" : "day");
}
BENCHMARK(BM_CalendarArrange)
    ->Arg(BbUIArrangeType::kCalendarYear)
    ->Arg(BbUIArrangeType::kCalendarMonth)
    ->Arg(BbUIArrangeType::kCalendarDay)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
