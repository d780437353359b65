// The content view window's paint on the offscreen platform, into an RGB32 surface (what a
// window's backing store is). Thirty repaints of an unchanged fitted 6000 x 4000 picture in a
// 1600 x 1000 window, beside thirty HostCanvas::DrawPixmap of a prepared 1600 x 1000 picture in
// the same run; goal: within 1.3 (the picture is resampled once in thirty paints). Then the first
// paint of the picture beside a bare XpPixmapDrawToDC of the same rectangles; goal: within 1.1.
// The last lines print both ratios.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostWindow.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "imaging/XpPixmapDraw.h"
#include "testing/OrvBenchRatioReporter.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/ui/ContentViewWindow.h"

namespace {

constexpr int kWidth = 1600;
constexpr int kHeight = 1000;
// Both loops of the first pair use this count, so one iteration on either side stands for the same
// number of paints.
constexpr int kRepaints = 30;
constexpr int32_t kStill = kFfStateStillPart | kFfStateShowing;

// Makes the paint handler callable from a benchmark, so the painting is timed without the message
// queue in between.
class BenchWindow final : public ContentViewWindow {
  public:
    void Paint(HostCanvas& canvas) { OnPaint(canvas); }
};

// A pixmap of a pattern that varies in both directions.
XpSharedPtr<XpPixmapBase> Pattern(int width, int height) {
    // Gives an empty pointer when the pixmap cannot be created; Fixture tests for that before it
    // creates a window.
    auto pixmap = XpMakeShared<XpPixmapBgr24NoHandle>();
    if (pixmap->Create(width, height) != kXpOk) {
        return {};
    }
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixmap->GetPlane(0)->Row(y);
        for (int x = 0; x < width; ++x) {
            // Each byte wraps at 256: at x = 100, y = 50 the sum 750 is stored as 238, beside 250
            // and 86 in the next two bytes.
            row[x * 3] = static_cast<uint8_t>(x * 7 + y);
            row[x * 3 + 1] = static_cast<uint8_t>(y * 5);
            row[x * 3 + 2] = static_cast<uint8_t>((x ^ y) & 0xFF);
        }
    }
    return XpSharedPtr<XpPixmapBase>(pixmap);
}

// The windows, pictures and surface the benchmarks share. The member initialisers build both
// patterns before the constructor body runs, so that cost falls outside the timed loops.
struct Fixture {
    HostWindow frame;
    BenchWindow window;
    XpSharedPtr<XpPixmapBase> picture = Pattern(6000, 4000);
    XpSharedPtr<XpPixmapBase> prepared = Pattern(kWidth, kHeight);
    QImage surface{kWidth, kHeight, QImage::Format_RGB32};
    // Stays false on every early return of the constructor; each benchmark checks it and skips
    // with an error instead of timing a window that is not there.
    bool ready = false;

    Fixture() {
        HostCreateParams p;
        p.rect = {0, 0, kWidth, kHeight};
        p.style = HostStyle::kOverlapped;
        if (!picture || !prepared || !frame.Create(p)) {
            return;
        }
        // The client area is set apart from the outer rectangle, since the child has to fill
        // exactly 1600 x 1000 inside the frame.
        frame.SetClientSize(kWidth, kHeight);
        HostCreateParams c;
        c.parent = &frame;
        c.rect = {0, 0, kWidth, kHeight};
        c.style =
            HostStyle::kChild | HostStyle::kVisible | HostStyle::kHScroll | HostStyle::kVScroll;
        if (!window.Create(c)) {
            return;
        }
        frame.Show(HostShow::Normal);
        const HostRect client = window.GetClientRect();
        // The surface and the prepared picture have this fixed size, so a smaller client area
        // would make the compared paints cover different areas.
        ready = client.Width() == kWidth && client.Height() == kHeight;
        if (!ready) {
            std::fprintf(stderr, "content window of %d x %d\n", client.Width(), client.Height());
        }
    }
    ~Fixture() {
        // The child goes before the frame that is its parent.
        window.Destroy();
        frame.Destroy();
    }
    // A new still painter for the picture, fitted: nothing resampled yet.
    void ShowPicture() {
        window.SetContentForTesting(kStill, 0, picture, false, 6000, 4000, 0, 0);
        window.GetPainter().SetSourceRect(0, 0, 6000, 4000);
        window.GetPainter().SetFitToWindow(1);
    }
};

std::unique_ptr<Fixture> fixture;

