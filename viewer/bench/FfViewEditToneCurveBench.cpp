// The brightness tool and the tone-curve tool on a 6000 x 4000 picture, each beside the same
// work done directly in the same run (the counters "vsDirect", the ratios):
// - a drag of the brightness slider in fifty steps, each step's curves queued through the
//   viewer's controller as the tool does, to the last preview worked out, beside one Apply of
//   the tone-curve filter (FxToneCurve) to the picture, as the first drag after the tool opened
//   and as a drag again; the goal is at most 2.5, since the queue drops the steps the worker
//   has not begun;
// - UpdateHistograms of the picture shown whole (the red, green, blue and luminance histograms
//   counted, then drawn on a 512 x 512 canvas) beside four XpHistograms counting its pixels;
//   the goal is at most 1.2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "framework/FfApplication.h"
#include "imaging/XpHistogram.h"
#include "imaging/XpPixmap.h"
#include "imaging/XpToneCurve.h"
#include "plugins/filters/FxToneCurve.h"
#include "testing/OrvBenchShare.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/FfContentsViewerControllerThread.h"
#include "viewer/FfViewEditToneCurve.h"
#include "viewer/bench/FfBenchJpegFolder.h"

namespace {

constexpr int kDragSteps = 50;

// The application and a controller that shows one JPEG of the size.
struct Viewer {
    std::string root;
    std::unique_ptr<FfBenchJpegFolder> pictures;
    std::unique_ptr<FfContentsViewerController> controller;
    bool ready = false;

    Viewer() {
        root = BbBenchApplicationFolder("orv-tone", BbBenchProgramFolder::kInherited);
        if (root.empty() || !FfCreateApplication()) {
            return;
        }
        pictures = std::make_unique<FfBenchJpegFolder>("orv-tone-pictures", 6000, 4000, 8642,
                                                       std::vector<std::string>{"IMG_0001.JPG"});
        const XpSharedPtr<BbContents> folder(
            XpMakeShared<BbContentsItem>(u"folder", XpSharedPtr<BbContents>()));
        auto content = XpSharedPtr<BbContents>(XpMakeShared<BbContentsItem>(
            u"IMG_0001.JPG", folder, XpFromUtf8(pictures->Paths().front())));
        content->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
        content->UpdateLocation();
        auto list = XpMakeShared<BbContentsVector>();
        list->push_back(content);
        controller = std::make_unique<FfContentsViewerController>();
        ready = controller->Start(XpSharedPtr<BbContentsVector>(list)) == 0 &&
                controller->ShowContent(0, true, false, false) == 0;
        controller->GetThreadForTesting().WaitIdle();
        ready = ready && controller->GetCurrentPixmap();
    }
    ~Viewer() {
        if (controller) {
            controller->Close();
            controller.reset();
        }
        if (FfGetApplication() != nullptr) {
            FfDestroyApplication();
        }
        pictures.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

Viewer& TheViewer() {
    static Viewer* viewer = new Viewer();
    return *viewer;
}

OrvBenchShare g_apply;

void BM_DirectToneCurveApply(benchmark::State& state) {
    Viewer& viewer = TheViewer();
    if (!viewer.ready) {
        state.SkipWithError("the picture is not shown (are the plug-ins in bin/?)");
        return;
    }
    const XpSharedPtr<XpPixmapBase> picture = viewer.controller->GetCurrentPixmap();
    std::unique_ptr<XpPixmapBase> result = picture->Clone();
    XpToneCurve curves[3];
    (void)FfContentsViewerController::BuildBrightnessContrastCurves(curves, 0, kDragSteps * 2, 0,
                                                                    0);
    const std::string text = XpToUtf8(FfContentsViewerController::MakeToneCurveText(curves, 3));
    FxToneCurve filter;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        (void)filter.ParseParameterText(text.c_str());
        if (!filter.Apply(picture->GetWidth(), picture->GetHeight(), picture->GetPixelMemory(),
                          result->GetPixelMemory(), 0x10000)) {
            state.SkipWithError("the filter failed");
            break;
        }
    }
    g_apply.KeepReference(state, std::chrono::steady_clock::now() - start);
}

void BM_BrightnessDrag(benchmark::State& state) {
    Viewer& viewer = TheViewer();
    if (!viewer.ready) {
        state.SkipWithError("the picture is not shown (are the plug-ins in bin/?)");
        return;
    }
    FfContentsViewerController& controller = *viewer.controller;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int step = 1; step <= kDragSteps; ++step) {
            XpToneCurve curves[3];
            (void)FfContentsViewerController::BuildBrightnessContrastCurves(curves, 0, step * 2, 0,
                                                                            0);
            (void)controller.SetToneCurve(curves, 3);
        }
        controller.GetThreadForTesting().WaitIdle();
        spent += std::chrono::steady_clock::now() - start;
        if (state.range(0) == 0) {
            state.PauseTiming();
            controller.RevertEdit();
            controller.GetThreadForTesting().WaitIdle();
            state.ResumeTiming();
        }
    }
    g_apply.Report(state, spent, "vsDirect");
}

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// A noisy gradient of the size.
XpSharedPtr<XpPixmapBase> Picture() {
    static const XpSharedPtr<XpPixmapBase> picture = [] {
        auto pixmap = XpSharedPtr<XpPixmapBase>(XpMakeShared<XpPixmapBgr24NoHandle>());
        if (pixmap->Create(kWidth, kHeight) != kXpOk) {
            return XpSharedPtr<XpPixmapBase>();
        }
        std::mt19937 random(2468);
        const XpPlaneBase* plane = pixmap->GetPlane(0);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = plane->Row(y);
            for (int x = 0; x < kWidth; ++x) {
                const int noise = static_cast<int>(random() % 29);
                row[3 * x] = static_cast<uint8_t>((x * 255) / kWidth ^ noise);
                row[3 * x + 1] = static_cast<uint8_t>((y * 255) / kHeight ^ noise);
                row[3 * x + 2] = static_cast<uint8_t>(((x + y) / 16) % 256 ^ noise);
            }
        }
        return pixmap;
    }();
    return picture;
}

