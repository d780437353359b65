/*
 * Keeps a window's two scroll bars in step with its content and turns bar, wheel and middle-button
 * input into movement. UpdateScrollBars sets the ranges and stores the page and line steps that
 * the handlers use later. The bar and wheel handlers work out a distance for ScrollBy, which
 * clamps it, shifts the contents if asked and writes the positions. A middle click starts an
 * anchor window, held in anchor_, that is offered input first and ends on a second click, through
 * ReleaseAnchor or with the window.
 */
#include "app/VScrollWnd.h"

#include <algorithm>

#include "host/ui/HostMetrics.h"
#include "host/uicore/HostMessageQueue.h"
#include "ui/MouseAnchorWnd.h"

VScrollWnd::VScrollWnd(bool scrollsContents) : scrollsContents_(scrollsContents) {}

VScrollWnd::~VScrollWnd() {
    EndAnchor();
}

int VScrollWnd::GetHorzScrollPos() const {
    return GetScrollPos(HostBar::Horizontal);
}

int VScrollWnd::GetVertScrollPos() const {
    return GetScrollPos(HostBar::Vertical);
}

HostPoint VScrollWnd::GetScrollPosition() const {
    return {GetHorzScrollPos(), GetVertScrollPos()};
}

int VScrollWnd::SetHorzScrollPos(int pos, bool redraw) {
    return SetScrollPos(HostBar::Horizontal, pos, redraw);
}

int VScrollWnd::SetVertScrollPos(int pos, bool redraw) {
    return SetScrollPos(HostBar::Vertical, pos, redraw);
}

void VScrollWnd::SetScrollPosition(HostPoint pos) {
    SetHorzScrollPos(pos.x, true);
    SetVertScrollPos(pos.y, true);
}

HostRect VScrollWnd::GetViewRect() const {
    // The window less its non-client border: the client area with the shown bars' room.
    const HostRect c = GetClientRect();
    // Adding the shown bars back keeps the result independent of the bars' present state, which
    // UpdateScrollBars is about to decide again. A client width of 183 beside a 17 wide bar gives
    // 200.
    const bool v = IsScrollBarVisible(HostBar::Vertical);
    const bool h = IsScrollBarVisible(HostBar::Horizontal);
    return {0, 0, c.Width() + (v ? HostMetrics::Get(HostMetric::VScrollWidth) : 0),
            c.Height() + (h ? HostMetrics::Get(HostMetric::HScrollHeight) : 0)};
}

HostRect VScrollWnd::GetViewRectWithoutScrollBars() const {
    HostRect r = GetViewRect();
    r.right -= HostMetrics::Get(HostMetric::VScrollWidth);
    r.bottom -= HostMetrics::Get(HostMetric::HScrollHeight);
    return r;
}

void VScrollWnd::UpdateScrollBars(HostSize content, HostSize pageStep, HostSize lineStep) {
    HostRect r = GetViewRect();
    const HostRect r2 = GetViewRectWithoutScrollBars();
    // With 17 pixel bars, a 200 by 100 view and content of 190 by 120, the width fits at first but
    // the height does not, so the right edge drops to 183; 190 exceeds that, and the horizontal
    // bar comes on too.
    bool horizontal = content.cx > r.Width();
    if (horizontal) {
        r.bottom = r2.bottom;
    }
    bool vertical = content.cy > r.Height();
    if (vertical) {
        r.right = r2.right;
    }
    // A bar that appears can bring in the other.
    if (!horizontal && content.cx > r.Width()) {
        horizontal = true;
        r.bottom = r2.bottom;
    }
    if (!vertical && content.cy > r.Height()) {
        vertical = true;
        r.right = r2.right;
    }
    HostScrollInfo info;
    info.mask = HostScrollInfo::kRange | HostScrollInfo::kPage;
    info.min = 0;
    // The maximum is inclusive: content 500 wide in a 200 wide view gives 499, so the last
    // position is 499 - 199 = 300. A hidden bar gets maximum 1 and page 2, which leaves 0 as its
    // only position.
    info.max = horizontal ? content.cx - 1 : 1;
    // A window narrower than the bar makes the width negative, which would turn into a huge page
    // as an unsigned value.
    info.page = horizontal ? static_cast<uint32_t>(std::max(r.Width(), 0)) : 2;
    SetScrollInfo(HostBar::Horizontal, info, false);
    info.max = vertical ? content.cy - 1 : 1;
    info.page = vertical ? static_cast<uint32_t>(std::max(r.Height(), 0)) : 2;
    SetScrollInfo(HostBar::Vertical, info, false);
    ShowScrollBars(horizontal, vertical);
    content_ = content;
    pageStep_ = pageStep;
    lineStep_ = lineStep;
}

namespace {

int ClampedTarget(const HostScrollInfo& info, int delta) {
    const int last = info.page == 0 ? info.max : info.max - (static_cast<int>(info.page) - 1);
    int target = info.pos + delta;
    if (target > last) {
        target = last;
    }
    // The minimum is applied last, so it wins when the page exceeds the range and `last` falls
    // below it.
    if (target < info.min) {
        target = info.min;
    }
    return target;
}

}  // namespace

void VScrollWnd::ScrollBy(int dx, int dy) {
    const HostScrollInfo h = GetScrollInfo(HostBar::Horizontal);
    const HostScrollInfo v = GetScrollInfo(HostBar::Vertical);
    const int x = ClampedTarget(h, dx);
    const int y = ClampedTarget(v, dy);
    if (x == h.pos && y == v.pos) {
        return;
    }
    if (scrollsContents_) {
        // Contents move against the position: going from 0 to 30 shifts them by -30.
        ScrollContents(h.pos - x, v.pos - y);
    }
    if (x != h.pos) {
        SetScrollPos(HostBar::Horizontal, x, true);
    }
    if (y != v.pos) {
        SetScrollPos(HostBar::Vertical, y, true);
    }
}

