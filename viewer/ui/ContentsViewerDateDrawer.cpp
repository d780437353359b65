/*
 * Stamps a date straight into a pixmap's pixels, through a canvas that lives for one call.
 */
#include "viewer/ui/ContentsViewerDateDrawer.h"

#include <memory>

#include "host/qtdraw/HostCanvas.h"
#include "output/DatePrintDrawer.h"

void ContentsViewerDateDrawer::DrawDate(XpPixmapBase& pixmap, const FfDatePrintSettings& settings,
                                        const XpDateTime& date) {
    const std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(pixmap);
    if (!canvas) {
        return;
    }
    const XpRect whole(0, 0, pixmap.GetWidth(), pixmap.GetHeight());
    // Set before the drawer runs, so that nothing it draws can land outside the pixmap.
    canvas->IntersectClip(whole);
    DatePrintDrawer drawer(settings);
    (void)drawer.Draw(*canvas, whole, whole, date);
}
