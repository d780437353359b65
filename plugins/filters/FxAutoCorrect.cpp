#include "plugins/filters/FxAutoCorrect.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <new>
#include <vector>

namespace {

// Histogram levels (G x 235 + R x 120 + B x 45) >> 8 run from 0 to 398.
constexpr int kLevels = 401;
constexpr int kToneEntries = 1024;
constexpr int kChromaSide = 256;

// A real truncated toward zero; values beyond the integer range (and NaN) give the nearest end
// (0), so that no conversion is undefined.
int32_t Truncate(float value) {
    if (!(value > -2147483648.0f && value < 2147483648.0f)) {
        return value > 0 ? INT32_MAX : (value < 0 ? INT32_MIN : 0);
    }
    return static_cast<int32_t>(value);
}

// The logistic curve 1 / (1 + e^(-q (x - p))).
float Logistic(float q, float p, float x) {
    return 1.0f / (1.0f + std::exp(-q * (x - p)));
}

struct Statistics {
    float p2_5, p3_5, p25, p75, p85, p98, p99_5;
    float darkPeak, brightPeak;  // percent of the pixels in the fullest 4-level step
};

Statistics Measure(int32_t width, int32_t height, const uint8_t* src, int64_t stride) {
    int64_t cumulative[kLevels] = {};
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = src + y * stride;
        for (int32_t x = 0; x < width; ++x, in += 3) {
            ++cumulative[(in[1] * 235 + in[2] * 120 + in[0] * 45) >> 8];
        }
    }
    for (int i = 1; i < kLevels; ++i) {
        cumulative[i] += cumulative[i - 1];
    }
    const int64_t n = static_cast<int64_t>(width) * height;
    auto percentile = [&](float p) {
        const float threshold = static_cast<float>(n) * 0.01f * p;
        int i = 0;
        while (i < kLevels - 1 && !(static_cast<float>(cumulative[i]) >= threshold)) {
            ++i;
        }
        return static_cast<float>(i) * 0.0025f;
    };
    auto peak = [&](int first, int last) {
        int64_t largest = 0;
        for (int i = first; i <= last; i += 4) {
            largest = std::max(largest, cumulative[i + 4] - cumulative[i]);
        }
        return static_cast<float>(largest) / static_cast<float>(n) * 100.0f;
    };
    Statistics s;
    s.p2_5 = percentile(2.5f);
    s.p3_5 = percentile(3.5f);
    s.p25 = percentile(25.0f);
    s.p75 = percentile(75.0f);
    s.p85 = percentile(85.0f);
    s.p98 = percentile(98.0f);
    s.p99_5 = percentile(99.5f);
    s.darkPeak = peak(8, 76);
    s.brightPeak = peak(320, 396);
    return s;
}

// The correction parameters of one class: contrast curve (p2, q2) and saturation factor.
struct ClassParameters {
    float p2;
    float q2;
    float saturation;
};

ClassParameters ChooseClass(const Statistics& s) {
    static constexpr ClassParameters kTable[4][3] = {
        {{0.65f, 3.0f, 1.35f}, {0.65f, 3.7f, 1.26f}, {0.65f, 7.0f, 1.2f}},
        {{0.6f, 4.4f, 1.3f}, {0.6f, 4.4f, 1.26f}, {0.6f, 3.5f, 1.25f}},
        {{0.65f, 4.3f, 1.3f}, {0.65f, 4.4f, 1.26f}, {0.6f, 4.4f, 1.2f}},
        {{0.65f, 6.7f, 1.22f}, {0.65f, 6.7f, 1.22f}, {0.65f, 6.7f, 1.22f}},
    };
    const float spread = s.p98 - s.p3_5;
    int t = spread >= 0.832f ? 3 : (spread >= 0.595f ? 2 : 1);
    const int k = s.p75 >= 0.724f ? 3 : (s.p75 >= 0.466f ? 2 : 1);
    if (t == 3 && s.p25 < 0.15f && s.p85 > 0.85f && s.darkPeak > 3 && s.brightPeak > 3) {
        t = 4;
    }
    return kTable[t - 1][k - 1];
}

// The luminance table: the normalising curve stretches the range P2.5 .. P99.5, then the
// inverse of the class's contrast curve.
void BuildToneTable(const Statistics& s, const ClassParameters& c, int32_t* tone) {
    float a = s.p2_5;
    float b = s.p99_5;
    if (a <= 0) {
        a = 1e-11f;
    }
    if (b > 1) {
        b = 1;
    }
    if (a > 0.25f) {
        a = 0.25f;
    }
    float q1 = 3.0f;
    float p1 = 0.5f;
    // A range that is not above 0 (a uniform picture at or below a quarter of full scale) has
    // no gain to stretch it by: it takes the gentle curve of the widest range.
    if (b - a <= 0.96f && b - a > 0) {
        q1 = 4.0f / (b - a);
        p1 = ((a - (1 - b)) / (a + (1 - b)) * 0.1f + 1) * (a + (b - a) * 0.5f);
    }
    const float s10 = Logistic(q1, p1, 0);
    const float s11 = Logistic(q1, p1, 1);
    const float s20 = Logistic(c.q2, c.p2, 0);
    const float s21 = Logistic(c.q2, c.p2, 1);
    for (int i = 0; i < kToneEntries; ++i) {
        const float x = static_cast<float>(i) / 1023.0f;
        const float u = (Logistic(q1, p1, x) - s10) / (s11 - s10);
        const float v = s20 + (s21 - s20) * u;
        tone[i] = Truncate(256.0f * (c.p2 + std::log(v / (1 - v)) / c.q2));
    }
}

