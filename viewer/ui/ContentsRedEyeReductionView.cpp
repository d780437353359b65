/*
 * Draws the controller's picture scaled and scrolled, and turns mouse drags into scrolling or into
 * a correction at an image point. UpdateLayout derives the shown size, the margins and the scroll
 * bars from the fit or the zoom; painting, hit tests and mouse conversion all read these, so it
 * has to run after a change of size or zoom. A press records the scroll position and the point,
 * moves scroll relative to that record, and the release either marks or just ends the drag. After
 * a correction the pixmap is fetched from the controller again.
 */
#include "viewer/ui/ContentsRedEyeReductionView.h"

#include <algorithm>

#include "host/qtdraw/HostCanvas.h"
#include "host/uicore/HostMessageQueue.h"
#include "imaging/XpPixmapDraw.h"
#include "platform/XpRectTemplate.h"
#include "viewer/FfContentsViewerController.h"

ContentsRedEyeReductionView::ContentsRedEyeReductionView(FfContentsViewerController* controller)
    : VScrollWnd(true), controller_(controller) {
    if (controller_ != nullptr) {
        pixmap_ = controller_->GetPixmap(false);
    }
}

ContentsRedEyeReductionView::~ContentsRedEyeReductionView() {
    // Destroyed here, while the members and this class's overrides still exist for messages that
    // arrive during the destruction.
    Destroy();
}

bool ContentsRedEyeReductionView::Create(HostWindow& parent) {
    HostWaitCursor wait;
    moveCursor_ = HostCursor::FromResource(kCursorMoveId);
    grabCursor_ = HostCursor::FromResource(kCursorGrabId);
    markCursor_ = HostCursor::FromResource(kCursorMarkId);
    HostCreateParams params;
    params.parent = &parent;
    params.rect = {0, 0, 100, 100};
    params.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kClientEdge;
    params.controlId = kControlId;
    return VScrollWnd::Create(params);
}

void ContentsRedEyeReductionView::SetFit(bool fit) {
    if (fit == fit_) {
        return;
    }
    fit_ = fit;
    // Switching off needs no layout, as zoom_ already holds the scale of the last fit.
    if (fit_) {
        UpdateLayout();
        Invalidate(nullptr, true);
    }
}

void ContentsRedEyeReductionView::GetViewCenter(double* x, double* y) const {
    const HostRect client = GetClientRect();
    const HostPoint scroll = GetScrollPosition();
    *x = client.Width() < display_.cx ? scroll.x + client.Width() * 0.5 : display_.cx * 0.5;
    *y = client.Height() < display_.cy ? scroll.y + client.Height() * 0.5 : display_.cy * 0.5;
}

// The zoom must be positive, since later calls divide by it. Switch the fit off first: with fit_
// set, UpdateLayout replaces zoom_ by the fit's scale.
void ContentsRedEyeReductionView::SetZoom(double zoom) {
    if (zoom == zoom_) {
        return;
    }
    double centerX = 0;
    double centerY = 0;
    // Read before UpdateLayout changes the shown size. With a client 400 wide, scroll 100 and zoom
    // 1 the centre is 300; at zoom 2 it lies at 600, and the scroll position becomes 600 - 200 =
    // 400.
    GetViewCenter(&centerX, &centerY);
    const double old = zoom_;
    zoom_ = zoom;
    UpdateLayout();
    const HostRect client = GetClientRect();
    const auto position = [&](double center, int clientSize, int contentSize) {
        if (contentSize <= clientSize) {
            return 0;
        }
        return static_cast<int>(center / old * zoom_ - clientSize * 0.5 + 0.5);
    };
    SetScrollPosition({position(centerX, client.Width(), display_.cx),
                       position(centerY, client.Height(), display_.cy)});
    Invalidate();
}

void ContentsRedEyeReductionView::UpdateLayout() {
    if (!IsCreated()) {
        return;
    }
    const HostRect view = GetViewRect();
    const FfRect source = controller_ != nullptr ? controller_->GetDisplayRect() : FfRect();
    const int w = source.GetWidth();
    const int h = source.GetHeight();
    int32_t width = 0;
    int32_t height = 0;
    if (fit_) {
        XpFitSizeInside(w, h, view.Width(), view.Height(), width, height);
        if (w > 0 && width > 0) {
            // The scale follows from the rounded width: a picture 2000 wide shown 500 wide gives
            // 0.25. An empty picture leaves the old zoom.
            zoom_ = static_cast<double>(width) / w;
        }
    } else {
        width = static_cast<int32_t>(w * zoom_);
        height = static_cast<int32_t>(h * zoom_);
    }
    display_ = {width, height};
    UpdateScrollBars(display_, {view.Width(), view.Height()},
                     {view.Width() / 10, view.Height() / 10});
    // Read after the scroll bars are updated, as their coming or going changes the client area. A
    // client 500 wide and a picture 300 wide give a margin of 100; a larger picture gets 0.
    const HostRect client = GetClientRect();
    marginX_ = client.Width() >= width ? (client.Width() - width) / 2 : 0;
    marginY_ = client.Height() >= height ? (client.Height() - height) / 2 : 0;
}

// The layout is not recomputed, so this suits a picture whose display rectangle keeps its size.
void ContentsRedEyeReductionView::Refresh() {
    if (controller_ != nullptr) {
        pixmap_ = controller_->GetPixmap(false);
    }
    Invalidate();
}

