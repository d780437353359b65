// The curve editor of the tone-curve tool: a child window that shows the controller's canvas
// (the picture's histograms), every channel's curve and the control points of the current
// channel's curve, which the user adds (a press on the curve), drags, drags out of the window to
// remove (inner points) and removes by a double click. While a point is dragged, 300 ms after its
// last move, at the release and after a removal the window posts kMsgToneCurveChanged to its
// parent, which previews the curves. Every read and edit of the controller's list happens under
// the controller's lock, and the current entry is fetched again each time, since the tool's
// worker reads the curves meanwhile. UI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "host/ui/HostCursor.h"
#include "host/ui/HostWindow.h"
#include "host/uicore/HostMessage.h"
#include "imaging/XpPixmap.h"
#include "imaging/XpToneCurve.h"
#include "platform/XpSharedPtr.h"

class FfViewEditToneCurve;
struct ToneCurveChannel;

// Posted to the parent when the curves changed and the preview should follow (no parameters).
constexpr uint32_t kMsgToneCurveChanged = HostMsg::App(500);

class ToneCurveEditWnd : public HostWindow {
  public:
    // The timer that tells the parent of a drag's changes once the mouse rests.
    static constexpr uint32_t kDragTimerId = 30000;
    static constexpr uint32_t kDragTimerMs = 300;
    // The cursor resources over a control point, while dragging and over the curve.
    static constexpr uint32_t kCursorOverPointId = 141;
    static constexpr uint32_t kCursorDraggingId = 139;
    static constexpr uint32_t kCursorOverCurveId = 137;

    // What the cursor shows.
    enum class CursorKind { Arrow = 0, OverPoint = 1, Dragging = 2, OverCurve = 3 };

    // The controller is not owned and outlives the window.
    explicit ToneCurveEditWnd(FfViewEditToneCurve& controller);
    ~ToneCurveEditWnd() override;

    // The curve position of a client point: x = px / (w - 1), y = 1 - py / (h - 1), each held to
    // 0..1. False for a client area less than 2 pixels wide or high, where no mapping exists.
    bool ToCurve(HostPoint point, XpToneCurve::Point* curve) const;

    bool IsDragging() const { return dragging_; }
    // The index of the selected control point of the current curve; -1 when none.
    int GetSelectedPoint() const { return selected_; }
    CursorKind GetCursorKind() const { return cursorKind_; }

  protected:
    int OnCreate() override;
    void OnDestroy() override;
    void OnPaint(HostCanvas& canvas) override;
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseMove(const HostMouse& mouse) override;
    void OnCaptureLost() override;
    void OnTimer(uint32_t id) override;
    bool OnSetCursor(const HostHitArea& area) override;

  private:
    bool Inside(HostPoint point) const;
    // The x limits of the point at `index` and whether it is an end point.
    void SetLimits(const XpToneCurve& curve, int index);
    // The x of a dragged point, strictly between the limits.
    double HoldBetweenLimits(double x) const;
    void SetCursorKind(CursorKind kind);
    void RestartTimer();
    void EndDrag();
    void PostChanged();
    // The pictures a paint draws in (twice the client size) and reduces into (the client size),
    // kept from paint to paint; false when they cannot be had.
    bool PrepareBuffers(int width, int height);

    FfViewEditToneCurve& controller_;
    std::array<HostCursor, 4> cursors_;
    CursorKind cursorKind_ = CursorKind::Arrow;
    bool dragging_ = false;
    int selected_ = -1;
    double leftLimit_ = 0;
    double rightLimit_ = 1;
    bool endPoint_ = false;
    HostPoint lastMouse_{-1, -1};
    XpSharedPtr<XpPixmapBase> doubled_;
    XpSharedPtr<XpPixmapBase> reduced_;
};
