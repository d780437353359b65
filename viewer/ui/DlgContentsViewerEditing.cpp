// The contents viewer's editing commands: the save question and the save-as name, saving over
// the file or as a new file, rotation, reverting the edits, the automatic correction, the save
// and program menus under their buttons, the wait before a modal edit tool, and the adapter's
// messages that end a save or an edit.
#include <algorithm>
#include <iterator>

#include "app/BaseView.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfExtProgramList.h"
#include "framework/SfMenuUtilities.h"
#include "framework/SfSaveAsOperationInfo.h"
#include "framework/XfNotification.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/uicore/HostMenu.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "viewer/FfContentsViewerControllerEvent.h"
#include "viewer/ui/ContentViewWindow.h"
#include "viewer/ui/ContentsViewerThumbnailView.h"
#include "viewer/ui/DlgContentsViewer.h"
#include "viewer/ui/DlgSaveAsImage.h"
#include "viewer/ui/DlgSaveImage.h"

namespace {

// Menu 214's colour tool has the number of the slide show's fit command.
constexpr uint32_t kCmdColorManagement = kCmdSlideShowFitToWindow;

}  // namespace

// Rows read as first id, last id, plain handler, handler for a range of ids, update handler. The
// program row leaves the plain handler null because its range handler serves the whole range; rows
// with an update handler and no range handler hold null in the fourth place.
const HostCommandMapBase* DlgContentsViewer::Commands() const {
    using Map = HostCommandMap<DlgContentsViewer>;
    // Built on the first call and kept for the life of the program, so the returned pointer stays
    // valid. It holds member pointers and no instance, which lets all viewers share it.
    static const Map kCommands = {
        {kBtnRotateRight, kBtnRotateRight, &DlgContentsViewer::OnRotateRight},
        {kBtnRotateLeft, kBtnRotateLeft, &DlgContentsViewer::OnRotateLeft},
        {kBtnProgram, kBtnProgram, &DlgContentsViewer::OnProgramMenu},
        {kCmdFirstProgram, kCmdLastProgram, nullptr, &DlgContentsViewer::OnProgram},
        {kBtnPrint, kBtnPrint, &DlgContentsViewer::OnPrint},
        {kCmdViewerPrint, kCmdViewerPrint, &DlgContentsViewer::OnPrint},
        {kBtnRevert, kBtnRevert, &DlgContentsViewer::OnRevertEdits},
        {kBtnSave, kBtnSave, &DlgContentsViewer::OnSaveMenu},
        {kCmdViewerRevert, kCmdViewerRevert, &DlgContentsViewer::OnRevertEdits},
        {kCmdViewerSave, kCmdViewerSave, &DlgContentsViewer::OnSave},
        {kCmdViewerSaveOver, kCmdViewerSaveOver, &DlgContentsViewer::OnSave, nullptr,
         &DlgContentsViewer::OnUpdateSaveOver},
        {kCmdViewerSaveAs, kCmdViewerSaveAs, &DlgContentsViewer::OnSaveAs, nullptr,
         &DlgContentsViewer::OnUpdateSaveAs},
        {kCmdViewerAutoCorrect, kCmdViewerAutoCorrect, &DlgContentsViewer::OnAutoCorrect},
        {kCmdViewerTrimming, kCmdViewerTrimming, &DlgContentsViewer::OnTrimming},
        {kCmdViewerBrightnessContrast, kCmdViewerBrightnessContrast,
         &DlgContentsViewer::OnBrightnessContrast},
        {kCmdViewerSharpness, kCmdViewerSharpness, &DlgContentsViewer::OnSharpness},
        {kCmdColorManagement, kCmdColorManagement, &DlgContentsViewer::OnColorManagement},
        {kCmdViewerToneCurve, kCmdViewerToneCurve, &DlgContentsViewer::OnToneCurve},
        {kCmdViewerRedEye, kCmdViewerRedEye, &DlgContentsViewer::OnRedEye},
        {kCmdViewerDateInsert, kCmdViewerDateInsert, &DlgContentsViewer::OnDateInsert},
        {kBtnOptions, kBtnOptions, &DlgContentsViewer::OnOptionsMenu},
        {kCmdViewerToggleFitMode, kCmdViewerToggleFitMode, &DlgContentsViewer::OnToggleFitMode,
         nullptr, &DlgContentsViewer::OnUpdateToggleFitMode},
        {kBtnSceneStrip, kBtnSceneStrip, &DlgContentsViewer::OnToggleSceneStrip, nullptr,
         &DlgContentsViewer::OnUpdateSceneStrip},
        {kCmdViewerHelp, kCmdViewerHelp, &DlgContentsViewer::OnHelp, nullptr,
         &DlgContentsViewer::OnUpdateHelp},
    };
    return &kCommands;
}

