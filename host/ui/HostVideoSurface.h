// The movie player's video window: a child window that shows the latest frame a player
// presented, at the place the player gave, on black. PresentFrame runs on the player's thread:
// it copies the frame under a mutex and asks for a repaint through InvalidateFromAnyThread (at
// most one waits at a time), so a player faster than the screen costs one paint per turn of the
// UI thread and the paint always shows the newest frame. Create, Destroy and painting belong to
// the UI thread; PresentFrame, ClearFrame and FramesPresented are safe from any thread. The
// player presenting into the surface is closed (its threads joined) before the surface goes.
#pragma once

#include <cstdint>
#include <memory>

#include "host/ui/HostWindow.h"
#include "imaging/XpMoviePluginInterface.h"

class HostVideoSurface final : public HostWindow, public MoviePlayerSurface {
  public:
    HostVideoSurface();
    ~HostVideoSurface() override;

    // A visible child window of the parent with the rectangle and control id; the pointer's
    // input passes through it to the parent.
    bool Create(HostWindow& parent, const HostRect& rect, uint32_t controlId = 0);

    // MoviePlayerSurface: `height` rows of `stride` bytes, blue-green-red, top row first, placed
    // at (left, top) of the client area. A frame with no pixels, a stride shorter than a row or
    // a side over 16384 is ignored.
    void PresentFrame(int32_t left, int32_t top, int32_t width, int32_t height, int32_t stride,
                      const uint8_t* pixels) override;
    // Forgets the frame: the window shows black.
    void ClearFrame();
    // The frames taken since creation.
    uint64_t FramesPresented() const;

  protected:
    void OnPaint(HostCanvas& canvas) override;

  private:
    struct Frame;
    std::unique_ptr<Frame> frame_;
};