// The colour table: entry [Cr][Cb] is the pair (Cb', Cr') in 1/256 of full scale.
void BuildChromaTable(float factor, int32_t* chroma) {
    const float gainSlope = (factor * 0.0422f - 0.00378f) * 42.91845703125f;
    const float step = 1.0f / 255.0f;
    float y = -0.5f;
    for (int row = 0; row < kChromaSide; ++row, y += step) {
        float x = -0.5f;
        for (int column = 0; column < kChromaSide; ++column, x += step) {
            // Gain by radius: 0.2 near neutral, rising continuously to the factor.
            const float l = x * x + y * y;
            float m = 0.2f;
            if (l >= 0.0017808399f) {
                m = factor;
            } else if (l > 0.00035721f) {
                const float root = std::sqrt(l);
                m = ((root - 0.0189f) * gainSlope + 0.00378f) / root;
            }
            float xo = m * x;
            float yo = m * y;
            // Hue bend of the slopes between -2.96321 and -0.5 on the positive Cb side.
            const float t = y / x;
            float slope = t;
            if (t > -2.96321f && t < -0.5f && x > 0) {
                slope =
                    t < -2 ? (t + 2.96321f) * 1.3633683f - 2.96321f : (t + 2) * 0.76666665f - 1.65f;
                xo = std::sqrt((xo * xo + yo * yo) / (slope * slope + 1));
                yo = slope * xo;
            }
            // Inside the square of half-width 0.5, along the slope.
            if (slope >= -1 && slope <= 1) {
                if (xo > 0.5f) {
                    xo = 0.5f;
                    yo = 0.5f * slope;
                } else if (xo < -0.5f) {
                    xo = -0.5f;
                    yo = -0.5f * slope;
                }
            } else if (yo > 0.5f) {
                xo = 0.5f / slope;
                yo = 0.5f;
            } else if (yo < -0.5f) {
                xo = -0.5f / slope;
                yo = -0.5f;
            }
            int32_t* entry = chroma + 2 * (row * kChromaSide + column);
            entry[0] = Truncate(256.0f * xo);
            entry[1] = Truncate(256.0f * yo);
        }
    }
}

uint8_t ClampByte(int32_t v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

}  // namespace

FxAutoCorrect::FxAutoCorrect() = default;

FxAutoCorrect::~FxAutoCorrect() = default;

bool FxAutoCorrect::Apply(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst,
                          int32_t /*flags*/) {
    if (width < 1 || height < 1 || src == nullptr || dst == nullptr) {
        return false;
    }
    std::vector<int32_t> tone;
    std::vector<int32_t> chroma;
    try {
        tone.resize(kToneEntries);
        chroma.resize(2 * kChromaSide * kChromaSide);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int64_t stride = FxRowStride(width);
    const Statistics statistics = Measure(width, height, src, stride);
    const ClassParameters parameters = ChooseClass(statistics);
    BuildToneTable(statistics, parameters, tone.data());
    BuildChromaTable(parameters.saturation, chroma.data());

    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* in = src + y * stride;
        uint8_t* out = dst + y * stride;
        for (int32_t x = 0; x < width; ++x, in += 3, out += 3) {
            const int32_t b = in[0];
            const int32_t g = in[1];
            const int32_t r = in[2];
            const int32_t yIndex = (r * 77748 + b * 29667 + g * 153450) >> 16;
            const int32_t cbIndex = ((b + 256) * 32640 - g * 21675 - r * 10965) >> 16;
            const int32_t crIndex = ((r + 256) * 32640 - b * 5100 - g * 27285) >> 16;
            const int32_t luma = tone[static_cast<size_t>(yIndex)] * 65536;
            const int32_t* entry =
                &chroma[2 * static_cast<size_t>(crIndex * kChromaSide + cbIndex)];
            const int32_t cb = entry[0];
            const int32_t cr = entry[1];
            out[2] = ClampByte((luma + cr * 91881) >> 16);
            out[1] = ClampByte((luma - cr * 46801 - cb * 22553) >> 16);
            out[0] = ClampByte((luma + cb * 116129) >> 16);
        }
    }
    return true;
}
