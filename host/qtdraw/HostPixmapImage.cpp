/*
 * Wraps plane 0 of a pixmap in a QImage that shares its memory. ViewFormat checks the plane and
 * picks the format in one step, so both functions may use the plane without further checks once
 * the format is valid.
 */
#include "host/qtdraw/HostPixmapImage.h"

namespace {

// The image format of plane 0, or Format_Invalid when Qt has none for it.
QImage::Format ViewFormat(const XpPixmapBase& pixmap) {
    const XpPlaneBase* plane = pixmap.GetPlane(0);
    if (pixmap.IsEmpty() || plane == nullptr || plane->data == nullptr || plane->width <= 0 ||
        plane->height <= 0) {
        return QImage::Format_Invalid;
    }
    switch (plane->GetChannelMask()) {
        case XpPixelBGR::kChannelMask:
            return QImage::Format_BGR888;
        case XpPixelBGRA::kChannelMask:
            return QImage::Format_ARGB32;
        default:
            return QImage::Format_Invalid;
    }
}

}  // namespace

QImage HostPixmapImage(XpPixmapBase& pixmap) {
    const QImage::Format format = ViewFormat(pixmap);
    if (format == QImage::Format_Invalid) {
        return QImage();
    }
    const XpPlaneBase* plane = pixmap.GetPlane(0);
    return QImage(plane->data, plane->width, plane->height, plane->rowBytes, format);
}

QImage HostPixmapConstImage(const XpPixmapBase& pixmap) {
    const QImage::Format format = ViewFormat(pixmap);
    if (format == QImage::Format_Invalid) {
        return QImage();
    }
    const XpPlaneBase* plane = pixmap.GetPlane(0);
    // The cast selects QImage's read-only constructor; with the mutable pointer, painting into the
    // view would write through to a pixmap passed as const.
    return QImage(static_cast<const uchar*>(plane->data), plane->width, plane->height,
                  plane->rowBytes, format);
}
