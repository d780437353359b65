// The separable resampler that scales stored pictures: exact 2:1 and 3:1 reductions in
// one pass, otherwise a horizontal then a vertical pass, each an area average when
// shrinking, a pair average at exactly half, and a cubic interpolation when enlarging
// (a single sample is repeated). The 3-byte forms work on 24-bit BGR pixmaps, the
// Bgra forms on 32-bit pixmaps (all four bytes alike). The caller owns the pixmaps for
// the duration of a call; nothing is locked.
#pragma once

#include "imaging/XpPixmap.h"
#include "platform/XpResult.h"

// Resamples the pixmap in place to width x height: 0 at once for the same size,
// 0x8000 for an empty pixmap, a pixmap of another depth or a size that is not
// positive, 0x8401 when memory runs out (before the pixmap is touched when the
// temporary cannot be had; an empty pixmap when the final Create fails).
[[nodiscard]] XpResult XpPixmapResize(XpPixmapBase& pixmap, int width, int height);
[[nodiscard]] XpResult XpPixmapResizeBgra(XpPixmapBase& pixmap, int width, int height);

// Fills the created destination with the source scaled to the destination's size;
// equal sizes copy. 0x8000 for an empty source or destination or a depth mismatch.
[[nodiscard]] XpResult XpPixmapResampleInto(XpPixmapBase& dst, const XpPixmapBase& src);
[[nodiscard]] XpResult XpPixmapResampleIntoBgra(XpPixmapBase& dst, const XpPixmapBase& src);

// The same contracts with a windowed-sinc (Lanczos, three lobes) resampler of 24-bit BGR
// pixmaps: the in-place form picks the shrinking or enlarging table per axis and copies
// an axis of equal size; the into form uses the shrinking table on both axes.
[[nodiscard]] XpResult XpPixmapResizeLanczos(XpPixmapBase& pixmap, int width, int height);
[[nodiscard]] XpResult XpPixmapResampleLanczosInto(XpPixmapBase& dst, const XpPixmapBase& src);
