// The contents viewer's commands, button states, busy handling and the messages of its adapter
// and film strip.
#include "viewer/ui/DlgContentsViewer.h"

#include <string>

#include "app/FlickerFreeToolBarCtrl.h"
#include "browser/core/browsers/BbBrowser.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfExtProgramList.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/uicore/HostResourceLibrary.h"
#include "imaging/XpPixmapDib.h"
#include "platform/XpFormat.h"
#include "platform/XpStringT.h"
#include "ui/GripCtrl.h"
#include "ui/layout/SfDLExpansionLayout.h"
#include "ui/layout/SfDLRoot.h"
#include "viewer/ui/ContentViewWindow.h"
#include "viewer/ui/ContentsViewerThumbnailView.h"
#include "viewer/ui/ContentsViewerUIAdapter.h"
#include "viewer/ui/ViewerToolTip.h"

namespace {

// The placeholder pictures of kinds 1 to 4.
constexpr const char16_t* kPlaceholderNames[] = {u"IconStillUnknown.bmp", u"IconStillBroken.bmp",
                                                 u"IconMovieUnknown.bmp", u"IconMovieBroken.bmp"};

// True only when every bit of `bits` is set. The `!= 0` tests elsewhere in the dialog ask for a
// single flag; this one is for combinations, such as burst and showing together.
bool Has(int32_t state, int32_t bits) {
    return (state & bits) == bits;
}

}  // namespace

// A placeholder on screen means there are no frames to step through, so a burst state counts only
// while placeholderKind_ is 0.
bool DlgContentsViewer::IsMultiPicture() {
    return (State() & kFfStateBurst) != 0 && placeholderKind_ == 0;
}

bool DlgContentsViewer::IsMultiStopped() {
    return Has(State(), kFfStateBurst | kFfStateShowing) && placeholderKind_ == 0;
}

// ---- busy ----

void DlgContentsViewer::BeginBusy() {
    Enable(false);
    HostCursor::BeginWait();
    busy_ = true;
}

void DlgContentsViewer::EndBusy() {
    // Callers may end a wait that was not begun; without this test EndWait would run without its
    // BeginWait.
    if (!busy_) {
        return;
    }
    // Cleared before Enable(true), because OnEnable disables the dialog again for as long as busy_
    // is set. In the other order the dialog would stay disabled.
    busy_ = false;
    Enable(true);
    HostCursor::EndWait();
}

bool DlgContentsViewer::IsIdle() const {
    // Both tests count: the window can be disabled without being busy, for instance under a modal
    // child. The command handlers ask this first and drop the command when it is false; they do
    // not queue it.
    return IsEnabled() && !busy_;
}

bool DlgContentsViewer::OnSetCursor(const HostHitArea& area) {
    const bool handled = HostDialog::OnSetCursor(area);
    if (busy_ && !HostCursor::IsWaiting()) {
        HostCursor::BeginWait();
        HostCursor::EndWait();
    }
    return handled;
}

void DlgContentsViewer::OnEnable(bool enabled) {
    HostDialog::OnEnable(enabled);
    // Enabling the window from elsewhere during a wait, as a closing modal child does, is undone
    // at once. The nested Enable(false) comes back here with `enabled` false, which ends the
    // recursion.
    if (enabled && busy_) {
        Enable(false);
    }
}

// ---- actions ----

int32_t DlgContentsViewer::RequestAction(int action) {
    // One action waits at a time. A request made while another is pending is dropped and answered
    // with 0, and the waiting action stays as it is.
    if (pendingAction_ != kActionNone) {
        return 0;
    }
    const int32_t r = controller_->AskSaveOnLeave();
    // With nothing to save, or with the edits discarded, the action runs before this method
    // returns. With a save started it is parked in pendingAction_ and the dialog goes busy until
    // the save is over. With any other answer, such as declined, nothing is recorded and the
    // viewer stays where it is.
    if (r == 0 || r == kFfSaveDiscarded) {
        pendingAction_ = action;
        RunPendingAction();
    } else if (r == kFfSaveStarted) {
        BeginBusy();
        pendingAction_ = action;
    }
    return r;
}

