// A divider double click's fit of the file-name column over 10,000 contents
// (BrowserViewHeader::AutoFitColumn: the view's contents list, each file name and its width from
// the text manager at 12 pixels, the new width into the control and the configuration), beside
// the text manager measuring the same 10,000 names directly, in the same run. The header adds
// little to the measuring: the goal is at most 1.2 times. Repetitions interleaved at random;
// the ratio is of the medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/BrowserViewHeader.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbContentsPropertyHelper.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/view/BbTextManager.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIViewContents.h"
#include "framework/FfApplication.h"
#include "host/ui/HostApplication.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "testing/OrvBenchRatioReporter.h"

namespace {

constexpr int kContents = 10000;
// The one property id serves twice: it fetches each name's text and finds the header's item, so
// both sides of the ratio deal with the same column.
constexpr int32_t kFileName = 0x10001;
constexpr int kIterations = 20;
constexpr int kRepetitions = 9;

// The application in folders of its own, the contents view over 10,000 pictures and the header
// in a window of its own.
struct Fixture {
    std::string root;
    XpSharedPtr<BbBrowser> browser;
    XpSharedPtr<BbUIViewContents> view;
    HostWindow frame;
    std::unique_ptr<BrowserViewHeader> header;
    std::vector<XpStringT> names;
    // Index of the file-name column within the header's ItemColumns(); it stays -1 until the
    // column is found, and ready depends on it.
    int item = -1;
    bool ready = false;

    // Each step that fails returns early with ready still false. The object then counts as
    // constructed, so the destructor runs and must cope with members that were never filled.
    Fixture() {
        root = BbBenchApplicationFolder("orv-header", BbBenchProgramFolder::kInherited);
        if (root.empty() || !FfCreateApplication()) {
            return;
        }
        FfApplication* app = FfGetApplication();
        app->GetConfiguration()->SetColumns(FfConfiguration::DefaultColumns());
        browser = app->GetBrowserManager()->CreateBrowser();
        view = XfMakeSharedView<BbUIViewContents>(app->GetContentsFilterManagerShared());
        browser->SetView(view);
        if (!view->SwitchStyle(BbUIStyleType::kThumbnail, true)) {
            return;
        }
        auto list = XpMakeShared<BbContentsVector>();
        for (int i = 0; i < kContents; ++i) {
            // For i = 100 the path is "/p/Holiday 3/IMG_100700.JPG" (100 % 97 = 3, 100000 + 700).
            // The last number is 169993, so every number has six digits: the file names all
            // differ, but only in their digits and not in their length.
            XpSharedPtr<BbContents> contents = XpMakeShared<BbContentsItem>(
                XpStringT(u"item"), XpSharedPtr<BbContents>(),
                XpStringA(("/p/Holiday " + std::to_string(i % 97) + "/IMG_" +
                           std::to_string(100000 + i * 7) + ".JPG")
                              .c_str())
                    .ToWide());
            contents->SetContentId(i + 1);
            list->push_back(contents);
            // Fetched here, outside any timed loop, so that the reference run pays for measuring
            // alone. The text comes from the same helper that the third benchmark times.
            names.push_back(BbContentsPropertyHelper::GetPropertyText(contents, kFileName));
        }
        view->SetContents(list);
        HostCreateParams top;
        top.rect = {0, 0, 800, 200};
        top.style = HostStyle::kPopup;
        if (!frame.Create(top)) {
            return;
        }
        header = std::make_unique<BrowserViewHeader>();
        if (!header->CreateHeader(&frame)) {
            return;
        }
        // The position in this list is what AutoFitColumn and GetItemWidth are given later.
        // Without a file-name column item stays -1 and the fixture is not ready.
        const std::vector<FfColumn>& items = header->ItemColumns();
        for (size_t i = 0; i < items.size(); ++i) {
            if (items[i].propertyId == kFileName) {
                item = static_cast<int>(i);
            }
        }
        ready = item >= 0;
    }
    // Teardown goes from the dependants to what they rest on: the header before its parent frame,
    // the view and the browser before the application, and the folder last, once nothing of the
    // application is left to use it.
    ~Fixture() {
        header.reset();
        frame.Destroy();
        view = XpSharedPtr<BbUIViewContents>();
        // The browser is null when the constructor returned before creating it; the application's
        // manager may be asked for only when it is set.
        if (browser) {
            FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser.get());
            browser = XpSharedPtr<BbBrowser>();
        }
        FfDestroyApplication();
        std::filesystem::remove_all(root);
    }
};

