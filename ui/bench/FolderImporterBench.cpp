// The first registration of 1,000 camera-like JPEG pictures (3000 x 2000, drawn by ImageMagick,
// EXIF date, make and model by exiftool, every second one with an EXIF thumbnail; made once per
// build tree beside the program, as links of two files) with the folder import window registered as
// the progress sink, beside the same registration without it, in the same run. The registration
// runs on a thread of its own as on the content-command thread, while the main thread runs the
// event loop, where the window shows one picture every 100 ms. Each run writes a new database file.
// The time is the registration's own, as the content thread spends it (the UI thread may still
// finish a tick after it); the repetitions of the two are interleaved. The goal: the window costs
// the registration at most 5%.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "contentdb/HxContentCmdKind.h"
#include "contentdb/HxContentTaskDBConsistency.h"
#include "contentdb/HxDataBaseManager.h"
#include "contentdb/HxPathConverter.h"
#include "host/ui/HostModal.h"
#include "host/ui/HostWindow.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "host/uicore/HostMessageQueue.h"
#include "platform/XpProcess.h"
#include "testing/OrvBenchRatioReporter.h"
#include "ui/DlgFolderImporter.h"

namespace {

constexpr int kPictures = 1000;

int Run(const std::string& command) {
    return std::system(command.c_str());
}

// The pictures, made once in the build tree's bench folder.
class CameraPictures {
  public:
    CameraPictures() {
        char self[4096];
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0) {
            return;
        }
        self[n] = '\0';
        const std::filesystem::path bench = std::filesystem::path(self).parent_path();
        root_ = (bench / "folder-importer-pictures").string();
        database_ = (bench / "folder-importer-bench.sd3").string();
        const std::string done = root_ + "/.done";
        if (std::filesystem::exists(done)) {
            ready_ = true;
            return;
        }
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
        std::filesystem::create_directories(Pictures());
        const std::string plain = root_ + "/plain.jpg";
        const std::string thumbed = root_ + "/thumbed.jpg";
        const std::string thumb = root_ + "/thumb.jpg";
        if (Run("convert -size 3000x2000 -seed 7 plasma:fractal -blur 0x2 -quality 90 " + plain) !=
                0 ||
            Run("exiftool -q -overwrite_original '-DateTimeOriginal=2009:06:01 10:00:00' "
                "-Make=Kivo '-Model=Snapvex 300' -ISO=100 -FNumber=4.0 " +
                plain) != 0 ||
            Run("convert " + plain + " -resize 160x120 -quality 80 " + thumb) != 0 ||
            Run("cp " + plain + " " + thumbed) != 0 ||
            Run("exiftool -q -overwrite_original '-ThumbnailImage<=" + thumb + "' " + thumbed) !=
                0) {
            return;
        }
        for (int i = 0; i < kPictures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/IMG_%04d.JPG", i);
            std::error_code error;
            // Links: a thousand names of two files keep the tree small; the registration reads
            // each name as a file of its own.
            std::filesystem::create_hard_link(i % 2 ? thumbed : plain, Pictures() + name, error);
            if (error) {
                return;
            }
        }
        if (Run("touch " + done) == 0) {
            ready_ = true;
        }
    }
    bool IsReady() const { return ready_; }
    std::string Pictures() const { return root_ + "/DCIM/100KIVO"; }
    const std::string& Database() const { return database_; }

  private:
    std::string root_;
    std::string database_;
    bool ready_ = false;
};

CameraPictures& Pictures() {
    static CameraPictures pictures;
    return pictures;
}

struct Frame {
    Frame() {
        HostCreateParams top;
        top.rect = {0, 0, 640, 480};
        top.style = HostStyle::kOverlapped;
        if (frame.Create(top)) {
            (void)window.Create(&frame);
        }
    }
    HostWindow frame;
    DlgFolderImporter window;
};

std::unique_ptr<Frame>& FrameHolder() {
    static std::unique_ptr<Frame> frame;
    return frame;
}

