/*
 * Keeps one bar rectangle, splitter_, and derives dragging, layout and painting from it. The left
 * edge is the position that gets chosen, by a drag or by SetSplitterLeft, and UpdateSplitterRect
 * computes the other three edges from it and the client size. After a move the order is fixed:
 * update the rectangle, let the subclass place its panes through RecalcLayout, then repaint. Mouse
 * capture spans a drag, and losing it ends the drag.
 */
#include "ui/DlgVerticalSplitter.h"

#include <algorithm>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostSysColor.h"
#include "host/uicore/HostDisplay.h"

namespace {

constexpr XpColorRef kWhite = 0x00FFFFFF;
constexpr int kGripSquares = 5;
constexpr int kGripSquare = 2;
constexpr int kGripStep = 4;
constexpr int kGripTopFromMiddle = 9;

XpRect ToXp(const HostRect& r) {
    return XpRect(r.left, r.top, r.right, r.bottom);
}

// One channel moved toward `to` by weight/256 of the way (arithmetic shift, as the bar's
// shades are defined).
int Toward(int from, int to, int weight) {
    // The shift rounds down for negative steps too: 240 toward 0 by 29 is -6960 >> 8 = -28, giving
    // 212, where a division would give 213.
    return from + (((to - from) * weight) >> 8);
}

// Red is in the low byte, then green, then blue. Weights up to 256 keep each channel between its
// two ends, so the results need no masking before they are joined.
XpColorRef Shade(XpColorRef face, XpColorRef to, int weight) {
    const int r = Toward(static_cast<int>(face & 0xFF), static_cast<int>(to & 0xFF), weight);
    const int g =
        Toward(static_cast<int>((face >> 8) & 0xFF), static_cast<int>((to >> 8) & 0xFF), weight);
    const int b =
        Toward(static_cast<int>((face >> 16) & 0xFF), static_cast<int>((to >> 16) & 0xFF), weight);
    return static_cast<XpColorRef>(r) | (static_cast<XpColorRef>(g) << 8) |
           (static_cast<XpColorRef>(b) << 16);
}

}  // namespace

DlgVerticalSplitter::DlgVerticalSplitter(uint32_t templateId)
    : HostDialog(templateId), cursor_(HostCursor::FromResource(kCursorSplitter)) {}

DlgVerticalSplitter::~DlgVerticalSplitter() = default;

XpColorRef DlgVerticalSplitter::BarColumnColor(XpColorRef face, int column) {
    switch (column) {
        case 0:
            return Shade(face, kWhite, 170);
        case 1:
            return Shade(face, kWhite, 29);
        case kBarWidth - 2:
            return Shade(face, 0, 29);
        case kBarWidth - 1:
            return Shade(face, 0, 54);
        default:
            return face;
    }
}

void DlgVerticalSplitter::SetSplitterLeft(int left) {
    splitter_.left = left;
    UpdateSplitterRect();
    RecalcLayout();
    Invalidate(nullptr, true);
}

// The order of the three steps decides which limit wins. In a client 350 wide, 300 is cut to 150
// and then raised to 200; in one 1000 wide, 900 becomes 800 and then 600. The right edge is stale
// until UpdateSplitterRect runs.
void DlgVerticalSplitter::ClampSplitter() {
    const HostRect client = GetClientRect();
    splitter_.left = std::min(splitter_.left, client.right - kMinFromRight);
    splitter_.left = std::max(splitter_.left, client.left + kMinFromLeft);
    splitter_.left = std::min(splitter_.left, client.left + kMaxFromLeft);
}

void DlgVerticalSplitter::UpdateSplitterRect() {
    const HostRect client = GetClientRect();
    splitter_.top = client.top + topMargin_;
    splitter_.bottom = client.bottom - bottomMargin_;
    splitter_.right = splitter_.left + kBarWidth;
}