OrvBenchShare g_direct;

void BM_DirectHistograms(benchmark::State& state) {
    const XpSharedPtr<XpPixmapBase> picture = Picture();
    const XpPlaneBase* plane = picture->GetPlane(0);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        XpHistogram red;
        XpHistogram green;
        XpHistogram blue;
        XpHistogram luminance;
        for (int y = 0; y < kHeight; ++y) {
            const uint8_t* pixel = plane->Row(y);
            for (int x = 0; x < kWidth; ++x, pixel += 3) {
                blue.Increment(pixel[0]);
                green.Increment(pixel[1]);
                red.Increment(pixel[2]);
                luminance.Increment((pixel[0] + pixel[1] + pixel[2]) / 3);
            }
        }
        // All four are kept, as the tool keeps them.
        benchmark::DoNotOptimize(red);
        benchmark::DoNotOptimize(green);
        benchmark::DoNotOptimize(blue);
        benchmark::DoNotOptimize(luminance);
        benchmark::ClobberMemory();
    }
    g_direct.KeepReference(state, std::chrono::steady_clock::now() - start);
}

void BM_UpdateHistograms(benchmark::State& state) {
    FfContentsViewerController viewer;
    viewer.GetKeeperForTesting().SetBase(Picture());
    viewer.GetKeeperForTesting().SetImageRect(FfRect(0, 0, kWidth, kHeight));
    FfViewEditToneCurve tool(&viewer);
    if (tool.CreateHistogramImage(512, 512) != kXpOk) {
        state.SkipWithError("no canvas");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        tool.UpdateHistograms();
    }
    g_direct.Report(state, std::chrono::steady_clock::now() - start, "vsDirect");
    viewer.Close();
}

}  // namespace

BENCHMARK(BM_DirectToneCurveApply)->Apply(OrvBenchShare::Repeated);
// 0: the first drag after the tool opened (the preview's memory is made first);
// 1: a drag again, over the preview of the last.
BENCHMARK(BM_BrightnessDrag)->Arg(0)->Arg(1)->Apply(OrvBenchShare::Repeated);
BENCHMARK(BM_DirectHistograms)->Apply(OrvBenchShare::Repeated);
BENCHMARK(BM_UpdateHistograms)->Apply(OrvBenchShare::Repeated);

BENCHMARK_MAIN();
