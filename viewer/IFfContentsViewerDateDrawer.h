// How the pixmap keeper stamps a date into a picture. Text is drawn with the window system's
// fonts, which the viewer's model does not reach: the viewer's windows install the drawing
// (FfContentsViewerController::SetDateDrawer), and without one no date is stamped. Called on the
// viewer's command thread, one call at a time for a keeper.
#pragma once

#include "imaging/XpPixmap.h"

class FfDatePrintSettings;
class XpDateTime;

class IFfContentsViewerDateDrawer {
  public:
    virtual ~IFfContentsViewerDateDrawer() = default;

    // Draws the date with the settings into the 24-bit BGR pixmap, sized by and clipped to
    // (0, 0, width, height); pixels outside the stamp stay as they are.
    virtual void DrawDate(XpPixmapBase& pixmap, const FfDatePrintSettings& settings,
                          const XpDateTime& date) = 0;
};
