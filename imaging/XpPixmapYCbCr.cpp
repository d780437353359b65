/*
 * Converts pixel data between packed 4:2:2, planar 4:2:0, interleaved YCbCr and BGR. The steps
 * chain: a packed buffer becomes planar, planar becomes interleaved, and interleaved becomes BGR.
 * Each step checks its input, creates a new pixmap and fills it row by row, leaving the source
 * untouched.
 */
#include "imaging/XpPixmapYCbCr.h"

#include <algorithm>

namespace {

// A 16-bit result to a byte: 0 at or below 0, the high byte below 0xFFFF, else 255.
inline uint8_t To8(int32_t v) {
    if (v <= 0) {
        return 0;
    }
    return v < 0xFFFF ? static_cast<uint8_t>(v >> 8) : 255;
}

// The emptiness test runs first so that plane 0 is not queried on an empty pixmap. The masks of
// further planes are not compared.
bool HasLayout(const XpPixmapBase& pixmap, int planeCount, int mask0) {
    return !pixmap.IsEmpty() && pixmap.GetPlaneCount() == planeCount &&
           pixmap.GetPlaneChannelMask(0) == mask0;
}

}  // namespace

std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapYCbCrToBgr24(const XpPixmapBase& source) {
    if (!HasLayout(source, 1, XpPixelYCbCr::kChannelMask)) {
        return nullptr;
    }
    const XpPlaneBase& in = *source.GetPlane(0);
    auto result = std::make_unique<XpPixmapBgr24NoHandle>();
    if (result->Create(in.width, in.height) != kXpOk) {
        return nullptr;
    }
    XpPlaneBase& out = *result->GetPlane(0);
    for (int y = 0; y < in.height; ++y) {
        const uint8_t* s = in.Row(y);
        uint8_t* d = out.Row(y);
        for (int x = 0; x < in.width; ++x, s += 3, d += 3) {
            // 263168 is 257 * 1024, and 257 spreads a byte over 16 bits (255 becomes 65535). The
            // largest sums below stay near 127 million, well inside int32_t.
            const int32_t luma = s[0] * 263168;  // 16-bit luma times 1024
            const int32_t cb = s[1] * 257 - 0x8000;
            const int32_t cr = s[2] * 257 - 0x8000;
            // For Y 76, Cb 85, Cr 255 the centred chroma is -10923 and 32767. Blue comes to 171
            // after the shift, and so to byte 0; green is negative and becomes 0; red is 65482,
            // whose high byte is 255.
            d[0] = To8((cb * 1815 + luma) >> 10);
            d[1] = To8((luma - cr * 731 - cb * 352) >> 10);
            d[2] = To8((cr * 1436 + luma) >> 10);
        }
    }
    return result;
}

std::unique_ptr<XpPixmapYCbCrHeap> XpPixmapYCbCr420ToYCbCr(const XpPixmapBase& source) {
    if (!HasLayout(source, 3, XpPixelY::kChannelMask)) {
        return nullptr;
    }
    const XpPlaneBase& luma = *source.GetPlane(0);
    const XpPlaneBase& cbPlane = *source.GetPlane(1);
    const XpPlaneBase& crPlane = *source.GetPlane(2);
    auto result = std::make_unique<XpPixmapYCbCrHeap>();
    if (result->Create(luma.width, luma.height) != kXpOk) {
        return nullptr;
    }
    XpPlaneBase& out = *result->GetPlane(0);
    // Without this test an empty plane would make the clamped indexes below -1. The Cr plane is
    // read at the same indexes, so it must be as large as the Cb plane.
    const bool hasChroma = cbPlane.width > 0 && cbPlane.height > 0;
    for (int y = 0; y < luma.height; ++y) {
        const uint8_t* ys = luma.Row(y);
        uint8_t* d = out.Row(y);
        const int cy = hasChroma ? std::min(y / 2, cbPlane.height - 1) : 0;
        for (int x = 0; x < luma.width; ++x, d += 3) {
            d[0] = ys[x];
            if (hasChroma) {
                // With 5 luma columns and 2 chroma columns, x = 4 gives 2, which is clamped to 1.
                const int cx = std::min(x / 2, cbPlane.width - 1);
                d[1] = cbPlane.Row(cy)[cx];
                d[2] = crPlane.Row(cy)[cx];
            } else {
                d[1] = d[2] = 128;
            }
        }
    }
    return result;
}

std::unique_ptr<XpPixmapYCbCr420> XpPixmapFromPackedYCbCr422(const uint8_t* bytes, int width,
                                                             int height, int rowBytes) {
    if (rowBytes == 0) {
        rowBytes = width * 2;
    }
    // The product is formed in 64 bits so that a large width cannot overflow; a negative rowBytes
    // fails here too.
    if (bytes == nullptr || width <= 0 || height <= 0 || int64_t{rowBytes} < int64_t{width} * 2) {
        return nullptr;
    }
    auto result = std::make_unique<XpPixmapYCbCr420>();
    if (result->Create(width, height) != kXpOk) {
        return nullptr;
    }
    auto row = [bytes, rowBytes](int y) { return bytes + static_cast<int64_t>(y) * rowBytes; };
    XpPlaneBase& luma = *result->GetPlane(0);
    XpPlaneBase& cb = *result->GetPlane(1);
    XpPlaneBase& cr = *result->GetPlane(2);
    for (int y = 0; y < height; ++y) {
        const uint8_t* s = row(y);
        uint8_t* d = luma.Row(y);
        for (int x = 0; x < width; ++x) {
            d[x] = s[2 * x];
        }
    }
    // Chroma is picked, not averaged. For k = 1, Cb is byte 5 of the even row and Cr byte 7 of the
    // odd row. Both rows of a pair must lie in the buffer.
    for (int i = 0; i < cb.height; ++i) {
        const uint8_t* even = row(2 * i);
        const uint8_t* odd = row(2 * i + 1);
        for (int k = 0; k < cb.width; ++k) {
            cb.Row(i)[k] = even[1 + 4 * k];
            cr.Row(i)[k] = odd[3 + 4 * k];
        }
    }
    return result;
}
