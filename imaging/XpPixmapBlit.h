// Fills, rectangle copies, alpha blends, box reductions and stretches between the
// bitmap-layout pixmaps (24-bit BGR with rows padded to 4 bytes, 32-bit BGRA). Every
// operation reads width, height and plane 0 of its pixmaps, clips once per call, and
// does nothing on an empty pixmap, a pixmap of the wrong depth, a non-positive size or
// an empty intersection. They lock nothing: a caller that shares a pixmap between
// threads holds its own lock while drawing into or from it.
#pragma once

#include <memory>

#include "imaging/XpPixmap.h"
#include "platform/XpResult.h"

// Every pixel of plane 0 (padding bytes untouched); channel values keep their low 8 bits.
void XpPixmapBgra32Fill(XpPixmapBase& pixmap, int red, int green, int blue, int alpha);
void XpPixmapFillBgr(XpPixmapBase& pixmap, int red, int green, int blue);
// The colour's blue, green and red written into every pixel of the rectangle at (x, y), clipped
// to a 24-bit BGR pixmap.
void XpPixmapFillRectBGR24(XpPixmapBase& pixmap, int x, int y, int width, int height, int red,
                           int green, int blue);

// The blits take (destination, dx, dy, width, height, source, sx, sy): column c, row r of
// the rectangle reads source (sx + c, sy + r) and writes destination (dx + c, dy + r),
// clipped to both pixmaps. Opacities count only their low byte. In the formulas s and
// d are source and destination channel bytes, shifts are arithmetic (floor) and the
// sum keeps its low 8 bits.

// BGR onto BGR: copy.
void XpPixmapCopyRectBGR24(XpPixmapBase& dst, int dx, int dy, int width, int height,
                           const XpPixmapBase& src, int sx, int sy);
[[nodiscard]] XpResult XpPixmapCopyRectBGR24Checked(XpPixmapBase& dst, int dx, int dy, int width,
                                                    int height, const XpPixmapBase& src, int sx,
                                                    int sy);
// BGR onto BGR: d + ((opacity * (s - d)) >> 8).
void XpPixmapBlendBGR24(XpPixmapBase& dst, int dx, int dy, int width, int height,
                        const XpPixmapBase& src, int sx, int sy, int opacity);
// BGRA onto BGR with the source alpha a: 0 keeps d, 255 copies, else d + ((a * (s - d)) >> 8).
void XpPixmapBlendBgraOverBgr(XpPixmapBase& dst, int dx, int dy, int width, int height,
                              const XpPixmapBase& src, int sx, int sy);
// BGRA onto BGR: k = a * opacity; d + (((s - d) * k) >> 16) for every pixel.
void XpPixmapBlendWithAlpha(XpPixmapBase& dst, int dx, int dy, int width, int height,
                            const XpPixmapBase& src, int sx, int sy, int opacity);
// BGRA onto BGRA: a = 0 keeps the pixel, 255 copies all four bytes, else colours
// d + ((a * (s - d)) >> 8) and alpha D + (((255 - D) * a) >> 8).
void XpPixmapBlendBgraOverBgra(XpPixmapBase& dst, int dx, int dy, int width, int height,
                               const XpPixmapBase& src, int sx, int sy);
[[nodiscard]] XpResult XpPixmapBlendBgraOverBgraChecked(XpPixmapBase& dst, int dx, int dy,
                                                        int width, int height,
                                                        const XpPixmapBase& src, int sx, int sy);
// BGRA onto BGRA: k = a * opacity; onto alpha 0 the colours are copied and D = k >> 8,
// else colours d + (((s - d) * k) >> 16) and D + (((255 - D) * k) >> 16).
void XpPixmapBlendBgraOverBgraWithAlpha(XpPixmapBase& dst, int dx, int dy, int width, int height,
                                        const XpPixmapBase& src, int sx, int sy, int opacity);
// BGRA onto BGR: opacity 0 draws nothing, 255 blends by the source alpha, else with
// XpPixmapBlendWithAlpha. Returns 0.
[[nodiscard]] XpResult XpPixmapDrawWithAlpha(XpPixmapBase& dst, int dx, int dy, int width,
                                             int height, const XpPixmapBase& src, int sx, int sy,
                                             int opacity);
// BGR onto BGR: opacity 0 draws nothing, 255 copies, else with XpPixmapBlendBGR24. Returns 0.
[[nodiscard]] XpResult XpPixmapDrawBgrWithAlpha(XpPixmapBase& dst, int dx, int dy, int width,
                                                int height, const XpPixmapBase& src, int sx, int sy,
                                                int opacity);
// BGR onto BGRA: the colours copied, alpha 255.
void XpPixmapCopyBgrToBgra(XpPixmapBase& dst, int dx, int dy, int width, int height,
                           const XpPixmapBase& src, int sx, int sy);