void DlgContentsViewer::RunPendingAction() {
    const int action = pendingAction_;
    // Cleared before the action runs, since RequestAction refuses everything while an action is
    // recorded. Actions without a case below, such as kActionRotate, are merely cleared here.
    pendingAction_ = kActionNone;
    switch (action) {
        case kActionPrevious:
        case kActionNext: {
            (void)KillTimer(kTimerFrame);
            (void)KillTimer(kTimerAdvance);
            // The old picture leaves the view before the controller moves, and the frame and
            // advance timers, which belong to the entry being left, are stopped first.
            contentView_->ClearContent();
            const int32_t r =
                action == kActionPrevious ? controller_->ShowPrevious() : controller_->ShowNext();
            // The strip follows only a move the controller accepted; on a failure its selection
            // stays on the old entry.
            if (r == 0) {
                SelectCurrentInFilmStrip();
            }
            break;
        }
        case kActionFilmStripPick: {
            BbContentsVector selected;
            // The selection is read now and not when the action was requested, so after a wait for
            // a save the strip's present selection counts. With several entries selected the first
            // is shown, and with none nothing happens.
            if (filmStripBrowser_ && filmStripBrowser_->GetSelectedContents(selected) &&
                !selected.empty()) {
                (void)KillTimer(kTimerFrame);
                (void)KillTimer(kTimerAdvance);
                (void)controller_->ShowByLocation(selected[0]->GetLocation());
                currentFrame_ = 1;
                UpdatePlaybackDisplay();
            }
            break;
        }
        case kActionPlayPause:
            RunPlayPause();
            break;
        case kActionFullScreen:
            EnterFullScreen();
            break;
        case kActionClose:
            // Calls the base class directly, because this class's OnCancel would start a new
            // kActionClose request and ask about the edits again.
            HostDialog::OnCancel();
            break;
        default:
            break;
    }
}

void DlgContentsViewer::OnOK() {
    // Enter plays or pauses; it never ends the dialog.
    OnPlayPause();
}

void DlgContentsViewer::OnCancel() {
    // Closing is switched off in UpdateUiState while a floating edit tool is open, and this test
    // makes Esc respect that too.
    if (!IsIdle() || !IsCloseEnabled()) {
        return;
    }
    // A slide show begun in the window goes back to it; one the viewer opened with closes it.
    if (controller_->IsSlideShow() && !startInSlideShow_) {
        LeaveFullScreen();
        return;
    }
    (void)RequestAction(kActionClose);
}

// ---- commands ----

void DlgContentsViewer::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    switch (id) {
        case kBtnPrevious:
        case kCmdViewerPrevious:
        case kCmdViewerPreviousUp:
            OnPrevious();
            return;
        case kBtnNext:
        case kCmdViewerNext:
        case kCmdViewerNextDown:
            OnNext();
            return;
        case kBtnZoomIn:
        case kCmdViewerZoomIn:
        case kCmdViewerZoomInPlus:
            OnZoomIn();
            return;
        case kBtnZoomOut:
        case kCmdViewerZoomOut:
        case kCmdViewerZoomOutMinus:
            OnZoomOut();
            return;
        case kBtnFit:
            OnFitToWindow();
            return;
        case kBtnActualSize:
            OnActualSize();
            return;
        default:
            // Ids not listed above are offered to the playback commands first, then to the editing
            // commands, and reach the base class only when both refuse them.
            if (OnPlaybackCommand(id)) {
                return;
            }
            if (!OnEditingCommand(id, code)) {
                HostDialog::OnCommand(id, code, from);
            }
            return;
    }
}

// Looks for the bar that holds the button. An id found on no bar, or asked for before the bars
// exist, counts as disabled, so a handler that relies on this does nothing then.
bool DlgContentsViewer::IsButtonEnabled(uint32_t id) const {
    for (const auto& bar : toolBars_) {
        if (bar && bar->CommandToIndex(id) >= 0) {
            return bar->IsButtonEnabled(id);
        }
    }
    return false;
}

