/*
 * Shows a picture or a movie in a scrolling window and turns mouse and key input into scrolling,
 * slide-show steps or a request to close. Painting and layout belong to one exchangeable painter,
 * chosen from the controller's state whenever content is set; the new painter takes over the view
 * settings of the old before it replaces it. There is a painter from construction on, so the
 * methods use it without a check. The viewer window and the target, by contrast, can be null: the
 * state then counts as 0, commands go only to the base class and no close request is posted.
 */
#include "viewer/ui/ContentViewWindow.h"

#include <utility>

#include "host/ui/HostCursor.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostKeys.h"
#include "host/uicore/HostMessageQueue.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/ui/DlgSlideShowController.h"
#include "viewer/ui/ISlideShowControllerTarget.h"

ContentViewWindow::ContentViewWindow()
    : VScrollWnd(true),
      painter_(std::make_unique<ContentViewWindowPainterNull>(*this)),
      slideShowBar_(std::make_unique<DlgSlideShowController>(*this)) {}

ContentViewWindow::~ContentViewWindow() {
    // The window is destroyed here, while the painter and the bar still exist: members go only
    // after this body has run.
    Destroy();
}

void ContentViewWindow::AttachViewer(HostWindow* viewer, ISlideShowControllerTarget* target) {
    viewer_ = viewer;
    // A null viewer detaches the target too, whatever was passed for it, and the bar below is
    // given the same result.
    target_ = viewer != nullptr ? target : nullptr;
    slideShowBar_->SetTarget(target_);
}

// 0 has none of the state bits that InstallFor tests, so without a controller or a placeholder the
// null painter is chosen.
int32_t ContentViewWindow::ControllerState() const {
    FfContentsViewerController* controller = target_ ? target_->GetController() : nullptr;
    return controller ? controller->GetState() : 0;
}

void ContentViewWindow::SetContent(const XpSharedPtr<XpPixmapBase>& pixmap, bool reduced, int width,
                                   int height, int aspectX, int aspectY) {
    InstallFor(ControllerState(), target_ ? target_->GetPlaceholderKind() : 0, pixmap, reduced,
               width, height, aspectX, aspectY);
}

void ContentViewWindow::SetContentForTesting(int32_t state, int placeholderKind,
                                             const XpSharedPtr<XpPixmapBase>& pixmap, bool reduced,
                                             int width, int height, int aspectX, int aspectY) {
    InstallFor(state, placeholderKind, pixmap, reduced, width, height, aspectX, aspectY);
}

// The order of the tests decides. A placeholder with a picture wins over any state, and the still
// bit wins over the movie bit. A still without a picture falls through to the later branches and
// ends with the null painter unless the movie bit is set as well.
void ContentViewWindow::InstallFor(int32_t state, int placeholder,
                                   const XpSharedPtr<XpPixmapBase>& pixmap, bool reduced, int width,
                                   int height, int aspectX, int aspectY) {
    const bool hasPixmap = static_cast<bool>(pixmap);
    std::unique_ptr<ContentViewWindowPainter> next;
    if (placeholder != 0 && hasPixmap) {
        next = std::make_unique<ContentViewWindowPainterError>(*this, pixmap);
    } else if ((state & kFfStateStillPart) != 0 && hasPixmap) {
        next =
            std::make_unique<ContentViewWindowPainterStill>(*this, pixmap, reduced, width, height);
    } else if ((state & kFfStateMoviePart) != 0) {
        // A burst counts as a burst only inside the movie part and with a picture; without one it
        // gets the movie painter, which needs none.
        if ((state & kFfStateBurst) != 0 && hasPixmap) {
            next = std::make_unique<ContentViewWindowPainterMulti>(*this, pixmap, reduced, width,
                                                                   height);
        } else {
            next = std::make_unique<ContentViewWindowPainterMovie>(*this, width, height, aspectX,
                                                                   aspectY);
        }
    } else {
        next = std::make_unique<ContentViewWindowPainterNull>(*this);
    }
    // The settings have to be read before the assignment at the end, which deletes the old
    // painter.
    const XpRect visible = painter_->GetVisibleRect();
    next->SetDisplayMode(painter_->GetDisplayMode());
    next->SetZoom(painter_->GetZoom());
    next->SetVisibleRect(visible.left, visible.top, visible.right, visible.bottom);
    painter_ = std::move(next);
}

// Display mode and zoom survive for the next content, but the visible rectangle is not carried
// over as it is in InstallFor.
void ContentViewWindow::ClearContent() {
    auto next = std::make_unique<ContentViewWindowPainterNull>(*this);
    next->SetDisplayMode(painter_->GetDisplayMode());
    next->SetZoom(painter_->GetZoom());
    painter_ = std::move(next);
}

void ContentViewWindow::Relayout(bool invalidate) {
    painter_->Layout();
    if (invalidate) {
        Invalidate(nullptr, true);
    }
}

// The two scroll steps are a quarter and an eighth of the view, not of the content: a view of 800
// x 600 gives 200 x 150 and 100 x 75. The division drops fractions, so a side under eight pixels
// gives a step of 0.
void ContentViewWindow::SetContentSize(int width, int height) {
    const HostRect view = GetViewRectWithoutScrollBars();
    UpdateScrollBars({width, height}, {view.Width() / 4, view.Height() / 4},
                     {view.Width() / 8, view.Height() / 8});
}

void ContentViewWindow::FitContentSizeToView() {
    const HostRect view = GetViewRect();
    SetContentSize(view.Width(), view.Height());
}

// The painter is not told of the new position; a caller has to pass it on with OnScrolled, as
// OnMouseMove does.
void ContentViewWindow::ScrollToPosition(int x, int y) {
    SetHorzScrollPos(x, true);
    SetVertScrollPos(y, true);
}

