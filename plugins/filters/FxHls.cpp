/*
 * Shifts the hue and scales the lightness and saturation of a BGR picture. Apply turns the
 * settings into fixed-point factors, cuts the picture into bands of rows and runs one worker per
 * band; each pixel goes to hue, lightness and saturation and back in integers. The workers share
 * the conversion and the source read-only and write separate rows, so they need no lock, but Apply
 * must join them before its locals go. The parameter text methods write and read the same three
 * settings.
 */
#include "plugins/filters/FxHls.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "platform/XpFormat.h"
#include "platform/XpProcess.h"
#include "platform/XpThreadHandle.h"
#include "plugins/filters/FxParameterText.h"

namespace {

// The settings in the form the pixel loop uses. The factors are 64-bit, so that any 32-bit
// setting gives a defined result (lightness and saturation beyond the range saturate).
struct Conversion {
    int64_t hueShift;
    // 16.16 fixed point: LVAL 50 gives 98304, a factor of 1.5, and values below -100 give a
    // negative factor.
    int64_t lightnessFactor;   // (LVAL + 100) x 65536 / 100
    int64_t saturationFactor;  // (SVAL + 100) x 65536 / 100
};

// The level of one channel for hue h between the levels m1 and m2.
int ChannelLevel(int64_t hue, int m1, int m2) {
    // The remainder keeps the sign of hue, so -100 becomes 260 only after the correction below.
    int h = static_cast<int>(hue % 360);
    if (h < 0) {
        h += 360;
    }
    if (h < 60) {
        // 1092 is 65536 / 60 rounded down, so the ramp over 60 degrees needs no division but can
        // end a level short of m2.
        return m1 + (((m2 - m1) * h * 1092) >> 16);
    }
    if (h < 180) {
        return m2;
    }
    if (h < 240) {
        return m1 + (((m2 - m1) * (240 - h) * 1092) >> 16);
    }
    return m1;
}

void ConvertPixel(const Conversion& c, const uint8_t* in, uint8_t* out) {
    const int b = in[0];
    const int g = in[1];
    const int r = in[2];
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    const int lightness = (max + min) / 2;
    int saturation = 0;
    int hue = 0;
    // Unequal channels keep both divisors above 0. With red largest and blue above green the hue
    // is negative, which ChannelLevel wraps.
    if (max != min) {
        const int d = max - min;
        saturation = lightness < 128 ? d * 255 / (max + min) : d * 255 / (512 - max - min);
        if (max == r) {
            hue = (g - b) * 60 / d;
        } else if (max == g) {
            hue = (b - r) * 60 / d + 120;
        } else {
            hue = (r - g) * 60 / d + 240;
        }
    }
    int64_t s = (saturation * c.saturationFactor) >> 16;
    int64_t l = (lightness * c.lightnessFactor) >> 16;
    const int64_t h = hue + c.hueShift;
    // Covers grey pixels as well as a saturation factor of zero or below; no hue is needed then.
    if (s <= 0) {
        const uint8_t grey = static_cast<uint8_t>(std::clamp<int64_t>(l, 0, 255));
        out[0] = out[1] = out[2] = grey;
        return;
    }
    s = std::min<int64_t>(s, 255);
    int64_t m2 = 0;
    if (l < 128) {
        l = std::max<int64_t>(l, 0);
        m2 = (s + 255) * l / 255;
    } else {
        l = std::min<int64_t>(l, 255);
        m2 = s + l - s * l / 255;
    }
    // With l and s limited to 0..255, both levels stay in byte range. With all settings 0, r 200,
    // g 100, b 50 gives lightness 125, saturation 153, hue 20, m2 200 and m1 50; green returns as
    // 99, so neutral settings can still change a pixel by rounding.
    const int64_t m1 = 2 * l - m2;
    out[0] =
        static_cast<uint8_t>(ChannelLevel(h - 120, static_cast<int>(m1), static_cast<int>(m2)));
    out[1] = static_cast<uint8_t>(ChannelLevel(h, static_cast<int>(m1), static_cast<int>(m2)));
    out[2] =
        static_cast<uint8_t>(ChannelLevel(h + 120, static_cast<int>(m1), static_cast<int>(m2)));
}

struct Band {
    const Conversion* conversion;
    const uint8_t* src;
    uint8_t* dst;
    int32_t width;
    int32_t rows;
    int64_t stride;
    int index;  // band number, for the stack offset
};

void ConvertBand(const Band& band) {
    for (int32_t y = 0; y < band.rows; ++y) {
        const uint8_t* in = band.src + y * band.stride;
        uint8_t* out = band.dst + y * band.stride;
        for (int32_t x = 0; x < band.width; ++x) {
            ConvertPixel(*band.conversion, in + 3 * x, out + 3 * x);
        }
    }
}

// The worker of one band: leaves 4096 bytes of its stack unused per band number before it
// starts, so that the workers' stacks lie at different offsets.
uint32_t BandWorker(void* argument) {
    const Band& band = *static_cast<const Band*>(argument);
    void* offset = __builtin_alloca(static_cast<size_t>(band.index) * 4096 + 1);
    // The empty asm takes the address as an input, so the compiler cannot drop the otherwise
    // unused allocation.
    asm volatile("" : : "r"(offset) : "memory");
    ConvertBand(band);
    return 0;
}

}  // namespace

