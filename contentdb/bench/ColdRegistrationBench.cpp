// The first registration of 2,000 real-size camera JPEGs (12 megapixels made by ImageMagick,
// EXIF tags and a 160 x 120 thumbnail written by exiftool) from a cold disk: before every
// repetition each file's pages are dropped from the page cache (fdatasync, then
// POSIX_FADV_DONTNEED), and the folder is registered into a new database. Beside it, equally
// cold, "exiv2 -pt" lists the same files' tags. Counters: cold_per_exiv2 (the medians of the
// times, goal <= 1.0) and bytes_per_exiv2 (the medians of read_bytes of /proc/self/io, which
// counts what the storage delivered, the reaped child's included; goal <= 1.0).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "contentdb/bench/BenchSpawn.h"

#include "contentdb/HxContentTaskDBConsistency.h"
#include "contentdb/HxDataBaseManager.h"
#include "contentdb/HxPathConverter.h"
#include "platform/XpProcess.h"

namespace {

// This sizes both the corpus and the item count. File names stay at four digits up to 10,000
// pictures.
constexpr int kPictures = 2000;
// An odd count gives Median a true middle: with 5 values it picks index 2 of the sorted ones.
constexpr int kRepetitions = 5;

// What the storage delivered to this process so far, its reaped children's included.
int64_t StorageBytesRead() {
    // Each line of the file is a name and a number. Extraction stops at white space, so the key
    // keeps its colon and is compared with it.
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value) {
        if (key == "read_bytes:") {
            return value;
        }
    }
    // This is reached when the file cannot be opened or has no such line. Two failed readings
    // differ by 0, so the benchmark then leaves out bytes_per_exiv2 instead of dividing by zero.
    return -1;
}

// The vector is taken by value, so sorting it leaves the caller's measurements in their order. An
// even count gives the upper of the two middle values, an empty vector 0.0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// Owns the temporary folder with the pictures and the database. Construction cannot report failure
// directly, so callers must ask IsReady before using the files.
class CameraCorpus {
  public:
    CameraCorpus() {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/coldreg-XXXXXX";
        // mkdtemp writes the folder's final name over the X's in place, so it needs the writable
        // buffer, and pattern holds the real path afterwards.
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        // Set only once the folder exists: the destructor takes an empty root_ to mean that there
        // is nothing to remove.
        root_ = pattern;
        const std::string folder = Pictures();
        std::filesystem::create_directories(folder);
        // The model and its thumbnail lie beside the DCIM folder, not in it, so registration sees
        // only the numbered copies.
        const std::string model = root_ + "/model.jpg";
        const std::string thumbnail = root_ + "/thumbnail.jpg";
        // The steps depend on each other: the thumbnail is scaled from the model, then exiftool
        // embeds it and the tags in the model. The short-circuiting || stops at the first failure.
        // Blurred noise compresses far worse than a flat canvas, which keeps the files large.
        if (BenchSpawn({"convert", "-size", "4000x3000", "xc:", "+noise", "Random", "-blur",
                        "0x0.7", "-quality", "85", model}) != 0 ||
            BenchSpawn({"convert", model, "-resize", "160x120", "-quality", "85", thumbnail}) !=
                0 ||
            BenchSpawn({"exiftool", "-q", "-overwrite_original",
                        "-DateTimeOriginal=2019:08:01 12:00:00", "-Make=Kivo", "-Model=Snapvex 100",
                        "-ISO=200", "-FNumber=2.8", "-ExposureTime=1/125", "-FocalLength=35",
                        "-Orientation#=1", "-GPSLatitude=48.85", "-GPSLatitudeRef=N",
                        "-GPSLongitude=2.35", "-GPSLongitudeRef=E", "-ThumbnailImage<=" + thumbnail,
                        model}) != 0) {
            return;
        }
        for (int i = 0; i < kPictures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/IMG_%04d.JPG", i);
            std::error_code error;
            std::filesystem::copy_file(model, folder + name, error);
            if (error) {
                return;
            }
            // Listed only after a successful copy, in the order IMG_0000.JPG to IMG_1999.JPG.
            files_.push_back(folder + name);
        }
        // Every earlier return leaves this false, so a partly made corpus is never measured.
        ready_ = true;
    }
    ~CameraCorpus() {
        if (!root_.empty()) {
            // The error_code overload keeps a failed removal from throwing out of the destructor.
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored);
        }
    }
    bool IsReady() const { return ready_; }
    std::string Pictures() const { return root_ + "/DCIM"; }
    std::string Database() const { return root_ + "/hxdb.sd3"; }
    const std::vector<std::string>& Files() const { return files_; }

    // Every picture's pages out of the page cache (written ones first to the disk).
    void DropFromCache() const {
        // Writing back comes first because POSIX_FADV_DONTNEED does not discard dirty pages, and
        // fresh copies may still be dirty. Offset 0 with length 0 covers the whole file. A file
        // that cannot be opened is passed over.
        for (const std::string& file : files_) {
            const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                (void)::fdatasync(fd);
                (void)::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
                ::close(fd);
            }
        }
    }

  private:
    std::string root_;
    std::vector<std::string> files_;
    bool ready_ = false;
};

