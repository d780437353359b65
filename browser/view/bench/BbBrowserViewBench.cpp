// The contents of "hxdb:///AllContents/" of a content database of 100,000 contents shown through a
// browser: SetContents on its view over the thumbnail style sorted by file name, the layout and
// ticks until the first frame is drawn (the tree, the sort, the arrangement and the visible set),
// beside the enumeration of the same location into the contents tree in the same run. Each runs
// for some seconds, three times; the view reports its time as a share of the enumeration's
// ("of_enumeration", the goal is 1.0 or less).
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbProperty.h"
#include "browser/core/bench/BbContentDbBenchFixture.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/view/BbUIStyleThumbnail.h"
#include "browser/view/BbUIView.h"
#include "host/qtdraw/HostDrawTesting.h"
#include "testing/OrvBenchShare.h"

namespace {

constexpr int kContents = BbContentDbBenchFixture::kContents;
const XpRect kClient(0, 0, 1720, 1080);

class GridView : public BbUIView {
  public:
    GridView() {
        SetViewKind(BbUIViewKind::kContentsPane);
        AddStyle(std::make_unique<BbUIStyleThumbnail>(BbUIListMode::kGrid), true);
    }
};

int32_t CountFrame(void* frames) {
    ++*static_cast<int*>(frames);
    return 0;
}

struct Fixture {
    BbContentDbBenchFixture db;
    XpSharedPtr<BbBrowser> browser;
    XpSharedPtr<GridView> view;
    int frames = 0;
    bool ready = false;

    Fixture() {
        if (!db.ready || db.accessor->EnumerateChildren(db.node, false) != 0) {
            return;
        }
        HostDrawTesting::EnsureGuiApplication();
        browser = FfGetApplication()->GetBrowserManager()->CreateBrowser();
        view = XfMakeSharedView<GridView>();
        browser->SetView(view);
        view->SetCallbacks(nullptr, &CountFrame, &frames);
        ready = view->CreateScreen(kClient.GetWidth(), kClient.GetHeight()) == 0;
    }
    ~Fixture() {
        if (view) {
            view->SetCallbacks(nullptr, nullptr, nullptr);
        }
        view = XpSharedPtr<GridView>();
        if (browser) {
            FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser.get());
            browser = XpSharedPtr<BbBrowser>();
        }
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// The last enumeration's time per run, for the view's share.
OrvBenchShare g_enumeration;

void BM_EnumerateAllContentsIntoTheTree(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    if (!fixture.ready) {
        state.SkipWithError("the database or the view could not be made");
        return;
    }
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const int32_t result = fixture.db.accessor->EnumerateChildren(fixture.db.node, false);
        spent += std::chrono::steady_clock::now() - start;
        if (result != 0) {
            state.SkipWithError("the enumeration failed");
            break;
        }
    }
    g_enumeration.KeepReference(state, spent);
    state.counters["contents/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kContents, benchmark::Counter::kIsRate);
}

void BM_SetContentsToTheFirstFrame(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    if (!fixture.ready) {
        state.SkipWithError("the database or the view could not be made");
        return;
    }
    const XpSharedPtr<BbContentsVector> contents = fixture.db.node->GetChildren();
    if (!contents || contents->size() != static_cast<size_t>(kContents)) {
        state.SkipWithError("the enumeration did not give every content");
        return;
    }
    const BbSortSpec byName{kBbPropertyFileName, true};
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const int before = fixture.frames;
        const auto start = std::chrono::steady_clock::now();
        fixture.view->SetContents(contents);
        if (state.range(0) != 0) {
            fixture.view->SetSortSpec(&byName, nullptr);
        }
        XpRect extent;
        XpRect scroll;
        fixture.view->Arrange(kClient, kClient, extent, scroll, nullptr);
        for (int tick = 0; tick < 10 && fixture.frames == before; ++tick) {
            fixture.view->OnTick(kClient);
        }
        spent += std::chrono::steady_clock::now() - start;
        fixture.view->SetRedrawPending(false);
        if (fixture.frames == before) {
            state.SkipWithError("no frame was drawn");
            break;
        }
    }
    g_enumeration.Report(state, spent, "of_enumeration");
    state.counters["contents/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kContents, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_EnumerateAllContentsIntoTheTree)->Apply(OrvBenchShare::Repeated);
// Argument 1 sorts by file name as the browser does when an enumeration ends; 0 keeps the
// enumeration's order (the share of the sort).
BENCHMARK(BM_SetContentsToTheFirstFrame)->Arg(1)->Arg(0)->Apply(OrvBenchShare::Repeated);

BENCHMARK_MAIN();
