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

// The mode that applies: the shrink mode when both sides shrink, the enlarge mode when both
// grow, otherwise the smaller of the two with mode 3 counting as bilinear (-1).
int ScaleMode(int destWidth, int destHeight, int srcWidth, int srcHeight, int shrinkMode,
              int enlargeMode) {
    const bool bothShrink = destWidth < srcWidth && destHeight < srcHeight;
    const bool bothGrow = destWidth > srcWidth && destHeight > srcHeight;
    if (bothShrink || bothGrow) {
        return bothShrink ? shrinkMode : enlargeMode;
    }
    const int mode = std::min(shrinkMode, enlargeMode);
    return mode == kXpDrawBoxThenBilinear ? -1 : mode;
}

// Scales the source rectangle onto destWidth x destHeight pixels whose top left lies at
// (dx, dy) of dst, a 24-bit pixmap, keeping inside dst. False when the box reduction failed.
bool ScaleInto(XpPixmapBase& dst, int dx, int dy, int destWidth, int destHeight,
               const XpPixmapBase& src, int xSrc, int ySrc, int srcWidth, int srcHeight, int mode) {
    const XpPlaneBase* plane = XpPixmapPlane0(src, 24);
    // A source rectangle reaching outside the pixmap leaves part of the picture undrawn.
    if (xSrc < 0 || ySrc < 0 || int64_t{xSrc} + srcWidth > plane->width ||
        int64_t{ySrc} + srcHeight > plane->height) {
        std::memset(dst.GetPixelMemory(), 0, static_cast<size_t>(dst.GetByteCount()));
    }
    if (mode == kXpDrawNearest) {
        (void)XpPixmapStretchCopyRectBGR24Checked(dst, dx, dy, destWidth, destHeight, src, xSrc,
                                                  ySrc, srcWidth, srcHeight);
    } else if (mode == kXpDrawBoxThenBilinear && BoxFactor(destWidth, srcWidth) >= 2) {
        XpPixmapBgr24NoHandle reduced;
        if (BoxReduce(BoxFactor(destWidth, srcWidth), src, reduced) != kXpOk) {
            return false;
        }
        const int64_t w = plane->width, h = plane->height;
        const int64_t rw = reduced.GetWidth(), rh = reduced.GetHeight();
        const int left = static_cast<int>(xSrc * rw / w);
        const int top = static_cast<int>(ySrc * rh / h);
        const int width = static_cast<int>((xSrc + int64_t{srcWidth}) * rw / w - left);
        const int height = static_cast<int>((ySrc + int64_t{srcHeight}) * rh / h - top);
        XpPixmapStretchBlt(dst, dx, dy, destWidth, destHeight, reduced, left, top, width, height);
    } else {
        XpPixmapStretchBlt(dst, dx, dy, destWidth, destHeight, src, xSrc, ySrc, srcWidth,
                           srcHeight);
    }
    return true;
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

    const int mode = ScaleMode(destWidth, destHeight, srcWidth, srcHeight, shrinkMode, enlargeMode);
    XpPixmapBgr24NoHandle temp;
    if (temp.Create(visible.GetWidth(), visible.GetHeight()) != kXpOk) {
        return;
    }
    if (!ScaleInto(temp, xDest - visible.left, yDest - visible.top, destWidth, destHeight, src,
                   xSrc, ySrc, srcWidth, srcHeight, mode)) {
        return;
    }
    dc.DrawPixmap(visible.left, visible.top, visible.GetWidth(), visible.GetHeight(), temp, 0, 0);
}

XpResult XpPixmapDrawScaled(XpPixmapBase& dst, const XpPixmapBase& source, int xSrc, int ySrc,
                            int srcWidth, int srcHeight, int shrinkMode, int enlargeMode) {
    const XpPlaneBase* plane = XpPixmapPlane0(source, 24);
    if (plane == nullptr || XpPixmapPlane0(dst, 24) == nullptr || dst.IsEmpty() || srcWidth <= 0 ||
        srcHeight <= 0) {
        return kXpErrGeneral;
    }
    const int destWidth = dst.GetWidth();
    const int destHeight = dst.GetHeight();
    if (destWidth == srcWidth && destHeight == srcHeight) {
        // Unscaled: the part inside the pixmap, copied to where it lies in the rectangle.
        const Rect part(xSrc, ySrc, xSrc + srcWidth, ySrc + srcHeight);
        Rect inside;
        if (inside.Intersect(part, Rect(0, 0, plane->width, plane->height))) {
            XpPixmapCopyRectBGR24(dst, inside.left - xSrc, inside.top - ySrc, inside.GetWidth(),
                                  inside.GetHeight(), source, inside.left, inside.top);
        }
        return kXpOk;
    }
    const int mode = ScaleMode(destWidth, destHeight, srcWidth, srcHeight, shrinkMode, enlargeMode);
    return ScaleInto(dst, 0, 0, destWidth, destHeight, source, xSrc, ySrc, srcWidth, srcHeight,
                     mode)
               ? kXpOk
               : kXpErrGeneral;
}
