// The anchor of middle-button panning: a 32 x 32 round popup centred on the point where the
// middle button went down, showing its kind's cursor picture. While it runs it holds the mouse
// capture and every 50 ms scrolls its owner by a fifth of the distance by which the pointer lies
// outside it, along the axes of its kind, showing the direction as the pointer. A middle release
// inside the dead zone (the double-click size around the point) keeps it running; any key, click or
// wheel turn ends it at the next tick. The owner hands the input it pre-translates to FilterInput,
// since keys reach the focus window and not the anchor. UI thread only.
#pragma once

#include <cstdint>

#include "host/ui/HostCursor.h"
#include "host/ui/HostPopupWindow.h"
#include "host/ui/HostWindowTypes.h"

class IMouseAnchorOwner;

// The kinds, which are also the ids of their cursors.
struct MouseAnchorKind {
    static constexpr uint32_t kHorizontal = 31009;
    static constexpr uint32_t kVertical = 31010;
    static constexpr uint32_t kBoth = 31011;
};

// The direction cursors.
struct MouseAnchorCursor {
    static constexpr uint32_t kUpLeft = 30998;
    static constexpr uint32_t kUp = 30999;
    static constexpr uint32_t kUpRight = 31000;
    static constexpr uint32_t kLeft = 31001;
    static constexpr uint32_t kRight = 31003;
    static constexpr uint32_t kDownLeft = 31004;
    static constexpr uint32_t kDown = 31005;
    static constexpr uint32_t kDownRight = 31006;
};

class MouseAnchorWnd final : public HostPopupWindow {
  public:
    static constexpr uint32_t kTimerId = 0xE000;
    static constexpr uint32_t kTickMs = 50;
    static constexpr int kSize = 32;

    // The point in the owner's client coordinates.
    explicit MouseAnchorWnd(HostPoint point);
    ~MouseAnchorWnd() override;

    // The kind (MouseAnchorKind) and its cursor.
    void SetCursorResource(uint32_t kind);
    // Creates the popup at the point, takes the capture and starts the tick; false when the
    // window cannot be created. Show it with ShowPopup.
    bool Start(IMouseAnchorOwner& owner);
    // Input while the anchor runs; true swallows it.
    bool FilterInput(const HostInput& input);

    uint32_t Kind() const { return kind_; }
    bool IsLeaving() const { return leave_; }
    HostPoint ScreenPoint() const { return screenPoint_; }
    // The cursor the last tick set (the kind's or a direction's id).
    uint32_t ShownCursorId() const { return shownCursor_; }

  protected:
    void OnPaint(HostCanvas& canvas) override;
    void OnTimer(uint32_t id) override;
    bool PreTranslateInput(HostInput& input) override;

  private:
    void Tick();
    void End();
    uint32_t DirectionCursor(bool up, bool down, bool left, bool right) const;
    bool Scrolls(bool vertical) const;

    HostPoint point_;
    HostPoint screenPoint_;
    HostRect deadZone_;
    uint32_t kind_ = MouseAnchorKind::kBoth;
    HostCursor cursor_;
    uint32_t shownCursor_ = 0;
    IMouseAnchorOwner* owner_ = nullptr;
    bool leave_ = false;
    bool ended_ = false;
};