void ContentViewWindow::ScrollBy(int dx, int dy) {
    VScrollWnd::ScrollBy(dx, dy);
    // The positions are read back instead of adding dx and dy, so the painter gets where the
    // scrolling really ended.
    painter_->OnScrolled(GetHorzScrollPos(), GetVertScrollPos());
}

int ContentViewWindow::OnCreate() {
    if (VScrollWnd::OnCreate() == -1) {
        return -1;
    }
    painter_->Layout();
    Invalidate(nullptr, true);
    return 0;
}

void ContentViewWindow::OnPaint(HostCanvas& canvas) {
    // The state is asked for at each paint, so it can be newer than the one the painter was chosen
    // by.
    painter_->Paint(canvas, ControllerState());
}

void ContentViewWindow::OnMouseDown(HostMouseButton button, const HostMouse& mouse) {
    if (button == HostMouseButton::Right && slideShowBar_->IsCreated()) {
        WakeBar(ClientToScreen(mouse.point), false);
        ShowContextMenu();
    }
    // Only a press on the displayed picture starts a drag. The capture keeps the moves coming when
    // the pointer leaves the window.
    if (button == HostMouseButton::Left &&
        painter_->GetDisplayRect().Contains(XpPoint(mouse.point.x, mouse.point.y))) {
        SetCapture();
        dragAnchor_ = mouse.point;
        dragging_ = true;
    }
    VScrollWnd::OnMouseDown(button, mouse);
}

void ContentViewWindow::OnMouseUp(HostMouseButton button, const HostMouse& mouse) {
    if (button == HostMouseButton::Left && dragging_) {
        // The flag goes down before the capture is released, so OnCaptureLost finds the drag
        // already over.
        dragging_ = false;
        ReleaseCapture();
    }
    VScrollWnd::OnMouseUp(button, mouse);
}

void ContentViewWindow::OnCaptureLost() {
    // Without this, a drag whose capture was taken away would go on scrolling with no button held.
    dragging_ = false;
    VScrollWnd::OnCaptureLost();
}

void ContentViewWindow::OnMouseDoubleClick(HostMouseButton button, const HostMouse& mouse) {
    if (button == HostMouseButton::Left) {
        PostCloseRequest();
    }
    VScrollWnd::OnMouseDoubleClick(button, mouse);
}

bool ContentViewWindow::OnKeyDown(HostKey key, HostModifiers modifiers) {
    if (key == HostKey::Escape) {
        PostCloseRequest();
    }
    return VScrollWnd::OnKeyDown(key, modifiers);
}

// The request is posted, not carried out at once, so the input handler that calls this can still
// finish with its base class call on a living window.
void ContentViewWindow::PostCloseRequest() {
    if (viewer_ != nullptr) {
        (void)HostMessageQueue::Instance().Post(viewer_->Handle(), kMsgContentViewCloseRequest, 0,
                                                0);
    }
}

void ContentViewWindow::OnMouseMove(const HostMouse& mouse) {
    WakeBar(ClientToScreen(mouse.point), true);
    if (dragging_ && painter_->CanDrag()) {
        const HostRect client = GetClientRect();
        const XpRect display = painter_->GetDisplayRect();
        const int sx = GetHorzScrollPos();
        const int sy = GetVertScrollPos();
        // The picture follows the pointer, so the position runs against it: at position 100, a
        // pointer going from 50 to 70 gives 80.
        int x = sx - (mouse.point.x - dragAnchor_.x);
        int y = sy - (mouse.point.y - dragAnchor_.y);
        // A picture narrower than the window stays at 0. There is no upper limit here; the
        // position is read back after scrolling instead.
        if (display.GetWidth() < client.Width() || x < 0) {
            x = 0;
        }
        if (display.GetHeight() < client.Height() || y < 0) {
            y = 0;
        }
        // The anchor moves along even when the scrolling is at its end, so turning back scrolls at
        // once.
        dragAnchor_ = mouse.point;
        ScrollToPosition(x, y);
        const int nx = GetHorzScrollPos();
        const int ny = GetVertScrollPos();
        painter_->OnScrolled(nx, ny);
        if (nx != sx || ny != sy) {
            Invalidate(nullptr, true);
        }
        HostCursor::Set(HostCursor(HostCursorShape::SizeAll));
    }
    VScrollWnd::OnMouseMove(mouse);
}

bool ContentViewWindow::OnMouseWheel(const HostMouse& mouse, int delta) {
    // The wheel is swallowed only when Ctrl is the sole flag; together with another flag it goes
    // on to the code below.
    if (mouse.flags == HostModifiers::kControl) {
        return true;
    }
    FfContentsViewerController* controller = target_ ? target_->GetController() : nullptr;
    // In a slide show the wheel changes the picture and does not scroll. A delta of 0 does nothing
    // but still counts as handled.
    if (controller != nullptr && controller->IsSlideShow()) {
        if (delta > 0) {
            target_->ShowPrevious();
        } else if (delta < 0) {
            target_->ShowNext();
        }
        return true;
    }
    return VScrollWnd::OnMouseWheel(mouse, delta);
}

void ContentViewWindow::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (target_ != nullptr) {
        switch (id) {
            // Play and pause share one toggle, so the result depends on the target's state and not
            // on which of the two was sent.
            case kCmdSlideShowPlay:
            case kCmdSlideShowPause:
                target_->TogglePlay();
                break;
            case kCmdSlideShowPrevious:
                target_->ShowPrevious();
                break;
            case kCmdSlideShowNext:
                target_->ShowNext();
                break;
            case kCmdSlideShowEnd:
                target_->EndSlideShow();
                break;
            default:
                break;
        }
    }
    VScrollWnd::OnCommand(id, code, from);
}
