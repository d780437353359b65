// The first registration of a folder of 10,000 small camera-like JPEG pictures (made here with
// ffmpeg and exiftool: EXIF date, make, model, ISO and F-number), each run into a new database
// file: the folder is scanned, every picture's tags and size are read and the rows are stored.
// Beside it, in the same run, exiftool reads the same date from every file of the same folder
// ("exiftool -fast -DateTimeOriginal -r"). Both report files per second; the registration also
// reports the process's peak resident memory. The process is set up as the program sets itself
// up (locale and time zone).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "contentdb/HxContentTaskDBConsistency.h"
#include "contentdb/HxDataBaseManager.h"
#include "contentdb/HxPathConverter.h"
#include "platform/XpProcess.h"

extern char** environ;

namespace {

constexpr int kPictures = 10000;

int Spawn(const std::vector<std::string>& arguments, bool quiet) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (quiet) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The folder of pictures, made once for the whole run.
class PictureFolder {
  public:
    PictureFolder() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/regbench-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        root_ = pattern;
        const std::string folder = Pictures();
        std::filesystem::create_directories(folder);
        const std::string model = root_ + "/model.jpg";
        if (Spawn(
                {"ffmpeg", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120",
                 "-frames:v", "1", "-c:v", "mjpeg", "-f", "image2", model},
                true) != 0 ||
            Spawn({"exiftool", "-q", "-overwrite_original", "-DateTimeOriginal=2008:05:01 12:00:00",
                   "-Make=Kivo", "-Model=Snapvex 100", "-ISO=200", "-FNumber=2.8", model},
                  true) != 0) {
            return;
        }
        for (int i = 0; i < kPictures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/IMG_%05d.JPG", i);
            std::error_code error;
            std::filesystem::copy_file(model, folder + name, error);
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
    static PictureFolder folder;
    return folder;
}

int64_t PeakResidentKiB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void BM_FirstRegistration(benchmark::State& state) {
    if (!Folder().IsReady()) {
        state.SkipWithError("the picture folder could not be made (ffmpeg, exiftool)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(Folder().Database());
        auto manager = std::make_unique<HxDataBaseManager>();
        if (!manager->Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(Folder().Database()),
                           nullptr)) {
            state.SkipWithError("the database could not be opened");
            return;
        }
        HxContentTaskDBConsistency task({XpFromUtf8(Folder().Pictures())}, {}, manager.get());
        task.SetSteps(kHxStepAddFolders);
        state.ResumeTiming();
        benchmark::DoNotOptimize(task.Run());
        state.PauseTiming();
        manager.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
    state.counters["peak_rss_MiB"] = static_cast<double>(PeakResidentKiB()) / 1024.0;
}
BENCHMARK(BM_FirstRegistration)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ExiftoolDateOfEveryFile(benchmark::State& state) {
    if (!Folder().IsReady()) {
        state.SkipWithError("the picture folder could not be made (ffmpeg, exiftool)");
        return;
    }
    for (auto _ : state) {
        if (Spawn({"exiftool", "-fast", "-DateTimeOriginal", "-r", Folder().Pictures()}, true) !=
            0) {
            state.SkipWithError("exiftool failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
}
BENCHMARK(BM_ExiftoolDateOfEveryFile)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    XpInitializeProcess();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
