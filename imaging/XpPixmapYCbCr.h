// Conversions between the decoder's YCbCr layouts and 24-bit BGR. New pixmaps are
// returned to the caller, null when the source is not of the expected layout or the
// result cannot be created. Pure functions of their arguments.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/XpPixmap.h"

// Interleaved Y, Cb, Cr (an XpPixmapYCbCrHeap) to BGR with the 10-bit fixed-point
// weights 1.402, 0.714, 0.344 and 1.772 on 16-bit luma and centred chroma.
std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapYCbCrToBgr24(const XpPixmapBase& source);

// Planar 4:2:0 (an XpPixmapYCbCr420) to interleaved: each pixel takes the chroma of
// sample (x / 2, y / 2), the last chroma column or row where an odd size runs past
// it, and neutral chroma (128) when the chroma planes are empty.
std::unique_ptr<XpPixmapYCbCrHeap> XpPixmapYCbCr420ToYCbCr(const XpPixmapBase& source);

// Packed 4:2:2 rows of Y0, Cb, Y1, Cr groups to planar 4:2:0: Y from every row, Cb from
// the even and Cr from the odd rows. rowBytes 0 means width * 2; a smaller rowBytes,
// a null buffer or a size that is not positive gives null. The buffer must hold
// (height - 1) * rowBytes + width * 2 bytes.
std::unique_ptr<XpPixmapYCbCr420> XpPixmapFromPackedYCbCr422(const uint8_t* bytes, int width,
                                                             int height, int rowBytes);
