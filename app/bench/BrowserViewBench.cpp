// A page scroll of the contents pane over 2,000 thumbnails already in the pixmap cache, on the
// offscreen platform in a 1720 x 1080 frame: BrowserView::ScrollBy, the engine's tick that draws
// the frame into the back buffer, and the paint that shows it; then, in the same run, the
// engine's own tick drawing the same frames (the same view and arrangement, the same client area
// and alternating page, no window bound) plus one QPainter::drawImage of the back buffer into a
// client-sized 32-bit pixmap (HostCanvas::DrawPixmap over it). The window adds no work of its
// own: the goal is at most 1.10 times the engine's frame. Repetitions of each run interleaved at
// random, so that the machine's load falls on both alike; the ratio is of the medians. Two more
// runs tell the pane's paint alone and a scroll with its paint but no new frame apart, and the
// last lines print the ratio and the scroll bar's share.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/BrowserView.h"
#include "app/bench/AppBenchWindow.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbPixmapKeeper.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIViewContents.h"
#include "framework/FfApplication.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostModal.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "host/uicore/HostClock.h"
#include "host/uicore/HostDisplayFake.h"
#include "host/uicore/HostMessageQueue.h"
#include "imaging/XpPixmap.h"
#include "testing/OrvBenchRatioReporter.h"

namespace {

constexpr int kContents = 2000;
constexpr int kWidth = 1720;
constexpr int kHeight = 1080;
constexpr int kIterations = 100;
constexpr int kRepetitions = 9;

// The contents pane that counts its paints and ends the loop that waits for one.
class CountingPane final : public BrowserView {
  public:
    using BrowserView::BrowserView;
    ~CountingPane() override { Destroy(); }
    int paints = 0;
    HostModalLoop* waiting = nullptr;

  protected:
    void OnPaint(HostCanvas& canvas) override {
        BrowserView::OnPaint(canvas);
        ++paints;
        if (waiting != nullptr) {
            waiting->Quit(0);
        }
    }
};

// Runs the event loop until the pane has painted.
void RunUntilPainted(CountingPane& pane) {
    AppBenchRunUntil(pane, [] { return true; });
}

// The application in folders of its own, the contents view over the grid with the thumbnails in
// the cache, arranged for the client area.
struct Fixture {
    std::string root;
    HostManualClock clock;  // the tick thread and the outline timer stay asleep
    XpSharedPtr<BbPixmapKeeper> keeper = XpMakeShared<BbPixmapKeeper>();
    XpSharedPtr<BbBrowser> browser;
    XpSharedPtr<BbUIViewContents> view;
    bool ready = false;

    Fixture() {
        root = BbBenchApplicationFolder("orv-pane", BbBenchProgramFolder::kInherited);
        if (root.empty() || !FfCreateApplication()) {
            return;
        }
        HostMessageQueue::Instance().SetClock(&clock);
        FfApplication* app = FfGetApplication();
        browser = app->GetBrowserManager()->CreateBrowser();
        view = XfMakeSharedView<BbUIViewContents>(app->GetContentsFilterManagerShared());
        browser->SetView(view);
        if (!view->SwitchStyle(BbUIStyleType::kThumbnail, true)) {
            return;
        }
        auto list = XpMakeShared<BbContentsVector>();
        for (int i = 0; i < kContents; ++i) {
            XpSharedPtr<XpPixmapBase> thumbnail = XpMakeShared<XpPixmapBgr24NoHandle>();
            if (thumbnail->Create(160, 120) != kXpOk) {
                return;
            }
            uint8_t* bytes = thumbnail->GetPixelMemory();
            for (int32_t k = 0; k < thumbnail->GetByteCount(); ++k) {
                bytes[k] = static_cast<uint8_t>((k * 31 + i * 17) ^ (k >> 7));
            }
            XpSharedPtr<BbContents> contents = XpMakeShared<BbContentsItem>(
                XpStringT(u"item"), XpSharedPtr<BbContents>(),
                XpStringA(("/p/IMG_" + std::to_string(1000 + i) + ".JPG").c_str()).ToWide());
            contents->SetContentId(i + 1);
            contents->SetPixmapKeeper(keeper);
            contents->SetThumbnail(thumbnail);
            contents->SetThumbnailState(1);
            contents->SetRanking(i % 6);
            list->push_back(contents);
        }
        view->SetContents(list);
        if (view->CreateScreen(kWidth, kHeight) != kXpOk) {
            return;
        }
        ready = true;
    }
    ~Fixture() {
        view = XpSharedPtr<BbUIViewContents>();
        if (browser) {
            FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser.get());
            browser = XpSharedPtr<BbBrowser>();
        }
        FfDestroyApplication();
        HostMessageQueue::Instance().SetClock(nullptr);
        std::filesystem::remove_all(root);
    }
    // Ticks until the view has nothing more to draw.
    void SettleAt(int y, int w, int h) {
        for (int i = 0; i < 100 && !(view->IsSettled() && !view->NeedsLayout()); ++i) {
            view->OnTick(XpRect(0, y, w, y + h));
            view->SetRedrawPending(false);
        }
    }
};

Fixture* g_fixture = nullptr;
HostSize g_client;

// The pane in a frame of its own, arranged, settled at the top and painted once.
struct PaneWindow {
    HostWindow frame;
    std::unique_ptr<CountingPane> pane;
    bool ready = false;

