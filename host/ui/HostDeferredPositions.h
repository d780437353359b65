// Several windows moved in one batch: each window's new rectangle is collected, and End sets
// them together with the painting of their parents held back, without changing the windows'
// stacking order, so the parents repaint once. Windows that are gone by then are skipped. UI
// thread only.
#pragma once

#include <vector>

#include "host/uicore/HostGeometry.h"
#include "host/uicore/HostWindowHandle.h"

class HostWindow;

class HostDeferredPositions {
  public:
    HostDeferredPositions() = default;
    // Ends the batch when End was not called.
    ~HostDeferredPositions();
    HostDeferredPositions(const HostDeferredPositions&) = delete;
    HostDeferredPositions& operator=(const HostDeferredPositions&) = delete;

    // The rectangle in the parent's client coordinates (a null window is skipped).
    void Add(HostWindow* window, const HostRect& rect);
    void End();

  private:
    struct Move {
        HostWindowHandle window;
        HostRect rect;
    };
    std::vector<Move> moves_;
};
