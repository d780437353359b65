// The device context of XpPixmapDrawToDC over a QPainter: a widget being painted, a
// QImage (for example the view of a pixmap), a PDF page or a printer. The clip box is
// the painter's clip, or the whole device when it has none, in the painter's logical
// coordinates; pixmap rectangles are copied 1:1 at logical positions. Use it on the
// thread that paints with the painter, for as long as the painter is active.
#pragma once

#include "imaging/XpPixmapDraw.h"

class QPainter;

class HostQtDeviceContext final : public IXpDeviceContext {
  public:
    explicit HostQtDeviceContext(QPainter& painter) : painter_(painter) {}

    // The smallest rectangle around the part of the device that drawing may touch;
    // empty when the painter is not active or its clip is empty.
    XpRectTemplate<int32_t> GetClipBox() const override;
    // Copies the rectangle of a 24-bit BGR or 32-bit BGRA pixmap over what lies beneath
    // (replacing it on devices that can); other pixmaps draw nothing.
    void DrawPixmap(int x, int y, int width, int height, const XpPixmapBase& pixmap, int sx,
                    int sy) override;

  private:
    QPainter& painter_;
};
