// Reads of hostile GIFs (the reader's tests' files: a 16384 x 16384 frame without data, two of
// them, a screen without width, frames reaching past their screen) at 1/1, 1/2, 1/4 and 1/8 and
// fitted into 112 x 112, each against the goal of at most 100 ms per read; beside them, in the
// same run, the reference: giflib's own whole decode (DGifSlurp) of a real 640 x 480 GIF that
// ImageMagick writes, and the reader's fitted read of that file. After the run every hostile
// read's time is printed beside the goal and over the reference's.
#include <gif_lib.h>
#include <stdlib.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "imaging/XpImageIoGIF.h"
#include "imaging/tests/HostileGifScript.h"
#include "testing/OrvBenchRatioReporter.h"

namespace {

const char* const kKinds[] = {"nodata", "twoframes", "zeroscreen", "overscreen"};
constexpr int kKindCount = 4;
// The scales of the reduced reads; 0 is the fitted read into 112 x 112.
const int kScales[] = {1, 2, 4, 8, 0};
constexpr double kGoalMs = 100.0;

// The files, made once per run in a private folder.
class Fixtures {
  public:
    Fixtures() {
        char pattern[] = "/tmp/xpgifbench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return;
        }
        folder_ = pattern;
        std::ofstream(Path("gif.py")) << kHostileGifScript;
        for (const char* kind : kKinds) {
            Run("python3 " + Path("gif.py") + " " + kind + " " + Path(std::string(kind) + ".gif"));
        }
        Run("convert -size 640x480 gradient:'#203040-#e0c0a0' -colors 128 " + Path("real.gif"));
    }
    ~Fixtures() {
        if (!folder_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(folder_, ignored);
        }
    }
    std::string Path(const std::string& name) const { return folder_ + "/" + name; }

  private:
    static void Run(const std::string& command) {
        if (std::system(command.c_str()) != 0) {
            std::fprintf(stderr, "fixture command failed: %s\n", command.c_str());
        }
    }
    std::string folder_;
};

const Fixtures& GetFixtures() {
    static const Fixtures fixtures;
    return fixtures;
}

// One read of a file at a scale (0: fitted into 112 x 112); the pixmap, or null for a refusal.
std::unique_ptr<XpPixmapBase> Read(XpImageIoGIF& reader, const XpStringT& path, int scale) {
    if (scale == 0) {
        return reader.ReadFittedPixmapFromPath(path, {112, 112}, nullptr, true, true);
    }
    return reader.ReadReducedPixmapFromPath(path, scale, nullptr, true, true);
}

// Arguments: the kind's index and the scale. The three broken kinds are refused, the last one
// read clipped to its screen.
void BM_ReadHostileGif(benchmark::State& state) {
    const int kind = static_cast<int>(state.range(0));
    const int scale = static_cast<int>(state.range(1));
    const XpStringT path = XpFromUtf8(GetFixtures().Path(std::string(kKinds[kind]) + ".gif"));
    const bool readable = kind == kKindCount - 1;
    XpImageIoGIF reader;
    for (auto _ : state) {
        auto pixmap = Read(reader, path, scale);
        if ((pixmap != nullptr) != readable) {
            state.SkipWithError(readable ? "the clipped frames did not read" : "not refused");
            break;
        }
        benchmark::DoNotOptimize(pixmap.get());
    }
    state.SetLabel(kKinds[kind]);
}

void BM_ReadRealGifFitted(benchmark::State& state) {
    const XpStringT path = XpFromUtf8(GetFixtures().Path("real.gif"));
    XpImageIoGIF reader;
    for (auto _ : state) {
        auto pixmap = Read(reader, path, 0);
        if (pixmap == nullptr) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(pixmap.get());
    }
}

// The reference: the library's whole decode of the real file, every frame's pixels in memory.
void BM_GiflibSlurpReal(benchmark::State& state) {
    const std::string path = GetFixtures().Path("real.gif");
    for (auto _ : state) {
        int error = 0;
        GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
        if (gif == nullptr || DGifSlurp(gif) != GIF_OK) {
            state.SkipWithError("giflib could not read the file");
        }
        if (gif != nullptr) {
            benchmark::DoNotOptimize(gif->SavedImages);
            (void)DGifCloseFile(gif, &error);
        }
    }
}

void HostileArguments(benchmark::internal::Benchmark* b) {
    for (int kind = 0; kind < kKindCount; ++kind) {
        for (const int scale : kScales) {
            b->Args({kind, scale});
        }
    }
}

BENCHMARK(BM_GiflibSlurpReal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadRealGifFitted)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadHostileGif)->Apply(HostileArguments)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    OrvBenchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::string reference = "BM_GiflibSlurpReal";
    for (int kind = 0; kind < kKindCount; ++kind) {
        for (const int scale : kScales) {
            const std::string name =
                "BM_ReadHostileGif/" + std::to_string(kind) + "/" + std::to_string(scale);
            const auto found = reporter.times.find(name);
            if (found == reporter.times.end()) {
                continue;
            }
            double ratio = 0.0;
            const bool beside = reporter.Ratio(name, reference, &ratio);
            const std::string how = scale == 0 ? "fitted 112" : "1/" + std::to_string(scale);
            std::printf("%s.gif %s: %.3f ms per read (goal: at most %.0f ms)", kKinds[kind],
                        how.c_str(), found->second, kGoalMs);
            if (beside) {
                std::printf(", %.3f of giflib's decode of the real 640 x 480 GIF", ratio);
            }
            std::printf("\n");
        }
    }
    benchmark::Shutdown();
    return 0;
}
