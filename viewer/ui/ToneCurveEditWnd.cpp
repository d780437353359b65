// States of the editor: idle (the point under the mouse selected, the cursor telling what a
// press would do) -> a press on a point, or on the curve where it adds one -> dragging (the
// mouse captured, the point following it between its neighbours; an inner point taken out of the
// window is removed and put back at the mouse when it returns) -> the release, or the loss of the
// capture -> idle. The parent hears of the changes through kMsgToneCurveChanged.
#include "viewer/ui/ToneCurveEditWnd.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "host/qtdraw/HostCanvas.h"
#include "host/uicore/HostMessageQueue.h"
#include "imaging/XpPixmapDraw.h"
#include "imaging/XpPixmapResample.h"
#include "platform/XpSingleLock.h"
#include "viewer/FfViewEditToneCurve.h"

namespace {

using Point = XpToneCurve::Point;

// The distance a dragged point keeps from its neighbours' x.
constexpr double kLimitMargin = 0.001;
// The side and corner radius of a control point's square, and the pens, in the doubled drawing.
constexpr int kPointSide = 12;
constexpr int kPointRadius = 2;
constexpr int kCurvePen = 2;
constexpr int kDrawInset = 2;
constexpr XpColorRef kBlack = 0x000000;
constexpr XpColorRef kWhite = 0xFFFFFF;
constexpr XpColorRef kFrameGrey = 0x808080;

// The colour of a channel's curve: its own for the current channel, else lightened toward white.
XpColorRef CurveColor(const XpColor& color, bool current) {
    if (current) {
        return color.ToColorRef();
    }
    const auto light = [](int c) { return (c + 765) / 4; };
    return XpColor(light(color.GetRed()), light(color.GetGreen()), light(color.GetBlue()), 255)
        .ToColorRef();
}

// Where a curve position lies in the drawing rectangle (products truncated).
XpPoint ToDrawing(const XpRect& area, const Point& p) {
    const int w = area.GetWidth() - 1;
    const int h = area.GetHeight() - 1;
    return XpPoint(area.left + static_cast<int>(w * p.x), area.top + h - static_cast<int>(h * p.y));
}

// One channel's curve: the lead-in from the left edge, the Bezier chain, the lead-out to the
// right edge.
void DrawCurve(HostCanvas& canvas, const XpRect& area, const XpToneCurve& curve, XpColorRef color) {
    const std::vector<Point>& bezier = curve.GetBezierPoints();
    if (bezier.empty()) {
        return;
    }
    std::vector<XpPoint> points;
    points.reserve(bezier.size());
    for (const Point& p : bezier) {
        points.push_back(ToDrawing(area, p));
    }
    const XpPoint first = points.front();
    const XpPoint last = points.back();
    canvas.Line(XpPoint(area.left, first.y), first, color, kCurvePen);
    canvas.Bezier(points, color, kCurvePen);
    canvas.Line(last, XpPoint(area.left + area.GetWidth() - 1, last.y), color, kCurvePen);
}

void DrawControlPoints(HostCanvas& canvas, const XpRect& area, const XpToneCurve& curve,
                       int selected) {
    for (int i = 0; i < curve.GetPointCount(); ++i) {
        const XpPoint c = ToDrawing(area, *curve.GetPoint(i));
        const XpRect square(c.x - kPointSide / 2, c.y - kPointSide / 2, c.x + kPointSide / 2,
                            c.y + kPointSide / 2);
        canvas.RoundRect(square, kPointRadius, i == selected ? kBlack : kWhite, kBlack, 1);
    }
}

}  // namespace

ToneCurveEditWnd::ToneCurveEditWnd(FfViewEditToneCurve& controller) : controller_(controller) {}

ToneCurveEditWnd::~ToneCurveEditWnd() {
    Destroy();
}

bool ToneCurveEditWnd::ToCurve(HostPoint point, XpToneCurve::Point* curve) const {
    const HostRect client = GetClientRect();
    const int w = client.Width();
    const int h = client.Height();
    if (w < 2 || h < 2) {
        return false;
    }
    curve->x = std::clamp(static_cast<double>(point.x - client.left) / (w - 1), 0.0, 1.0);
    curve->y = std::clamp(1.0 - static_cast<double>(point.y - client.top) / (h - 1), 0.0, 1.0);
    return true;
}

bool ToneCurveEditWnd::Inside(HostPoint point) const {
    return GetClientRect().Contains(point);
}

