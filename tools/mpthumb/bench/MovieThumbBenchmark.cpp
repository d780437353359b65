// Thumbnail frames of a 1080p H.264 movie: frames per second through the movie reader and its
// running ORVMPThumb helper (each request opens the movie, seeks, decodes and scales to
// 160 x 90), beside one `ffmpeg -ss T -frames:v 1 -s 160x90` run per frame on the same file in
// the same run. The movie is made once with ffmpeg in a temporary folder.
#include <benchmark/benchmark.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "imaging/XpFileType.h"
#include "imaging/XpImageIoMovie.h"
#include "testing/OrvTempFolder.h"

namespace {

// Times spread over the movie, in seconds.
constexpr double kTimes[] = {0.5, 3.7, 1.9, 7.3, 5.1, 8.8, 2.6, 6.2};

class Fixture {
  public:
    static Fixture& Get() {
        static Fixture fixture;
        return fixture;
    }
    const std::string& Movie() const { return movie_; }

  private:
    Fixture() {
        const std::string path = folder_.Path() + "/movie.mp4";
        const std::string command =
            "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1920x1080:rate=30 -t 10 "
            "-c:v libx264 -preset veryfast -g 30 -pix_fmt yuv420p '" +
            path + "'";
        const int rc = std::system(command.c_str());
        if (WIFEXITED(rc) && WEXITSTATUS(rc) == 0) {
            movie_ = path;
        }
    }
    OrvTempFolder folder_{"moviebench"};
    std::string movie_;
};

void BM_HelperThumbnailFrames(benchmark::State& state) {
    const std::string& movie = Fixture::Get().Movie();
    XpImageIoMovie reader(XpMovieHelperPriority::kNormal);
    if (movie.empty() || !reader.EnsureHelper()) {
        state.SkipWithError("no movie or no helper");
        return;
    }
    const XpStringT path = XpFromUtf8(movie);
    size_t next = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const double seconds = kTimes[next++ % std::size(kTimes)];
        auto frame = reader.ReadFrame(path, kXpFileTypeMp4Avc, static_cast<int64_t>(seconds * 1e7),
                                      {160, 90}, true, nullptr);
        if (!frame) {
            state.SkipWithError("no frame");
            return;
        }
        benchmark::DoNotOptimize(frame->GetPixelMemory());
        ++frames;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_HelperThumbnailFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FfmpegThumbnailFrames(benchmark::State& state) {
    const std::string& movie = Fixture::Get().Movie();
    if (movie.empty()) {
        state.SkipWithError("no movie");
        return;
    }
    size_t next = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        const double seconds = kTimes[next++ % std::size(kTimes)];
        const std::string command = "ffmpeg -nostdin -v error -ss " + std::to_string(seconds) +
                                    " -i '" + movie +
                                    "' -frames:v 1 -s 160x90 -pix_fmt bgr24 -f rawvideo -";
        FILE* pipe = ::popen(command.c_str(), "r");
        if (pipe == nullptr) {
            state.SkipWithError("ffmpeg did not start");
            return;
        }
        char buffer[65536];
        size_t total = 0;
        size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
            total += n;
        }
        if (::pclose(pipe) != 0 || total != 160 * 90 * 3) {
            state.SkipWithError("ffmpeg gave no frame");
            return;
        }
        ++frames;
    }
    state.counters["frames/s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FfmpegThumbnailFrames)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
