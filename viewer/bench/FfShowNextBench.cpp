// The viewer controller's ShowNext over twenty 6000 x 4000 JPEGs: the time from the call to the
// quick picture (20036, the 1/8 read) and to the full picture (20035), beside djpeg's 1/8 and
// full decodes of the same files run in the same run. The counters "quickVsDjpegEighth" and
// "fullVsDjpeg" are the ratios; the goal is at most 1.3 for each. Each step starts with an
// empty decode list, so that the neighbour decoded in advance does not stand in for the read.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "framework/XfNotification.h"
#include "imaging/XpPixmap.h"
#include "testing/OrvBenchShare.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/bench/FfBenchJpegFolder.h"

namespace {

constexpr int kWidth = 6000;  // 24 megapixels
constexpr int kHeight = 4000;
constexpr int kFiles = 20;

using Clock = std::chrono::steady_clock;

// Twenty copies of one picture.
const FfBenchJpegFolder& Files() {
    static const FfBenchJpegFolder folder("ffshownext", kWidth, kHeight, 1357, [] {
        std::vector<std::string> names;
        for (int i = 0; i < kFiles; ++i) {
            names.push_back("IMG_" + std::to_string(1000 + i) + ".JPG");
        }
        return names;
    }());
    return folder;
}
OrvBenchShare g_djpegEighth;
OrvBenchShare g_djpegFull;

void RunDjpeg(benchmark::State& state, const std::string& options, OrvBenchShare* share) {
    int file = 0;
    const auto start = Clock::now();
    for (auto _ : state) {
        const std::string command =
            "djpeg " + options + " -outfile /dev/null " + Files().Paths()[file++ % kFiles];
        if (system(command.c_str()) != 0) {
            state.SkipWithError("djpeg failed");
            break;
        }
    }
    share->KeepReference(state, Clock::now() - start);
}

void BM_DjpegEighth(benchmark::State& state) {
    RunDjpeg(state, "-scale 1/8", &g_djpegEighth);
}

void BM_DjpegFull(benchmark::State& state) {
    RunDjpeg(state, "", &g_djpegFull);
}

// The viewer window: the times at which the quick and the full picture were announced.
struct Window {
    static bool Notify(XpSharedPtr<XfNotification> notification, void* self) {
        auto* window = static_cast<Window*>(self);
        std::lock_guard<std::mutex> lock(window->mutex);
        if (notification->GetId() == kFfNotifyQuickImage) {
            window->quick = Clock::now();
        } else if (notification->GetId() == kFfNotifyDecodeComplete) {
            window->full = Clock::now();
            window->done = true;
            window->changed.notify_all();
        }
        return true;
    }
    std::mutex mutex;
    std::condition_variable changed;
    Clock::time_point quick;
    Clock::time_point full;
    bool done = false;
};

void BM_ShowNext(benchmark::State& state) {
    FfContentsViewerController controller;
    Window window;
    controller.GetNotifier()->SetCallbacks(&Window::Notify, nullptr, &window);
    auto list = XpMakeShared<BbContentsVector>();
    // The browser's thumbnails, which the preview shows while the picture is read.
    std::vector<XpSharedPtr<XpPixmapBase>> thumbnails;
    for (const std::string& path : Files().Paths()) {
        auto content = XpSharedPtr<BbContents>(
            XpMakeShared<BbContentsItem>(XpFromUtf8(path), nullptr, XpFromUtf8(path)));
        content->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
        auto thumbnail = XpSharedPtr<XpPixmapBase>(XpMakeShared<XpPixmapBgr24NoHandle>());
        if (thumbnail->Create(112, 75) != kXpOk) {
            state.SkipWithError("no memory");
            return;
        }
        content->SetThumbnail(thumbnail);
        thumbnails.push_back(thumbnail);
        list->push_back(content);
    }
    if (controller.Start(XpSharedPtr<BbContentsVector>(list)) != 0) {
        state.SkipWithError("the controller did not start");
        return;
    }
    Clock::duration toQuick{};
    Clock::duration toFull{};
    for (auto _ : state) {
        state.PauseTiming();
        controller.GetThreadForTesting().WaitIdle();
        controller.GetKeeperForTesting().ClearDecodeList();
        for (const XpSharedPtr<BbContents>& content : *list) {
            content->SetLargeImage(XpSharedPtr<XpPixmapBase>());
        }
        {
            std::lock_guard<std::mutex> lock(window.mutex);
            window.done = false;
        }
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        (void)controller.ShowNext();
        std::unique_lock<std::mutex> lock(window.mutex);
        window.changed.wait(lock, [&] { return window.done; });
        toQuick += window.quick - start;
        toFull += window.full - start;
    }
    g_djpegEighth.Report(state, toQuick, "quickVsDjpegEighth");
    g_djpegFull.Report(state, toFull, "fullVsDjpeg");
    controller.Close();
    controller.GetNotifier()->SetCallbacks(nullptr, nullptr, nullptr);
}

// The references first, so that the controller's shares of them are known when it ends.
BENCHMARK(BM_DjpegEighth)->Apply(OrvBenchShare::Repeated);
BENCHMARK(BM_DjpegFull)->Apply(OrvBenchShare::Repeated);
BENCHMARK(BM_ShowNext)->Apply(OrvBenchShare::Repeated);

}  // namespace

BENCHMARK_MAIN();
