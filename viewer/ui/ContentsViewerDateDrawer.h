// The date drawing the viewer's windows install in the viewer's controller: the date stamp's
// drawer on a canvas over the picture's own memory, with the whole picture as the stamp's
// picture rectangle and as its clip. Runs on the viewer's command thread; each call makes its
// canvas and drawer.
#pragma once

#include "viewer/IFfContentsViewerDateDrawer.h"

class ContentsViewerDateDrawer final : public IFfContentsViewerDateDrawer {
  public:
    // Nothing is drawn into a pixmap the canvas cannot cover (empty, or not 24-bit BGR).
    void DrawDate(XpPixmapBase& pixmap, const FfDatePrintSettings& settings,
                  const XpDateTime& date) override;
};
