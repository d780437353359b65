// Shows or hides one control of a dialog and gives it back its designed size: a hidden control
// is 0 by 0 pixels at its place, so that it takes no room and no clicks; shown again it takes
// the width and height of the rectangle recorded when it was attached (or set since). UI thread.
#pragma once

#include <cstdint>

#include "host/ui/HostWindowTypes.h"

class HostWindow;

class WindowDisplayer {
  public:
    WindowDisplayer() = default;
    virtual ~WindowDisplayer() = default;
    WindowDisplayer(const WindowDisplayer&) = delete;
    WindowDisplayer& operator=(const WindowDisplayer&) = delete;

    // Records the parent and the control's window rectangle (screen coordinates).
    void Attach(HostWindow* parent, uint32_t controlId);
    void SetRect(const HostRect& rect);
    // Shows the control, sized to the rectangle at its present position.
    void Show();
    // Hides the control, sized 0 by 0 at its present position.
    void Hide();
    // The rectangle in the parent's client coordinates.
    HostRect GetClientRect() const;

  private:
    HostWindow* Control() const;
    void SizeAtPlace(int width, int height);

    HostWindow* parent_ = nullptr;
    HostRect rect_;
    uint32_t controlId_ = 0;
};
