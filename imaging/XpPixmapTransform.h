// Cropping, quarter and half turns, mirrors and the 3 x 3 sharpening filter of 24-bit BGR
// pixmaps. Operations that return a new pixmap give null when it cannot be created
// (nothing is written then); in-place ones leave the pixmap unchanged when their
// temporary cannot be had. The caller owns the pixmaps during a call.
#pragma once

#include <memory>

#include "imaging/XpPixmap.h"
#include "platform/XpResult.h"

// Crops in place to left..right-1 x top..bottom-1. 0x8000 when left or top is
// negative, right or bottom lies beyond the pixmap, the rectangle is empty, or the
// pixmap is not a created 24-bit one; otherwise the result of re-creating the pixmap.
[[nodiscard]] XpResult XpPixmapCrop(XpPixmapBase& pixmap, int left, int top, int right, int bottom);
// The rectangle (clamped to the pixmap) in a new pixmap; null when it is empty.
std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapCropToNew(const XpPixmapBase& pixmap, int left,
                                                         int top, int right, int bottom);
std::unique_ptr<XpPixmapYCbCrHeap> XpPixmapCropYCbCrToNew(const XpPixmapBase& pixmap, int left,
                                                          int top, int right, int bottom);

// A quarter turn counter-clockwise: source (x, y) goes to column y, row width - 1 - x.
std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapRotateLeft(const XpPixmapBase& pixmap);
// A quarter turn clockwise: source (x, y) goes to column height - 1 - y, row x.
std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapRotateRight(const XpPixmapBase& pixmap);
// A half turn: (x, y) goes to (width - 1 - x, height - 1 - y); the source is unchanged.
std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapRotate180(const XpPixmapBase& pixmap);

// Mirrored left to right: (x, y) goes to (width - 1 - x, y).
std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapMirrorHorizontal(const XpPixmapBase& pixmap);
// Mirrored top to bottom: (x, y) goes to (x, height - 1 - y).
std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapMirrorVertical(const XpPixmapBase& pixmap);
// Mirrored across the main diagonal: (x, y) goes to (y, x).
std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapTranspose(const XpPixmapBase& pixmap);
// Mirrored across the other diagonal: (x, y) goes to (height - 1 - y, width - 1 - x).
std::unique_ptr<XpPixmapBgr24NoHandle> XpPixmapTransverse(const XpPixmapBase& pixmap);

// Sharpens in place: inner samples become clamp(((40 c - sum of 8 neighbours) * 8) >> 8),
// the border rows and columns are copied. The temporary's Create result (0x8000 for a
// pixmap that is not a created 24-bit one).
[[nodiscard]] XpResult XpPixmapSharpen(XpPixmapBase& pixmap);
// The same filter from source into a created destination of the same size and depth;
// 0x8000 otherwise.
[[nodiscard]] XpResult XpPixmapSharpenInto(XpPixmapBase& dst, const XpPixmapBase& src);
