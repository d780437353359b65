// The first start's registration of 1,000 small camera-like JPEG pictures (encoded by cjpeg and
// tagged by exiftool: EXIF date, make, model, ISO and F-number) in the user's Pictures folder, as
// the main frame runs it: confirmed in the first-run question, posted to the content-command
// thread and followed by its progress figure (the registration runs beside the window; the
// benchmark waits for its end), on the offscreen platform, into a new database at
// every iteration. Beside it, in the same iterations, the content tasks' registration of the same
// folder without a dialog, on a thread lowered as the content-command thread is (the frame's work
// runs there; a reference on the benchmark's own thread would measure, on a loaded machine, the
// priority the registration must yield with rather than the dialog). The frame's files per second
// are the benchmark's items; the counters are the task's files per second and what the dialog
// and its notifications cost in per cent, the medians of the iterations: dialog_cpu_cost_pct in
// the process's CPU time (the goal: below 5) and dialog_cost_pct in wall time. On a loaded
// machine the wall time of a thread fifteen steps down is what the neighbours leave it: beside a
// CPU hog and compilers on the same two cores one registration took 0.3 s and the next 7 s, so
// that the wall-time cost ran from -75 to +450 per cent between iterations, while the CPU time,
// what the dialog adds, stays put. The program's folder comes from ORV_PROGRAM_DIR (make bench
// sets it); the user's folders are temporary.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "app/MainFrame.h"
#include "app/bench/FirstStartDialogs.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "contentdb/HxContentScanner.h"
#include "contentdb/HxContentTaskDBConsistency.h"
#include "contentdb/HxDataBaseManager.h"
#include "contentdb/HxPathConverter.h"
#include "framework/FfApplication.h"
#include "host/registry/HostRegistryXpStore.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostDialog.h"
#include "platform/XpThreadHandle.h"
#include "testing/OrvShell.h"

namespace {

namespace fs = std::filesystem;

constexpr int kPictures = 1000;
// The priority steps the content-command thread is lowered by when it starts.
constexpr int kContentThreadStepsDown = 15;

// The user's folders below a temporary root, set before the window layer starts.
class UserFolders {
  public:
    UserFolders() {
        root_ = BbBenchApplicationFolder("firstrun", BbBenchProgramFolder::kInherited);
        if (root_.empty()) {
            return;
        }
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        ready_ = MakePictures();
    }
    ~UserFolders() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    bool IsReady() const { return ready_; }
    std::string Pictures() const { return root_ + "/home/Pictures"; }
    std::string FrameDatabase() const { return root_ + "/data/Kivo Corporation/Orvanta/hxdb.sd3"; }
    std::string TaskDatabase() const { return root_ + "/task.sd3"; }

  private:
    // One picture copied under a thousand names (the registration reads every file whole).
    bool MakePictures() const {
        fs::create_directories(Pictures());
        const std::string model = root_ + "/model.jpg";
        const std::string pattern = root_ + "/model.ppm";
        std::string ppm = "P6\n320 240\n255\n";
        for (int y = 0; y < 240; ++y) {
            for (int x = 0; x < 320; ++x) {
                ppm += static_cast<char>(x & 0xFF);
                ppm += static_cast<char>(y & 0xFF);
                ppm += static_cast<char>(((x + y) * 3) & 0xFF);
            }
        }
        if (FILE* out = std::fopen(pattern.c_str(), "wb")) {
            std::fwrite(ppm.data(), 1, ppm.size(), out);
            std::fclose(out);
        }
        const std::string command = "cjpeg -quality 85 -outfile " + OrvShellQuote(model) + " " +
                                    OrvShellQuote(pattern) +
                                    " && exiftool -q -overwrite_original "
                                    "'-DateTimeOriginal=2008:05:01 12:00:00' -Make=Kivo "
                                    "'-Model=Snapvex 100' -ISO=200 -FNumber=2.8 " +
                                    OrvShellQuote(model);
        if (std::system(command.c_str()) != 0) {
            return false;
        }
        for (int i = 0; i < kPictures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/IMG_%05d.JPG", i);
            std::error_code error;
            fs::copy_file(model, Pictures() + name, error);
            if (error) {
                return false;
            }
        }
        return true;
    }

