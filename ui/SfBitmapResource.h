// The bitmap resources of the program's controls: a bitmap loaded by its resource id from the
// application's resource folder, and a rectangle of a bitmap flattened into a 24-bit picture on
// a background colour (blended by its alpha when the bitmap has 32 bits per pixel, copied
// otherwise). UI thread (the application's resource folder).
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/XpColor.h"
#include "imaging/XpPixmap.h"

// Null when the bitmap is missing, unreadable or there is no application.
std::unique_ptr<XpPixmapBase> SfLoadBitmapResource(uint32_t id);

// The rectangle (sx, sy, width, height) of `source` as a new picture on `background`
// (0x00BBGGRR); null when the rectangle is empty, lies outside the source or the picture cannot
// be made.
std::unique_ptr<XpPixmapBgr24> SfFlattenBitmap(const XpPixmapBase& source, int sx, int sy,
                                               int width, int height, XpColorRef background);