Frame& TheFrame() {
    std::unique_ptr<Frame>& frame = FrameHolder();
    if (!frame) {
        frame = std::make_unique<Frame>();
    }
    return *frame;
}

// Runs the event loop until the window's task is over.
void RunUntilHidden(HostWindow& frame, DlgFolderImporter& window) {
    constexpr uint32_t kPollTimer = 1;
    while (window.IsActive()) {
        HostModalLoop loop;
        (void)HostMessageQueue::Instance().SetTimer(frame.Handle(), kPollTimer, 50,
                                                    [&loop](uint32_t) { loop.Quit(0); });
        (void)loop.Run();
        (void)HostMessageQueue::Instance().KillTimer(frame.Handle(), kPollTimer);
    }
}

// Registers the pictures into a new database at every iteration, on a thread of its own, while
// this thread runs the event loop.
void Register(benchmark::State& state, bool withWindow) {
    CameraPictures& pictures = Pictures();
    if (!pictures.IsReady()) {
        state.SkipWithError("the pictures could not be made (ImageMagick, exiftool)");
        return;
    }
    // The frame and its window live through every repetition, as the program keeps them; the
    // window registers itself as the sink while the runs with it last.
    Frame& frame = TheFrame();
    if (!frame.window.IsCreated()) {
        state.SkipWithError("no frame or window");
        return;
    }
    if (!withWindow && !UnregisterImportProgressSink(&frame.window)) {
        state.SkipWithError("the window was not the sink");
        return;
    }
    int shown = 0;
    for (auto _ : state) {
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(pictures.Database() + suffix);
        }
        auto manager = std::make_unique<HxDataBaseManager>();
        if (!manager->Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(pictures.Database()),
                           nullptr)) {
            state.SkipWithError("the database could not be opened");
            return;
        }
        HxContentTaskDBConsistency task({XpFromUtf8(pictures.Pictures())}, {}, manager.get());
        task.SetSteps(kHxStepAddFolders);
        task.SetKind(HxContentCmdKind::kAddFolders);
        HostModalLoop loop;
        std::chrono::steady_clock::duration registering{};
        std::thread worker([&] {
            const auto start = std::chrono::steady_clock::now();
            benchmark::DoNotOptimize(task.Run());
            // Closing checkpoints the write-ahead log into the file: part of the cost.
            manager.reset();
            registering = std::chrono::steady_clock::now() - start;
            loop.QuitFromAnyThread(0);
        });
        (void)loop.Run();
        worker.join();
        // The registration's own time: the UI thread may still finish a tick after it.
        state.SetIterationTime(std::chrono::duration<double>(registering).count());
        if (withWindow) {
            // The window shows what waits and hides a second after the end, before the next
            // run (which may be one without it) starts.
            RunUntilHidden(frame.frame, frame.window);
            shown += frame.window.GetFileText().IsEmpty() ? 0 : 1;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
    if (withWindow) {
        state.counters["runs_with_entries_shown"] = shown;
    }
    if (!withWindow) {
        (void)RegisterImportProgressSink(&frame.window);
    }
}

void BM_RegistrationWithoutWindow(benchmark::State& state) {
    Register(state, false);
}
void BM_RegistrationWithWindow(benchmark::State& state) {
    Register(state, true);
}
BENCHMARK(BM_RegistrationWithoutWindow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->UseManualTime();
BENCHMARK(BM_RegistrationWithWindow)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(15)
    ->ReportAggregatesOnly(true)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    XpInitializeProcess();
    HostBenchApplication app("ui_folder_importer_bench");
    // The repetitions of the two interleaved at random, so that the machine's load falls on both
    // alike.
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    const int result = OrvRunBenchmarksWithRatio(
        static_cast<int>(args.size()), args.data(), "BM_RegistrationWithWindow",
        "BM_RegistrationWithoutWindow",
        "registration with the folder import window over without it", 1.05);
    // The windows go while the application still exists.
    FrameHolder().reset();
    return result;
}
