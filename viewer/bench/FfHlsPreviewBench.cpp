// The colour tool's quick preview of a 6000 x 4000 picture (the reduced copy of the working
// picture and the hue, saturation and lightness filter found through the plug-in host and
// applied to it) beside the same work done directly: a copy resized by XpPixmapResize to 400
// pixels on the longer side and FxHls::Apply of it, in the same run. The counter "vsDirect" is
// the ratio of the two; the goal is at most 1.2.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

#include "imaging/XpPixmap.h"
#include "imaging/XpPixmapResample.h"
#include "plugins/filters/FxHls.h"
#include "testing/OrvBenchShare.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/FfContentsViewerPixmapKeeper.h"
#include "viewer/FfImageFilterManager.h"

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;
constexpr int kSide = 400;
constexpr char kText[] = "HLS  HVAL0 SVAL40 LVAL0;";

// A noisy gradient of the size.
XpSharedPtr<XpPixmapBase> Picture() {
    static const XpSharedPtr<XpPixmapBase> picture = [] {
        auto pixmap = XpSharedPtr<XpPixmapBase>(XpMakeShared<XpPixmapBgr24NoHandle>());
        if (pixmap->Create(kWidth, kHeight) != kXpOk) {
            return XpSharedPtr<XpPixmapBase>();
        }
        std::mt19937 random(1357);
        const XpPlaneBase* plane = pixmap->GetPlane(0);
        for (int y = 0; y < kHeight; ++y) {
            uint8_t* row = plane->Row(y);
            for (int x = 0; x < kWidth; ++x) {
                const int noise = static_cast<int>(random() % 17);
                row[3 * x] = static_cast<uint8_t>((x * 255) / kWidth ^ noise);
                row[3 * x + 1] = static_cast<uint8_t>((y * 255) / kHeight ^ noise);
                row[3 * x + 2] = static_cast<uint8_t>(((x + y) / 16) % 256 ^ noise);
            }
        }
        return pixmap;
    }();
    return picture;
}

// The plug-ins are those of the program folder beside the benchmark's folder.
FfImageFilterManager& Manager() {
    static FfImageFilterManager* manager = [] {
        const std::string folder =
            (std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() / "bin")
                .string();
        setenv("ORV_PROGRAM_DIR", folder.c_str(), 1);
        return new FfImageFilterManager();
    }();
    return *manager;
}

OrvBenchShare g_direct;

void BM_DirectResizeAndApply(benchmark::State& state) {
    const XpSharedPtr<XpPixmapBase> picture = Picture();
    FxHls filter;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::unique_ptr<XpPixmapBase> copy = picture->Clone();
        if (!copy || XpPixmapResize(*copy, kSide, kHeight * kSide / kWidth) != kXpOk) {
            state.SkipWithError("the copy was not resized");
            break;
        }
        std::unique_ptr<XpPixmapBase> result = copy->Clone();
        (void)filter.ParseParameterText(kText);
        if (!result || !filter.Apply(copy->GetWidth(), copy->GetHeight(), copy->GetPixelMemory(),
                                     result->GetPixelMemory(), 0x10000)) {
            state.SkipWithError("the filter failed");
            break;
        }
    }
    g_direct.KeepReference(state, std::chrono::steady_clock::now() - start);
}

void BM_QuickPreview(benchmark::State& state) {
    FfContentsViewerPixmapKeeper keeper;
    keeper.SetIndex(0);
    keeper.SetBase(Picture());
    FfImageFilterManager& manager = Manager();
    const XpStringT text = XpFromUtf8(kText);
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        keeper.ResetWork();  // each pass reduces the picture again, as the first move does
        if (!FfContentsViewerController::MakeQuickPreview(keeper, manager, text)) {
            state.SkipWithError("no preview (are the plug-ins in bin/?)");
            break;
        }
    }
    g_direct.Report(state, std::chrono::steady_clock::now() - start, "vsDirect");
}

}  // namespace

BENCHMARK(BM_DirectResizeAndApply)->Apply(OrvBenchShare::Repeated);
BENCHMARK(BM_QuickPreview)->Apply(OrvBenchShare::Repeated);

BENCHMARK_MAIN();