void DlgContentsViewer::EnableButton(uint32_t id, bool enable) {
    // A control missing from kHandledControls can be disabled but not enabled, whatever the caller
    // asks for.
    enable = enable && IsHandled(id);
    for (const auto& bar : toolBars_) {
        if (bar && bar->CommandToIndex(id) >= 0) {
            // The call goes through the derived type for the bars that defer their enables, so a
            // change made inside UpdateUiState waits for the end of its scope. The other bars
            // switch at once.
            if (auto* deferred = dynamic_cast<FlickerFreeToolBarCtrl*>(bar.get())) {
                (void)deferred->EnableButton(id, enable);
            } else {
                (void)bar->EnableButton(id, enable);
            }
            return;
        }
    }
}

void DlgContentsViewer::OnPrevious() {
    if (!IsIdle()) {
        return;
    }
    (void)KillTimer(kTimerAdvance);
    // Keys and the slide-show bar arrive here as well as the button, so the button's state is the
    // common gate. With a list of one entry it is off and the key does nothing either.
    if (IsButtonEnabled(kBtnPrevious)) {
        (void)RequestAction(kActionPrevious);
    }
}

void DlgContentsViewer::OnNext() {
    if (!IsIdle()) {
        return;
    }
    (void)KillTimer(kTimerAdvance);
    // The same gate as in OnPrevious: the key and the slide-show bar obey the button's state.
    if (IsButtonEnabled(kBtnNext)) {
        (void)RequestAction(kActionNext);
    }
}

void DlgContentsViewer::OnZoomIn() {
    if (!IsIdle() || !IsButtonEnabled(kBtnZoomIn) || controller_->IsSlideShow()) {
        return;
    }
    ContentViewWindowPainter& painter = contentView_->GetPainter();
    painter.ZoomIn();
    EnableButton(kBtnZoomOut, true);
    // UpdateUiState works out both zoom buttons again for stills, but it returns early while the
    // state is unclassified, so the limit is also applied here.
    EnableButton(kBtnZoomIn, !painter.IsAtMaxZoom());
    UpdateUiState();
}

void DlgContentsViewer::OnZoomOut() {
    if (!IsIdle() || !IsButtonEnabled(kBtnZoomOut) || controller_->IsSlideShow()) {
        return;
    }
    ContentViewWindowPainter& painter = contentView_->GetPainter();
    painter.ZoomOut();
    EnableButton(kBtnZoomIn, true);
    EnableButton(kBtnZoomOut, !painter.IsAtMinZoom());
    UpdateUiState();
}

void DlgContentsViewer::OnFitToWindow() {
    if (!IsIdle()) {
        return;
    }
    // Changes the painter for the picture on screen and leaves fitToWindow_ alone. OnPictureShown
    // applies fitToWindow_ again, so this choice does not carry over to the next picture.
    contentView_->GetPainter().SetFitToWindow(1);
    PlaceVideo();
    UpdateUiState();
}

void DlgContentsViewer::OnActualSize() {
    if (!IsIdle()) {
        return;
    }
    contentView_->GetPainter().ShowActualSize();
    // A playing video has its own surface over the view, so it must be moved to the painter's new
    // rectangle separately.
    PlaceVideo();
    UpdateUiState();
}

// ---- button states ----

void DlgContentsViewer::SetPlayButtonImage(int image) {
    HostToolBarCtrl* bar = ToolBar(kIdPlaybackBar);
    const int index = bar != nullptr ? bar->CommandToIndex(kBtnPlay) : -1;
    HostToolButton button;
    // The button is read, changed and written back to keep its other fields, and it is written
    // only when the image differs, which spares a repaint on each state update.
    if (index >= 0 && bar->GetButton(index, button) && button.image != image) {
        button.image = image;
        (void)bar->SetButton(index, button);
    }
}

void DlgContentsViewer::ShowSeekSlider(bool show) {
    if (seekSlider_ != nullptr) {
        seekSlider_->Show(show ? HostShow::Show : HostShow::Hide);
        // A hidden slider is disabled too, so it cannot keep taking keys.
        seekSlider_->Enable(show && IsHandled(kIdSeek));
    }
}

void DlgContentsViewer::DisableContentControls() {
    if (seekSlider_ != nullptr) {
        seekSlider_->Enable(false);
    }
    // Previous and next are left out on purpose of navigation: from an entry that cannot be shown
    // the user can still move on.
    for (const uint32_t id : {kBtnZoomIn, kBtnZoomOut, kBtnFit, kBtnActualSize, kBtnRotateRight,
                              kBtnRotateLeft, kBtnPrint}) {
        EnableButton(id, false);
    }
    ShowSceneStrip(false, true);
}

