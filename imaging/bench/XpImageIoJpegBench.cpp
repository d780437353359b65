// Thumbnails of 12- and 24-megapixel camera-like JPEG files: the 112-pixel fitted read through
// the JPEG reader beside a bare libjpeg-turbo decode at 1/8 (tjDecompress2) of the same files in
// the same run, and the read of the embedded EXIF thumbnail. Each benchmark reports the peak
// heap of one read (counted by the allocation wrappers below), which shows that a scaled read
// never holds a full-size picture.
#include <malloc.h>
#include <stdlib.h>
#include <turbojpeg.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "imaging/XpImageIoJpeg.h"

// ---- Heap accounting: every allocation of the process passes through these wrappers. ----

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {
std::atomic<int64_t> gLive{0};
std::atomic<int64_t> gPeak{0};

void Count(void* p, int64_t sign) {
    if (p == nullptr) {
        return;
    }
    const int64_t now = gLive.fetch_add(sign * static_cast<int64_t>(malloc_usable_size(p))) +
                        sign * static_cast<int64_t>(malloc_usable_size(p));
    int64_t peak = gPeak.load(std::memory_order_relaxed);
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
    }
}
}  // namespace

extern "C" {
void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    Count(p, 1);
    return p;
}
void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    Count(p, 1);
    return p;
}
void* realloc(void* old, size_t n) {
    Count(old, -1);
    void* p = __libc_realloc(old, n);
    Count(p != nullptr ? p : (n == 0 ? nullptr : old), 1);
    return p;
}
void free(void* p) {
    Count(p, -1);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n) {
    void* p = __libc_memalign(alignment, n);
    Count(p, 1);
    return p;
}
void* aligned_alloc(size_t alignment, size_t n) {
    return memalign(alignment, n);
}
int posix_memalign(void** out, size_t alignment, size_t n) {
    void* p = memalign(alignment, n);
    if (p == nullptr) {
        return 12;  // ENOMEM
    }
    *out = p;
    return 0;
}
}

namespace {

// The fixtures, made once per run in a private folder.
class Fixtures {
  public:
    Fixtures() {
        char pattern[] = "/tmp/xpjpegbench-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return;
        }
        folder_ = pattern;
        for (const auto& [name, size] :
             {std::pair{"12mp", "4000x3000"}, std::pair{"24mp", "6000x4000"}}) {
            const std::string base = folder_ + "/" + name;
            // A camera-like picture: natural-looking detail, 2x1 chroma, quality 92, EXIF.
            Run("ffmpeg -v error -f lavfi -i testsrc2=size=" + std::string(size) +
                " -vf noise=alls=12:allf=t -pix_fmt rgb24 -frames:v 1 -y " + base + ".ppm");
            Run("cjpeg -quality 92 -sample 2x1 -outfile " + base + ".jpg " + base + ".ppm");
            Run("exiftool -q -overwrite_original -Make=Cam -Model=X100 -Orientation=1 -n "
                "-DateTimeOriginal='2024:05:06 07:08:09' " +
                base + ".jpg");
            Run("ffmpeg -v error -f lavfi -i testsrc2=size=160x120 -frames:v 1 -y " + base +
                "-t.jpg");
            Run("exiftool -q -o " + base + "-thumb.jpg '-ThumbnailImage<=" + base + "-t.jpg' " +
                base + ".jpg");
            std::filesystem::remove(base + ".ppm");
        }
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

const char* const kNames[] = {"12mp", "24mp"};

// Runs the body once per iteration and reports reads per second and the peak heap of a read.
template <typename Body>
void Measure(benchmark::State& state, Body body) {
    int64_t peak = 0;
    for (auto _ : state) {
        const int64_t before = gLive.load();
        gPeak.store(before);
        body();
        peak = std::max(peak, gPeak.load() - before);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["peak_heap_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

void BM_ReadFitted112(benchmark::State& state) {
    const XpStringT path =
        XpFromUtf8(GetFixtures().Path(std::string(kNames[state.range(0)]) + ".jpg"));
    XpImageIoJpeg reader;
    Measure(state, [&] {
        auto pixmap = reader.ReadFittedPixmapFromPath(path, {112, 112}, nullptr, true, true);
        if (pixmap == nullptr) {
            state.SkipWithError("read failed");
        }
        benchmark::DoNotOptimize(pixmap.get());
    });
}

void BM_TurboJpegScale8(benchmark::State& state) {
    const std::string path = GetFixtures().Path(std::string(kNames[state.range(0)]) + ".jpg");
    tjhandle handle = tjInitDecompress();
    std::vector<unsigned char> pixels;
    Measure(state, [&] {
        // The file is read whole, as a caller of the library would hand it over.
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        std::vector<unsigned char> bytes(static_cast<size_t>(in.tellg()));
        in.seekg(0);
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        int width = 0;
        int height = 0;
        int subsampling = 0;
        int colourspace = 0;
        if (tjDecompressHeader3(handle, bytes.data(), bytes.size(), &width, &height, &subsampling,
                                &colourspace) != 0) {
            state.SkipWithError("header failed");
            return;
        }
        const int w = TJSCALED(width, (tjscalingfactor{1, 8}));
        const int h = TJSCALED(height, (tjscalingfactor{1, 8}));
        pixels.resize(static_cast<size_t>(w) * h * 3);
        if (tjDecompress2(handle, bytes.data(), bytes.size(), pixels.data(), w, 0, h, TJPF_BGR,
                          0) != 0) {
            state.SkipWithError("decode failed");
        }
        benchmark::DoNotOptimize(pixels.data());
    });
    tjDestroy(handle);
}

void BM_ReadExifThumbnail(benchmark::State& state) {
    const XpStringT path =
        XpFromUtf8(GetFixtures().Path(std::string(kNames[state.range(0)]) + "-thumb.jpg"));
    XpImageIoJpeg reader;
    Measure(state, [&] {
        auto pixmap = reader.ReadThumbnailFromPath(path);
        if (pixmap == nullptr) {
            state.SkipWithError("no thumbnail");
        }
        benchmark::DoNotOptimize(pixmap.get());
    });
}

BENCHMARK(BM_ReadFitted112)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TurboJpegScale8)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadExifThumbnail)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