// OnPaint covers the whole client area, so erasing first would only flicker.
bool ContentsRedEyeReductionView::OnEraseBackground(HostCanvas& /*canvas*/) {
    return true;
}

void ContentsRedEyeReductionView::OnPaint(HostCanvas& canvas) {
    const HostPoint scroll = GetScrollPosition();
    canvas.SetOrigin(XpPoint(-scroll.x, -scroll.y));
    if (pixmap_ && controller_ != nullptr) {
        const FfRect source = controller_->GetDisplayRect();
        XpPixmapDrawToDC(canvas, marginX_, marginY_, display_.cx, display_.cy, pixmap_, source.left,
                         source.top, source.GetWidth(), source.GetHeight(), kXpDrawBoxThenBilinear,
                         kXpDrawNearest);
        // The picture's area leaves the clip so that the black fill cannot cover it. The fill uses
        // client coordinates, hence the origin's reset before it.
        canvas.ExcludeClip(
            XpRect(marginX_, marginY_, marginX_ + display_.cx, marginY_ + display_.cy));
    }
    canvas.SetOrigin(XpPoint(0, 0));
    const HostRect client = GetClientRect();
    canvas.FillRect(XpRect(client.left, client.top, client.right, client.bottom), 0x000000);
}

void ContentsRedEyeReductionView::OnSize(HostSizeKind kind, int cx, int cy) {
    VScrollWnd::OnSize(kind, cx, cy);
    if (cx > 0 && cy > 0) {
        UpdateLayout();
    }
}

bool ContentsRedEyeReductionView::OnSetCursor(const HostHitArea& area) {
    if (area.hit != HostHitArea::kClient) {
        return VScrollWnd::OnSetCursor(area);
    }
    HostCursor::Set(mode_ == kModeMove ? moveCursor_ : markCursor_);
    return true;
}

HostPoint ContentsRedEyeReductionView::ToContent(HostPoint client) const {
    const HostPoint scroll = GetScrollPosition();
    return {client.x + scroll.x - marginX_, client.y + scroll.y - marginY_};
}

bool ContentsRedEyeReductionView::InContent(HostPoint content) const {
    return content.x >= 0 && content.y >= 0 && content.x < display_.cx && content.y < display_.cy;
}

void ContentsRedEyeReductionView::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    if (button != HostMouseButton::Left) {
        VScrollWnd::OnMouseDown(button, mouse);
        return;
    }
    SetFocus();
    if (!InContent(ToContent(mouse.point))) {
        return;
    }
    pressScroll_ = GetScrollPosition();
    // The margins are taken off here and again in OnMouseMove, so both points are in the same
    // terms.
    pressPoint_ = {mouse.point.x - marginX_, mouse.point.y - marginY_};
    dragging_ = true;
    SetCapture();
    if (mode_ == kModeMove) {
        HostCursor::Set(grabCursor_);
    }
}

void ContentsRedEyeReductionView::OnMouseMove(const HostMouse& mouse) {
    if (!dragging_ || mode_ != kModeMove) {
        return;
    }
    const HostRect client = GetClientRect();
    const auto position = [](int wanted, int contentSize, int clientSize) {
        return std::max(0, std::min(wanted, contentSize - clientSize - 1));
    };
    // Measured from the press, not from the last move, so clamping at an edge adds no drift:
    // scroll 100, pressed at 300 and now at 250, gives 150.
    const int x = pressScroll_.x + pressPoint_.x - (mouse.point.x - marginX_);
    const int y = pressScroll_.y + pressPoint_.y - (mouse.point.y - marginY_);
    SetScrollPosition(
        {position(x, display_.cx, client.Width()), position(y, display_.cy, client.Height())});
    Invalidate(nullptr, true);
    HostCursor::Set(grabCursor_);
}

void ContentsRedEyeReductionView::OnMouseUp(HostMouseButton button, const HostMouse& mouse) {
    if (button != HostMouseButton::Left || !dragging_) {
        return;
    }
    const HostRect client = GetClientRect();
    const HostPoint content = ToContent(mouse.point);
    // A release off the picture or outside the view marks nothing, which lets the user drag away
    // to cancel.
    if (mode_ == kModeMark && client.Contains(mouse.point) && InContent(content)) {
        MarkAt(content);
    }
    // The capture's loss ends the drag and repaints.
    ReleaseCapture();
    dragging_ = false;
}

void ContentsRedEyeReductionView::MarkAt(HostPoint content) {
    if (controller_ == nullptr) {
        return;
    }
    const FfRect source = controller_->GetDisplayRect();
    // Content pixels go back to image pixels, then move by the display rectangle's corner: at zoom
    // 0.25 with source.left 20, content x 100 becomes 20 + 400 = 420.
    const double r = 1.0 / zoom_;
    const XpPointTemplate<int32_t> point(source.left + static_cast<int32_t>(content.x * r),
                                         source.top + static_cast<int32_t>(content.y * r));
    {
        HostWaitCursor wait;
        (void)controller_->ReduceRedEye(point);
    }
    pixmap_ = controller_->GetPixmap(false);
    Invalidate();
    if (HostWindow* parent = GetParent()) {
        (void)HostMessageQueue::Instance().Post(parent->Handle(), HostMsg::kUpdateControls, 0, 0);
    }
}

// Also reached when another window takes the capture, so a drag cannot continue without it.
void ContentsRedEyeReductionView::OnCaptureLost() {
    dragging_ = false;
    Invalidate();
    UpdateNow();
    VScrollWnd::OnCaptureLost();
}
