// The rebar: bands laid out in rows along the top of a frame, drawn by the layer itself through
// HostCanvas. Each band holds a child window of the rebar (a tool bar, a menu bar), an id, style
// bits, the child's minimum size and a wanted width. A band starts a new row when it has the
// break bit or when its minimum no longer fits into the row; in a row every band gets its wanted
// width (at least its minimum), the last one takes what is left, and when the row is too
// narrow the bands give way from the right down to their minimums. A band shows a gripper at
// its left unless it has the no-gripper bit; with only one band shown, only with the
// gripper-always bit. The user drags a gripper to move the boundary to the band before it;
// without grippers (locked) nothing moves. Whenever the rows' total height changes the parent
// hears kHeightChange. The rebar is a plain child window: the frame asks GetPreferredHeight
// and places it. UI thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "host/ui/HostWindow.h"
#include "host/ui/HostWindowTypes.h"

struct HostReBarBand {
    HostWindow* child = nullptr;  // a child of the rebar, or none
    uint32_t id = 0;
    uint32_t style = 0;  // HostReBarCtrl::kBreak, ...
    HostSize minChild;   // the child's smallest width and its height
    int width = 0;       // the band's wanted width, gripper included; 0: its minimum
};

class HostReBarCtrl : public HostWindow {
  public:
    // Band style bits, with their conventional values.
    static constexpr uint32_t kBreak = 0x0001;  // the band starts a new row
    static constexpr uint32_t kHidden = 0x0008;
    static constexpr uint32_t kGripperAlways = 0x0080;
    static constexpr uint32_t kNoGripper = 0x0100;

    // Notification codes to the parent (OnNotify, a plain HostNotification).
    static constexpr int32_t kHeightChange = -831;   // the rows' total height changed
    static constexpr int32_t kLayoutChanged = -833;  // the user moved a band boundary

    // The band's left part: with a gripper, and without one.
    static constexpr int kGripperWidth = 10;
    static constexpr int kHeaderWidth = 4;
    // Above and below the tallest child of a row.
    static constexpr int kRowMargin = 2;

    HostReBarCtrl();
    ~HostReBarCtrl() override;

    // A visible child of the parent along its top (the frame places it afterwards).
    bool CreateBar(HostWindow& parent, uint32_t controlId);

    // Inserts the band before `index` (-1 or the count: at the end). False when the child is
    // not a child of this rebar.
    bool InsertBand(int index, const HostReBarBand& band);
    bool DeleteBand(int index);
    int GetBandCount() const;
    bool GetBand(int index, HostReBarBand* band) const;
    // Replaces every field of the band.
    bool SetBand(int index, const HostReBarBand& band);
    uint32_t GetBandStyle(int index) const;
    bool SetBandStyle(int index, uint32_t style);
    uint32_t GetBandId(int index) const;
    // The first band with the id; -1 when none has it.
    int IdToIndex(uint32_t id) const;
    bool SetBandWidth(int index, int width);
    // Moves a band from one position to another, the others keeping their order.
    bool MoveBand(int from, int to);
    // Clears or sets the hidden bit (the child is shown or hidden with its band).
    bool ShowBand(int index, bool show);
    // Locked bands have no gripper (kNoGripper); unlocked ones always show it (kGripperAlways).
    void Lock(bool locked);
    // The first band has the no-gripper bit; false without bands.
    bool IsLocked() const;
    // Layout and painting wait while redraw is off; turning it on lays out and repaints.
    void SetRedraw(bool redraw);

    // The band's rectangle in client coordinates (empty for a hidden band).
    HostRect GetBandRect(int index) const;
    // The gripper's part of the band (empty when it shows none).
    HostRect GetGripperRect(int index) const;
    bool HasGripper(int index) const;
    int GetRowCount() const;
    int GetRowHeight(int row) const;
    // The height of all rows (0 without visible bands) at the current width.
    int GetBarHeight() const;
    // The height the rebar wants at its current width, and at another width.
    int GetPreferredHeight() const;
    int GetHeightForWidth(int width) const;

  protected:
    int OnCreate() override;
    bool OnEraseBackground(HostCanvas& canvas) override;
    void OnPaint(HostCanvas& canvas) override;
    void OnSize(HostSizeKind kind, int cx, int cy) override;
    void OnMouseDown(HostMouseButton button, const HostMouse& mouse) override;
    void OnMouseMove(const HostMouse& mouse) override;
    void OnMouseUp(HostMouseButton button, const HostMouse& mouse) override;
    void OnCaptureLost() override;
    bool OnSetCursor(const HostHitArea& area) override;

  private:
    struct Band {
        HostReBarBand info;
        HostRect rect;  // laid out
        int row = -1;
    };
    struct Layout {
        std::vector<HostRect> rects;  // per band
        std::vector<int> rowOf;       // per band, -1 hidden
        std::vector<int> rowHeights;
        int height = 0;
    };
    Layout Compute(int width) const;
    bool ShowsGripper(int index, int visibleCount) const;
    int MinimumWidth(int index, int visibleCount) const;
    int VisibleCount() const;
    void Relayout();
    void LayOutOnce();
    int GripperAt(HostPoint point) const;
    int PreviousInRow(int index) const;
    bool Valid(int index) const { return index >= 0 && index < GetBandCount(); }

    std::vector<Band> bands_;
    std::vector<int> rowHeights_;
    int height_ = 0;
    int reportedHeight_ = 0;
    bool redraw_ = true;
    bool layingOut_ = false;
    bool layoutAgain_ = false;
    // Gripper dragging.
    int dragBand_ = -1;
    int dragOffset_ = 0;
    bool dragMoved_ = false;
};