// For movies, rotation, zoom and print are off, while fit and actual size stay on because they
// only place the video. This is the one branch that brings up the scene strip; the stills and the
// placeholders hide it.
void DlgContentsViewer::EnableMovieControls() {
    EnableButton(kBtnPlay, true);
    EnableButton(kBtnRotateRight, false);
    EnableButton(kBtnRotateLeft, false);
    EnableButton(kBtnFit, true);
    EnableButton(kBtnActualSize, true);
    EnableButton(kBtnZoomIn, false);
    EnableButton(kBtnZoomOut, false);
    EnableButton(kBtnPrint, false);
    ShowSeekSlider(true);
    UpdateSceneStrip();
}

void DlgContentsViewer::EnableStillControls(int32_t state) {
    // A burst photo is handled halfway between a still and a movie: it has play and the seek
    // slider for its frames, but no rotation and no zoom.
    const bool burst = (state & kFfStateBurst) != 0;
    EnableButton(kBtnRotateRight, !burst);
    EnableButton(kBtnRotateLeft, !burst);
    EnableButton(kBtnFit, true);
    EnableButton(kBtnActualSize, true);
    if (burst) {
        EnableButton(kBtnPlay, true);
        EnableButton(kBtnZoomIn, false);
        EnableButton(kBtnZoomOut, false);
        ShowSeekSlider(true);
    } else {
        // Not the final state: UpdateUiState sets play again from mediaControls. For state 0x110
        // it is enabled here and ends disabled, and the deferred enables keep that from showing.
        EnableButton(kBtnPlay, true);
        if ((state & kFfStateMediaPart) != 0) {
            SetPlayButtonImage(2);
        }
        const ContentViewWindowPainter& painter = contentView_->GetPainter();
        EnableButton(kBtnZoomIn, !painter.IsAtMaxZoom());
        EnableButton(kBtnZoomOut, !painter.IsAtMinZoom());
        ShowSeekSlider(false);
    }
    ShowSceneStrip(false, true);
}

void DlgContentsViewer::ShowControlBar(bool show) {
    int l = 0;
    int t = 0;
    int r = 0;
    int b = 0;
    contentColumn_->GetExpansion(l, t, r, b);
    // The column's bottom expansion tells whether the bar is visible: 0 when shown,
    // kControlBarHideExpansion (58) when pushed out below the window. The comparison uses the
    // layout itself and not controlBarShown_.
    const bool shown = b == 0;
    if (show == shown) {
        contentView_->Invalidate();
        return;
    }
    contentColumn_->SetExpansion(0, 0, 0, show ? 0 : kControlBarHideExpansion);
    controlBarShown_ = show;
    if (grip_) {
        // A maximized window cannot be resized from its corner, so the grip stays hidden there
        // even when the bar is shown.
        grip_->Show(show && !IsZoomed() ? HostShow::Show : HostShow::Hide);
    }
    if (!show && seekSlider_ != nullptr) {
        seekSlider_->Show(HostShow::Hide);
    }
    // Setting the column's own rectangle again makes it place its children with the new expansion.
    // The content view is laid out afterwards, since its height has changed.
    contentColumn_->SetRect(contentColumn_->GetRect(), nullptr);
    contentView_->Relayout(true);
}