// BGR onto BGRA at a constant opacity k: colours d + ((k * (s - d)) >> 8), alpha
// D + (((255 - D) * k) >> 8).
void XpPixmapBlendBgrOverBgra(XpPixmapBase& dst, int dx, int dy, int width, int height,
                              const XpPixmapBase& src, int sx, int sy, int opacity);

// A new pixmap of the same size and kind (BGRA, or BGR) whose rows are the source's reversed;
// null when the source is empty, of the other kind, or the copy cannot be allocated.
std::unique_ptr<XpPixmapBase> XpPixmapMirrorBgra(const XpPixmapBase& pixmap);
std::unique_ptr<XpPixmapBase> XpPixmapMirrorBgr(const XpPixmapBase& pixmap);

// Box reductions by 2, 4, 8 and 16 of a BGR source: Create on the destination with
// ceil(width / N) x ceil(height / N) and fill it with the block means (truncated).
// 0x8000 for an empty or non-BGR source or a destination class that is not 24-bit
// BGR; 0x8401 when the destination cannot be created.
[[nodiscard]] XpResult XpPixmapBoxReduce2(const XpPixmapBase& src, XpPixmapBase& dst);
[[nodiscard]] XpResult XpPixmapBoxReduce4(const XpPixmapBase& src, XpPixmapBase& dst);
[[nodiscard]] XpResult XpPixmapBoxReduce8(const XpPixmapBase& src, XpPixmapBase& dst);
[[nodiscard]] XpResult XpPixmapBoxReduce16(const XpPixmapBase& src, XpPixmapBase& dst);

// Bilinear scaling (11-bit fixed point) of the source rectangle into the destination
// rectangle, BGR to BGR; equal sizes copy. A source 1 pixel wide or high repeats it.
void XpPixmapStretchBlt(XpPixmapBase& dst, int dx, int dy, int dw, int dh, const XpPixmapBase& src,
                        int sx, int sy, int sw, int sh);
[[nodiscard]] XpResult XpPixmapStretchBltChecked(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                                 const XpPixmapBase& src, int sx, int sy, int sw,
                                                 int sh);

// Nearest-neighbour scaling of the source rectangle into the destination rectangle,
// BGR to BGR (16.16 steps); equal sizes copy. The flag is not used.
void XpPixmapStretchCopyRectBGR24(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                  const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                  int flag);
[[nodiscard]] XpResult XpPixmapStretchCopyRectBGR24Checked(XpPixmapBase& dst, int dx, int dy,
                                                           int dw, int dh, const XpPixmapBase& src,
                                                           int sx, int sy, int sw, int sh);

// Scaled drawing of a source rectangle (sx, sy, sw, sh) into a destination rectangle (dx, dy, dw,
// dh) of a 24-bit BGR pixmap, nearest neighbour (16.16 steps) or bilinear (11-bit weights, the
// tables of XpPixmapStretchBlt), from 24-bit BGR or 32-bit BGRA sources. The drawn pixels are the
// destination rectangle clipped to the destination, intersected with the clipped source rectangle
// mapped back into the destination; every destination pixel is indexed from the unclipped corner,
// so clipping never shifts the mapping. Equal sizes take the unscaled blit of the same compositing.
// Nothing happens unless dw, dh, sw and sh are all positive. Compositing per channel, d and s the
// destination and source (or interpolated) bytes, a the source (or interpolated) alpha:
//   BGR blend, opacity o:   d + ((o * (s - d)) >> 8)
//   BGRA copy:              a = 0 keeps d, a = 255 gives s, else d + ((a * (s - d)) >> 8)
//   BGRA blend, opacity o:  d + (((a * o) * (s - d)) >> 16)
// Opacities count only their low byte.
void XpPixmapScaleBlendNearestBGR24(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                    const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                    int opacity);
void XpPixmapScaleBlendBilinearBGR24(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                     const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                     int opacity);
void XpPixmapScaleCopyNearestBGRA(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                  const XpPixmapBase& src, int sx, int sy, int sw, int sh);
void XpPixmapScaleCopyBilinearBGRA(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                   const XpPixmapBase& src, int sx, int sy, int sw, int sh);
void XpPixmapScaleBlendNearestBGRA(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                   const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                   int opacity);
void XpPixmapScaleBlendBilinearBGRA(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                    const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                    int opacity);

// The dispatchers: opacity 0 draws nothing, 255 the opaque form (XpPixmapStretchCopyRectBGR24,
// XpPixmapStretchBlt, XpPixmapScaleCopyNearestBGRA, XpPixmapScaleCopyBilinearBGRA), any other
// value the blending form above.
void XpPixmapDrawScaledNearestBGR24(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                    const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                    int opacity);
void XpPixmapDrawScaledBilinearBGR24(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                     const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                     int opacity);
void XpPixmapDrawScaledNearestBGRA(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                   const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                   int opacity);
void XpPixmapDrawScaledBilinearBGRA(XpPixmapBase& dst, int dx, int dy, int dw, int dh,
                                    const XpPixmapBase& src, int sx, int sy, int sw, int sh,
                                    int opacity);
