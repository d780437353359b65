// The contents viewer from DoModal (the dialog's construction included) to its first painted
// picture, the 1/8 preview of a 6000 x 4000 JPEG, on the offscreen platform; beside djpeg
// -scale 1/8 of the same file in the same run. The picture is ImageMagick's gradient with noise,
// encoded by cjpeg. The last line prints the ratio; the goal is within 3. The program's folder
// (the dialog's template and bitmaps) comes from ORV_PROGRAM_DIR, which make bench sets.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "browser/core/BbContents.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "framework/FfApplication.h"
#include "host/ui/HostDialog.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "host/uicore/HostDisplayFake.h"
#include "host/uicore/HostMessageQueue.h"
#include "imaging/XpFileType.h"
#include "testing/OrvBenchRatioReporter.h"
#include "viewer/ui/ContentViewWindow.h"
#include "viewer/ui/DlgContentsViewer.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string g_picture;

bool MakePicture(const std::string& folder) {
    g_picture = folder + "/IMG_6000.jpg";
    const std::string command =
        "convert -size 4000x6000 gradient:'#2040c0-#e0a030' -rotate 90 -attenuate 0.3 "
        "+noise Gaussian ppm:- | cjpeg -quality 92 -outfile '" +
        g_picture + "'";
    return system(command.c_str()) == 0 && std::filesystem::file_size(g_picture) > 0;
}

void BM_DjpegEighth(benchmark::State& state) {
    const std::string command = "djpeg -scale 1/8 -outfile /dev/null '" + g_picture + "'";
    for (auto _ : state) {
        if (system(command.c_str()) != 0) {
            state.SkipWithError("djpeg failed");
            break;
        }
    }
}
BENCHMARK(BM_DjpegEighth)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DoModalToFirstPicture(benchmark::State& state) {
    BbContentsVector list;
    auto content = XpSharedPtr<BbContents>(
        XpMakeShared<BbContentsItem>(u"IMG_6000.jpg", nullptr, XpFromUtf8(g_picture)));
    content->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
    content->UpdateLocation();
    list.push_back(content);
    Clock::time_point start;
    double seconds = 0.0;
    bool painted = false;
    // Inside the modal loop: serve the queue until the preview's painter is in place, paint,
    // and end the dialog.
    HostDialog::SetModalObserverForTesting([&](HostDialog& dialog) {
        auto& viewer = static_cast<DlgContentsViewer&>(dialog);
        ContentViewWindow& view = *viewer.ContentView();
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (dynamic_cast<ContentViewWindowPainterStill*>(&view.GetPainter()) == nullptr &&
               Clock::now() < deadline) {
            HostMessageQueue::Instance().WaitForWork(std::chrono::milliseconds(5));
            HostMessageQueue::Instance().DispatchBatch();
        }
        painted = dynamic_cast<ContentViewWindowPainterStill*>(&view.GetPainter()) != nullptr;
        view.UpdateNow();
        seconds = std::chrono::duration<double>(Clock::now() - start).count();
        dialog.EndDialog(2);
    });
    for (auto _ : state) {
        start = Clock::now();
        DlgContentsViewer dialog(&list, 0, 0.0, false, nullptr);
        (void)dialog.DoModal();
        if (!painted) {
            state.SkipWithError("the viewer painted no picture");
            break;
        }
        state.SetIterationTime(seconds);
        // The next open reads the file again.
        content->SetLargeImage(XpSharedPtr<XpPixmapBase>());
    }
    HostDialog::SetModalObserverForTesting(nullptr);
}
BENCHMARK(BM_DoModalToFirstPicture)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    const std::string root =
        BbBenchApplicationFolder("orv-viewer", BbBenchProgramFolder::kInherited);
    if (root.empty() || !MakePicture(root)) {
        std::fprintf(stderr, "no picture could be made\n");
        return 1;
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    int status = 0;
    {
        HostApplicationOptions options;
        options.installKeepAwake = false;
        HostBenchApplication app("DlgContentsViewerBenchmark", options);
        HostDisplayFake display;
        (void)IHostDisplay::Install(&display);
        if (!FfCreateApplication()) {
            std::fprintf(stderr, "the application could not be made\n");
            status = 1;
        } else {
            benchmark::Initialize(&argc, argv);
            OrvBenchRatioReporter reporter;
            benchmark::RunSpecifiedBenchmarks(&reporter);
            double ratio = 0.0;
            if (reporter.Ratio("BM_DoModalToFirstPicture/manual_time", "BM_DjpegEighth/real_time",
                               &ratio)) {
                std::printf(
                    "DoModal to the first picture / djpeg -scale 1/8 = %.3f (goal: "
                    "within 3)\n",
                    ratio);
            }
            benchmark::Shutdown();
            FfDestroyApplication();
        }
        (void)IHostDisplay::Install(nullptr);
    }
    std::filesystem::remove_all(root);
    return status;
}
