// Pixmaps made from device-independent bitmaps: BMP bytes in memory (with or without
// the 14-byte "BM" file header), BMP files, and the bitmaps of the project's resource
// folder. Only bottom-up 24-bit (an XpPixmapBgr24) and 32-bit (an XpPixmapBgra32, the
// bytes taken as blue, green, red, alpha) bitmaps are read. The caller owns the result.
// Pure functions of their inputs, safe from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/XpPixmap.h"
#include "platform/XpStringT.h"

// Null for fewer than 40 bytes, a malformed or top-down header, another bit count,
// bits that the buffer does not hold, or a failed allocation. The bits follow the info
// header (biSize bytes, plus three colour masks for BI_BITFIELDS with a 40-byte header).
std::unique_ptr<XpPixmapBase> XpPixmapFromDib(const void* bytes, unsigned size);
// The whole file mapped and read by XpPixmapFromDib; null when it cannot be mapped.
std::unique_ptr<XpPixmapBase> XpPixmapLoadFromFile(const XpStringT& path);
// The bitmap "<resourceFolder>/bitmaps/<name>" (".bmp" appended to a name without an
// extension); null when it is missing or unreadable.
std::unique_ptr<XpPixmapBase> XpPixmapLoadFromResource(const XpStringT& resourceFolder,
                                                       const XpStringT& name);