int ToneCurveEditWnd::OnCreate() {
    cursors_[static_cast<size_t>(CursorKind::Arrow)] = HostCursor(HostCursorShape::Arrow);
    cursors_[static_cast<size_t>(CursorKind::OverPoint)] =
        HostCursor::FromResource(kCursorOverPointId);
    cursors_[static_cast<size_t>(CursorKind::Dragging)] =
        HostCursor::FromResource(kCursorDraggingId);
    cursors_[static_cast<size_t>(CursorKind::OverCurve)] =
        HostCursor::FromResource(kCursorOverCurveId);
    const HostRect client = GetClientRect();
    // A window too small for a canvas still works; it shows white.
    (void)controller_.CreateCanvas(client.Width() * 2, client.Height() * 2);
    controller_.UpdateHistograms();
    return 0;
}

void ToneCurveEditWnd::OnDestroy() {
    KillTimer(kDragTimerId);
    HostWindow::OnDestroy();
}

void ToneCurveEditWnd::SetLimits(const XpToneCurve& curve, int index) {
    const int last = curve.GetPointCount() - 1;
    leftLimit_ = index > 0 ? curve.GetPoint(index - 1)->x : 0.0;
    rightLimit_ = index < last ? curve.GetPoint(index + 1)->x : 1.0;
    endPoint_ = index == 0 || index == last;
}

double ToneCurveEditWnd::HoldBetweenLimits(double x) const {
    const double low = leftLimit_ + kLimitMargin;
    const double high = rightLimit_ - kLimitMargin;
    if (low > high) {
        // Neighbours closer than twice the margin: the middle between them.
        return (leftLimit_ + rightLimit_) / 2;
    }
    return std::clamp(x, low, high);
}

void ToneCurveEditWnd::SetCursorKind(CursorKind kind) {
    cursorKind_ = kind;
    HostCursor::Set(cursors_[static_cast<size_t>(kind)]);
}

void ToneCurveEditWnd::RestartTimer() {
    SetTimer(kDragTimerId, kDragTimerMs);
}

void ToneCurveEditWnd::PostChanged() {
    if (HostWindow* parent = GetParent()) {
        (void)HostMessageQueue::Instance().Post(parent->Handle(), kMsgToneCurveChanged);
    }
}

void ToneCurveEditWnd::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    Point p;
    if (button != HostMouseButton::Left || dragging_ || !Inside(mouse.point) ||
        !ToCurve(mouse.point, &p)) {
        return;
    }
    XpSingleLock lock(&controller_.GetLock());
    ToneCurveChannel* channel = controller_.GetCurrentCurve();
    if (channel == nullptr) {
        return;
    }
    int index = channel->curve.FindPoint(p);
    if (index < 0) {
        if (!channel->curve.IsNearCurve(p)) {
            return;
        }
        index = channel->curve.AddPoint(p);
    }
    SetCapture();
    dragging_ = true;
    selected_ = index;
    RestartTimer();
    SetLimits(channel->curve, index);
    SetCursorKind(CursorKind::Dragging);
    Invalidate();
}

void ToneCurveEditWnd::OnMouseMove(const HostMouse& mouse) {
    Point p;
    if (mouse.point == lastMouse_ || !ToCurve(mouse.point, &p)) {
        return;
    }
    XpSingleLock lock(&controller_.GetLock());
    ToneCurveChannel* channel = controller_.GetCurrentCurve();
    if (channel == nullptr) {
        return;
    }
    XpToneCurve& curve = channel->curve;
    const bool inside = Inside(mouse.point);
    if (dragging_ && selected_ >= 0) {
        if (endPoint_ || inside) {
            curve.SetPoint(selected_, Point{HoldBetweenLimits(p.x), p.y});
        } else {
            curve.RemovePoint(selected_);
            selected_ = -1;
        }
        Invalidate();
        RestartTimer();
    } else if (dragging_) {
        if (inside) {
            selected_ = curve.AddPoint(Point{HoldBetweenLimits(p.x), p.y});
            SetLimits(curve, selected_);
            Invalidate();
            RestartTimer();
        }
    } else if (inside) {
        const int under = curve.FindPoint(p);
        if (under != selected_) {
            selected_ = under;
            Invalidate();
        }
        if (selected_ >= 0) {
            cursorKind_ = CursorKind::OverPoint;
        } else if (curve.IsNearCurve(p)) {
            cursorKind_ = CursorKind::OverCurve;
        } else {
            cursorKind_ = CursorKind::Arrow;
        }
    }
    SetCursorKind(cursorKind_);
    lastMouse_ = mouse.point;
}

void ToneCurveEditWnd::EndDrag() {
    dragging_ = false;
    KillTimer(kDragTimerId);
    PostChanged();
    SetCursorKind(CursorKind::OverPoint);
}

void ToneCurveEditWnd::OnMouseUp(HostMouseButton button, const HostMouse& /*mouse*/) {
    if (button != HostMouseButton::Left || !dragging_) {
        return;
    }
    // The drag ends before the capture goes, so that OnCaptureLost finds nothing to end.
    EndDrag();
    ReleaseCapture();
}