void DlgVerticalSplitter::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    if (button == HostMouseButton::Left && splitter_.Contains(mouse.point)) {
        SetCapture();
        dragging_ = true;
        // Remembers where the bar was gripped so that it doesn't jump to the pointer: pressed at
        // 205 on a bar at 200, a move to 305 puts it at 300.
        grab_ = {mouse.point.x - splitter_.left, mouse.point.y - splitter_.top};
    }
    HostDialog::OnMouseDown(button, mouse);
}

void DlgVerticalSplitter::OnMouseMove(const HostMouse& mouse) {
    if (dragging_) {
        const int before = splitter_.left;
        splitter_.left = mouse.point.x - grab_.x;
        ClampSplitter();
        // Moves beyond a limit leave the clamped position unchanged and cost no layout. A stored
        // position outside the limits is pulled inside by the first move of a drag.
        if (splitter_.left != before) {
            UpdateSplitterRect();
            RecalcLayout();
            Invalidate(nullptr, false);
            // Painting at once lets the bar keep up with the pointer during a run of mouse moves.
            UpdateNow();
        }
    }
    HostDialog::OnMouseMove(mouse);
}

void DlgVerticalSplitter::OnMouseUp(HostMouseButton button, const HostMouse& mouse) {
    if (button == HostMouseButton::Left && HasCapture()) {
        ReleaseCapture();
        dragging_ = false;
    }
    HostDialog::OnMouseUp(button, mouse);
}

// Without this, a drag whose capture was taken away would go on with later moves, although the
// button's release might never arrive here.
void DlgVerticalSplitter::OnCaptureLost() {
    dragging_ = false;
    HostDialog::OnCaptureLost();
}

bool DlgVerticalSplitter::OnSetCursor(const HostHitArea& area) {
    const IHostDisplay* display = IHostDisplay::Installed();
    if (area.window == this && display != nullptr &&
        splitter_.Contains(ScreenToClient(display->CursorPosition()))) {
        HostCursor::Set(cursor_);
        return true;
    }
    return HostDialog::OnSetCursor(area);
}

// The left edge is neither clamped nor are the panes placed here; a subclass whose panes follow
// the dialog's size does that in its own override.
void DlgVerticalSplitter::OnSize(HostSizeKind kind, int cx, int cy) {
    HostDialog::OnSize(kind, cx, cy);
    UpdateSplitterRect();
    Invalidate(&splitter_, true);
    UpdateNow();
}

void DlgVerticalSplitter::OnPaint(HostCanvas& canvas) {
    DrawBar(canvas);
    // The bar is already drawn, so it is cut out of the clip to keep the background fill from
    // covering it.
    canvas.ExcludeClip(ToXp(splitter_));
    canvas.FillRect(ToXp(GetClientRect()), HostSysColor::ButtonFace);
}

void DlgVerticalSplitter::DrawBar(HostCanvas& canvas) const {
    // The bar starts with zero width and gets its real one from UpdateSplitterRect.
    if (splitter_.IsEmpty()) {
        return;
    }
    const XpColorRef face = HostSysColors::Get(HostSysColor::ButtonFace);
    for (int column = 0; column < splitter_.Width(); ++column) {
        const int x = splitter_.left + column;
        canvas.FillRect(XpRect(x, splitter_.top, x + 1, splitter_.bottom),
                        BarColumnColor(face, column));
    }
    // The grip: five squares down the middle, each with a white top-left pixel.
    const int left = (splitter_.left + splitter_.right) / 2 - kGripSquare / 2;
    // Five squares at steps of 4 take 4 x 4 + 2 = 18 pixels, so starting 9 above the middle
    // centres them: a middle of 200 gives tops from 191 to 207 and an end at 209.
    int top = (splitter_.top + splitter_.bottom) / 2 - kGripTopFromMiddle;
    for (int i = 0; i < kGripSquares; ++i, top += kGripStep) {
        canvas.FillRect(XpRect(left, top, left + kGripSquare, top + kGripSquare), kGripColor);
        canvas.FillRect(XpRect(left, top, left + 1, top + 1), kWhite);
    }
}