void DlgContentsViewer::UpdateUiState() {
    const int32_t state = State();
    // Below this point the bars, the film strip and the content column are used without null
    // checks, so calls made before the layout is ready have to stop here.
    if (state == kFfStateUnclassified || !layoutReady_) {
        return;
    }
    // The two bars take their buttons' final states once, at the end.
    FlickerFreeEnableScope mainScope(*static_cast<FlickerFreeToolBarCtrl*>(ToolBar(kIdMainBar)));
    FlickerFreeEnableScope playbackScope(
        *static_cast<FlickerFreeToolBarCtrl*>(ToolBar(kIdPlaybackBar)));

    // Both buttons depend on the count alone and not on the position, so they stay enabled on the
    // first and the last entry.
    const int32_t count = controller_->GetCount();
    EnableButton(kBtnPrevious, count > 1);
    EnableButton(kBtnNext, count > 1);
    EnableButton(kBtnFullScreen, true);
    filmStrip_->Enable(true);

    // The title: the file name with its place in the list, and the edit mark.
    const int32_t index = controller_->GetCurrentIndex();
    // While the index lies outside the list the old title stays. The index counts from 0 and the
    // title from 1: index 2 of 12 entries reads "name (3/12) ".
    if (index >= 0 && index < count) {
        XpStringT title =
            XpFormat(u"%s (%d/%d) ", controller_->GetContentsAt(index)->GetFileName().GetCStr(),
                     index + 1, count);
        if (ShowsEditMark(state)) {
            title += XfGetString(u"Strings/Editing");
        }
        if (GetText() != title.GetView()) {
            SetText(title.GetView());
        }
    }

    // Collects whether the content has something to play; at the end it decides the control bar,
    // play and stop together.
    bool mediaControls = false;
    if (placeholderKind_ >= 1 && placeholderKind_ <= 4) {
        SetPlayButtonImage(2);
        bool seek = false;
        // Kinds 1 and 2 stand for stills, so the state flags decide whether there is anything to
        // play: a broken burst photo still gets the bar and the slider. Kinds 3 and 4 stand for
        // movies and get both regardless of the state.
        if (placeholderKind_ <= 2) {
            mediaControls = (state & (kFfStateMediaPart | kFfStateBurst)) != 0;
            seek = (state & kFfStateBurst) != 0;
        } else {
            mediaControls = true;
            seek = true;
        }
        ShowSeekSlider(seek);
        // Must follow ShowSeekSlider, which enables the slider it shows. In this order the slider
        // stays visible but disabled, as there is nothing to seek in.
        DisableContentControls();
        EnableButton(kBtnProgram, false);
    } else {
        bool controls = true;
        // The whole value is compared, not single bits, so a new combination of flags needs its
        // own case. A state without a case leaves the zoom, rotation, print and program buttons as
        // they were, while the code after the switch still hides the bar and disables play and
        // stop.
        switch (state) {
            case 0x103:
            case 0x120:
            case 0x160:
            case 0x220:
            case 0x260:
                mediaControls = true;
                EnableMovieControls();
                break;
            case 0x110:
            case 0x210:
            case 0x410:
                EnableButton(kBtnPrint, true);
                EnableStillControls(state);
                break;
            case 0x150:
            case 0x190:
            case 0x250:
            case 0x450:
                EnableButton(kBtnPrint, true);
                mediaControls = true;
                EnableStillControls(state);
                break;
            case 0x1A0:
            case 0x290:
            case 0x2A0:
                EnableButton(kBtnPrint, false);
                mediaControls = true;
                EnableStillControls(state);
                break;
            default:
                controls = false;
                break;
        }
        if (controls) {
            // A registered program for the file type, or the program menu of editable ones.
            const XpFileType type = controller_->GetCurrentFileType();
            SfExtProgramEntryList programs;
            FfApplication* application = FfGetApplication();
            FfConfiguration* configuration =
                application != nullptr ? application->GetConfiguration() : nullptr;
            const bool registered = configuration != nullptr &&
                                    configuration->GetExtProgramList().CollectForContentType(
                                        static_cast<int32_t>(type), &programs) &&
                                    !programs.empty();
            EnableButton(kBtnProgram,
                         registered || FfContentsViewerController::IsEditableFileType(type));
        }
    }

    // In a slide show the bar stays away even for content that plays.
    ShowControlBar(mediaControls && !controller_->IsSlideShow());
    EnableButton(kBtnPlay, mediaControls);
    EnableButton(kBtnStop, mediaControls);
    const bool edited = (state & kFfStateEditing) != 0;
    EnableButton(kBtnRevert, edited);
    EnableButton(kBtnSave, edited);
    // Closing stays off while a floating tool is open: turning it on and off again would map
    // the viewer again above the tool.
    EnableClose(!floatingTool_);
    PostToSlideShowBar(-1);
    // Has to come last, because it takes back enables made above, such as those of navigation and
    // the film strip, while a floating tool is open.
    ApplyFloatingToolState();
}

