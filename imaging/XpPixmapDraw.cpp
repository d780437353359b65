#include "imaging/XpPixmapDraw.h"

#include <algorithm>
#include <cstring>

#include "imaging/XpPixmapAccess.h"
#include "imaging/XpPixmapBlit.h"

namespace {

using Rect = XpRectTemplate<int32_t>;

// The box reduction factor of mode 3: f doubles while the destination still fits in
// the source divided by f; the factor is f / 2, held to at most 16 (a reduction of 32
// or more still takes the largest box reduction rather than none).
int BoxFactor(int destWidth, int srcWidth) {
    int f = 2;
    while (f < 64 && destWidth <= srcWidth / f) {
        f *= 2;
    }
    return std::min(f / 2, 16);
}

XpResult BoxReduce(int factor, const XpPixmapBase& src, XpPixmapBase& dst) {
    switch (factor) {
        case 2:
            return XpPixmapBoxReduce2(src, dst);
        case 4:
            return XpPixmapBoxReduce4(src, dst);
        case 8:
            return XpPixmapBoxReduce8(src, dst);
        default:
            return XpPixmapBoxReduce16(src, dst);
    }
}

}  // namespace

void XpPixmapDrawToDC(IXpDeviceContext& dc, int xDest, int yDest, int destWidth, int destHeight,
                      const XpSharedPtr<XpPixmapBase>& source, int xSrc, int ySrc, int srcWidth,
                      int srcHeight, int shrinkMode, int enlargeMode) {
    if (!source || destWidth <= 0 || destHeight <= 0 || srcWidth <= 0 || srcHeight <= 0) {
        return;
    }
    const XpPixmapBase& src = *source;
    const XpPlaneBase* plane = XpPixmapPlane0(src, 24);
    if (plane == nullptr) {
        return;
    }
    Rect visible;
    if (!visible.Intersect(dc.GetClipBox(),
                           Rect(xDest, yDest, xDest + destWidth, yDest + destHeight))) {
        return;
    }

    if (destWidth == srcWidth && destHeight == srcHeight) {
        // Unscaled: the visible part straight from the pixmap, kept inside it.
        Rect part(xSrc + (visible.left - xDest), ySrc + (visible.top - yDest), 0, 0);
        part.right = part.left + visible.GetWidth();
        part.bottom = part.top + visible.GetHeight();
        Rect inside;
        if (inside.Intersect(part, Rect(0, 0, plane->width, plane->height))) {
            dc.DrawPixmap(visible.left + (inside.left - part.left),
                          visible.top + (inside.top - part.top), inside.GetWidth(),
                          inside.GetHeight(), src, inside.left, inside.top);
        }
        return;
    }

    int mode;
    const bool bothShrink = destWidth < srcWidth && destHeight < srcHeight;
    const bool bothGrow = destWidth > srcWidth && destHeight > srcHeight;
    if (bothShrink || bothGrow) {
        mode = bothShrink ? shrinkMode : enlargeMode;
    } else {
        mode = std::min(shrinkMode, enlargeMode);
        if (mode == kXpDrawBoxThenBilinear) {
            mode = -1;  // bilinear
        }
    }

    XpPixmapBgr24NoHandle temp;
    if (temp.Create(visible.GetWidth(), visible.GetHeight()) != kXpOk) {
        return;
    }
    // A source rectangle reaching outside the pixmap leaves part of the picture undrawn.
    if (xSrc < 0 || ySrc < 0 || int64_t{xSrc} + srcWidth > plane->width ||
        int64_t{ySrc} + srcHeight > plane->height) {
        std::memset(temp.GetPixelMemory(), 0, static_cast<size_t>(temp.GetByteCount()));
    }
    const int dx = xDest - visible.left;
    const int dy = yDest - visible.top;
    if (mode == kXpDrawNearest) {
        (void)XpPixmapStretchCopyRectBGR24Checked(temp, dx, dy, destWidth, destHeight, src, xSrc,
                                                  ySrc, srcWidth, srcHeight);
    } else if (mode == kXpDrawBoxThenBilinear && BoxFactor(destWidth, srcWidth) >= 2) {
        XpPixmapBgr24NoHandle reduced;
        if (BoxReduce(BoxFactor(destWidth, srcWidth), src, reduced) != kXpOk) {
            return;
        }
        const int64_t w = plane->width, h = plane->height;
        const int64_t rw = reduced.GetWidth(), rh = reduced.GetHeight();
        const int left = static_cast<int>(xSrc * rw / w);
        const int top = static_cast<int>(ySrc * rh / h);
        const int width = static_cast<int>((xSrc + int64_t{srcWidth}) * rw / w - left);
        const int height = static_cast<int>((ySrc + int64_t{srcHeight}) * rh / h - top);
        XpPixmapStretchBlt(temp, dx, dy, destWidth, destHeight, reduced, left, top, width, height);
    } else {
        XpPixmapStretchBlt(temp, dx, dy, destWidth, destHeight, src, xSrc, ySrc, srcWidth,
                           srcHeight);
    }
    dc.DrawPixmap(visible.left, visible.top, visible.GetWidth(), visible.GetHeight(), temp, 0, 0);
}
