// The picture view of the red-eye tool: the viewer controller's picture (its display rectangle)
// fitted into the view or at a zoom of its own, centred on black while smaller than the view and
// scrolled while larger. In the marking mode a click on the picture queues one red-eye
// correction at the image point under the release and posts kUpdateControls (no parameters) to
// the dialog; in the moving mode a drag scrolls the picture by hand. UI thread only.
#pragma once

#include <cstdint>

#include "app/VScrollWnd.h"
#include "host/ui/HostCursor.h"
#include "host/uicore/HostMessage.h"
#include "imaging/XpPixmap.h"
#include "platform/XpSharedPtr.h"

class FfContentsViewerController;

class ContentsRedEyeReductionView : public VScrollWnd {
  public:
    static constexpr uint32_t kControlId = 0xE900;
    // The cursors: moving (an open hand), grabbing while the picture is dragged, marking.
    static constexpr uint32_t kCursorMoveId = 141;
    static constexpr uint32_t kCursorGrabId = 139;
    static constexpr uint32_t kCursorMarkId = 258;
    enum Mode { kModeMark = 0, kModeMove = 1 };

    // The controller is not owned and outlives the view.
    explicit ContentsRedEyeReductionView(FfContentsViewerController* controller);
    ~ContentsRedEyeReductionView() override;

    // A visible child of `parent` with a sunken edge and id 0xE900, made under the wait cursor;
    // false when it cannot be created.
    bool Create(HostWindow& parent);

    void SetMode(int mode) { mode_ = mode; }
    int GetMode() const { return mode_; }
    double GetZoom() const { return zoom_; }
    bool IsFit() const { return fit_; }
    bool IsDragging() const { return dragging_; }
    // Switching on fits the picture and repaints it all; switching off keeps the zoom.
    void SetFit(bool fit);
    // The new zoom keeps the image point under the view's centre there.
    void SetZoom(double zoom);
    // The displayed size, the margins and the scroll bars from the zoom or the fit.
    void UpdateLayout();
    // Takes the controller's current picture again and repaints (after an undo or a redo).
    void Refresh();

    // The displayed picture's size and its offsets inside a larger view.
    HostSize GetDisplaySize() const { return display_; }
    int GetMarginX() const { return marginX_; }
    int GetMarginY() const { return marginY_; }

  protected:
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnPaint(HostCanvas& canvas) override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    bool OnSetCursor(const HostHitArea& area) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseMove(const HostMouse& mouse) override;
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    void OnCaptureLost() override;

  private:
    // The client point in content pixels relative to the picture's top-left corner.
    HostPoint ToContent(HostPoint client) const;
    bool InContent(HostPoint content) const;
    // The centre of the visible part in content pixels (the content's centre where it fits).
    void GetViewCenter(double* x, double* y) const;
    void MarkAt(HostPoint content);

    FfContentsViewerController* controller_;
    XpSharedPtr<XpPixmapBase> pixmap_;
    bool dragging_ = false;
    bool fit_ = true;
    double zoom_ = 1.0;
    int marginX_ = 0;
    int marginY_ = 0;
    HostSize display_;
    HostPoint pressScroll_;
    HostPoint pressPoint_;  // the press in client pixels less the margins
    int mode_ = kModeMove;
    HostCursor moveCursor_;
    HostCursor grabCursor_;
    HostCursor markCursor_;
};
