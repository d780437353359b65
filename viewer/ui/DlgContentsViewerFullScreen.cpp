// The contents viewer's slide-show mode: the window loses its frame and covers its monitor, the
// film strip, the splitter and the tool-bar row are pushed out of it, the controller moves on by
// itself, and the window comes back as it was when the mode ends.
#include "viewer/ui/DlgContentsViewer.h"

#include "framework/XfStringsManager.h"
#include "host/ui/HostInstanceWindow.h"
#include "host/uicore/HostMessageQueue.h"
#include "ui/GripCtrl.h"
#include "ui/layout/SfDLExpansionLayout.h"
#include "ui/layout/SfDLHorizSplitLayout.h"
#include "viewer/ui/ContentViewWindow.h"
#include "viewer/ui/ContentsViewerThumbnailView.h"
#include "viewer/ui/DlgSlideShowController.h"

namespace {

// What the frame of the windowed viewer has and slide-show mode takes away; the window is then
// a frameless top level, which the window manager leaves undecorated.
constexpr uint32_t kFrameStyles =
    HostStyle::kCaption | HostStyle::kSysMenu | HostStyle::kResizable | HostStyle::kClientEdge;
// The root layout's expansion in slide-show mode: the splitter left, the tool-bar row above.
constexpr int kHiddenSplitter = 10;
constexpr int kHiddenToolRow = 44;

SfDLExpansionLayout* Expansion(const XpSharedPtr<SfDLItem>& item) {
    return dynamic_cast<SfDLExpansionLayout*>(item.get());
}

}  // namespace

void DlgContentsViewer::EnterFullScreen() {
    if (controller_->IsSlideShow()) {
        return;
    }
    controller_->SetSlideShow(true);
    savedPlacement_ = GetPlacement();
    savedSplitterPos_ = GetSplitterPos();
    const XpRect monitor = GetMonitorRect(false);
    UpdateUiState();

    splitLayout_->SetSplitPosition(0, false);
    if (SfDLExpansionLayout* root = Expansion(rootLayout_)) {
        root->SetExpansion(kHiddenSplitter, kHiddenToolRow, 0, 0);
    }
    (void)ModifyStyle(kFrameStyles, HostStyle::kPopup);
    Move(HostRect{monitor.left, monitor.top, monitor.right, monitor.bottom});
    HostInstanceWindow::BringForward(*this);
    (void)PostToWindow(kMsgShowSlideShowBar);

    const int32_t state = State();
    if ((state & kFfStateStillPart) != 0 || placeholderKind_ != 0) {
        (void)controller_->ShowByLocation(controller_->GetCurrentContents()->GetLocation());
    } else if (state == 0x120 || state == 0x160 || state == 0x1A0) {
        (void)controller_->StopMovieOrRestart();
    } else if ((state & (kFfStateMoviePart | kFfStateBurst)) != 0) {
        UpdatePlaybackDisplay();
    }
    SetText(XfGetString(u"Strings/ApplicationName").GetView());
    UpdateKeepAwake(false);
}

void DlgContentsViewer::LeaveFullScreen() {
    if (!controller_->IsSlideShow()) {
        return;
    }
    (void)KillTimer(kTimerAdvance);
    controller_->SetSlideShow(false);
    (void)controller_->ShowStillPart(false);

    SetText(savedTitle_);
    contentView_->HideSlideShowController();
    (void)ModifyStyle(HostStyle::kPopup, kFrameStyles);
    splitLayout_->SetSplitPosition(savedSplitterPos_, false);
    if (SfDLExpansionLayout* root = Expansion(rootLayout_)) {
        root->SetExpansion(0, 0, 0, 0);
    }
    SetPlacement(savedPlacement_);
    const HostRect client = GetClientRect();
    ApplyLayout(client.Width(), client.Height());

    UpdateUiState();
    contentView_->Relayout(true);
    PlaceVideo();
    HostInstanceWindow::BringForward(*this);
    SelectCurrentInFilmStrip();
    if (volumeSlider_ != nullptr) {
        volumeSlider_->SetFocus();
    }

    const int32_t state = State();
    if ((state & kFfStateMoviePart) != 0) {
        SeekMovie(0, true);
        try {
            moviePlayer_.Stop();
        } catch (const SfDSFilterGraphManagerException&) {
        }
    } else if ((state & kFfStateBurst) != 0) {
        SeekMultiFrame(0, true);
    }
    SetPlayButtonImage(kPlayImageIdle);
    UpdatePlaybackDisplay();
    UpdateKeepAwake(false);
}

void DlgContentsViewer::OnFullScreen() {
    if (!IsIdle()) {
        return;
    }
    if (controller_->IsSlideShow()) {
        EndSlideShow();
        return;
    }
    // Dropped edits are reverted as the revert command does.
    if (IsButtonEnabled(kBtnFullScreen) && RequestAction(kActionFullScreen) == kFfSaveDiscarded) {
        OnRevertEdits();
    }
}

void DlgContentsViewer::EndSlideShow() {
    if (controller_->IsSlideShow()) {
        OnCancel();
    }
}

bool DlgContentsViewer::IsInResizeStrip(HostPoint point) const {
    if (!IsVisible() || !grip_ || !grip_->IsVisible()) {
        return false;
    }
    // The 2-pixel strips at the right and bottom edges of the client area beside the grip.
    const HostRect client = GetClientRect();
    const HostRect g = grip_->GetWindowRect();
    const HostPoint at = ScreenToClient(HostPoint{g.left, g.top});
    const HostRect right{client.right - 2, at.y, client.right, at.y + g.Height()};
    const HostRect bottom{at.x, client.bottom - 2, at.x + g.Width(), client.bottom};
    return right.Contains(point) || bottom.Contains(point);
}

bool DlgContentsViewer::BeginResizeAt(HostPoint point) {
    return IsInResizeStrip(point) &&
           BeginSystemResize(HostSizingEdge::kRight | HostSizingEdge::kBottom);
}

void DlgContentsViewer::ShowContextMenu() {
    contentView_->ShowContextMenu();
}

void DlgContentsViewer::PostToSlideShowBar(intptr_t wParam) {
    DlgSlideShowController* bar = contentView_->SlideShowBar();
    if (controller_->IsSlideShow() && bar != nullptr && bar->IsCreated()) {
        (void)HostMessageQueue::Instance().Post(bar->Handle(), DlgSlideShowController::kMsgUpdate,
                                                static_cast<uintptr_t>(wParam), 0);
    }
}

void DlgContentsViewer::UpdateSlideShowPlayButton() {
    DlgSlideShowController* bar = contentView_->SlideShowBar();
    if (controller_->IsSlideShow() && bar != nullptr && bar->IsCreated()) {
        bar->UpdatePlayButton();
    }
}

void DlgContentsViewer::RepositionSlideShowBar() {
    DlgSlideShowController* bar = contentView_->SlideShowBar();
    if (controller_->IsSlideShow() && bar != nullptr && bar->IsCreated()) {
        bar->Reposition();
    }
}