// Lets through only clicks, menu choices and accelerators. Any other notification returns false
// before routing, so a control that merely reports a change under one of these ids does not run
// its command.
bool DlgContentsViewer::OnEditingCommand(uint32_t id, HostNotifyCode code) {
    if (code != HostNotify::kClicked && code != HostNotify::kMenu &&
        code != HostNotify::kAccelerator) {
        return false;
    }
    return RouteCommand(id, HostCommandKind::Execute, nullptr);
}

// ---- the save questions ----

intptr_t DlgContentsViewer::OnAskSave() {
    const bool canSaveInPlace =
        FfContentsViewerController::IsJpegFileType(controller_->GetCurrentFileType());
    DlgSaveImage dialog(canSaveInPlace, this);
    // The dialog's results become message-box answers: Yes saves over the file, OK saves as a new
    // file, No goes on without saving. Any result not listed counts as Cancel.
    switch (dialog.DoModal()) {
        case DlgSaveImage::kResultSave:
            return kXfButtonYes;
        case DlgSaveImage::kResultSaveAs:
            return kXfButtonOk;
        case DlgSaveImage::kResultDoNotSave:
            return kXfButtonNo;
        default:
            return kXfButtonCancel;
    }
}

// The message parameter carries the address of the caller's record. The dialog works on that
// record and not on a copy, so it must stay alive until the modal loop returns. A null address is
// answered as Cancel.
intptr_t DlgContentsViewer::OnAskSaveAs(uintptr_t info) {
    auto* question = reinterpret_cast<SfSaveAsOperationInfo*>(info);
    if (question == nullptr) {
        return kXfButtonCancel;
    }
    question->SetHistorySection(u"ContentsViewer");
    DlgSaveAsImage dialog(question, this);
    return dialog.DoModal() == HostDialogId::kOk ? kXfButtonOk : kXfButtonCancel;
}

// ---- commands ----

void DlgContentsViewer::OnRotate(bool counterClockwise, uint32_t button) {
    // The button's enabled state is the gate for the command too, so a rotation arriving by
    // another route is refused while the button is greyed.
    if (!IsIdle() || !IsButtonEnabled(button)) {
        return;
    }
    // Zero means the rotation was accepted. On any other value no action is recorded and the
    // viewer does not go busy, since no end message could be counted on to release it.
    if (controller_->Rotate(counterClockwise) == 0) {
        pendingAction_ = kActionRotate;
        BeginBusy();
    }
}

void DlgContentsViewer::OnRotateRight() {
    OnRotate(false, kBtnRotateRight);
}

void DlgContentsViewer::OnRotateLeft() {
    OnRotate(true, kBtnRotateLeft);
}

void DlgContentsViewer::OnRevertEdits() {
    if (!IsIdle() || !IsButtonEnabled(kBtnRevert)) {
        return;
    }
    (void)controller_->DiscardEdits();
    // Sets the painter's fit flag again from the viewer's own setting, reduced to 1 or 0, so the
    // reverted picture is shown in the mode the user chose.
    contentView_->GetPainter().SetFitToWindow(fitToWindow_ != 0 ? 1 : 0);
    UpdateUiState();
}

