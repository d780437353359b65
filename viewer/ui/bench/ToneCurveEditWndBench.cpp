// The curve editor's paint on the offscreen platform: one paint of a 300 x 300 editor with four
// channels of eight points over its 600 x 600 canvas, into a 300 x 300 off-screen pixmap, beside
// XpPixmapDrawToDC of the canvas alone into a 600 x 600 off-screen pixmap in the same run (the
// copy of the background every paint makes); goal: within 3. The last line prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostWindow.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "imaging/XpPixmapDraw.h"
#include "testing/OrvBenchRatioReporter.h"
#include "viewer/FfViewEditToneCurve.h"
#include "viewer/ui/ToneCurveEditWnd.h"

namespace {

// Times the editor's paint against a plain copy of its background. Both benchmarks share one
// fixture, built by whichever runs first, which creates the windows, fills the canvas and adds the
// curve points before any timing. Its ready flag is set last, so each benchmark tests it and
// reports an error instead of timing a half-built editor. After the runs main drops the fixture,
// while the application object still exists, and then asks the reporter for the ratio.
constexpr int kSide = 300;
constexpr int kPoints = 8;

class BenchEditor final : public ToneCurveEditWnd {
  public:
    using ToneCurveEditWnd::ToneCurveEditWnd;
    void Paint(HostCanvas& canvas) { OnPaint(canvas); }
};

struct Fixture {
    // Declared before the editor, which is constructed from it: members are built in this order
    // and destroyed in reverse, so the controller outlives the editor.
    FfViewEditToneCurve controller{nullptr};
    HostWindow frame;
    BenchEditor editor{controller};
    XpPixmapBgr24NoHandle screen;   // what the paint is copied to
    XpPixmapBgr24NoHandle doubled;  // the size of the editor's own off-screen picture
    bool ready = false;

    Fixture() {
        HostCreateParams p;
        p.rect = {0, 0, kSide, kSide};
        p.style = HostStyle::kOverlapped;
        if (!frame.Create(p)) {
            return;
        }
        frame.SetClientSize(kSide, kSide);
        HostCreateParams c;
        c.parent = &frame;
        c.rect = {0, 0, kSide, kSide};
        c.style = HostStyle::kChild | HostStyle::kVisible;
        if (!editor.Create(c) || screen.Create(kSide, kSide) != kXpOk ||
            doubled.Create(2 * kSide, 2 * kSide) != kXpOk) {
            return;
        }
        const XpSharedPtr<XpPixmapBase> canvas = controller.GetCanvas();
        // The fill below and the copy benchmark both count on twice the editor's side, so another
        // size ends the constructor with ready still false.
        if (!canvas || canvas->GetWidth() != 2 * kSide || canvas->GetHeight() != 2 * kSide) {
            std::fprintf(stderr, "no canvas of 600 x 600\n");
            return;
        }
        // A histogram-like background.
        for (int y = 0; y < canvas->GetHeight(); ++y) {
            uint8_t* row = canvas->GetPlane(0)->Row(y);
            for (int x = 0; x < canvas->GetWidth(); ++x) {
                // The casts keep the low eight bits, so the values wrap: at y = 0, x = 40 gives
                // 280, stored as 24. Neighbouring pixels therefore differ and the background is
                // not one flat colour.
                row[x * 3] = static_cast<uint8_t>(x * 7 + y);
                row[x * 3 + 1] = static_cast<uint8_t>(y * 5);
                row[x * 3 + 2] = static_cast<uint8_t>((x ^ y) & 0xFF);
            }
        }
        for (int i = 0; i < controller.GetChannelCount(); ++i) {
            XpToneCurve& curve = controller.GetChannelAt(i)->curve;
            for (int k = 1; k < kPoints - 1; ++k) {
                const double x = static_cast<double>(k) / (kPoints - 1);
                // Six points, k = 1 to 6, at x = k / 7, set alternately below and above the
                // diagonal by an amount that grows with the channel: 0.025 for channel 0, 0.1 for
                // channel 3. For channel 3, k = 1 gives y of about 0.043 and k = 6 about 0.957, so
                // the points stay within 0 to 1.
                curve.AddPoint({x, x + (k % 2 == 0 ? 0.1 : -0.1) * (i + 1) / 4});
            }
        }
        // Eight means the six added points joined two the curve already had; a point that was
        // refused or merged would make the count differ and leave the fixture not ready.
        ready = controller.GetChannelAt(3)->curve.GetPointCount() == kPoints;
    }
    ~Fixture() {
        editor.Destroy();
        frame.Destroy();
    }
};

std::unique_ptr<Fixture> fixture;

Fixture& TheFixture() {
    if (!fixture) {
        fixture = std::make_unique<Fixture>();
    }
    return *fixture;
}

void BM_EditorPaint(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (!f.ready) {
        state.SkipWithError("no editor of 300 x 300 with its canvas");
        return;
    }
    // Made once, outside the loop, so that the time holds the paint alone and not the making of
    // the canvas.
    const std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(f.screen);
    for (auto _ : state) {
        f.editor.Paint(*canvas);
    }
}
BENCHMARK(BM_EditorPaint)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_CanvasDrawToDC(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (!f.ready) {
        state.SkipWithError("no editor of 300 x 300 with its canvas");
        return;
    }
    const XpSharedPtr<XpPixmapBase> background = f.controller.GetCanvas();
    const std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(f.doubled);
    for (auto _ : state) {
        XpPixmapDrawToDC(*canvas, 0, 0, 2 * kSide, 2 * kSide, background, 0, 0, 2 * kSide,
                         2 * kSide, kXpDrawNearest, kXpDrawNearest);
    }
}
BENCHMARK(BM_CanvasDrawToDC)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    HostBenchApplication app("ToneCurveEditWndBenchmark");
    benchmark::Initialize(&argc, argv);
    OrvBenchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The fixture is a global and would otherwise be destroyed after main returns, when the
    // application object its windows need is already gone.
    fixture.reset();
    double ratio = 0.0;
    // The names carry the "/real_time" suffix that UseRealTime adds to a benchmark's name; a
    // change to that setting or to a function's name must be made here too.
    if (reporter.Ratio("BM_EditorPaint/real_time", "BM_CanvasDrawToDC/real_time", &ratio)) {
        std::printf("editor paint / XpPixmapDrawToDC of the canvas = %.3f (goal: within 3)\n",
                    ratio);
    }
    benchmark::Shutdown();
    return 0;
}