    std::string root_;
    bool ready_ = false;
};

UserFolders* g_folders = nullptr;

// The CPU time of the whole process (every thread) in seconds.
double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void RemoveDatabase(const std::string& path) {
    for (const char* suffix : {"", "-wal", "-shm"}) {
        std::error_code ignored;
        fs::remove(path + suffix, ignored);
    }
}

// The content tasks' registration of the folder into a new database, without a dialog, on a
// thread of the content-command thread's priority (fifteen steps down, as it starts), so that a
// loaded machine slows both alike; false when the database could not be opened.
bool RegisterWithoutDialog(std::chrono::steady_clock::duration* spent, double* cpu) {
    RemoveDatabase(g_folders->TaskDatabase());
    auto manager = std::make_unique<HxDataBaseManager>();
    if (!manager->Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(g_folders->TaskDatabase()),
                       nullptr)) {
        return false;
    }
    HxContentTaskDBConsistency task({XpFromUtf8(g_folders->Pictures())}, {}, manager.get());
    task.SetSteps(kHxStepAddFolders);
    std::promise<void> lowered;
    std::shared_future<void> go = lowered.get_future().share();
    XpThreadHandle worker = XpThreadHandle::Start([&task, spent, go]() -> uint32_t {
        go.wait();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(task.Prepare() && task.Run());
        *spent += std::chrono::steady_clock::now() - start;
        return 0;
    });
    if (!worker) {
        return false;
    }
    for (int i = 0; i < kContentThreadStepsDown; ++i) {
        (void)worker->LowerPriority();
    }
    const double cpuBefore = ProcessCpuSeconds();
    lowered.set_value();
    const bool joined = worker.Join() == 0;
    *cpu += ProcessCpuSeconds() - cpuBefore;
    return joined;
}

// The frame's first start: no database, no registered folder; the question confirmed and the
// registration beside the window until it ends. False when not every picture was registered.
bool RegisterAtFirstStart(std::chrono::steady_clock::duration* spent, double* cpu) {
    RemoveDatabase(g_folders->FrameDatabase());
    MainFrame frame;
    if (!frame.Created() || !HxContentScanner::SaveRegisteredFolders({}) ||
        !frame.OpenContentDatabase()) {
        return false;
    }
    const double cpuBefore = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(frame.PrepareContentDatabase());
    WaitForFirstRegistration(frame);
    *spent += std::chrono::steady_clock::now() - start;
    *cpu += ProcessCpuSeconds() - cpuBefore;
    HxContentScanner scanner(FfGetApplication()->GetDataBaseManager());
    return scanner.GetContentCount() == kPictures;
}

// Both registrations at every iteration, one after the other and in turns first, so that the
// machine's load falls on both alike. The benchmark's time is the frame's; the counters are the
// task's files per second and the median of the iterations' cost of the dialog.
void BM_FirstStartBesideTheTask(benchmark::State& state) {
    if (!g_folders->IsReady()) {
        state.SkipWithError("the pictures could not be made (cjpeg, exiftool)");
        return;
    }
    bool unexpected = false;
    AnswerFirstStartDialogs(unexpected);
    using Duration = std::chrono::steady_clock::duration;
    Duration taskTime{};
    std::vector<double> costs;
    std::vector<double> cpuCosts;
    bool frameFirst = false;
    for (auto _ : state) {
        Duration frame{};
        Duration task{};
        double frameCpu = 0.0;
        double taskCpu = 0.0;
        const bool done =
            frameFirst
                ? RegisterAtFirstStart(&frame, &frameCpu) && RegisterWithoutDialog(&task, &taskCpu)
                : RegisterWithoutDialog(&task, &taskCpu) && RegisterAtFirstStart(&frame, &frameCpu);
        if (!done) {
            state.SkipWithError("a registration failed");
            break;
        }
        frameFirst = !frameFirst;
        taskTime += task;
        costs.push_back((std::chrono::duration<double>(frame).count() /
                             std::chrono::duration<double>(task).count() -
                         1.0) *
                        100.0);
        if (taskCpu > 0.0) {
            cpuCosts.push_back((frameCpu / taskCpu - 1.0) * 100.0);
        }
        state.SetIterationTime(std::chrono::duration<double>(frame).count());
    }
    HostDialog::SetModalObserverForTesting({});
    if (unexpected) {
        state.SkipWithError("a dialog other than the question and the progress came up");
        return;
    }
    if (costs.empty()) {
        return;
    }
    std::sort(costs.begin(), costs.end());
    state.SetItemsProcessed(state.iterations() * kPictures);
    state.counters["task_files_per_s"] = static_cast<double>(state.iterations()) * kPictures /
                                         std::chrono::duration<double>(taskTime).count();
    state.counters["dialog_cost_pct"] = costs[costs.size() / 2];
    if (!cpuCosts.empty()) {
        std::sort(cpuCosts.begin(), cpuCosts.end());
        state.counters["dialog_cpu_cost_pct"] = cpuCosts[cpuCosts.size() / 2];
    }
}
BENCHMARK(BM_FirstStartBesideTheTask)->Unit(benchmark::kMillisecond)->MinTime(5.0)->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    UserFolders folders;
    g_folders = &folders;
    HostApplication application(argc, argv);
    HostRegistryXpStore::Install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
