// The picture of a drag as Qt shows it, for the sources and tests of host/ui. Shows Qt types;
// never included by a public header. Any thread that owns the pixmap.
#pragma once

#include <QImage>

#include "host/ui/HostDrag.h"

// The drag image as a 32-bit premultiplied image: BGRA pixels with their alpha, BGR pixels
// opaque, the transparent colour's pixels fully transparent. Null for an empty pixmap or
// another layout.
QImage HostDragImageToQImage(const HostDragImage& image);
