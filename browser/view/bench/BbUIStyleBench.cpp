// The thumbnail style over 100,000 contents in a 1720 x 1080 grid: a full arrangement
// (Arrange: the filter pass, the layout of the rows and the visible set), one frame's visible
// set alone (the bisection over the rows and CollectVisible over their objects) and one frame's
// UpdateVisible (the visible set, the visible groups and the read lists of the objects found) in
// the middle of the list, beside a linear scan of the same target rectangles for the same area in
// the same run. Each reports its time as a fraction of the scan's ("of_linear_scan"; the goal for
// the visible set is 0.01 or less); the arrangement's goal is well under a second. The
// arrangement also runs with every tenth row filtered out, in list mode over pictures of one
// shape and in list mode over the grid's two shapes, each beside the plain grid's ("of_grid";
// "by_geometry" says whether the rows were laid out by arithmetic, not by a walk of every row).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/browsers/BbUIObjectSorter.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIRowTable.h"
#include "browser/view/BbUIStyleThumbnail.h"

namespace {

// The styles sort with the browsers' sorters, as the program's application object installs them.
[[maybe_unused]] const bool kSortersInstalled = (BbInstallUIObjectSorters(), true);

constexpr int kContents = 100000;
constexpr int32_t kWidth = 1720;
constexpr int32_t kHeight = 1080;

// The grid's variants: the rows every `filterEvery`-th of which is filtered out (0: none), and
// whether every picture has one shape.
struct FixtureKind {
    BbUIListMode mode = BbUIListMode::kGrid;
    int filterEvery = 0;
    bool oneShape = false;
};

struct Fixture {
    XpSharedPtr<BbContentsVector> contents = XpMakeShared<BbContentsVector>();
    BbUIStyleThumbnail style;

