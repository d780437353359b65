// QImage views over the memory of 24-bit BGR and 32-bit BGRA pixmaps, without copying:
// 24-bit pixmaps become Format_BGR888 and 32-bit ones Format_ARGB32 (blue, green, red,
// alpha in memory on this little-endian machine), both with the pixmap's row bytes as
// the stride. A view is valid until the next Create or Free of its pixmap. Usable on any
// thread that owns the pixmap for the time being.
#pragma once

#include <QImage>

#include "imaging/XpPixmap.h"

// A writable view; a null image for an empty pixmap or one of another layout.
QImage HostPixmapImage(XpPixmapBase& pixmap);
// A read-only view (painting into it detaches a copy); null as above.
QImage HostPixmapConstImage(const XpPixmapBase& pixmap);