    explicit PaneWindow(Fixture& f) {
        if (!AppBenchCreateFrame(frame, kWidth, kHeight)) {
            return;
        }
        pane = std::make_unique<CountingPane>(f.view);
        if (!pane->Create({0, 0, kWidth, kHeight}, &frame, 100)) {
            return;
        }
        frame.Show(HostShow::Normal);
        pane->UpdateLayout();
        pane->SetScrollPosition({0, 0});
        const HostRect client = pane->GetClientRect();
        g_client = {client.Width(), client.Height()};
        f.SettleAt(0, g_client.cx, g_client.cy);
        pane->Invalidate();
        RunUntilPainted(*pane);
        ready = true;
    }
    ~PaneWindow() {
        pane.reset();
        frame.Destroy();
    }
};

void BM_PaneScrollByToPaintedFrame(benchmark::State& state) {
    Fixture& f = *g_fixture;
    PaneWindow window(f);
    if (!window.ready) {
        state.SkipWithError("no pane");
        return;
    }
    CountingPane& pane = *window.pane;
    HostMessageQueue& queue = HostMessageQueue::Instance();
    bool down = true;
    for (auto _ : state) {
        pane.ScrollBy(0, down ? g_client.cy : -g_client.cy);
        down = !down;
        // The tick the tick thread would post: the engine draws the frame at the new position.
        (void)queue.Send(pane.Handle(), BaseView::kMsgTick);
        if (!f.view->IsRedrawPending()) {
            state.SkipWithError("the tick drew no frame");
            break;
        }
        // The invalidation the frame posted, then its paint as soon as the queue is empty (the
        // event loop's own scheduling of the paint is the window layer's, not the pane's).
        (void)queue.DispatchBatch();
        pane.UpdateNow();
        while (f.view->IsRedrawPending()) {
            RunUntilPainted(pane);
        }
    }
    state.counters["paints_per_scroll"] =
        benchmark::Counter(pane.paints - 1, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_PaneScrollByToPaintedFrame)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);

void BM_EngineTickAndDrawImage(benchmark::State& state) {
    Fixture& f = *g_fixture;
    // The pane's arrangement and client area, left by the pane's run.
    const int w = g_client.cx;
    const int h = g_client.cy;
    if (w == 0 || h == 0) {
        state.SkipWithError("the pane did not run");
        return;
    }
    f.SettleAt(0, w, h);
    // The format of the window's backing store.
    XpPixmapBgra32 target;
    if (target.Create(w, h) != kXpOk) {
        state.SkipWithError("no target");
        return;
    }
    const XpPixmapBgr24& buffer = *f.view->GetScreen().GetPixmap();
    int y = 0;
    for (auto _ : state) {
        y = y == 0 ? h : 0;
        f.view->OnTick(XpRect(0, y, w, y + h));
        if (!f.view->IsRedrawPending()) {
            state.SkipWithError("the tick drew no frame");
            return;
        }
        // One QPainter::drawImage of the client block.
        HostCanvas::ForPixmap(target)->DrawPixmap(XpPoint(0, 0), buffer, XpRect(0, 0, w, h));
        f.view->SetRedrawPending(false);
    }
    benchmark::DoNotOptimize(target.GetPixelMemory());
}
BENCHMARK(BM_EngineTickAndDrawImage)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);

// Where the pane's frame goes beyond the engine's: its paint alone, and a page scroll with its
// paint but without a new frame (the scroll bar's own update).
void BM_PanePaintOnly(benchmark::State& state) {
    Fixture& f = *g_fixture;
    PaneWindow window(f);
    CountingPane& pane = *window.pane;
    for (auto _ : state) {
        pane.Invalidate();
        pane.UpdateNow();
    }
}
BENCHMARK(BM_PanePaintOnly)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);

void BM_PaneScrollAndPaint(benchmark::State& state) {
    Fixture& f = *g_fixture;
    PaneWindow window(f);
    CountingPane& pane = *window.pane;
    bool down = true;
    for (auto _ : state) {
        pane.ScrollBy(0, down ? g_client.cy : -g_client.cy);
        down = !down;
        (void)HostMessageQueue::Instance().DispatchBatch();
        pane.UpdateNow();
    }
}
BENCHMARK(BM_PaneScrollAndPaint)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    HostApplicationOptions options;
    options.installKeepAwake = false;
    HostBenchApplication app("BrowserViewBenchmark", options);
    // The main window's largest monitor: a 1920 x 1080 display makes a 1720 x 1080 buffer.
    HostDisplayFake display;
    (void)IHostDisplay::Install(&display);
    auto fixture = std::make_unique<Fixture>();
    if (!fixture->ready) {
        std::fprintf(stderr, "the application or the view could not be made\n");
        return 1;
    }
    g_fixture = fixture.get();
    {
        // The pane's client area and arrangement, for the engine's frames too.
        PaneWindow window(*fixture);
        if (!window.ready) {
            std::fprintf(stderr, "the pane could not be made\n");
            return 1;
        }
    }
    AppBenchInitializeInterleaved(argc, argv);
    OrvBenchRatioReporter reporter(OrvBenchRatioReporter::Keep::kMedians);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::map<std::string, double>& t = reporter.times;
    if (t.count("BM_PaneScrollByToPaintedFrame") != 0 && t["BM_EngineTickAndDrawImage"] > 0) {
        const double engine = t["BM_EngineTickAndDrawImage"];
        std::printf(
            "pane scroll to painted frame / engine tick + drawImage, medians = %.2f (goal: at "
            "most 1.10)\n",
            t["BM_PaneScrollByToPaintedFrame"] / engine);
        std::printf("of which the scroll bar's update = %.2f of the engine's frame\n",
                    (t["BM_PaneScrollAndPaint"] - t["BM_PanePaintOnly"]) / engine);
    }
    benchmark::Shutdown();
    g_fixture = nullptr;
    fixture.reset();
    (void)IHostDisplay::Install(nullptr);
    return 0;
}