int VScrollWnd::OnCreate() {
    if (HostWindow::OnCreate() == -1) {
        return -1;
    }
    autoScroll_.Attach(this);
    return 0;
}

void VScrollWnd::OnDestroy() {
    HostWindow::OnDestroy();
    EndAnchor();
    autoScroll_.Detach();
}

// The result may lie beyond the reachable range, as ScrollBy clamps it: with maximum 499 and page
// 200, Bottom returns 499 and the window stops at 300. Codes not listed give the current position,
// so nothing moves.
int VScrollWnd::NewPosition(HostBar bar, HostScrollCode code, int trackPos) const {
    const HostScrollInfo info = GetScrollInfo(bar);
    const bool h = bar == HostBar::Horizontal;
    const int line = h ? lineStep_.cx : lineStep_.cy;
    const int page = h ? pageStep_.cx : pageStep_.cy;
    switch (code) {
        case HostScrollCode::LineUp:
            return info.pos - line;
        case HostScrollCode::LineDown:
            return info.pos + line;
        case HostScrollCode::PageUp:
            return info.pos - page;
        case HostScrollCode::PageDown:
            return info.pos + page;
        case HostScrollCode::ThumbTrack:
            return trackPos;
        case HostScrollCode::Top:
            return info.min;
        case HostScrollCode::Bottom:
            return info.max;
        default:
            return info.pos;
    }
}

void VScrollWnd::OnHScroll(HostScrollCode code, int trackPos, HostWindow* bar) {
    // Only a null bar scrolls this window; a message that names a bar object goes to the base
    // alone.
    if (bar == nullptr) {
        ScrollBy(NewPosition(HostBar::Horizontal, code, trackPos) - GetHorzScrollPos(), 0);
    }
    HostWindow::OnHScroll(code, trackPos, bar);
}

void VScrollWnd::OnVScroll(HostScrollCode code, int trackPos, HostWindow* bar) {
    if (bar == nullptr) {
        ScrollBy(0, NewPosition(HostBar::Vertical, code, trackPos) - GetVertScrollPos());
    }
    HostWindow::OnVScroll(code, trackPos, bar);
}

bool VScrollWnd::OnMouseWheel(const HostMouse& mouse, int delta) {
    const uint32_t lines = HostMetrics::WheelScrollLines();
    // Only the sign of delta counts, not its size: 3 lines of 16 pixels move 48 per event. A step
    // of 0 leaves the event to the base.
    const int step = lines == HostMetrics::kWheelPageScroll
                         ? pageStep_.cy
                         : static_cast<int>(lines) * lineStep_.cy;
    int by = 0;
    if (delta < 0) {
        by = step;
    } else if (delta > 0) {
        by = -step;
    }
    if (by != 0) {
        ScrollBy(0, by);
        // The notch is used here; passed on, a scrolling parent would scroll too.
        return true;
    }
    return HostWindow::OnMouseWheel(mouse, delta);
}

void VScrollWnd::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    if (button != HostMouseButton::Middle) {
        HostWindow::OnMouseDown(button, mouse);
        return;
    }
    if ((mouse.flags & (HostModifiers::kShift | HostModifiers::kControl)) != 0) {
        HostWindow::OnMouseDown(button, mouse);
        return;
    }
    // Without a wheel the click ends here and the base does not get it.
    if (HostMetrics::Get(HostMetric::MouseWheelPresent) == 0) {
        return;
    }
    if (anchor_) {
        EndAnchor();
        return;
    }
    const uint32_t style = GetStyle();
    const bool h = (style & HostStyle::kHScroll) != 0;
    const bool v = (style & HostStyle::kVScroll) != 0;
    uint32_t kind = 0;
    if (h && v) {
        kind = MouseAnchorKind::kBoth;
    } else if (v) {
        kind = MouseAnchorKind::kVertical;
    } else if (h) {
        kind = MouseAnchorKind::kHorizontal;
    } else {
        HostWindow::OnMouseDown(button, mouse);
        return;
    }
    auto anchor = std::make_unique<MouseAnchorWnd>(mouse.point);
    anchor->SetCursorResource(kind);
    // The anchor stays local until it has started, so a failed start deletes it and anchor_
    // remains empty.
    if (!anchor->Start(*this)) {
        return;
    }
    anchor->ShowPopup();
    anchor_ = std::move(anchor);
}

bool VScrollWnd::PreTranslateInput(HostInput& input) {
    // A leaving anchor may still be held until its posted deletion, but gets no more input.
    if (anchor_ && !anchor_->IsLeaving() && anchor_->IsCreated() && anchor_->FilterInput(input)) {
        return true;
    }
    return HostWindow::PreTranslateInput(input);
}

void VScrollWnd::ReleaseAnchor(MouseAnchorWnd& anchor) {
    // The anchor is inside its own tick: it is deleted once that has returned.
    MouseAnchorWnd* released = &anchor;
    (void)HostMessageQueue::Instance().PostCall(Handle(), [this, released] {
        // By now the anchor may be gone or replaced, so the pointer is only compared, not
        // followed.
        if (anchor_.get() == released) {
            anchor_.reset();
        }
    });
}

void VScrollWnd::EndAnchor() {
    // OnDestroy and the destructor both come here; the later call finds no anchor and does
    // nothing.
    if (anchor_) {
        anchor_->Destroy();
        anchor_.reset();
    }
}
