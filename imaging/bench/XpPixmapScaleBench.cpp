// Thumbnail scaling of a 24-megapixel BGR picture (6000 x 4000) to 160 x 120: the
// resampler's area average, the box reduction by 16 followed by the bilinear stretch
// (the drawing path), the bilinear stretch alone, and a plain per-pixel box mean as the
// reference. Throughput is in source megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "imaging/XpPixmapBlit.h"
#include "imaging/XpPixmapResample.h"

namespace {

// Four benchmarks shrink one shared pseudo-random picture to the same thumbnail size, so their
// figures can be compared directly. The picture is built by the first call of Source, which each
// benchmark makes before its timing loop, so building it is not timed. The three library paths
// write into a thumbnail pixmap created once outside the loop, and the reference writes into a
// plain vector. After the loop each benchmark calls Report, which turns the iterations into source
// pixels per second.
constexpr int kSourceWidth = 6000;
constexpr int kSourceHeight = 4000;
constexpr int kThumbWidth = 160;
constexpr int kThumbHeight = 120;

// The static pointer is set once and the pixmap is not deleted, so the reference stays valid until
// the process ends. A failed Create aborts, since no benchmark can run without the picture.
const XpPixmapBgr24NoHandle& Source() {
    static XpPixmapBgr24NoHandle* source = [] {
        auto* p = new XpPixmapBgr24NoHandle;
        if (p->Create(kSourceWidth, kSourceHeight) != kXpOk) {
            std::abort();
        }
        uint32_t seed = 1;
        for (int32_t i = 0; i < p->GetByteCount(); ++i) {
            // The fixed start value gives the same bytes in every run, and the unsigned product
            // wraps at 32 bits. The top byte is taken because the low bits of such a generator
            // repeat quickly; the first byte is 1015568748 >> 24 = 60.
            seed = seed * 1664525u + 1013904223u;
            p->GetPixelMemory()[i] = static_cast<uint8_t>(seed >> 24);
        }
        return p;
    }();
    return *source;
}

void Report(benchmark::State& state) {
    const double pixels = static_cast<double>(kSourceWidth) * kSourceHeight;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * pixels));
    // The library multiplies this value by the iterations and divides by the time: 24 megapixels
    // at 10 ms an iteration show as 2400 MP/s.
    state.counters["MP/s"] =
        benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_ResampleAreaAverage(benchmark::State& state) {
    const XpPixmapBgr24NoHandle& source = Source();
    XpPixmapBgr24NoHandle thumb;
    (void)thumb.Create(kThumbWidth, kThumbHeight);
    for (auto _ : state) {
        benchmark::DoNotOptimize(XpPixmapResampleInto(thumb, source));
        benchmark::ClobberMemory();
    }
    Report(state);
}
BENCHMARK(BM_ResampleAreaAverage)->Unit(benchmark::kMillisecond);

void BM_BoxReduce16ThenBilinear(benchmark::State& state) {
    const XpPixmapBgr24NoHandle& source = Source();
    XpPixmapBgr24NoHandle thumb;
    (void)thumb.Create(kThumbWidth, kThumbHeight);
    for (auto _ : state) {
        // Declared inside the loop, so creating and releasing the reduced picture counts towards
        // the time. A reduction by 16 gives 375 x 250, which leaves the stretch about 2.3 to 1
        // across and 2.1 to 1 down.
        XpPixmapBgr24NoHandle reduced;
        benchmark::DoNotOptimize(XpPixmapBoxReduce16(source, reduced));
        XpPixmapStretchBlt(thumb, 0, 0, kThumbWidth, kThumbHeight, reduced, 0, 0,
                           reduced.GetWidth(), reduced.GetHeight());
        benchmark::ClobberMemory();
    }
    Report(state);
}
BENCHMARK(BM_BoxReduce16ThenBilinear)->Unit(benchmark::kMillisecond);

void BM_BilinearStretch(benchmark::State& state) {
    const XpPixmapBgr24NoHandle& source = Source();
    XpPixmapBgr24NoHandle thumb;
    (void)thumb.Create(kThumbWidth, kThumbHeight);
    for (auto _ : state) {
        XpPixmapStretchBlt(thumb, 0, 0, kThumbWidth, kThumbHeight, source, 0, 0, kSourceWidth,
                           kSourceHeight);
        benchmark::ClobberMemory();
    }
    Report(state);
}
BENCHMARK(BM_BilinearStretch)->Unit(benchmark::kMillisecond);

// The reference: every output pixel the mean of its source block, summed pixel by pixel.
void BM_NaiveBoxMean(benchmark::State& state) {
    const XpPixmapBgr24NoHandle& source = Source();
    const XpPlaneBase& in = *source.GetPlane(0);
    std::vector<uint8_t> thumb(kThumbWidth * kThumbHeight * 3);
    for (auto _ : state) {
        for (int oy = 0; oy < kThumbHeight; ++oy) {
            // Each block ends where the next begins, so no source row is missed or counted twice:
            // rows 0 to 2 cover 0-33, 33-66 and 66-100, the end excluded.
            const int y0 = oy * kSourceHeight / kThumbHeight;
            const int y1 = (oy + 1) * kSourceHeight / kThumbHeight;
            for (int ox = 0; ox < kThumbWidth; ++ox) {
                const int x0 = ox * kSourceWidth / kThumbWidth;
                const int x1 = (ox + 1) * kSourceWidth / kThumbWidth;
                uint32_t sum[3] = {0, 0, 0};
                for (int y = y0; y < y1; ++y) {
                    for (int x = x0; x < x1; ++x) {
                        for (int c = 0; c < 3; ++c) {
                            sum[c] += in.Row(y)[x * 3 + c];
                        }
                    }
                }
                // Blocks are 37 or 38 pixels wide and 33 or 34 high, so the count is never zero
                // and the largest sum, 1292 * 255, fits 32 bits. The division below rounds down.
                const uint32_t count = static_cast<uint32_t>((y1 - y0) * (x1 - x0));
                for (int c = 0; c < 3; ++c) {
                    thumb[(oy * kThumbWidth + ox) * 3 + c] = static_cast<uint8_t>(sum[c] / count);
                }
            }
        }
        benchmark::DoNotOptimize(thumb.data());
        benchmark::ClobberMemory();
    }
    Report(state);
}
BENCHMARK(BM_NaiveBoxMean)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