void BM_ColdRegistrationBesideExiv2(benchmark::State& state) {
    // Static, so the costly pictures are made once and removed at program exit.
    static CameraCorpus corpus;
    if (!corpus.IsReady()) {
        state.SkipWithError("the pictures could not be made (convert, exiftool)");
        return;
    }
    // All pictures go to one exiv2 process, 2,002 arguments in all, so its start-up is paid once
    // per repetition, not once per picture.
    std::vector<std::string> exiv2{"exiv2", "-pt"};
    exiv2.insert(exiv2.end(), corpus.Files().begin(), corpus.Files().end());
    std::vector<double> times, bytes, exivTimes, exivBytes;
    for (auto _ : state) {
        state.PauseTiming();
        // The write-ahead log and shared-memory files must go with the database, so that each
        // repetition starts from an empty one. On the first pass there is nothing to remove, which
        // is no error.
        std::filesystem::remove(corpus.Database());
        std::filesystem::remove(corpus.Database() + "-wal");
        std::filesystem::remove(corpus.Database() + "-shm");
        auto manager = std::make_unique<HxDataBaseManager>();
        if (!manager->Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(corpus.Database()),
                           nullptr)) {
            state.SkipWithError("the database could not be opened");
            return;
        }
        HxContentTaskDBConsistency task({XpFromUtf8(corpus.Pictures())}, {}, manager.get());
        task.SetSteps(kHxStepAddFolders);
        // Dropped last before the clock starts, so that opening the database and building the task
        // stay outside the measurement.
        corpus.DropFromCache();
        state.ResumeTiming();
        const int64_t readBefore = StorageBytesRead();
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(task.Run());
        // Closing the database counts as part of the registration, so the manager is destroyed
        // before the end time is taken.
        manager.reset();
        times.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bytes.push_back(static_cast<double>(StorageBytesRead() - readBefore));

        state.PauseTiming();
        // The registration has just read the same files, so they must be dropped again or exiv2
        // would find them in memory.
        corpus.DropFromCache();
        const int64_t exivBefore = StorageBytesRead();
        const auto exivStart = std::chrono::steady_clock::now();
        // exiv2 answers 253 when a file has no tag of a kind it lists: not a failure here.
        if (BenchSpawn(exiv2) < 0) {
            state.SkipWithError("exiv2 could not be run");
            return;
        }
        // BenchSpawn waits for the child, so both the elapsed time and the child's storage reads
        // are complete here.
        exivTimes.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - exivStart).count());
        exivBytes.push_back(static_cast<double>(StorageBytesRead() - exivBefore));
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kPictures);
    state.counters["cold_s"] = Median(times);
    state.counters["exiv2_cold_s"] = Median(exivTimes);
    state.counters["read_MB"] = Median(bytes) / 1e6;
    state.counters["exiv2_read_MB"] = Median(exivBytes) / 1e6;
    // With no exiv2 time there is no ratio, and the counter is left out.
    if (Median(exivTimes) > 0.0) {
        state.counters["cold_per_exiv2"] = Median(times) / Median(exivTimes);
    }
    if (Median(exivBytes) > 0.0) {
        state.counters["bytes_per_exiv2"] = Median(bytes) / Median(exivBytes);
    }
    std::printf(
        "cold registration of %d pictures: %.2f s and %.1f MB against exiv2's %.2f s and "
        "%.1f MB (goals: at most 1.0 of each)\n",
        kPictures, Median(times), Median(bytes) / 1e6, Median(exivTimes), Median(exivBytes) / 1e6);
}
BENCHMARK(BM_ColdRegistrationBesideExiv2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(kRepetitions)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    XpInitializeProcess();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
