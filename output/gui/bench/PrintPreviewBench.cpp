// The print dialog's preview repainted twenty times at an unchanged size (the paper, the picture
// of 6000 x 4000 pixels fitted on it, the background: the renderer's DrawPreviewPage into a
// canvas of the dialog's size, the renderer made afresh for each round of twenty) beside one
// XpPixmapDrawToDC of the same picture into the same rectangle, in the same run. The renderer
// keeps the reduced picture per picture and rectangle, so the twenty cost about one reduction;
// the last line prints the ratio, the goal is within 3.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "host/print/HostPrintSpoolerPdf.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "imaging/XpPixmap.h"
#include "imaging/XpPixmapDraw.h"
#include "output/XpPrinter.h"
#include "output/gui/PrintManager.h"
#include "testing/OrvBenchRatioReporter.h"

namespace {

constexpr int kRepaints = 20;
// The preview rectangle of the dialog at 800 x 600.
const XpRect kDisplay(140, 40, 800, 400);

XpSharedPtr<XpPixmapBase> g_picture;

// A 6000 x 4000 picture with a pattern in every row, so that no reduction is trivial.
XpSharedPtr<XpPixmapBase> MakePicture() {
    auto picture = XpMakeShared<XpPixmapBgr24>();
    if (picture->Create(6000, 4000) != kXpOk) {
        return XpSharedPtr<XpPixmapBase>();
    }
    for (int y = 0; y < picture->GetHeight(); ++y) {
        uint8_t* row = picture->GetPlane(0)->Row(y);
        for (int x = 0; x < picture->GetWidth(); ++x) {
            row[x * 3] = static_cast<uint8_t>(x * 7 + y);
            row[x * 3 + 1] = static_cast<uint8_t>(y * 3);
            row[x * 3 + 2] = static_cast<uint8_t>((x ^ y) & 0xFF);
        }
    }
    return XpSharedPtr<XpPixmapBase>(picture);
}

struct Surface {
    XpPixmapBgr24 pixels;
    std::unique_ptr<HostCanvas> canvas;
    bool Make() {
        if (pixels.Create(800, 600) != kXpOk) {
            return false;
        }
        canvas = HostCanvas::ForPixmap(pixels);
        return canvas != nullptr;
    }
};

void BM_TwentyPreviewRepaints(benchmark::State& state) {
    HostPrintSpoolerPdf spooler(u"/dev/null", u"");
    XpPrinter printer(spooler, XpStringT(HostPrintSpoolerPdf::kPrinterName));
    Surface surface;
    if (!printer.Open() || !surface.Make()) {
        state.SkipWithError("no printer or canvas");
        return;
    }
    for (auto _ : state) {
        PrintManager manager;
        manager.SetPrinter(&printer);
        manager.UpdatePageGeometry();
        manager.SetDatePrint(false);
        for (int i = 0; i < kRepaints; ++i) {
            surface.canvas->RemoveClip();
            manager.DrawPreviewPage(*surface.canvas, kDisplay, g_picture, XpDateTime());
        }
    }
}
BENCHMARK(BM_TwentyPreviewRepaints)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OneDrawToDC(benchmark::State& state) {
    HostPrintSpoolerPdf spooler(u"/dev/null", u"");
    XpPrinter printer(spooler, XpStringT(HostPrintSpoolerPdf::kPrinterName));
    Surface surface;
    if (!printer.Open() || !surface.Make()) {
        state.SkipWithError("no printer or canvas");
        return;
    }
    PrintManager manager;
    manager.SetPrinter(&printer);
    manager.UpdatePageGeometry();
    // The rectangle the preview gives the picture.
    const XpRect printable = manager.ComputePreviewRects(kDisplay, true).printable;
    XpRect placed(0, 0, g_picture->GetWidth(), g_picture->GetHeight());
    placed.FitInside(printable);
    for (auto _ : state) {
        XpPixmapDrawToDC(*surface.canvas, placed.left, placed.top, placed.GetWidth(),
                         placed.GetHeight(), g_picture, 0, 0, g_picture->GetWidth(),
                         g_picture->GetHeight(), kXpDrawBoxThenBilinear, kXpDrawNearest);
    }
}
BENCHMARK(BM_OneDrawToDC)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    HostBenchApplication app("PrintPreviewBenchmark");
    g_picture = MakePicture();
    if (!g_picture) {
        std::fprintf(stderr, "the picture could not be made\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    OrvBenchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0.0;
    if (reporter.Ratio("BM_TwentyPreviewRepaints/iterations:5", "BM_OneDrawToDC/iterations:5",
                       &ratio)) {
        std::printf("twenty preview repaints / one XpPixmapDrawToDC = %.2f (goal: within 3)\n",
                    ratio);
    }
    benchmark::Shutdown();
    g_picture.Reset();
    return 0;
}
