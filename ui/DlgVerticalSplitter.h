// A dialog with a vertical splitter bar that the user drags: the bar is 10 pixels wide and
// spans the client height less a top and a bottom margin; a drag keeps its left edge at least
// 200 pixels from the client's right edge, then at least 200 and at most 600 pixels from the
// left (the lower limit wins in a narrow window). A stored position is shown as it is until
// the next drag. The bar is drawn as a raised strip with a grip of five small squares, the
// rest of the client area in the button face colour; over the bar the pointer is the
// splitter cursor (resource 211). Subclasses place their panes beside the bar in RecalcLayout.
// UI thread only.
#pragma once

#include <cstdint>

#include "host/ui/HostCursor.h"
#include "host/ui/HostDialog.h"
#include "imaging/XpColor.h"

class DlgVerticalSplitter : public HostDialog {
  public:
    static constexpr int kBarWidth = 10;
    static constexpr int kMinFromLeft = 200;
    static constexpr int kMaxFromLeft = 600;
    static constexpr int kMinFromRight = 200;
    static constexpr uint32_t kCursorSplitter = 211;
    // The grip squares' colour (0x00BBGGRR).
    static constexpr XpColorRef kGripColor = 0x0092A1A1;

    explicit DlgVerticalSplitter(uint32_t templateId);
    ~DlgVerticalSplitter() override;

    // The bar's rectangle in client coordinates.
    HostRect GetSplitterRect() const { return splitter_; }
    // Puts the bar's left edge at `left` as it is (no limits), and lays the panes out.
    void SetSplitterLeft(int left);
    bool IsDragging() const { return dragging_; }

    // The colours of the bar's columns from the left (the inner columns are the face colour
    // itself): face + (white - face) x 170 / 256, face + (white - face) x 29 / 256, then face
    // + (black - face) x 29 / 256 and x 54 / 256 at the right, per channel.
    static XpColorRef BarColumnColor(XpColorRef face, int column);

  protected:
    // Places the panes for the current bar.
    virtual void RecalcLayout() = 0;

    void SetMargins(int top, int bottom) {
        topMargin_ = top;
        bottomMargin_ = bottom;
    }
    void ClampSplitter();
    void UpdateSplitterRect();

    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseMove(const HostMouse& mouse) override;
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    void OnCaptureLost() override;
    bool OnSetCursor(const HostHitArea& area) override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnPaint(HostCanvas& canvas) override;

  private:
    void DrawBar(HostCanvas& canvas) const;

    HostRect splitter_{kMinFromLeft, 0, kMinFromLeft, 0};
    bool dragging_ = false;
    HostPoint grab_;
    HostCursor cursor_;
    int topMargin_ = 0;
    int bottomMargin_ = 0;
};
