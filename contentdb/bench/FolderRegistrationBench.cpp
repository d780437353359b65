// The first registration of 10,000 small camera-like JPEG pictures (made here with ffmpeg and
// exiftool: EXIF date, make, model, ISO and F-number), each run into a new database file: the
// folders are scanned, every picture's tags and size are read and the rows are stored. Two trees:
// one folder of 10,000 pictures, and a library of 2,000 small folders of 5 pictures each (the
// shape of a real library, where the cost per folder counts). Beside each, in the same run,
// exiftool reads the same files ("exiftool -fast -DateTimeOriginal -r" over the folder,
// "exiftool -fast -j -r" over the library). All report files per second; a registration also
// reports the process's peak resident memory and how many times faster than exiftool it was
// (the goal is 10), as the median of five repetitions. The process is set up as the program sets
// itself up (locale and time zone).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "contentdb/bench/BenchSpawn.h"

#include "contentdb/HxContentTaskDBConsistency.h"
#include "contentdb/HxDataBaseManager.h"
#include "contentdb/HxPathConverter.h"
#include "platform/XpProcess.h"

namespace {

constexpr int kPictures = 10000;

// Files per second of the last exiftool run beside each tree, for the ratio.
double g_exiftoolFolderRate = 0.0;
double g_exiftoolLibraryRate = 0.0;

// The folder of pictures, made once for the whole run.
class PictureFolder {
  public:
    // `folders` folders of kPictures / folders pictures each below DCIM (one: DCIM itself).
    explicit PictureFolder(int folders) {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/regbench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        root_ = pattern;
        const std::string folder = Pictures();
        std::filesystem::create_directories(folder);
        const std::string model = root_ + "/model.jpg";
        if (BenchSpawn(
                {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120",
                 "-frames:v", "1", "-c:v", "mjpeg", "-f", "image2", model},
                true) != 0 ||
            BenchSpawn(
                {"exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=2008:05:01 12:00:00",
                 "-Make=Kivo", "-Model=Snapvex 100", "-ISO=200", "-FNumber=2.8", model},
                true) != 0) {
            return;
        }
        for (int i = 0; i < kPictures; ++i) {
            std::string target = folder;
            if (folders > 1) {
                const int index = i % folders;
                char sub[48];
                std::snprintf(sub, sizeof sub, "/%04d/%02d-%03d", 2000 + index / 100,
                              index / 10 % 10 + 1, index % 10);
                target += sub;
                std::filesystem::create_directories(target);
            }
            char name[32];
            std::snprintf(name, sizeof name, "/IMG_%05d.JPG", i);
            std::error_code error;
            std::filesystem::copy_file(model, target + name, error);
            if (error) {
                return;
            }
        }
        ready_ = true;
    }
    ~PictureFolder() {
        if (!root_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored);
        }
    }
    bool IsReady() const { return ready_; }
    std::string Pictures() const { return root_ + "/DCIM"; }
    std::string Database() const { return root_ + "/hxdb.sd3"; }

  private:
    std::string root_;
    bool ready_ = false;
};

PictureFolder& Folder() {
    static PictureFolder folder(1);
    return folder;
}

PictureFolder& Library() {
    static PictureFolder library(2000);
    return library;
}

int64_t PeakResidentKiB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Registers the pictures of `tree` into a new database at every iteration.
void RegisterTree(benchmark::State& state, PictureFolder& tree, double exiftoolRate) {
    if (!tree.IsReady()) {
        state.SkipWithError("the pictures could not be made (ffmpeg, exiftool)");
        return;
    }
    std::chrono::steady_clock::duration registering{};
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(tree.Database());
        std::filesystem::remove(tree.Database() + "-wal");
        std::filesystem::remove(tree.Database() + "-shm");
        auto manager = std::make_unique<HxDataBaseManager>();
        if (!manager->Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(tree.Database()), nullptr)) {
            state.SkipWithError("the database could not be opened");
            return;
        }
        HxContentTaskDBConsistency task({XpFromUtf8(tree.Pictures())}, {}, manager.get());
        task.SetSteps(kHxStepAddFolders);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(task.Run());
        // Closing checkpoints the write-ahead log into the file: part of the cost.
        manager.reset();
        registering += std::chrono::steady_clock::now() - start;
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
    state.counters["peak_rss_MiB"] = static_cast<double>(PeakResidentKiB()) / 1024.0;
    const double seconds = std::chrono::duration<double>(registering).count();
    if (exiftoolRate > 0.0 && seconds > 0.0) {
        state.counters["x_exiftool"] =
            static_cast<double>(state.iterations()) * kPictures / seconds / exiftoolRate;
    }
}

// Runs exiftool over the tree; its files per second go to `rate`.
void RunExiftool(benchmark::State& state, PictureFolder& tree,
                 const std::vector<std::string>& arguments, double* rate) {
    if (!tree.IsReady()) {
        state.SkipWithError("the pictures could not be made (ffmpeg, exiftool)");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        std::vector<std::string> command = arguments;
        command.push_back(tree.Pictures());
        if (BenchSpawn(command, true) != 0) {
            state.SkipWithError("exiftool failed");
            return;
        }
    }
    const std::chrono::duration<double> spent = std::chrono::steady_clock::now() - start;
    *rate = static_cast<double>(state.iterations()) * kPictures / spent.count();
    state.SetItemsProcessed(state.iterations() * kPictures);
}

void BM_ExiftoolDateOfEveryFile(benchmark::State& state) {
    RunExiftool(state, Folder(), {"exiftool", "-fast", "-DateTimeOriginal", "-r"},
                &g_exiftoolFolderRate);
}
BENCHMARK(BM_ExiftoolDateOfEveryFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_FirstRegistration(benchmark::State& state) {
    RegisterTree(state, Folder(), g_exiftoolFolderRate);
}
BENCHMARK(BM_FirstRegistration)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

void BM_ExiftoolJsonOfTheLibrary(benchmark::State& state) {
    RunExiftool(state, Library(), {"exiftool", "-fast", "-j", "-r"}, &g_exiftoolLibraryRate);
}
BENCHMARK(BM_ExiftoolJsonOfTheLibrary)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// 10,000 pictures in 2,000 folders of 5.
void BM_FirstRegistrationOfSmallFolders(benchmark::State& state) {
    RegisterTree(state, Library(), g_exiftoolLibraryRate);
}
BENCHMARK(BM_FirstRegistrationOfSmallFolders)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    XpInitializeProcess();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
