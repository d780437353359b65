// The content view window's part of the slide show: its bar, which slides out with the pointer
// once the pointer rests, and its context menu.
#include "viewer/ui/ContentViewWindow.h"

#include <cstdlib>

#include "host/ui/HostApplication.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostInputState.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostMenu.h"
#include "host/uicore/HostResourceLibrary.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/ui/DlgSlideShowController.h"
#include "viewer/ui/ISlideShowControllerTarget.h"

bool ContentViewWindow::IsBarAutoHidden() const {
    // A bar that is not created counts as not hidden, so callers must ask before they close it or
    // the cursor stays off.
    return slideShowBar_->IsCreated() && slideShowBar_->IsAutoHidden();
}

void ContentViewWindow::ShowSlideShowController() {
    if (!slideShowBar_->Open()) {
        return;
    }
    previousCursor_ = currentCursor_ = HostInputState::CursorPosition();
    idleTicks_ = 0;
    hideTimerRunning_ = SetTimer(kTimerHide, kHideTickMs);
}

void ContentViewWindow::HideSlideShowController() {
    (void)KillTimer(kTimerHide);
    hideTimerRunning_ = false;
    if (IsBarAutoHidden()) {
        (void)HostCursor::ShowCursor(true);
    }
    slideShowBar_->Close();
}

void ContentViewWindow::WakeBar(HostPoint cursor, bool show) {
    if (!slideShowBar_->IsCreated()) {
        return;
    }
    // Stored even while the bar is out, because OnHideTimer compares this point with the previous
    // tick's to tell whether the pointer moved.
    currentCursor_ = cursor;
    if (!slideShowBar_->IsAutoHidden()) {
        return;
    }
    // Each axis is tested alone: from a rest at (200, 200), a pointer at (210, 210) leaves the bar
    // hidden and one at (211, 200) brings it out.
    if (show) {
        // A move of more than ten pixels from where the pointer rested.
        if (std::abs(cursor.x - previousCursor_.x) <= kWakeDistance &&
            std::abs(cursor.y - previousCursor_.y) <= kWakeDistance) {
            return;
        }
        slideShowBar_->SetAutoHidden(false);
    }
    (void)HostCursor::ShowCursor(true);
    // The timer stopped when the bar hid. Without `show` only the cursor returns; the rest point
    // follows the pointer and later distances are measured from there.
    if (!hideTimerRunning_) {
        previousCursor_ = cursor;
        if (show) {
            idleTicks_ = 0;
            hideTimerRunning_ = SetTimer(kTimerHide, kHideTickMs);
        }
    }
}

void ContentViewWindow::OnHideTimer() {
    const HostPoint now = HostInputState::CursorPosition();
    // One failed condition resets the count, so the ticks of rest must be consecutive. `now`
    // serves only the test against the bar's own rectangle.
    const bool rested = currentCursor_ == previousCursor_ &&
                        !slideShowBar_->GetWindowRect().Contains(now) &&
                        slideShowBar_->CanAutoHide() && !menuOpen_;
    if (rested) {
        if (++idleTicks_ >= kRestedTicks) {
            (void)KillTimer(kTimerHide);
            hideTimerRunning_ = false;
            idleTicks_ = 0;
            slideShowBar_->SetAutoHidden(true);
            // ShowCursor keeps a count and hides the pointer below zero. The loop takes it from
            // zero or above to -1, so a single ShowCursor(true) shows it again.
            while (HostCursor::ShowCursor(false) >= 0) {
            }
        }
    } else {
        idleTicks_ = 0;
    }
    previousCursor_ = currentCursor_;
}

void ContentViewWindow::OnTimer(uint32_t id) {
    if (id == kTimerHide) {
        OnHideTimer();
        return;
    }
    VScrollWnd::OnTimer(id);
}

void ContentViewWindow::ShowContextMenu() {
    HostApplication* application = HostApplication::Instance();
    HostMenu menu;
    if (!slideShowBar_->IsCreated() || target_ == nullptr || application == nullptr ||
        !application->Resources().LoadMenu(kMenuSlideShow, menu) || menu.SubMenuAt(0) == nullptr) {
        return;
    }
    HostMenu& popup = *menu.SubMenuAt(0);
    const bool playing = (ControllerState() & kFfStatePlaying) != 0;
    // The command that matches the present state is dropped: Play while playing, Pause otherwise.
    const int position = popup.PositionOf(playing ? kCmdSlideShowPlay : kCmdSlideShowPause);
    if (position >= 0) {
        popup.Remove(position);
    }
    // Timer ticks can arrive while the menu is tracked; the flag keeps the bar from hiding
    // meanwhile.
    menuOpen_ = true;
    const HostPoint at = HostInputState::CursorPosition();
    const uint32_t command = popup.Track(HostTrack::kRightButton, at, nullptr, Handle());
    menuOpen_ = false;
    if (command != 0) {
        OnCommand(command, HostNotify::kMenu, nullptr);
    }
}

void ContentViewWindow::OnDestroy() {
    // The cursor count outlives the window, so a hidden pointer is restored before the bar closes.
    if (IsBarAutoHidden()) {
        (void)HostCursor::ShowCursor(true);
    }
    (void)KillTimer(kTimerHide);
    hideTimerRunning_ = false;
    slideShowBar_->Close();
    VScrollWnd::OnDestroy();
}