// Registered benchmarks receive nothing but their state, so the fixture reaches them through this
// pointer. It does not own: main sets it before the run and clears it before destroying the
// fixture.
Fixture* g_fixture = nullptr;

void BM_AutoFitColumn(benchmark::State& state) {
    Fixture& f = *g_fixture;
    for (auto _ : state) {
        // A fit that reports failure ends the run with an error, so that the time of a fit that
        // did nothing is not taken for a result.
        if (!f.header->AutoFitColumn(f.item, *f.view)) {
            state.SkipWithError("no fit");
            return;
        }
    }
    // Read after the timed loop; it shows the fitted width beside the times, as a check that the
    // fit gave a plausible column.
    state.counters["width"] = f.header->GetItemWidth(f.item);
}
BENCHMARK(BM_AutoFitColumn)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMillisecond);

// The reference: the widest of the prepared names, measured at the header's own kFitTextSize, so
// that a change of that size moves both runs together.
void BM_TextManagerMeasure(benchmark::State& state) {
    Fixture& f = *g_fixture;
    BbTextManager& text = *FfGetApplication()->GetTextManager();
    for (auto _ : state) {
        int widest = 0;
        for (const XpStringT& name : f.names) {
            widest = std::max(widest, text.GetTextSize(name, BrowserViewHeader::kFitTextSize).x);
        }
        benchmark::DoNotOptimize(widest);
    }
}
BENCHMARK(BM_TextManagerMeasure)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMillisecond);

// Where the fit's time goes beyond the measuring: the view's contents list and each file name.
void BM_ContentsListAndNames(benchmark::State& state) {
    Fixture& f = *g_fixture;
    for (auto _ : state) {
        // A new vector in each iteration, so that its allocation is timed and nothing is left in
        // it from the round before.
        BbContentsVector contents;
        (void)f.view->GetContentsList(contents, 0, false, nullptr);
        // Adding up the lengths gives every fetched text a use, and the sum is then kept from
        // being optimized away.
        size_t length = 0;
        for (const XpSharedPtr<BbContents>& c : contents) {
            length += static_cast<size_t>(
                BbContentsPropertyHelper::GetPropertyText(c, kFileName).GetLength());
        }
        benchmark::DoNotOptimize(length);
    }
}
BENCHMARK(BM_ContentsListAndNames)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    HostApplicationOptions options;
    options.installKeepAwake = false;
    HostBenchApplication app("BrowserViewHeaderBenchmark", options);
    // Made after the host application object and reset before that object goes out of scope, since
    // the fixture owns windows.
    auto fixture = std::make_unique<Fixture>();
    if (!fixture->ready) {
        std::fprintf(stderr, "the application, the view or the header could not be made\n");
        return 1;
    }
    g_fixture = fixture.get();
    // A copy of the arguments with room for one more. Initialize takes the count by pointer
    // because it removes the flags it recognizes.
    std::vector<char*> args(argv, argv + argc);
    // Static and writable because the argument list holds plain char pointers that must stay
    // valid. Added last, the flag also prevails over the same flag on the command line, as they
    // are parsed in order.
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    OrvBenchRatioReporter reporter(OrvBenchRatioReporter::Keep::kMedians);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::map<std::string, double>& t = reporter.times;
    // A filter on the command line can leave a benchmark out. Looking up a missing name with []
    // inserts 0, so the test for more than 0 also prevents a division by zero. Medians of 24 ms
    // and 20 ms would print 1.20, just at the goal.
    if (t.count("BM_AutoFitColumn") != 0 && t["BM_TextManagerMeasure"] > 0) {
        std::printf(
            "AutoFitColumn over %d contents / the text manager measuring the same texts, "
            "medians = %.2f (goal: at most 1.20)\n",
            kContents, t["BM_AutoFitColumn"] / t["BM_TextManagerMeasure"]);
        // Also a share of the measuring, not of the whole fit: 2 ms beside 20 ms prints 0.10. If
        // this benchmark was filtered out, it prints 0.00.
        std::printf("of which the contents list and the names = %.2f of the measuring\n",
                    t["BM_ContentsListAndNames"] / t["BM_TextManagerMeasure"]);
    }
    benchmark::Shutdown();
    g_fixture = nullptr;
    fixture.reset();
    return 0;
}
