/*
 * Blends a picture with its sharpened copy and turns the blend's amount into parameter text and
 * back. ParseParameterText changes the amount and lets in only 0 to 100, which the byte arithmetic
 * in Apply relies on. Apply works through two temporary pixmaps.
 */
#include "viewer/FfSharpnessFilter.h"

#include <cstdio>
#include <cstring>

#include "imaging/XpPixmap.h"
#include "imaging/XpPixmapTransform.h"
#include "platform/XpResult.h"

FfSharpnessFilter::FfSharpnessFilter() = default;

FfSharpnessFilter::~FfSharpnessFilter() = default;

bool FfSharpnessFilter::Apply(int32_t width, int32_t height, const uint8_t* src, uint8_t* dst,
                              int32_t /*flags*/) {
    if (src == nullptr || dst == nullptr || width <= 0 || height <= 0) {
        return false;
    }
    const int64_t stride = FxRowStride(width);
    const size_t bytes = static_cast<size_t>(stride * height);
    if (amount_ == 0) {
        std::memcpy(dst, src, bytes);
        return true;
    }
    // The kernel is symmetric, so the rows' order in the buffers does not matter.
    XpPixmapBgr24NoHandle source;
    XpPixmapBgr24NoHandle sharpened;
    if (!XpSucceeded(source.Create(width, height)) ||
        !XpSucceeded(sharpened.Create(width, height)) ||
        static_cast<size_t>(source.GetByteCount()) < bytes) {
        return false;
    }
    std::memcpy(source.GetPixelMemory(), src, bytes);
    if (!XpSucceeded(XpPixmapSharpenInto(sharpened, source))) {
        return false;
    }
    const uint8_t* sharp = sharpened.GetPixelMemory();
    for (size_t i = 0; i < bytes; ++i) {
        // Adding or taking 50 before the division rounds to nearest in both directions: source
        // 100, sharpened 130 and amount 25 give (750 + 50) / 100 = 8, so 108. The result lies
        // between the two bytes and cannot wrap.
        const int32_t blended =
            src[i] + ((sharp[i] - src[i]) * amount_ + (sharp[i] >= src[i] ? 50 : -50)) / 100;
        dst[i] = static_cast<uint8_t>(blended);
    }
    return true;
}

const char* FfSharpnessFilter::GetParameterText() {
    char text[32];
    const int length =
        std::snprintf(text, sizeof text, "SHRP AMOUNT%d;", static_cast<int>(amount_));
    const char* kept = KeepParameterText(text, static_cast<size_t>(length));
    return kept != nullptr ? kept : GetKeptParameterText();
}

const char* FfSharpnessFilter::ParseParameterText(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    const char* end = std::strchr(text, ';');
    if (end == nullptr) {
        return nullptr;
    }
    int amount = 0;
    int used = 0;
    // sscanf does not count %n, and comparing it with end refuses text between the number and the
    // semicolon.
    if (std::sscanf(text, "SHRP AMOUNT%d%n", &amount, &used) == 1 && text + used == end &&
        amount >= 0 && amount <= 100) {
        amount_ = amount;
    }
    // Points at the semicolon itself when more text follows, even if the amount was refused.
    return end[1] != '\0' ? end : nullptr;
}