// Saving over needs both unsaved edits and a JPEG file. An edited picture of another type fails
// here, while OnUpdateSaveAs, which looks at the editing flag alone, still offers saving as a new
// file.
bool DlgContentsViewer::CanSaveOver() {
    return (State() & kFfStateEditing) != 0 &&
           FfContentsViewerController::IsJpegFileType(controller_->GetCurrentFileType());
}

void DlgContentsViewer::OnUpdateSaveOver(HostCommandUi& ui) {
    ui.Enable(CanSaveOver());
}

void DlgContentsViewer::OnUpdateSaveAs(HostCommandUi& ui) {
    ui.Enable((State() & kFfStateEditing) != 0);
}

void DlgContentsViewer::OnSave() {
    // CanSaveOver is tested again here because kCmdViewerSave also leads to this handler and its
    // row has no update handler to grey it.
    if (!IsIdle() || !IsButtonEnabled(kBtnSave) || !CanSaveOver()) {
        return;
    }
    if (controller_->SaveEdited() == kFfSaveStarted) {
        pendingAction_ = kActionSave;
        BeginBusy();
    }
}

void DlgContentsViewer::OnSaveAs() {
    // Records the same pending action as OnSave, so both ways of saving are carried on alike once
    // they finish.
    if (controller_->SaveEditedAs() == kFfSaveStarted) {
        pendingAction_ = kActionSave;
        BeginBusy();
    }
}

void DlgContentsViewer::WaitForDrainedQueue() {
    // The drained event stands for the queue's state: signalled while nothing is queued or runs
    // (before the first command too), and left so for other waiters. The wait serves the bus's
    // prompts, so a worker's question is answered meanwhile.
    HostWaitCursor wait;
    FfContentsViewDecodeEvent* drained = controller_->GetDrainedEvent();
    (void)drained->WaitDrained(-1);
    // Signals the event again after the wait: if the wait used up the signal, the next waiter
    // would block although the queue is empty.
    drained->GetEvent().Set();
}

void DlgContentsViewer::OnAutoCorrect() {
    if (controller_->AutoCorrect() == 0) {
        pendingAction_ = kActionAutoCorrect;
        BeginBusy();
    }
}

// ---- the menus under the buttons ----

void DlgContentsViewer::TrackMenuUnderButton(const HostMenu& menu, uint32_t button) {
    HostToolBarCtrl& bar = *ToolBar(kIdMainBar);
    // The button's rectangle is in the bar's client coordinates, but the menu needs screen ones.
    // With the bar's client origin at (300, 200), a button at (100, 4)-(124, 28) becomes (400,
    // 204)-(424, 228).
    const HostRect r = bar.GetRect(button);
    const HostPoint topLeft = bar.ClientToScreen({r.left, r.top});
    const HostPoint bottomRight = bar.ClientToScreen({r.right, r.bottom});
    // The handle is copied before the menu opens, because messages are served while it is up and
    // the bar may be destroyed meanwhile. Afterwards only this copy can be asked whether the bar
    // still exists; the reference might dangle.
    const HostWindowHandle barHandle = bar.Handle();
    (void)bar.PressButton(button, true);
    // The chosen command comes back as a posted command of the dialog.
    (void)SfTrackPopupMenu(menu, HostTrack::kVertical | HostTrack::kRightButton,
                           XpRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y), Handle());
    if (barHandle.IsAlive()) {
        (void)bar.PressButton(button, false);
    }
}

// Returns the first submenu by value, since the loaded menu that owns it ends with this function.
// With no application, a failed load or no submenu, the result is an empty menu.
HostMenu DlgContentsViewer::LoadFirstSubMenu(uint32_t id) {
    HostMenu menu;
    HostApplication* application = HostApplication::Instance();
    if (application == nullptr || !application->Resources().LoadMenu(id, menu)) {
        return HostMenu();
    }
    const HostMenu* first = menu.SubMenuAt(0);
    return first != nullptr ? *first : HostMenu();
}

