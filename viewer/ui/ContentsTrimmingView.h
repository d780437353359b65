// The view of the trimming tool: the whole picture being edited, fitted or zoomed and scrolled,
// with the crop frame of its TrimmingFrame drawn as a dotted rectangle with eight red handles and
// everything outside the frame in grey. The pointer takes the cursor of the zone under it; a
// press on a zone drags the frame (Ctrl about the centre, Shift keeping the proportions), and
// every change posts kMsgTrimmingChanged to the parent. A drag repaints only what changed: the
// band between the old and the new frame and both frames' edges with their handles. The picture
// fitted into the view is scaled once per layout and kept for the paints. UI thread only.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "app/VScrollWnd.h"
#include "host/ui/HostCursor.h"
#include "host/uicore/HostMessage.h"
#include "imaging/XpPixmap.h"
#include "platform/XpRectTemplate.h"
#include "platform/XpSharedPtr.h"
#include "viewer/TrimmingFrame.h"

// Posted to the parent when the crop changed (no parameters).
constexpr uint32_t kMsgTrimmingChanged = HostMsg::kUpdateControls;

class ContentsTrimmingView : public VScrollWnd {
  public:
    static constexpr uint32_t kControlId = 0xE900;
    // The open hand over the inside of the frame and the grabbing hand of a move.
    static constexpr uint32_t kOpenHandCursorId = 141;
    static constexpr uint32_t kGrabbingHandCursorId = 139;
    static constexpr int kHandleSize = 9;
    // How far beyond the frame a drag repaints: the handles' and the grab zone's reach.
    static constexpr int kFrameReach = 5;
    // A displayed picture of at most this many pixels is scaled once and kept.
    static constexpr int64_t kKeptPictureMaxPixels = 16 * 1024 * 1024;

    explicit ContentsTrimmingView(XpSharedPtr<XpPixmapBase> pixmap);
    ~ContentsTrimmingView() override;

    // A child of the parent with the client edge and id kControlId, made while the wait cursor
    // shows; the frame's bounds become the picture. False when the window cannot be made.
    bool Create(HostWindow& parent);

    double GetZoom() const { return zoom_; }
    // Another zoom keeps the picture point under the view's centre there.
    void SetZoom(double zoom);
    bool IsFit() const { return fit_; }
    void SetFit(bool fit);
    XpRect GetCropRect() const { return frame_.GetCropRect(); }
    void SetCropRect(const XpRect& rect);
    void SetAspect(int width, int height);

    const TrimmingFrame& GetFrame() const { return frame_; }
    // The frame and its handles in client coordinates.
    XpRect GetFrameRect() const;
    std::vector<XpRect> GetHandleRects() const;
    // The size the picture is shown at and its offsets that centre a smaller picture.
    HostSize GetShownSize() const { return shown_; }
    HostPoint GetMargins() const { return {marginX_, marginY_}; }
    // The cursor the pointer takes at a client point.
    HostCursor CursorAt(HostPoint client) const;
    bool IsDragging() const { return dragging_; }
    // What a drag step that moves the frame from `before` to `after` (client coordinates)
    // invalidates: what turned grey or came out of the grey, and both frames' edges as far as
    // the handles reach.
    static std::vector<XpRect> ChangedParts(const XpRect& before, const XpRect& after);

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
    void UpdateLayout();
    // A client point in the frame's content coordinates.
    XpPoint ToContent(HostPoint client) const;
    // Content coordinates to client coordinates.
    XpPoint ContentOffset() const;
    // The eight handles around a frame rectangle.
    static std::vector<XpRect> HandlesOf(const XpRect& frame);
    // The picture's part at `part` (client coordinates), grey outside the frame.
    void PaintPicturePart(HostCanvas& canvas, const XpRect& part, const XpRect& picture,
                          const XpRect& frame);
    // The scaled picture of the layout, made on the first paint that needs it.
    const XpPixmapBase* KeptPicture();

    XpSharedPtr<XpPixmapBase> pixmap_;
    TrimmingFrame frame_;
    bool dragging_ = false;
    std::map<int, HostCursor> cursors_;
    bool fit_ = true;
    double zoom_ = 1.0;
    int marginX_ = 0;
    int marginY_ = 0;
    HostSize shown_;
    XpPixmapBgr24NoHandle kept_;
    bool keptValid_ = false;
    XpPixmapBgr24NoHandle scratch_;
};
