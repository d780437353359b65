// The back buffer of one view: a 24-bit BGR pixmap with one canvas over its memory (the view's
// device context: text, gradients and hatching go through it, pixel work writes the memory
// directly), and the four colours the view's objects are painted with. The canvas is rebuilt only
// when the pixmap is made again. Created, drawn and read on the UI thread only (debug builds
// check it): Create from the window's size handlers, drawing from the view's tick, reading from
// the paint handler. The destructor may run on any thread once nothing draws any more.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/XpColor.h"
#include "imaging/XpPixmap.h"
#include "platform/XpResult.h"
#include "platform/XpThreadChecker.h"

class HostCanvas;

class BbUIScreen {
  public:
    // No pixmap and no canvas; the default colours (white background, selection (49, 106, 197)
    // with white text, frame (49, 106, 197)) from the program's palette.
    BbUIScreen();
    virtual ~BbUIScreen();
    BbUIScreen(const BbUIScreen&) = delete;
    BbUIScreen& operator=(const BbUIScreen&) = delete;

    // Releases the previous canvas and then its pixmap, makes a width x height pixmap with a
    // canvas over it and clears it to the background colour: 0, or the pixmap's error (0x8401
    // when the memory cannot be had), after which there is a pixmap object without pixels and
    // no canvas.
    [[nodiscard]] XpResult Create(int32_t width, int32_t height);
    // The canvas then the pixmap, as Create begins.
    void Free();

    // The device context: null before the first successful Create.
    HostCanvas* GetDC() const;
    // May be null, or without pixels after a failed Create.
    XpPixmapBgr24* GetPixmap() const { return pixmap_.get(); }

    void SetBackgroundColor(const XpColor& color);
    const XpColor& GetBackgroundColor() const { return background_; }
    void SetSelectionColor(const XpColor& color);
    const XpColor& GetSelectionColor() const { return selection_; }
    void SetSelectionTextColor(const XpColor& color);
    const XpColor& GetSelectionTextColor() const { return selectionText_; }
    void SetFrameColor(const XpColor& color);
    const XpColor& GetFrameColor() const { return frame_; }

  private:
    XpThreadChecker thread_;
    std::unique_ptr<XpPixmapBgr24> pixmap_;
    std::unique_ptr<HostCanvas> canvas_;  // over pixmap_'s memory; released first
    XpColor background_;
    XpColor selection_;
    XpColor selectionText_;
    XpColor frame_;
};