// ---- tool tips, wheel and keys ----

std::u16string DlgContentsViewer::ToolTipText(uint32_t id) {
    // Ids outside 5018 to 5060 get an empty text, for example the volume slider's 1154. For a
    // button with two states the other string is chosen: mute, 5034, shows string 5050 while
    // muted.
    if (id < kTipFirst || id > kTipLast) {
        return {};
    }
    uint32_t string = id;
    if (id == kBtnMute && muted_) {
        string = kTipMuted;
    } else if (id == kBtnSceneStrip && sceneStripHidden_) {
        string = kTipSceneStripHidden;
    }
    return ViewerToolTip(string, kTipMaxChars);
}

bool DlgContentsViewer::OnNotify(HostNotification& notification, intptr_t& result) {
    return ViewerAnswerToolTip(notification, result,
                               [this](uint32_t command) { return ToolTipText(command); }) ||
           HostDialog::OnNotify(notification, result);
}

bool DlgContentsViewer::OnMouseWheel(const HostMouse& mouse, int delta) {
    // Ctrl with Shift is not a zoom and goes to the base class. A Ctrl wheel is consumed even when
    // the zoom handlers refuse it, for instance while busy.
    if ((mouse.flags & (HostModifiers::kControl | HostModifiers::kShift)) ==
        HostModifiers::kControl) {
        if (delta > 0) {
            OnZoomIn();
        } else if (delta < 0) {
            OnZoomOut();
        }
        return true;
    }
    return HostDialog::OnMouseWheel(mouse, delta);
}

bool DlgContentsViewer::PreTranslateInput(HostInput& input) {
    if (input.kind == HostInput::Kind::Wheel && input.target != nullptr && input.target != this &&
        input.target->IsDescendantOf(*this)) {
        // Ctrl alone zooms, wherever the pointer is.
        if ((input.modifiers.Bits() & (HostModifiers::kControl | HostModifiers::kShift)) ==
            HostModifiers::kControl) {
            HostMouse mouse;
            // The input carries screen coordinates, whereas the mouse handlers work in client
            // coordinates.
            mouse.point = ScreenToClient(input.screen);
            mouse.flags = input.modifiers.Bits();
            return OnMouseWheel(mouse, input.wheelDelta);
        }
    }
    // Accelerators apply only while the viewer itself is the active window, so typing in a
    // floating tool's window does not trigger viewer commands. A key that matches is consumed even
    // if its command is refused.
    if (input.kind == HostInput::Kind::KeyDown && GetActiveWindow() == this) {
        if (const uint32_t command = accelerators_.Find(input.key, input.modifiers)) {
            OnCommand(command, HostNotify::kAccelerator, nullptr);
            return true;
        }
    }
    // Keeps the paging and arrow keys from moving the focused volume slider. The test stands after
    // the accelerators, so a key bound to a viewer command has already been handled.
    if ((input.kind == HostInput::Kind::KeyDown || input.kind == HostInput::Kind::KeyUp) &&
        volumeSlider_ != nullptr && input.target == volumeSlider_ && input.key >= HostKey::PageUp &&
        input.key <= HostKey::Down) {
        return true;
    }
    return HostDialog::PreTranslateInput(input);
}

// ---- the adapter's and the film strip's messages ----

void DlgContentsViewer::SelectCurrentInFilmStrip() {
    if (filmStrip_) {
        filmStrip_->SelectItem(controller_->GetCurrentIndex(), true, true);
    }
}

// Kind 0 takes the decoded picture from the controller, and `second` matters only there. Kinds 1
// to 4 load a placeholder: kind 2 takes kPlaceholderNames[1], IconStillBroken.bmp. For any other
// kind the number is recorded but the previous pixmap stays.
void DlgContentsViewer::LoadDisplayPixmap(int kind, bool second) {
    placeholderKind_ = kind;
    if (kind == 0) {
        displayPixmap_ = controller_->GetPixmap(second);
        return;
    }
    if (kind < 1 || kind > 4) {
        return;
    }
    HostApplication* application = HostApplication::Instance();
    if (application == nullptr) {
        return;
    }
    std::unique_ptr<XpPixmapBase> bitmap = XpPixmapLoadFromResource(
        XpFromUtf8(application->Resources().Folder()), kPlaceholderNames[kind - 1]);
    displayPixmap_ = XpSharedPtr<XpPixmapBase>(bitmap.release());
}

