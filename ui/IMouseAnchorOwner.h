// What the middle-button anchor needs of the view it scrolls: the view's window (the anchor's
// owner and the origin of its point), the relative scroll, and the release of the view's
// reference once the anchor has ended. The scrolling window base implements it, so that the
// dialogs and controls never reach the main window. UI thread only.
#pragma once

class HostWindow;
class MouseAnchorWnd;

class IMouseAnchorOwner {
  public:
    virtual ~IMouseAnchorOwner() = default;

    virtual HostWindow& AnchorOwnerWindow() = 0;
    // Scrolls the view's contents by (dx, dy), clamped by the view.
    virtual void ScrollBy(int dx, int dy) = 0;
    // The anchor has ended and destroyed its window; the owner lets go of it (later, not
    // inside this call, since the anchor is still running).
    virtual void ReleaseAnchor(MouseAnchorWnd& anchor) = 0;
};
