// A zoom change of the film roll's strip over a 2-hour movie with 720 scene marks (one every
// 10 s, their frames already read), on the offscreen platform in a 1280 x 300 frame:
// FilmRollView::SetZoom, the view's change notice over the bus to the window, the window's
// layout, the engine's tick that draws the frame into the back buffer, and the paint that shows
// it; then, in the same run, the engine's own layout and tick of the same zooms (the same view,
// the same client area, no window bound) plus one QPainter::drawImage of the back buffer into a
// client-sized 32-bit pixmap (HostCanvas::DrawPixmap over it). The window adds no work of its
// own: the goal is at most 1.10 times the engine's frame. Repetitions interleaved at random;
// the ratio is of the medians.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/FilmRollView.h"
#include "app/bench/AppBenchWindow.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbContentsVideoThumbnail.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "browser/view/BbUIViewFilmroll.h"
#include "framework/FfApplication.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostModal.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "host/uicore/HostClock.h"
#include "host/uicore/HostDisplayFake.h"
#include "host/uicore/HostMessageQueue.h"
#include "imaging/XpPixmap.h"
#include "platform/XpFileTypeCodes.h"
#include "testing/OrvBenchRatioReporter.h"

namespace {

constexpr int kScenes = 720;
constexpr double kSceneSeconds = 10.0;
constexpr int kWidth = 1280;
constexpr int kHeight = 300;
constexpr int kIterations = 60;
constexpr int kRepetitions = 9;
// The zooms the runs alternate between.
constexpr double kZooms[] = {2.0, 2.5};

// The strip that counts its layouts and paints and ends the loop that waits for either.
class CountingStrip final : public FilmRollView {
  public:
    ~CountingStrip() override { Destroy(); }
    int layouts = 0;
    int paints = 0;
    HostModalLoop* waiting = nullptr;

    void UpdateLayout() override {
        FilmRollView::UpdateLayout();
        ++layouts;
        Wake();
    }

  protected:
    void OnPaint(HostCanvas& canvas) override {
        FilmRollView::OnPaint(canvas);
        ++paints;
        Wake();
    }

  private:
    void Wake() {
        if (waiting != nullptr) {
            waiting->Quit(0);
        }
    }
};

// Runs the event loop until `done` holds.
template <class Done>
void RunUntil(CountingStrip& strip, Done done) {
    if (!done()) {
        AppBenchRunUntil(strip, done);
    }
}

// The application in folders of its own and the 2-hour movie with its scenes' frames.
struct Fixture {
    std::string root;
    HostManualClock clock;  // the tick thread stays asleep: the runs send the ticks
    XpSharedPtr<BbContents> movie;
    bool ready = false;

    Fixture() {
        root = BbBenchApplicationFolder("orv-filmroll", BbBenchProgramFolder::kInherited);
        if (root.empty() || !FfCreateApplication()) {
            return;
        }
        HostMessageQueue::Instance().SetClock(&clock);
        movie = XpMakeShared<BbContentsItem>(XpStringT(u"movie"), XpSharedPtr<BbContents>(),
                                             XpStringT(u"/p/MOVIE.MP4"));
        movie->SetFileTypeAt(kXpFileTypeMp4Mpeg4, 0);
        movie->SetContentId(1);
        auto scenes = XpMakeShared<BbContentsVideoThumbnailVector>();
        for (int i = 0; i < kScenes; ++i) {
            XpSharedPtr<XpPixmapBase> frame = XpMakeShared<XpPixmapBgr24NoHandle>();
            if (frame->Create(160, 90) != kXpOk) {
                return;
            }
            uint8_t* bytes = frame->GetPixelMemory();
            for (int32_t k = 0; k < frame->GetByteCount(); ++k) {
                bytes[k] = static_cast<uint8_t>((k * 13 + i * 7) ^ (k >> 6));
            }
            auto scene = XpMakeShared<BbContentsVideoThumbnail>();
            scene->SetContentId(1);
            scene->SetIndex(i);
            scene->SetSceneType(1);
            scene->SetInTime(i * kSceneSeconds);
            scene->SetOutTime((i + 1) * kSceneSeconds);
            scene->SetRepresentativeTime(i * kSceneSeconds);
            scene->SetPixmap(frame);
            scene->SetPixmapState(1);
            scenes->push_back(scene);
        }
        movie->SetVideoThumbnails(scenes);
        ready = true;
    }
    ~Fixture() {
        movie = XpSharedPtr<BbContents>();
        FfDestroyApplication();
        HostMessageQueue::Instance().SetClock(nullptr);
        std::filesystem::remove_all(root);
    }
};

Fixture* g_fixture = nullptr;

// The strip in a frame of its own with the movie, laid out, ticked and painted once.
struct StripWindow {
    HostWindow frame;
    std::unique_ptr<CountingStrip> strip;
    bool ready = false;