intptr_t DlgContentsViewer::OnDecodeComplete(uintptr_t result, intptr_t applied) {
    LoadDisplayPixmap(static_cast<int>(result), false);
    bool refit = false;
    // A rotation's wait ends only with the message that reports it applied; other decode results
    // leave the dialog busy and the action pending.
    if (pendingAction_ == kActionRotate && applied == 1) {
        EndBusy();
        pendingAction_ = kActionNone;
        refit = true;
    } else if (pendingAction_ == kActionAutoCorrect) {
        if (applied == 1) {
            controller_->RevertEdit();
        } else {
            controller_->CommitEdit();
        }
        EndBusy();
        pendingAction_ = kActionNone;
    }
    const FfRect image = controller_->GetImageRect();
    contentView_->SetContent(displayPixmap_, false, image.GetWidth(), image.GetHeight(), 0, 0);
    const FfRect display = controller_->GetDisplayRect();
    contentView_->GetPainter().SetSourceRect(display.left, display.top, display.right,
                                             display.bottom);
    // A rotation can swap width and height, so the fit is worked out anew from the dialog's mode;
    // otherwise a relayout is enough.
    if (refit) {
        contentView_->GetPainter().SetFitToWindow(fitToWindow_ != 0 ? 1 : 0);
    } else {
        contentView_->Relayout(true);
    }
    // Comes after the fit, because for stills the zoom buttons are read from the painter's zoom
    // limits.
    UpdateUiState();
    UpdatePlaybackDisplay();
    // In a slide show that plays movies the next entry follows after two seconds.
    if (controller_->IsSlideShow() && controller_->IsSlideShowMoviePlayback()) {
        (void)SetTimer(kTimerAdvance, kAdvanceAfterMovieMs);
    }
    contentView_->Invalidate(nullptr, true);
    contentView_->UpdateNow();
    return 0;
}

intptr_t DlgContentsViewer::OnPictureShown(uintptr_t kind) {
    placeholderKind_ = static_cast<int>(kind);
    contentView_->GetPainter().SetFitToWindow(fitToWindow_ != 0 ? 1 : 0);
    const int32_t state = State();
    const bool slideShow = controller_->IsSlideShow();
    // A burst still in a slide show starts at 0, before its first frame; everything else starts at
    // 1. The slider below takes the same number for a burst.
    currentFrame_ = slideShow && Has(state, kFfStateBurst | kFfStateStillPart) ? 0 : 1;
    const bool burst = (state & kFfStateBurst) != 0;
    // Non-burst content passes. A burst photo passes only in a slide show and only without the
    // movie part; in the window, or with that part, the pixmap, the view's content and the button
    // states are left untouched here.
    if (!(burst && !slideShow) && !(burst && slideShow && (state & kFfStateMoviePart) != 0)) {
        displayPixmap_ = controller_->GetPixmap(false);
        const FfRect image = controller_->GetImageRect();
        contentView_->SetContent(displayPixmap_, true, image.GetWidth(), image.GetHeight(), 0, 0);
        const FfRect display = controller_->GetDisplayRect();
        ContentViewWindowPainter& painter = contentView_->GetPainter();
        painter.SetSourceRect(display.left, display.top, display.right, display.bottom);
        painter.SelectAllFrames();
        contentView_->Relayout(true);
        UpdateUiState();
    }
    if (slideShow) {
        SelectCurrentInFilmStrip();
    }
    if (seekSlider_ != nullptr) {
        seekSlider_->SetPos(burst ? currentFrame_ : 0);
    }
    return 0;
}