void DlgContentsViewer::OnSaveMenu() {
    if (!IsIdle() || !IsButtonEnabled(kBtnSave)) {
        return;
    }
    // The items' states come from their update handlers as the menu opens.
    TrackMenuUnderButton(LoadFirstSubMenu(kMenuViewerSave), kBtnSave);
}

// Builds the menu afresh at each opening from the current file type. An editable type with two
// programs gives the edit commands, a separator and the two programs; a type that is not editable
// gives the programs alone.
HostMenu DlgContentsViewer::MakeProgramMenu() {
    const XpFileType type = controller_->GetCurrentFileType();
    SfExtProgramEntryList programs;
    FfApplication* application = FfGetApplication();
    // Without an application or configuration the program list stays empty, and the edit commands
    // are still offered.
    if (FfConfiguration* configuration =
            application != nullptr ? application->GetConfiguration() : nullptr) {
        (void)configuration->GetExtProgramList().CollectForContentType(static_cast<int32_t>(type),
                                                                       &programs);
    }
    HostMenu menu;
    if (FfContentsViewerController::IsEditableFileType(type)) {
        menu = LoadFirstSubMenu(kMenuViewerEdit);
        if (!programs.empty()) {
            menu.Append(HostMenuItem::Separator());
        }
    }
    // Each program under the command id of its list entry, which the launcher looks up.
    for (const SfExtProgramEntry& program : programs) {
        const auto id = static_cast<uint32_t>(program.CommandId);
        // Only ids inside the range that the command table sends to OnProgram are added; another
        // id could trigger a different command. A negative id turns into a huge unsigned number,
        // -1 into 4294967295, and fails the upper bound.
        if (id >= kCmdFirstProgram && id <= kCmdLastProgram) {
            menu.Append(HostMenuItem::Command(id, program.AppName.GetView()));
        }
    }
    return menu;
}

void DlgContentsViewer::OnProgramMenu() {
    if (!IsIdle() || !IsButtonEnabled(kBtnProgram)) {
        return;
    }
    TrackMenuUnderButton(MakeProgramMenu(), kBtnProgram);
}

// ---- the adapter's messages of saves and edits ----

intptr_t DlgContentsViewer::OnSaveFinished() {
    // Busy ends before the pending action runs, because the commands here refuse to start unless
    // the viewer is idle.
    EndBusy();
    if (pendingAction_ != kActionNone) {
        RunPendingAction();
    }
    // The strip may not exist. Its layout request is posted, not sent, so it is handled after this
    // message has returned.
    if (filmStrip_) {
        (void)HostMessageQueue::Instance().Post(filmStrip_->Handle(), BaseView::kMsgLayoutRequest,
                                                0, 0);
    }
    UpdateUiState();
    return 0;
}

// With five entries, indexes 0 to 4 are shown and 5 is skipped. A negative count is raised to 0
// before the unsigned cast, otherwise it would become huge and let every index through. A skipped
// index still ends busy and runs the steps below.
intptr_t DlgContentsViewer::OnOpenEntryRequest(uintptr_t index) {
    EndBusy();
    // The list may have changed since the index was posted: one outside it is ignored.
    if (index < static_cast<uintptr_t>(std::max(controller_->GetCount(), 0))) {
        (void)controller_->ShowByLocation(
            controller_->GetContentsAt(static_cast<int32_t>(index))->GetLocation());
    }
    // Runs after the entry has been shown, so the action that was waiting meets the new content,
    // not the old one.
    if (pendingAction_ != kActionNone) {
        RunPendingAction();
    }
    SelectCurrentInFilmStrip();
    UpdateUiState();
    return 0;
}

// Drops the pending action without running it, unlike OnSaveFinished, which carries it on.
intptr_t DlgContentsViewer::OnBusyEnd() {
    EndBusy();
    pendingAction_ = kActionNone;
    return 0;
}

intptr_t DlgContentsViewer::OnEditResult(uintptr_t result) {
    // A zero result changes nothing: the viewer stays busy and keeps its pending action. Any other
    // value ends both.
    if (result != 0) {
        EndBusy();
        UpdateUiState();
        pendingAction_ = kActionNone;
    }
    return 0;
}