    explicit StripWindow(Fixture& f) {
        if (!AppBenchCreateFrame(frame, kWidth, kHeight)) {
            return;
        }
        strip = std::make_unique<CountingStrip>();
        if (!strip->Create({0, 0, kWidth, kHeight}, &frame, 6000)) {
            return;
        }
        frame.Show(HostShow::Normal);
        strip->SetZoom(kZooms[0]);
        strip->SetMovie(f.movie, 3600.0, kScenes * kSceneSeconds);
        strip->UpdateLayout();
        (void)HostMessageQueue::Instance().Send(strip->Handle(), BaseView::kMsgTick);
        strip->Invalidate();
        const int paints = strip->paints;
        RunUntil(*strip, [&] { return strip->paints > paints; });
        ready = true;
    }
    ~StripWindow() {
        if (strip) {
            strip->DestroyWindow();
        }
        strip.reset();
        frame.Destroy();
    }
};

HostRect g_view;
HostRect g_viewWithoutBars;

void BM_StripSetZoomToPaintedFrame(benchmark::State& state) {
    StripWindow window(*g_fixture);
    if (!window.ready) {
        state.SkipWithError("no strip");
        return;
    }
    CountingStrip& strip = *window.strip;
    HostMessageQueue& queue = HostMessageQueue::Instance();
    BbUIView& view = strip.View();
    int k = 0;
    for (auto _ : state) {
        k = 1 - k;
        const int layouts = strip.layouts;
        strip.SetZoom(kZooms[k]);
        // The view's change notice reaches the window over the bus; it lays the strip out.
        RunUntil(strip, [&] { return strip.layouts > layouts; });
        // The tick the tick thread would post: the engine draws the frame at the new zoom.
        (void)queue.Send(strip.Handle(), BaseView::kMsgTick);
        if (!view.IsRedrawPending()) {
            state.SkipWithError("the tick drew no frame");
            break;
        }
        (void)queue.DispatchBatch();
        strip.UpdateNow();
        RunUntil(strip, [&] { return !view.IsRedrawPending(); });
    }
}
BENCHMARK(BM_StripSetZoomToPaintedFrame)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);

XpRect ToXp(const HostRect& r) {
    return XpRect(r.left, r.top, r.right, r.bottom);
}

void BM_EngineLayoutTickAndDrawImage(benchmark::State& state) {
    // The engine's view of a strip whose window is gone: the same movie, zooms and client area.
    StripWindow window(*g_fixture);
    if (!window.ready || g_view.Width() == 0) {
        state.SkipWithError("the strip did not run");
        return;
    }
    BbUIViewFilmroll* view = &window.strip->FilmrollView();
    window.strip->DestroyWindow();
    const int w = g_view.Width();
    const int h = g_view.Height();
    XpPixmapBgra32 target;
    if (target.Create(w, h) != kXpOk || view->GetScreen().GetPixmap() == nullptr) {
        state.SkipWithError("no target");
        return;
    }
    // The back buffer the window made, as wide as the largest monitor.
    const XpPixmapBgr24& buffer = *view->GetScreen().GetPixmap();
    int k = 0;
    for (auto _ : state) {
        k = 1 - k;
        view->SetZoom(kZooms[k]);
        XpRect content;
        XpRect scroll;
        view->Arrange(ToXp(g_view), ToXp(g_viewWithoutBars), content, scroll, nullptr);
        view->OnTick(XpRect(scroll.left, scroll.top, scroll.left + w, scroll.top + h));
        if (!view->IsRedrawPending()) {
            state.SkipWithError("the tick drew no frame");
            return;
        }
        // One QPainter::drawImage of the client block.
        HostCanvas::ForPixmap(target)->DrawPixmap(XpPoint(0, 0), buffer, XpRect(0, 0, w, h));
        view->SetRedrawPending(false);
    }
    benchmark::DoNotOptimize(target.GetPixelMemory());
}
BENCHMARK(BM_EngineLayoutTickAndDrawImage)
    ->Iterations(kIterations)
    ->Repetitions(kRepetitions)
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    HostApplicationOptions options;
    options.installKeepAwake = false;
    HostBenchApplication app("FilmRollViewBenchmark", options);
    // The largest monitor sizes the strip's back buffer: 2560 wide.
    HostDisplayFake display;
    display.SetMonitors({HostMonitor{{0, 0, 2560, 1440}, {0, 0, 2560, 1400}, true}});
    (void)IHostDisplay::Install(&display);
    auto fixture = std::make_unique<Fixture>();
    if (!fixture->ready) {
        std::fprintf(stderr, "the application or the movie could not be made\n");
        return 1;
    }
    g_fixture = fixture.get();
    {
        // The strip's view rectangles, for the engine's layouts too.
        StripWindow window(*fixture);
        if (!window.ready) {
            std::fprintf(stderr, "the strip could not be made\n");
            return 1;
        }
        g_view = window.strip->GetViewRect();
        g_viewWithoutBars = window.strip->GetViewRectWithoutScrollBars();
    }
    AppBenchInitializeInterleaved(argc, argv);
    OrvBenchRatioReporter reporter(OrvBenchRatioReporter::Keep::kMedians);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::map<std::string, double>& t = reporter.times;
    if (t.count("BM_StripSetZoomToPaintedFrame") != 0 && t["BM_EngineLayoutTickAndDrawImage"] > 0) {
        std::printf(
            "strip zoom change to painted frame / engine layout + tick + drawImage, medians = "
            "%.2f (goal: at most 1.10)\n",
            t["BM_StripSetZoomToPaintedFrame"] / t["BM_EngineLayoutTickAndDrawImage"]);
    }
    benchmark::Shutdown();
    g_fixture = nullptr;
    fixture.reset();
    (void)IHostDisplay::Install(nullptr);
    return 0;
}
