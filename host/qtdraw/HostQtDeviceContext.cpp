/*
 * Answers the clip box of a QPainter and copies pixmap rectangles through it, both in logical
 * coordinates. The painter is held by reference and has to outlive this object; while it is
 * inactive the box is empty and nothing is drawn.
 */
#include "host/qtdraw/HostQtDeviceContext.h"

#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include "host/qtdraw/HostPixmapImage.h"

XpRectTemplate<int32_t> HostQtDeviceContext::GetClipBox() const {
    const QPaintDevice* device = painter_.device();
    if (!painter_.isActive() || device == nullptr) {
        return {};
    }
    bool invertible = false;
    // The device size is in device units, so it is mapped back: at scale 2, a device 200 wide
    // gives 100. A transform that cannot be inverted yields an empty box.
    const QTransform toLogical = painter_.combinedTransform().inverted(&invertible);
    if (!invertible) {
        return {};
    }
    QRectF area = toLogical.mapRect(QRectF(0, 0, device->width(), device->height()));
    if (painter_.hasClipping()) {
        area = area.intersected(painter_.clipBoundingRect());
    }
    if (area.isEmpty()) {
        return {};
    }
    // Rounds outwards, so 0.5 to 10.2 becomes 0 to 11. The far edges are exclusive, while
    // QRect::right() would be one less.
    const QRect box = area.toAlignedRect();
    return {box.left(), box.top(), box.left() + box.width(), box.top() + box.height()};
}

void HostQtDeviceContext::DrawPixmap(int x, int y, int width, int height,
                                     const XpPixmapBase& pixmap, int sx, int sy) {
    const QImage image = HostPixmapConstImage(pixmap);
    if (image.isNull() || width <= 0 || height <= 0 || !painter_.isActive()) {
        return;
    }
    // Save and restore keep the opacity, mode and hint set below from leaking into the caller's
    // painting.
    painter_.save();
    painter_.setOpacity(1.0);
    // A copy, as the device-independent bitmap blit with SRCCOPY: the source replaces
    // the pixels (an opaque 24-bit source gives the same under every device's default
    // mode, and devices without Porter-Duff modes keep that default).
    if (painter_.paintEngine() != nullptr &&
        painter_.paintEngine()->hasFeature(QPaintEngine::PorterDuff)) {
        painter_.setCompositionMode(QPainter::CompositionMode_Source);
    } else {
        painter_.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter_.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_.drawImage(QRect(x, y, width, height), image, QRect(sx, sy, width, height));
    painter_.restore();
}
