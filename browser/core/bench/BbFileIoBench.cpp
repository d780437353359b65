// Thumbnails of camera-size JPEG files without an EXIF thumbnail read through the browser's file
// access (a 112 x 112 fitted decode), pictures per second with one thread and with one thread
// per processor, beside the bare libjpeg-turbo decode at 1/8 of the same files.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "browser/core/BbFileIo.h"

namespace {

constexpr int kWidth = 4000;  // 12 megapixels
constexpr int kHeight = 3000;
// With 1000 pictures a run, each of the eight files is read 125 times.
constexpr int kDistinctFiles = 8;
constexpr int kPicturesPerRun = 1000;

// Camera-like content: smooth gradients with sensor-like noise, encoded at quality 92.
struct Fixtures {
    std::string folder;
    std::vector<std::string> paths;
    // Index f names the same picture in `paths` and `bytes`: one benchmark reads the file, the
    // other decodes the copy in memory.
    std::vector<std::vector<unsigned char>> bytes;

    Fixtures() {
        std::string pattern =
            std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/bbfileio-XXXXXX";
        folder = mkdtemp(pattern.data()) ? pattern : std::string();
        std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
        // The fixed seed makes the same noise on every run; the sequence runs on from file to
        // file, so the files differ in their noise too.
        std::mt19937 random(12345);
        tjhandle encoder = tjInitCompress();
        for (int f = 0; f < kDistinctFiles; ++f) {
            for (int y = 0; y < kHeight; ++y) {
                for (int x = 0; x < kWidth; ++x) {
                    unsigned char* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
                    // The remainder is 0 to 16, so the noise is -8 to 8; the clamps below keep the
                    // sums in a byte.
                    const int noise = static_cast<int>(random() % 17) - 8;
                    p[0] =
                        static_cast<unsigned char>(std::clamp((x * 255) / kWidth + noise, 0, 255));
                    p[1] =
                        static_cast<unsigned char>(std::clamp((y * 255) / kHeight + noise, 0, 255));
                    // A diagonal ramp that rises by one every 16 pixels and wraps at 256; `f`
                    // shifts it, so at the top left corner file 1 starts from 500 / 16 = 31 and
                    // file 0 from 0.
                    p[2] = static_cast<unsigned char>(
                        std::clamp(((x + y + f * 500) / 16) % 256 + noise, 0, 255));
                }
            }
            // A null buffer of size 0 makes the encoder allocate it; it must go back through
            // tjFree, after the file and `bytes` have their copies.
            unsigned char* jpeg = nullptr;
            unsigned long size = 0;
            tjCompress2(encoder, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &jpeg, &size, TJSAMP_422,
                        92, 0);
            const std::string path = folder + "/IMG_" + std::to_string(f) + ".JPG";
            std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg), size);
            bytes.emplace_back(jpeg, jpeg + size);
            paths.push_back(path);
            tjFree(jpeg);
        }
        tjDestroy(encoder);
    }
    ~Fixtures() {
        if (!folder.empty()) {
            std::filesystem::remove_all(folder);
        }
    }
};

Fixtures& Files() {
    // Built at the first call and removed when the program exits.
    static Fixtures fixtures;
    return fixtures;
}

// Runs `work` for kPicturesPerRun pictures shared among `threads` threads.
template <typename Work>
void RunPictures(benchmark::State& state, int threads, Work work) {
    for (auto _ : state) {
        // Counter and threads are new for each iteration, so starting the threads and calling
        // `work` are part of the measured time.
        std::atomic<int> next{0};
        std::atomic<int> failures{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < threads; ++t) {
            workers.emplace_back([&] {
                // Called once in each thread, so what the outer lambda makes is not shared between
                // threads.
                auto perThread = work();
                // Each index goes to one thread only. Every thread takes one index past the end
                // before it stops, so four threads leave the counter at 1004.
                for (int i = next++; i < kPicturesPerRun; i = next++) {
                    if (!perThread(i % kDistinctFiles)) {
                        ++failures;
                    }
                }
            });
        }
        for (std::thread& worker : workers) {
            worker.join();
        }
        if (failures != 0) {
            state.SkipWithError("a picture could not be read");
            break;
        }
    }
    state.counters["pictures/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kPicturesPerRun, benchmark::Counter::kIsRate);
}

int Threads(const benchmark::State& state) {
    return state.range(0) == 0 ? static_cast<int>(std::thread::hardware_concurrency()) : 1;
}

void BM_ThumbnailThroughFileIo(benchmark::State& state) {
    // Makes the files before the timed loop starts; the workers then only read them.
    Files();
    RunPictures(state, Threads(state), [] {
        auto io = std::make_shared<BbFileIo>();
        return [io](int file) {
            XpSharedPtr<BbContents> contents =
                XpMakeShared<BbContentsItem>(u"1", nullptr, XpFromUtf8(Files().paths[file]));
            contents->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
            const XpSharedPtr<XpPixmapBase> thumbnail = io->ReadThumbnail(contents, 0);
            // 4000 x 3000 fitted into 112 x 112 gives 112 x 84, so the width shows that the decode
            // had the expected size.
            return thumbnail && thumbnail->GetWidth() == 112;
        };
    });
}

void BM_BareDecodeAtOneEighth(benchmark::State& state) {
    Files();
    RunPictures(state, Threads(state), [] {
        // The decode gives 500 x 375 pixels of 3 bytes; the extra column and row make room for 501
        // x 376.
        auto buffer = std::make_shared<std::vector<unsigned char>>(
            static_cast<size_t>(kWidth / 8 + 1) * (kHeight / 8 + 1) * 3);
        return [buffer](int file) {
            const std::vector<unsigned char>& jpeg = Files().bytes[file];
            // The decoder is made anew for each picture and its setup is measured; only the output
            // buffer is kept by the thread.
            tjhandle decoder = tjInitDecompress();
            const int result = tjDecompress2(decoder, jpeg.data(), jpeg.size(), buffer->data(),
                                             kWidth / 8, 0, kHeight / 8, TJPF_BGR, 0);
            tjDestroy(decoder);
            return result == 0;
        };
    });
}

// Argument 1: one thread; 0: one thread per processor.
BENCHMARK(BM_ThumbnailThroughFileIo)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
// Wall time is needed because the work is done in other threads, whose processor time the
// benchmark's own thread does not show.
BENCHMARK(BM_BareDecodeAtOneEighth)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