FxHls::FxHls() = default;

FxHls::~FxHls() = default;

bool FxHls::Apply(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst,
                  int32_t /*flags*/) {
    if (src == nullptr || dst == nullptr) {
        return false;
    }
    // An empty picture counts as success with nothing written, but only after the null check.
    if (width < 1 || height < 1) {
        return true;
    }
    const Conversion conversion{
        settings_.hue,
        (static_cast<int64_t>(settings_.lightness) + 100) * 65536 / 100,
        (static_cast<int64_t>(settings_.saturation) + 100) * 65536 / 100,
    };
    const int threads = std::max(1, XpGetProcessorCount() - 1);
    // The last band takes the remainder: 10 rows on 4 threads give 2, 2, 2 and 4. With fewer rows
    // than threads the other bands are empty and the last takes them all.
    const int32_t rowsPerBand = height / threads;
    const int64_t stride = FxRowStride(width);
    std::vector<Band> bands;
    std::vector<XpThreadHandle> workers;
    try {
        bands.reserve(static_cast<size_t>(threads));
        // Reserved inside the try, so that adding the handles later needs no allocation while
        // workers are running.
        workers.reserve(static_cast<size_t>(threads));
        for (int i = 0; i < threads; ++i) {
            const int64_t first = static_cast<int64_t>(i) * rowsPerBand;
            const int32_t rows =
                i == threads - 1 ? height - static_cast<int32_t>(first) : rowsPerBand;
            bands.push_back(Band{&conversion, src + first * stride, dst + first * stride, width,
                                 rows, stride, i});
        }
    } catch (const std::bad_alloc&) {
        // No worker has started yet, so the whole picture is converted on this thread.
        ConvertBand(Band{&conversion, src, dst, width, height, stride, 0});
        return true;
    }
    // Workers hold pointers into bands, so it must not change from here until the joins.
    for (Band& band : bands) {
        workers.push_back(XpThreadHandle::Start(&BandWorker, &band));
    }
    // A band whose worker could not be started is converted here.
    for (size_t i = 0; i < bands.size(); ++i) {
        if (!workers[i]) {
            ConvertBand(bands[i]);
        }
    }
    for (XpThreadHandle& worker : workers) {
        if (worker) {
            (void)worker.Join();  // a band worker always answers 0
        }
    }
    return true;
}

const char* FxHls::GetParameterText() {
    try {
        // The second space belongs to the key: the parser looks for " HVAL" with its leading
        // space.
        const XpStringA text = XpFormat("HLS  HVAL%d LVAL%d SVAL%d;", settings_.hue,
                                        settings_.lightness, settings_.saturation);
        return KeepParameterText(text.GetCStr(), static_cast<size_t>(text.GetLength()));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

const char* FxHls::ParseParameterText(const char* text) {
    const char* end = FxFindCommandEnd(text);
    if (end == nullptr) {
        return nullptr;
    }
    try {
        // The keys are looked for in the first command only.
        const std::string command(text, static_cast<size_t>(end - text + 1));
        auto take = [&](const char* key, int32_t* setting) {
            // A missing key leaves its setting alone, so "HLS  LVAL5;" changes only the lightness.
            const char* found = std::strstr(command.c_str(), key);
            if (found != nullptr) {
                *setting = FxReadInteger(found + std::strlen(key));
            }
        };
        take(" HVAL", &settings_.hue);
        take(" LVAL", &settings_.lightness);
        take(" SVAL", &settings_.saturation);
    } catch (const std::bad_alloc&) {
        // No copy of the command can be had: nothing changes.
    }
    return FxNextCommand(end);
}
