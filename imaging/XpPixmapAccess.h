// Helpers shared by the pixel operations of this folder: the checked plane-0 view of a
// pixmap. Pure functions, safe on any thread.
#pragma once

#include <cstdint>

#include "imaging/XpPixmap.h"

// Plane 0 of a created pixmap whose plane 0 has the given bits per pixel, else null.
inline XpPlaneBase* XpPixmapPlane0(const XpPixmapBase& pixmap, int bitsPerPixel) {
    XpPlaneBase* plane = pixmap.GetPlane(0);
    if (pixmap.IsEmpty() || plane == nullptr || plane->data == nullptr ||
        plane->GetBitsPerPixel() != bitsPerPixel) {
        return nullptr;
    }
    return plane;
}

// A value kept to 0..255 and stored as one byte.
inline uint8_t XpClampByte(int value) {
    return static_cast<uint8_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
}