intptr_t DlgContentsViewer::OnPictureRefreshed(uintptr_t kind) {
    LoadDisplayPixmap(static_cast<int>(kind), true);
    // LoadDisplayPixmap has just set placeholderKind_, which decides the branch UpdateUiState
    // takes, so the two calls must keep this order.
    UpdateUiState();
    const FfRect image = controller_->GetImageRect();
    contentView_->SetContent(displayPixmap_, true, image.GetWidth(), image.GetHeight(), 0, 0);
    const FfRect display = controller_->GetDisplayRect();
    contentView_->GetPainter().SetSourceRect(display.left, display.top, display.right,
                                             display.bottom);
    contentView_->Relayout(true);
    return 0;
}

intptr_t DlgContentsViewer::OnFilmStripSelect() {
    if (!IsIdle() || !filmStripBrowser_) {
        return 0;
    }
    const int32_t r = RequestAction(kActionFilmStripPick);
    // When the user declines, the viewer stays on the edited picture and the strip's selection is
    // put back on it. Otherwise the old picture is dropped at once, even while a save is still
    // running.
    if (r == kFfSaveDeclined) {
        SelectCurrentInFilmStrip();
    } else {
        contentView_->ClearContent();
        displayPixmap_.Reset();
    }
    return 0;
}

intptr_t DlgContentsViewer::OnFilmStripActivate() {
    if (!IsIdle() || !filmStripBrowser_ || !filmStripBrowser_->HasSelection()) {
        return 0;
    }
    // A stopped content starts again; a burst photo from its first frame, a movie from its start.
    if ((State() & kFfStateShowing) != 0) {
        (void)controller_->StopMovieOrRestart();
    }
    // Read again, because the restart above may have changed the state.
    const int32_t state = State();
    if ((state & kFfStateBurst) != 0) {
        SeekMultiFrame(1, true);
    } else if ((state & kFfStateMoviePart) != 0 && moviePlayer_.IsOpen()) {
        // The player reports errors by exception. One raised here costs only the rewind; the
        // slider and the buttons below are still refreshed. A movie already at position 0 is left
        // alone.
        try {
            if (moviePlayer_.GetPosition() > 0) {
                SeekMovie(0, true);
                moviePlayer_.Run();
            }
        } catch (const SfDSFilterGraphManagerException&) {
        }
    }
    if (seekSlider_ != nullptr) {
        seekSlider_->Invalidate();
    }
    UpdateUiState();
    return 0;
}

intptr_t DlgContentsViewer::OnMessage(HostMessage& message) {
    switch (message.id) {
        case ContentsViewerMsg::kDecodeComplete:
            return OnDecodeComplete(message.wParam, message.lParam);
        case ContentsViewerMsg::kPictureShown:
            return OnPictureShown(message.wParam);
        case ContentsViewerMsg::kPictureRefreshed:
            return OnPictureRefreshed(message.wParam);
        case ContentsViewerMsg::kAskSave:
            return OnAskSave();
        case ContentsViewerMsg::kAskSaveAs:
            return OnAskSaveAs(message.wParam);
        case ContentsViewerMsg::kSaveFinished:
            return OnSaveFinished();
        case ContentsViewerMsg::kOpenEntryRequest:
            return OnOpenEntryRequest(message.wParam);
        case ContentsViewerMsg::kBusyEnd:
            return OnBusyEnd();
        case ContentsViewerMsg::kEditResult:
            return OnEditResult(message.wParam);
        case ContentsViewerMsg::kStateChanged:
            UpdateUiState();
            return 0;
        case kMsgFilmStripSelect:
            return OnFilmStripSelect();
        case kMsgFilmStripActivate:
            return OnFilmStripActivate();
        case kMsgContentViewCloseRequest:
            // The content view's close request counts only in a slide show. OnCancel then returns
            // to the window or closes the viewer, depending on how the show began.
            if (controller_->IsSlideShow()) {
                OnCancel();
            }
            return 0;
        case kMsgShowSlideShowBar:
            contentView_->ShowSlideShowController();
            return 0;
        case kMsgSuspendRequest:
            return OnSuspendRequest();
        default: {
            intptr_t result = 0;
            // Registered messages get their numbers at run time and cannot be case labels, so the
            // floating tools' messages are compared here, after the playback ones and before the
            // base class.
            if (OnPlaybackMessage(message, result) || OnFloatingToolMessage(message, result)) {
                return result;
            }
            return HostDialog::OnMessage(message);
        }
    }
}
