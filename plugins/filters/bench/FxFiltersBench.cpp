// Speed of the four filters on a 24-megapixel picture (6000 x 4000), in megapixels per second.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "plugins/filters/FxAutoCorrect.h"
#include "plugins/filters/FxHls.h"
#include "plugins/filters/FxRedEye.h"
#include "plugins/filters/FxToneCurve.h"

namespace {

constexpr int32_t kWidth = 6000;
constexpr int32_t kHeight = 4000;

// A colourful picture with a few red pupils, shared by all runs.
const std::vector<uint8_t>& Source() {
    // The picture is built on the first call and kept, and Run asks for it before its timed loop,
    // so building it is never part of a measurement.
    static const std::vector<uint8_t> pixels = [] {
        const int64_t stride = FxRowStride(kWidth);
        std::vector<uint8_t> p(static_cast<size_t>(stride * kHeight));
        for (int32_t y = 0; y < kHeight; ++y) {
            uint8_t* row = p.data() + y * stride;
            for (int32_t x = 0; x < kWidth; ++x) {
                // The casts keep the low eight bits, so the gradients wrap round: x = 600, y = 0
                // gives 4200 >> 4 = 262, stored as 6.
                row[3 * x] = static_cast<uint8_t>((x * 7 + y) >> 4);
                row[3 * x + 1] = static_cast<uint8_t>((y * 5) >> 4);
                row[3 * x + 2] = static_cast<uint8_t>((x + y * 3) >> 5);
            }
        }
        // Red is the third byte of a pixel. The squares are centred on x = 1000, 2200, 3400 and
        // 4600 at y = 2000, which BM_RedEyeFourPoints names as fractions (1000 / 6000 = 0.1667,
        // 2000 / 4000 = 0.5), so the two must change together.
        for (int eye = 0; eye < 4; ++eye) {
            const int32_t cx = 1000 + eye * 1200;
            for (int32_t y = 1990; y < 2010; ++y) {
                for (int32_t x = cx - 10; x < cx + 10; ++x) {
                    uint8_t* px = p.data() + y * stride + 3 * x;
                    px[0] = 30;
                    px[1] = 30;
                    px[2] = 200;
                }
            }
        }
        return p;
    }();
    return pixels;
}

void Run(benchmark::State& state, FxBase& filter, const char* text) {
    filter.ParseParameterText(text);
    const std::vector<uint8_t>& src = Source();
    std::vector<uint8_t> dst = src;
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            filter.Apply(kWidth, kHeight, src.data(), dst.data(), kFxApplyFlags));
        // Makes the compiler treat the pixels in dst as read, so it cannot drop the writes.
        benchmark::ClobberMemory();
    }
    // kIsRate divides the total by the elapsed time: 10 iterations in 2 seconds are 240 / 2 = 120
    // MP/s.
    state.counters["MP/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight / 1e6,
                           benchmark::Counter::kIsRate);
}

void BM_RedEyeFourPoints(benchmark::State& state) {
    FxRedEye filter;
    Run(state, filter, "REDE NUM4 PT0.1667:0.5 PT0.3667:0.5 PT0.5667:0.5 PT0.7667:0.5;");
}

void BM_ToneCurve(benchmark::State& state) {
    FxToneCurve filter;
    Run(state, filter,
        "TONE RCOUNT3 PT0:0 PT0.5:0.6 PT1:1 GCOUNT2 PT0:0.1 PT1:0.9 BCOUNT2 PT0:0 PT1:1"
        " RGBCOUNT3 PT0:0 PT0.3:0.35 PT1:1;");
}

void BM_Hls(benchmark::State& state) {
    FxHls filter;
    Run(state, filter, "HLS  HVAL20 SVAL30 LVAL-10;");
}

void BM_AutoCorrect(benchmark::State& state) {
    FxAutoCorrect filter;
    Run(state, filter, "AUTO;");
}

BENCHMARK(BM_RedEyeFourPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToneCurve)->Unit(benchmark::kMillisecond);
// Wall-clock time also covers work done on other threads, which the CPU time of the benchmark's
// own thread would miss.
BENCHMARK(BM_Hls)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AutoCorrect)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