    explicit Fixture(const FixtureKind& kind = FixtureKind{}) : style(kind.mode) {
        for (int i = 0; i < kContents; ++i) {
            char path[64];
            std::snprintf(path, sizeof path, "/photos/%05d.jpg", i);
            XpSharedPtr<BbContents> c(XpMakeShared<BbContentsItem>(
                XpFromUtf8(path), XpSharedPtr<BbContents>(), XpFromUtf8(path)));
            c->SetImageSize(i % 7 == 0 && !kind.oneShape ? XpPoint(400, 600) : XpPoint(640, 480));
            contents->push_back(c);
        }
        style.BuildTree(contents);
        style.PrepareArrange(true);
        if (kind.filterEvery > 0) {
            BbUIRowTable& rows = *style.Table();
            for (uint32_t i = 0; i < rows.GetRowCount();
                 i += static_cast<uint32_t>(kind.filterEvery)) {
                (void)rows.ModifyFlags(i, BbUIFlag::kFilteredOut, 0, 0);
            }
        }
        Arrange();
    }
    void Arrange() {
        XpRect content;
        XpRect scroll;
        const XpRect view(0, 0, kWidth, kHeight);
        (void)style.Arrange(view, view, content, scroll, nullptr);
    }
    // The middle of the list, as after a scroll; the same place however often it is called.
    void ScrollToMiddle() {
        const int32_t middle = 128 * (kContents / 13 / 2);
        (void)style.SetViewRect(XpRect(0, middle, kWidth, middle + kHeight));
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

double g_scanSeconds = 0.0;

// Every row of layer 1 tested as the visible set tests one: opaque and meeting the area of one
// view beyond every edge (the rows' rectangles are those of the view at the top-left).
void BM_LinearScan(benchmark::State& state) {
    Fixture& f = TheFixture();
    f.ScrollToMiddle();
    const XpRect& v = f.style.GetViewRect();
    XpRect area(-kWidth, -kHeight, 2 * kWidth, 2 * kHeight);
    area.Offset(v.left, v.top);
    const BbUIRowTable& rows = *f.style.Table();
    std::vector<uint32_t> found;
    found.reserve(1024);
    const auto start = std::chrono::steady_clock::now();
    int64_t runs = 0;
    for (auto _ : state) {
        found.clear();
        for (uint32_t i = 0; i < rows.GetRowCount(); ++i) {
            if (rows.GetRowOpacity(i) > 0 && XpRect::Intersects(rows.GetRowRect(i), area)) {
                found.push_back(i);
            }
        }
        benchmark::DoNotOptimize(found.data());
        ++runs;
    }
    g_scanSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
    state.counters["found"] = static_cast<double>(found.size());
}
BENCHMARK(BM_LinearScan)->Unit(benchmark::kMicrosecond);

void BM_UpdateVisible(benchmark::State& state) {
    Fixture& f = TheFixture();
    f.ScrollToMiddle();
    const auto start = std::chrono::steady_clock::now();
    int64_t runs = 0;
    for (auto _ : state) {
        f.style.UpdateVisible();
        ++runs;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
    state.counters["visible"] = static_cast<double>(f.style.GetLayer3()->GetChildCount());
    if (g_scanSeconds > 0.0) {
        state.counters["of_linear_scan"] = seconds / g_scanSeconds;
    }
}
BENCHMARK(BM_UpdateVisible)->Unit(benchmark::kMicrosecond);

// The visible set alone: the bisection over the rows, then over their objects into a composite,
// as UpdateVisible makes layer 3, without the read lists.
void BM_CollectVisible(benchmark::State& state) {
    Fixture& f = TheFixture();
    f.ScrollToMiddle();
    const XpRect area(-kWidth, -kHeight, 2 * kWidth, 2 * kHeight);
    const XpSharedPtr<BbUIObjectComposite> layer1 = f.style.GetLayer1();
    const BbUIRowTable& rows = *f.style.Table();
    const XpRect& v = f.style.GetViewRect();
    XpRect inRows = area;
    inRows.Offset(v.left, v.top);
    BbUIObjectComposite target;
    const auto start = std::chrono::steady_clock::now();
    int64_t runs = 0;
    for (auto _ : state) {
        target.RemoveAll();
        int64_t first = 0;
        int64_t last = -1;
        rows.FindRange(inRows, XpPoint(v.left, v.top), first, last);
        f.style.CollectVisible(area, *layer1, first, last, target);
        ++runs;
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
    state.counters["visible"] = static_cast<double>(target.GetChildCount());
    if (g_scanSeconds > 0.0) {
        state.counters["of_linear_scan"] = seconds / g_scanSeconds;
    }
}
BENCHMARK(BM_CollectVisible)->Unit(benchmark::kMicrosecond);

double g_arrangeSeconds = 0.0;

// The arrangements of a fixture, timed per pass.
double TimeArrangements(benchmark::State& state, Fixture& f) {
    const auto start = std::chrono::steady_clock::now();
    int64_t runs = 0;
    for (auto _ : state) {
        f.Arrange();
        ++runs;
    }
    state.counters["objects"] = kContents;
    state.counters["by_geometry"] = f.style.Table()->HasGeometry() ? 1 : 0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}

void BM_Arrange(benchmark::State& state) {
    g_arrangeSeconds = TimeArrangements(state, TheFixture());
}
BENCHMARK(BM_Arrange)->Unit(benchmark::kMillisecond);

// Arg 0: every tenth row filtered out; 1: list mode, one shape; 2: list mode, two shapes.
void BM_ArrangeVariant(benchmark::State& state) {
    static const FixtureKind kinds[] = {
        {BbUIListMode::kGrid, 10, false},
        {BbUIListMode::kList, 0, true},
        {BbUIListMode::kList, 0, false},
    };
    static const char* const labels[] = {"filtered", "list", "list_two_shapes"};
    const auto at = static_cast<size_t>(state.range(0));
    Fixture f(kinds[at]);
    const double seconds = TimeArrangements(state, f);
    state.SetLabel(labels[at]);
    if (g_arrangeSeconds > 0.0) {
        state.counters["of_grid"] = seconds / g_arrangeSeconds;
    }
}
BENCHMARK(BM_ArrangeVariant)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
