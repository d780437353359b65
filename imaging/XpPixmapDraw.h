// Drawing a rectangle of a 24-bit BGR pixmap into a device context, scaled to a
// destination rectangle: only the part inside the context's clip box is scaled, with
// the project's own pixel code, and handed to the context 1:1. The device context is
// the interface below, implemented by the drawing layer over its canvas, so that this
// library stays free of the window system. Runs on the thread that owns the context;
// the caller holds whatever lock guards the source pixmap.
#pragma once

#include "imaging/XpPixmap.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"

// What XpPixmapDrawToDC needs of a device context.
class IXpDeviceContext {
  public:
    virtual ~IXpDeviceContext() = default;
    // The area that drawing may touch, in the context's coordinates.
    virtual XpRectTemplate<int32_t> GetClipBox() const = 0;
    // Copies width x height pixels of a 24-bit BGR pixmap, starting at (sx, sy) of the
    // pixmap, 1:1 to (x, y); the rectangle lies inside the pixmap.
    virtual void DrawPixmap(int x, int y, int width, int height, const XpPixmapBase& pixmap, int sx,
                            int sy) = 0;
};

// Scaling modes of XpPixmapDrawToDC.
constexpr int kXpDrawNearest = 0;
constexpr int kXpDrawBoxThenBilinear = 3;  // any other value: bilinear

// Draws source rectangle (xSrc, ySrc, srcWidth, srcHeight) into destination rectangle
// (xDest, yDest, destWidth, destHeight). The shrink mode applies when both sides
// shrink, the enlarge mode when both grow; otherwise the smaller of the two, with mode
// 3 counting as bilinear. Mode 3 first box-reduces the whole source by the largest of
// 2, 4, 8 or 16 that keeps it at least as wide as the destination. Nothing is drawn
// outside the clip box, for an empty rectangle or for a source that is not 24-bit.
void XpPixmapDrawToDC(IXpDeviceContext& dc, int xDest, int yDest, int destWidth, int destHeight,
                      const XpSharedPtr<XpPixmapBase>& source, int xSrc, int ySrc, int srcWidth,
                      int srcHeight, int shrinkMode, int enlargeMode);

// The same scaling onto the whole of dst, a created 24-bit pixmap, as XpPixmapDrawToDC draws
// it into a context whose clip box is dst's rectangle, with the destination rectangle
// (0, 0, dst's width, dst's height): the picture is made without a context and a copy. Where an
// unscaled source rectangle reaches outside the pixmap, dst keeps what it held. An error for
// an empty rectangle, a pixmap that is not 24-bit or memory that cannot be had.
[[nodiscard]] XpResult XpPixmapDrawScaled(XpPixmapBase& dst, const XpPixmapBase& source, int xSrc,
                                          int ySrc, int srcWidth, int srcHeight, int shrinkMode,
                                          int enlargeMode);
