// The status bar's texts after a selection change in a view of 10,000 contents
// (FfViewStatusBar::GetPaneText rebuilding them: the view's selection, its shown contents and
// their total size), beside a plain loop over the same BbContentsVector summing
// BbContents::GetFileSize, in the same run. Two selections: one content (a click) and all of
// them (select all). The rebuild is one walk of the contents with no file access, so the goal is
// at most 2 times the loop. Repetitions interleaved at random; the ratios are of the medians.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/FfViewStatusBar.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbContents.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIView.h"
#include "browser/view/BbUIViewContents.h"
#include "framework/FfApplication.h"
#include "framework/XfNotification.h"
#include "platform/XpDateTime.h"
#include "platform/XpFileTypeCodes.h"
#include "testing/OrvBenchRatioReporter.h"

namespace {

constexpr int kContents = 10000;
constexpr int kIterations = 200;
constexpr int kRepetitions = 9;
constexpr double kGoal = 2.0;

// The application in folders of its own and the main browser, whose contents view holds 10,000
// pictures as their records know them (size, type, date, dimensions).
struct Fixture {
    std::string root;
    XpSharedPtr<BbContentsVector> contents;
    XpSharedPtr<BbBrowser> browser;
    XpSharedPtr<BbUIViewContents> view;
    XpSharedPtr<FfViewStatusBar> bar;
    bool ready = false;

    Fixture() {
        root = BbBenchApplicationFolder("orv-status", BbBenchProgramFolder::kInherited);
        if (root.empty() || !FfCreateApplication()) {
            return;
        }
        FfApplication* app = FfGetApplication();
        browser = app->GetBrowserManager()->CreateBrowser();
        view = XfMakeSharedView<BbUIViewContents>(app->GetContentsFilterManagerShared());
        browser->SetView(view);
        if (!view->SwitchStyle(BbUIStyleType::kThumbnail, true)) {
            return;
        }
        contents = XpMakeShared<BbContentsVector>();
        for (int i = 0; i < kContents; ++i) {
            XpSharedPtr<BbContents> c = XpMakeShared<BbContentsItem>(
                XpStringT(u"item"), XpSharedPtr<BbContents>(),
                XpStringA(("/p/Holiday " + std::to_string(i % 97) + "/IMG_" +
                           std::to_string(100000 + i) + ".JPG")
                              .c_str())
                    .ToWide());
            c->SetContentId(i + 1);
            c->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
            c->SetFileSize(1000000 + i * 37);
            c->SetOriginalDateTime(XpDateTime(2024, 5, 1 + i % 28, 7, 8, 9));
            c->SetImageSize(XpPointTemplate<int32_t>{4000, 3000});
            contents->push_back(c);
        }
        view->SetContents(contents);
        XpRect content;
        XpRect scroll;
        const XpRect window(0, 0, 800, 600);
        view->Arrange(window, window, content, scroll, nullptr);
        bar = XfMakeSharedView<FfViewStatusBar>();
        ready = browser == app->GetBrowserManager()->GetFirstBrowser();
    }
    ~Fixture() {
        bar.Reset();
        view = XpSharedPtr<BbUIViewContents>();
        if (browser) {
            FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser.get());
            browser = XpSharedPtr<BbBrowser>();
        }
        contents.Reset();
        FfDestroyApplication();
        std::filesystem::remove_all(root);
    }

    void SelectOnly(int index) {
        for (const XpSharedPtr<BbContents>& c : *contents) {
            view->SelectContents(c, false, false);
        }
        view->SelectContents((*contents)[static_cast<size_t>(index)], true, false);
    }
    void SelectAll() {
        for (const XpSharedPtr<BbContents>& c : *contents) {
            view->SelectContents(c, true, false);
        }
    }
    // The view engine's 30017 of the main browser, as the bus delivers it to the controller.
    void ReportSelectionChange() {
        (void)bar->OnNotify(XpMakeShared<XfNotificationInternal>(
            XpSharedPtr<XfDocument>(browser), XpMakeShared<XfPointer>(view.get()),
            kBbUIViewSelectionSetChanged, XpSharedPtr<XfObject>(), false, true));
    }
};

Fixture* g_fixture = nullptr;

// Each iteration: a change reported (not timed), then the first pane's text (timed), which
// rebuilds all three.
void PaneTextAfterChange(benchmark::State& state, const char* expected) {
    Fixture& f = *g_fixture;
    const int before = f.bar->GetRebuildCountForTesting();
    int rounds = 0;
    XpStringT text;
    for (auto _ : state) {
        f.ReportSelectionChange();
        const auto start = std::chrono::steady_clock::now();
        text = f.bar->GetPaneText(0);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        benchmark::DoNotOptimize(text.GetCStr());
        ++rounds;
    }
    if (f.bar->GetRebuildCountForTesting() - before != rounds) {
        state.SkipWithError("a change did not rebuild the texts");
    }
    if (XpToUtf8(text).find(expected) == std::string::npos) {
        state.SkipWithError(("the first pane says " + XpToUtf8(text)).c_str());
    }
}

void BM_PaneTextOneSelected(benchmark::State& state) {
    g_fixture->SelectOnly(kContents / 2);
    PaneTextAfterChange(state, "IMG_105000.JPG");
}
BENCHMARK(BM_PaneTextOneSelected)
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);

void BM_PaneTextAllSelected(benchmark::State& state) {
    g_fixture->SelectAll();
    PaneTextAfterChange(state, "10000");
}
BENCHMARK(BM_PaneTextAllSelected)
    ->UseManualTime()
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);

void BM_SumOfFileSizes(benchmark::State& state) {
    const BbContentsVector& contents = *g_fixture->contents;
    for (auto _ : state) {
        uint64_t sum = 0;
        for (const XpSharedPtr<BbContents>& c : contents) {
            sum += static_cast<uint64_t>(c->GetFileSize());
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_SumOfFileSizes)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);

// Where a rebuild's time goes beyond the sum: the view's walk of its shown contents alone.
void BM_ShownContentsWalk(benchmark::State& state) {
    Fixture& f = *g_fixture;
    for (auto _ : state) {
        int shown = 0;
        f.view->VisitShownContents(
            [&shown](const XpSharedPtr<BbContents>&, bool selected) { shown += selected ? 2 : 1; });
        benchmark::DoNotOptimize(shown);
    }
}
BENCHMARK(BM_ShownContentsWalk)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    auto fixture = std::make_unique<Fixture>();
    if (!fixture->ready) {
        std::fprintf(stderr, "the application or the main browser's view could not be made\n");
        return 1;
    }
    g_fixture = fixture.get();
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    OrvBenchRatioReporter reporter(OrvBenchRatioReporter::Keep::kMedians);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::map<std::string, double>& t = reporter.times;
    int code = 0;
    if (t["BM_SumOfFileSizes"] > 0) {
        for (const char* name : {"BM_PaneTextOneSelected", "BM_PaneTextAllSelected"}) {
            const double ratio = t[name] / t["BM_SumOfFileSizes"];
            std::printf(
                "%s over %d contents / the plain loop summing their file sizes, medians "
                "= %.2f (goal: at most %.2f)\n",
                name, kContents, ratio, kGoal);
        }
        std::printf("of which the view's walk of its shown contents = %.2f of the loop\n",
                    t["BM_ShownContentsWalk"] / t["BM_SumOfFileSizes"]);
    } else {
        code = 1;
    }
    benchmark::Shutdown();
    g_fixture = nullptr;
    fixture.reset();
    return code;
}
