// Small helpers for the imaging tests: pixmaps filled with deterministic noise or with the raw
// rows a tool printed, and pixel access by coordinates.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "imaging/XpPixmap.h"

namespace pixmap_test {

// Fills every byte of every row of plane 0 (padding excluded) with noise from seed.
inline void FillNoise(XpPixmapBase& pixmap, uint32_t seed) {
    XpPlaneBase* p = pixmap.GetPlane(0);
    const int bytes = p->width * p->GetBitsPerPixel() / 8;
    for (int y = 0; y < p->height; ++y) {
        for (int i = 0; i < bytes; ++i) {
            seed = seed * 1664525u + 1013904223u;
            p->Row(y)[i] = static_cast<uint8_t>(seed >> 24);
        }
    }
}

template <typename T>
std::unique_ptr<T> MakeNoise(int width, int height, uint32_t seed) {
    auto pixmap = std::make_unique<T>();
    if (pixmap->Create(width, height) != kXpOk) {
        return nullptr;
    }
    FillNoise(*pixmap, seed);
    return pixmap;
}

// A 24-bit BGR pixmap of the rows (ffmpeg's "-pix_fmt bgr24 -f rawvideo", top row first); null
// when the rows are not width x height x 3 bytes.
inline std::unique_ptr<XpPixmapBase> Bgr24FromRows(const std::string& rows, int width, int height) {
    auto pixmap = std::make_unique<XpPixmapBgr24NoHandle>();
    if (rows.size() != static_cast<size_t>(width) * height * 3 ||
        pixmap->Create(width, height) != kXpOk) {
        return nullptr;
    }
    for (int y = 0; y < height; ++y) {
        std::memcpy(pixmap->GetPlane(0)->Row(y), rows.data() + static_cast<size_t>(y) * width * 3,
                    static_cast<size_t>(width) * 3);
    }
    return pixmap;
}

inline uint8_t* Px(const XpPixmapBase& pixmap, int x, int y) {
    XpPlaneBase* p = pixmap.GetPlane(0);
    return p->Row(y) + x * (p->GetBitsPerPixel() / 8);
}

}  // namespace pixmap_test
