/*
 * Runs a small popup that scrolls its owner while the pointer is away from it. SetCursorResource
 * picks the kind, Start creates the window and sets off the timer, and from then on Tick does the
 * scrolling from the polled pointer position. FilterInput only raises leave_; Tick is what calls
 * End, so the window is not torn down in the middle of input handling. After End the object is
 * finished: ended_ stops both the tick and the filter, and the owner is told last.
 */
#include "ui/MouseAnchorWnd.h"

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostInputState.h"
#include "host/ui/HostMetrics.h"
#include "imaging/XpColor.h"
#include "ui/IMouseAnchorOwner.h"

MouseAnchorWnd::MouseAnchorWnd(HostPoint point) : point_(point) {}

MouseAnchorWnd::~MouseAnchorWnd() {
    Destroy();
}

void MouseAnchorWnd::SetCursorResource(uint32_t kind) {
    // Also chooses the axes, through Scrolls. Without this call kind_ is kBoth while cursor_ is
    // still default-constructed.
    kind_ = kind;
    cursor_ = HostCursor::FromResource(kind);
}

bool MouseAnchorWnd::Start(IMouseAnchorOwner& owner) {
    HostWindow& view = owner.AnchorOwnerWindow();
    screenPoint_ = view.ClientToScreen(point_);
    const int cx = HostMetrics::Get(HostMetric::DoubleClickWidth);
    const int cy = HostMetrics::Get(HostMetric::DoubleClickHeight);
    // Reaches a full double-click size to each side: with a width of 4 and the point at x = 100 it
    // runs from 96 to 104, and FilterInput counts 96 as inside and 104 as outside.
    deadZone_ = {screenPoint_.x - cx, screenPoint_.y - cy, screenPoint_.x + cx,
                 screenPoint_.y + cy};
    const int half = kSize / 2;
    const HostRect rect{screenPoint_.x - half, screenPoint_.y - half, screenPoint_.x + half,
                        screenPoint_.y + half};
    if (!CreatePopup(&view, rect)) {
        return false;
    }
    // Set only once the popup exists, so a failed Start leaves no owner to call back.
    owner_ = &owner;
    SetShape(HostShape::Ellipse({0, 0, kSize, kSize}));
    SetCapture();
    SetTimer(kTimerId, kTickMs);
    shownCursor_ = kind_;
    return true;
}

bool MouseAnchorWnd::FilterInput(const HostInput& input) {
    using Kind = HostInput::Kind;
    switch (input.kind) {
        case Kind::MouseMove:
            return false;
        case Kind::MouseUp:
            if (input.button == HostMouseButton::Middle) {
                const HostPoint p = input.screen;
                const bool inside = p.x >= deadZone_.left && p.x < deadZone_.right &&
                                    p.y >= deadZone_.top && p.y < deadZone_.bottom;
                if (inside) {
                    return true;  // click and release: the lasting mode
                }
            } else if (input.button != HostMouseButton::Left &&
                       input.button != HostMouseButton::Right) {
                return false;
            }
            // Reached by a left or right release, and by a middle release outside the dead zone,
            // which is the press, drag and let go way of panning.
            leave_ = true;
            return true;
        case Kind::MouseDown:
        case Kind::MouseDoubleClick:
            if (input.button == HostMouseButton::X1 || input.button == HostMouseButton::X2) {
                return false;
            }
            leave_ = true;
            return true;
        case Kind::KeyDown:
        case Kind::KeyUp:
        case Kind::Wheel:
            leave_ = true;
            return true;
    }
    return false;
}

bool MouseAnchorWnd::PreTranslateInput(HostInput& input) {
    return !ended_ && FilterInput(input);
}

void MouseAnchorWnd::OnPaint(HostCanvas& canvas) {
    canvas.Ellipse({1, 1, kSize - 1, kSize - 1}, XpColorRef{0xFFFFFF}, XpColorRef{0});
    cursor_.Draw(canvas, XpPoint(0, 0));
}

void MouseAnchorWnd::OnTimer(uint32_t id) {
    if (id == kTimerId) {
        Tick();
    }
}

bool MouseAnchorWnd::Scrolls(bool vertical) const {
    return vertical ? kind_ != MouseAnchorKind::kHorizontal : kind_ != MouseAnchorKind::kVertical;
}

uint32_t MouseAnchorWnd::DirectionCursor(bool up, bool down, bool left, bool right) const {
    if (up) {
        return left ? MouseAnchorCursor::kUpLeft
                    : (right ? MouseAnchorCursor::kUpRight : MouseAnchorCursor::kUp);
    }
    if (down) {
        return left ? MouseAnchorCursor::kDownLeft
                    : (right ? MouseAnchorCursor::kDownRight : MouseAnchorCursor::kDown);
    }
    if (left) {
        return MouseAnchorCursor::kLeft;
    }
    return right ? MouseAnchorCursor::kRight : 0;
}

void MouseAnchorWnd::Tick() {
    if (ended_) {
        return;
    }
    const HostPoint p = HostInputState::CursorPosition();
    const HostRect w = GetWindowRect();
    const bool vertical = Scrolls(true);
    const bool horizontal = Scrolls(false);
    // A pointer on the edge itself counts as inside, and an axis the kind lacks gives neither of
    // its directions.
    const bool up = vertical && p.y < w.top;
    const bool down = vertical && p.y > w.bottom;
    const bool left = horizontal && p.x < w.left;
    const bool right = horizontal && p.x > w.right;
    if (leave_) {
        End();
        return;
    }
    const uint32_t direction = DirectionCursor(up, down, left, right);
    if (direction == 0) {
        shownCursor_ = kind_;
        HostCursor::Set(cursor_);
        return;
    }
    shownCursor_ = direction;
    HostCursor::Set(HostCursor::FromResource(direction));
    // Measured from the nearest edge, not from the centre. The division by 5 drops the fraction:
    // 23 pixels past the right edge scroll by 4, while 4 pixels scroll by 0 although the direction
    // cursor already shows.
    const int dx = right ? p.x - w.right : (left ? p.x - w.left : 0);
    const int dy = down ? p.y - w.bottom : (up ? p.y - w.top : 0);
    HidePopup();
    owner_->ScrollBy(dx / 5, dy / 5);
    if (!ended_ && IsCreated()) {
        ShowPopup();
    }
}

void MouseAnchorWnd::End() {
    ended_ = true;
    KillTimer(kTimerId);
    if (HasCapture()) {
        ReleaseCapture();
    }
    HostCursor::Set(HostCursor());
    Destroy();
    if (owner_ != nullptr) {
        // Copied and cleared first: once ReleaseAnchor is called, neither End nor Tick touches a
        // member again.
        IMouseAnchorOwner* owner = owner_;
        owner_ = nullptr;
        owner->ReleaseAnchor(*this);
    }
}
