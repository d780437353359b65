// Small helpers for the imaging tests: pixmaps filled with deterministic noise and
// pixel access by coordinates.
#pragma once

#include <cstdint>
#include <memory>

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

inline uint8_t* Px(const XpPixmapBase& pixmap, int x, int y) {
    XpPlaneBase* p = pixmap.GetPlane(0);
    return p->Row(y) + x * (p->GetBitsPerPixel() / 8);
}

}  // namespace pixmap_test