void ToneCurveEditWnd::OnCaptureLost() {
    // Another window took the mouse in the middle of a drag: the drag ends as at a release.
    if (dragging_) {
        EndDrag();
    }
}

void ToneCurveEditWnd::OnTimer(uint32_t id) {
    if (id != kDragTimerId) {
        HostWindow::OnTimer(id);
        return;
    }
    KillTimer(kDragTimerId);
    PostChanged();
}

void ToneCurveEditWnd::OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) {
    Point p;
    if (button != HostMouseButton::Left || !ToCurve(mouse.point, &p)) {
        return;
    }
    XpSingleLock lock(&controller_.GetLock());
    ToneCurveChannel* channel = controller_.GetCurrentCurve();
    if (channel == nullptr) {
        return;
    }
    const int index = channel->curve.FindPoint(p);
    if (index <= 0 || index >= channel->curve.GetPointCount() - 1) {
        return;
    }
    channel->curve.RemovePoint(index);
    selected_ = -1;
    Invalidate();
    PostChanged();
}

bool ToneCurveEditWnd::OnSetCursor(const HostHitArea& /*area*/) {
    HostCursor::Set(cursors_[static_cast<size_t>(cursorKind_)]);
    return true;
}

bool ToneCurveEditWnd::OnEraseBackground(HostCanvas& /*canvas*/) {
    return true;
}

bool ToneCurveEditWnd::PrepareBuffers(int width, int height) {
    if (!doubled_ || doubled_->GetWidth() != width * 2 || doubled_->GetHeight() != height * 2) {
        doubled_ = XpSharedPtr<XpPixmapBase>(XpMakeShared<XpPixmapBgr24NoHandle>());
        if (doubled_->Create(width * 2, height * 2) != kXpOk) {
            doubled_ = XpSharedPtr<XpPixmapBase>();
            return false;
        }
    }
    if (!reduced_ || reduced_->GetWidth() != width || reduced_->GetHeight() != height) {
        reduced_ = XpSharedPtr<XpPixmapBase>(XpMakeShared<XpPixmapBgr24NoHandle>());
        if (reduced_->Create(width, height) != kXpOk) {
            reduced_ = XpSharedPtr<XpPixmapBase>();
            return false;
        }
    }
    return true;
}

void ToneCurveEditWnd::OnPaint(HostCanvas& canvas) {
    const HostRect client = GetClientRect();
    const int w = client.Width();
    const int h = client.Height();
    const XpRect frame(client.left, client.top, client.right, client.bottom);
    if (w < 2 || h < 2 || !PrepareBuffers(w, h)) {
        canvas.FrameRect(frame, kFrameGrey);
        return;
    }
    {
        const std::unique_ptr<HostCanvas> doubled = HostCanvas::ForPixmap(*doubled_);
        if (!doubled) {
            canvas.FrameRect(frame, kFrameGrey);
            return;
        }
        XpSingleLock lock(&controller_.GetLock());
        const XpSharedPtr<XpPixmapBase> background = controller_.GetCanvas();
        if (background && !background->IsEmpty()) {
            XpPixmapDrawToDC(*doubled, 0, 0, background->GetWidth(), background->GetHeight(),
                             background, 0, 0, background->GetWidth(), background->GetHeight(),
                             kXpDrawNearest, kXpDrawNearest);
        } else {
            doubled->FillRect(XpRect(0, 0, w * 2, h * 2), kWhite);
        }
        const XpRect area(kDrawInset, kDrawInset, w * 2 - kDrawInset, h * 2 - kDrawInset);
        const ToneCurveChannel* current = controller_.GetCurrentCurve();
        for (int i = controller_.GetChannelCount() - 1; i >= 0; --i) {
            const ToneCurveChannel* channel = controller_.GetChannelAt(i);
            DrawCurve(*doubled, area, channel->curve,
                      CurveColor(channel->color, channel == current));
        }
        if (current != nullptr) {
            DrawControlPoints(*doubled, area, current->curve, selected_);
        }
    }
    // The reduction to the client size, by the resampler of XpPixmapResize, into the kept
    // picture rather than in place, so that no paint allocates.
    if (XpPixmapResampleInto(*reduced_, *doubled_) != kXpOk) {
        canvas.FrameRect(frame, kFrameGrey);
        return;
    }
    if (const std::unique_ptr<HostCanvas> reduced = HostCanvas::ForPixmap(*reduced_)) {
        reduced->FrameRect(XpRect(0, 0, w, h), kFrameGrey);
    }
    XpPixmapDrawToDC(canvas, client.left, client.top, w, h, reduced_, 0, 0, w, h, kXpDrawNearest,
                     kXpDrawNearest);
}