// Built on first use, inside a benchmark, because the windows need the application object that
// main creates first. A fixture that failed is kept as well, so later benchmarks skip without
// another try.
Fixture& TheFixture() {
    if (!fixture) {
        fixture = std::make_unique<Fixture>();
    }
    return *fixture;
}

void BM_CanvasDrawPixmapPrepared(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (!f.ready) {
        state.SkipWithError("no window of 1600 x 1000");
        return;
    }
    QPainter painter(&f.surface);
    // One canvas serves the whole baseline, while the repaint benchmark makes one per paint inside
    // the timed part, so that cost counts against the window.
    const std::unique_ptr<HostCanvas> canvas = HostCanvas::OverPainter(painter);
    for (auto _ : state) {
        for (int i = 0; i < kRepaints; ++i) {
            canvas->DrawPixmap(XpPoint(0, 0), *f.prepared, XpRect(0, 0, kWidth, kHeight));
        }
    }
}
BENCHMARK(BM_CanvasDrawPixmapPrepared)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ThirtyRepaintsOfAFittedPicture(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (!f.ready) {
        state.SkipWithError("no window of 1600 x 1000");
        return;
    }
    QPainter painter(&f.surface);
    for (auto _ : state) {
        // The reset is untimed, but it must happen in each iteration: the first of the thirty
        // paints then has to resample and the others can reuse its result. With a goal of 1.3, the
        // resampling and all other overhead may cost as much as 9 prepared draws, since 30 x 1.3 =
        // 39.
        state.PauseTiming();
        f.ShowPicture();
        state.ResumeTiming();
        for (int i = 0; i < kRepaints; ++i) {
            const std::unique_ptr<HostCanvas> canvas = HostCanvas::OverPainter(painter);
            f.window.Paint(*canvas);
        }
    }
}
// UseRealTime adds "/real_time" to the reported name, and main looks the results up by that full
// name.
BENCHMARK(BM_ThirtyRepaintsOfAFittedPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareDrawToDC(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (!f.ready) {
        state.SkipWithError("no window of 1600 x 1000");
        return;
    }
    // Sets up the fit so that the painter can tell the display rectangle, which the bare draw then
    // uses as its destination. Once is enough, as the draw below bypasses the painter and scales
    // the whole picture every time.
    f.ShowPicture();
    const XpRect d = f.window.GetPainter().GetDisplayRect();
    QPainter painter(&f.surface);
    const std::unique_ptr<HostCanvas> canvas = HostCanvas::OverPainter(painter);
    for (auto _ : state) {
        XpPixmapDrawToDC(*canvas, d.left, d.top, d.GetWidth(), d.GetHeight(), f.picture, 0, 0, 6000,
                         4000, kXpDrawBoxThenBilinear, kXpDrawNearest);
    }
}
BENCHMARK(BM_BareDrawToDC)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FirstPaintOfAFittedPicture(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (!f.ready) {
        state.SkipWithError("no window of 1600 x 1000");
        return;
    }
    QPainter painter(&f.surface);
    for (auto _ : state) {
        state.PauseTiming();
        // Without this reset only the first iteration would be a first paint; the later ones would
        // find the picture already resampled.
        f.ShowPicture();
        state.ResumeTiming();
        const std::unique_ptr<HostCanvas> canvas = HostCanvas::OverPainter(painter);
        f.window.Paint(*canvas);
    }
}
BENCHMARK(BM_FirstPaintOfAFittedPicture)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // Must exist before the first benchmark runs, since the fixture creates its windows then.
    HostBenchApplication app("ContentViewWindowBenchmark");
    benchmark::Initialize(&argc, argv);
    OrvBenchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Destroys the windows while the application object still lives; left to static destruction,
    // they would go after it.
    fixture.reset();
    double ratio = 0.0;
    // The measured benchmark comes first and its baseline second. The line is printed only when
    // the reporter can give a ratio.
    if (reporter.Ratio("BM_ThirtyRepaintsOfAFittedPicture/real_time",
                       "BM_CanvasDrawPixmapPrepared/real_time", &ratio)) {
        std::printf("30 repaints / 30 DrawPixmap = %.3f (goal: within 1.30)\n", ratio);
    }
    if (reporter.Ratio("BM_FirstPaintOfAFittedPicture/real_time", "BM_BareDrawToDC/real_time",
                       &ratio)) {
        std::printf("first paint / XpPixmapDrawToDC = %.3f (goal: within 1.10)\n", ratio);
    }
    benchmark::Shutdown();
    // The goals are printed, not enforced: a ratio of 1.35 against 1.30 still ends with 0.
    return 0;
}
