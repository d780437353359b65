/*
 * Runs the main window from start to close, together with the content database behind it. The
 * constructor creates the application and the receiver for prompts; then OpenContentDatabase opens
 * the library and starts the command thread, PrepareContentDatabase decides between migration,
 * import, first registration and a later check, and CreateAndShow builds the window. Notifications
 * from the bus are sent or posted to the UI thread and end in OnMessage. Closing stops the command
 * thread only when the window is really gone, and the destructor releases the remaining parts in
 * reverse dependency order.
 */
#include "app/MainFrame.h"

#include "app/MainView.h"

#include <cctype>
#include <string>

#include "app/FirstRegistrationProgress.h"
#include "browser/core/BbDiskCache.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "browser/view/BbUIView.h"
#include "contentdb/HxContentCmd.h"
#include "contentdb/HxContentCmdThread.h"
#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxContentScanner.h"
#include "contentdb/HxContentTaskDBConsistency.h"
#include "contentdb/HxDataBaseManager.h"
#include "contentdb/HxImportDataList.h"
#include "contentdb/HxPathConverter.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfExtProgramList.h"
#include "framework/SfMenuUtilities.h"
#include "framework/SfSuiteEnvironment.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfRegistryKeys.h"
#include "framework/XfResetList.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostIcon.h"
#include "host/ui/HostInstanceWindow.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostReBarCtrl.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/HostShell.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostMessageTarget.h"
#include "host/uicore/HostResourceLibrary.h"
#include "host/uicore/HostUiWait.h"
#include "imaging/XpPixmapDib.h"
#include "platform/XpDCheck.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFilePathConverter.h"
#include "platform/XpLog.h"
#include "platform/XpPath.h"
#include "platform/XpSpecialFolder.h"
#include "ui/DlgFolderImporter.h"
#include "ui/DlgInitDBConfirm.h"
#include "ui/DlgMessage.h"
#include "ui/DlgProgress.h"
#include "ui/SfBitmapResource.h"

namespace {

// The registered folders in their normal form. No list to read (none was saved yet: a first
// start) is a list of no folders, which is how the start counts them.
std::vector<XpStringT> RegisteredFolders() {
    // Cleared after a failed load so that no partly read list is counted: callers use an empty
    // result as "no folders registered".
    std::vector<XpStringT> folders;
    if (!HxContentScanner::LoadRegisteredFolders(folders)) {
        folders.clear();
    }
    return folders;
}

constexpr int32_t kProgressFirstId = 40009;
constexpr int32_t kProgressLastId = 40010;
constexpr XfProgressStep kDatabaseStep{kProgressFirstId, kProgressLastId, 1.0};
constexpr const char16_t* kPlacementKey = u"WindowPlacement";

// The notification kinds the frame shows: information, warning, error and the kind 5 prompts.
bool IsMessageKind(int32_t kind) {
    return kind == kXfKindInformation || kind == kXfKindWarning || kind == kXfKindError ||
           kind == 5;
}

XpSharedPtr<XfNotification> MakeInformation(int32_t id, const XpStringT& message, int32_t buttons) {
    auto notification = XpMakeShared<XfNotificationInformation>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), id, XpSharedPtr<XfObject>());
    notification->SetMessage(message);
    notification->SetButtons(buttons);
    return notification;
}

// Work-area coordinates differ from the screen's by the offset of the monitor's work area from
// the monitor's rectangle (not by the work area's corner: a second monitor's work area starts far
// from the screen's origin).
HostPoint WorkAreaOffset(const SfMonitorManager& monitors, int index) {
    // With a panel 28 pixels high at the top of a monitor starting at x 1920, the monitor is at
    // (1920, 0) and the work area at (1920, 28), so the offset is (0, 28).
    const XpRect work = monitors.GetWorkArea(index);
    const XpRect monitor = monitors.GetMonitorRect(index);
    return {work.left - monitor.left, work.top - monitor.top};
}

// The text of a database that cannot be used, by the cause the database layer found.
const char16_t* DatabaseErrorKey(HxDBOpenFailure failure) {
    // Several causes share one text. There is no default label, so a compiler that checks enum
    // switches can point out a newly added cause; until then it gets the general text.
    switch (failure) {
        case HxDBOpenFailure::kInUse:
            return u"Errors/DataBase/Open/InUse";
        case HxDBOpenFailure::kNotADatabase:
        case HxDBOpenFailure::kForeignDatabase:
        case HxDBOpenFailure::kDamaged:
            return u"Errors/DataBase/Open/NotADatabase";
        case HxDBOpenFailure::kReadOnly:
            return u"Errors/DataBase/Open/ReadOnly";
        case HxDBOpenFailure::kSchemaNotWritten:
        case HxDBOpenFailure::kRepairFailed:
            return u"Errors/DataBase/Open/CannotWrite";
        case HxDBOpenFailure::kNewerVersion:
            return u"Errors/DataBase/Open/NewerVersion";
        case HxDBOpenFailure::kCannotRead:
            return u"Errors/DataBase/Open/CannotRead";
        case HxDBOpenFailure::kNone:
        case HxDBOpenFailure::kCannotOpen:
        case HxDBOpenFailure::kWorkerNotStarted:
            break;
    }
    return u"Errors/DataBase/Open/Other";
}

// The result of RunWithProgress when the command could not be handed to its thread.
constexpr int32_t kNotPosted = -1;

// Runs the command on the content-command thread while the progress dialog follows it: the
// dialog's result, or kNotPosted without a dialog.
int32_t RunWithProgress(XpSharedPtr<HxContentCmd> command, const XpStringT& titleKey,
                        const XpStringT& cancelText, bool noCancel) {
    // The dialog is fully set up before the command is posted, since the command may start running
    // at once on its thread. A refused post leaves without the dialog being shown.
    DlgProgress dialog(nullptr);
    dialog.SetTitleKey(titleKey);
    dialog.SetDocument(HxGetContentDocument());
    dialog.SetSteps(&kDatabaseStep, 1);
    dialog.SetCancelConfirmKey(cancelText);
    dialog.SetNoCancel(noCancel);
    if (!HxContentCmdThreadPost(std::move(command))) {
        return kNotPosted;
    }
    return dialog.DoModal();
}

// A style switch, a new arrangement or a zoom of the main browser: the zoom bar follows.
bool IsControllerChange(const XfNotification& notification) {
    const int32_t id = notification.GetId();
    if (id != kBbUIViewStyleSwitched && id != kBbUIViewArrangementChanged &&
        id != kBbUIViewZoomChanged) {
        return false;
    }
    // The ids alone are not enough: the notification has to come from a main view browser, so
    // other documents do not disturb the zoom bar.
    return dynamic_cast<const BbBrowserForMainView*>(notification.GetDocument().get()) != nullptr;
}

}  // namespace

// A receiver without a window: a dispatcher's send reaches the frame's handlers on the UI thread
// before the frame's window exists as well as after, so no question of the start-up is lost.
class MainFrame::PromptReceiver final : public HostMessageTarget {
  public:
    // Opened in the frame's initialiser list, before the constructor body binds the frame to the
    // bus, so a handle exists when the first question arrives.
    explicit PromptReceiver(MainFrame& frame) : frame_(frame) { (void)OpenHandle(); }
    void Close() { CloseHandle(); }

  protected:
    intptr_t OnMessage(HostMessage& message) override { return frame_.OnMessage(message); }

  private:
    MainFrame& frame_;
};

MainFrame::MainFrame() : prompts_(std::make_unique<PromptReceiver>(*this)) {
    // On failure applicationCreated_ stays false, and the destructor then leaves out everything
    // that needs the application.
    if (!FfCreateApplication()) {
        return;
    }
    applicationCreated_ = true;
    FfApplication* application = FfGetApplication();
    BindController(*application);
    application->SetResourceHandle(XpPathCombine(
        XpPathCombine(XpGetSpecialFolderPath(kXpSpecialFolderProgram, false), u"resources"),
        u"ui"));
    // Without its watch the converter keeps the volumes it found at the start: paths on a volume
    // mounted later stay in their stored form until the next start.
    if (const XpSharedPtr<XpFilePathConverter> converter = application->GetPathConverter()) {
        converterWatching_ = converter->Start() == kXpOk;
        if (!converterWatching_) {
            XpLogError(
                "the volume watch of the path converter did not start: paths on volumes "
                "mounted from now on keep their stored form until the next start");
        }
    }
    monitors.Refresh();
    // The frame's own cursor manager becomes the main one; the destructor takes it out again only
    // if it is still the installed one.
    MouseCursorManager::InstallMain(&cursors);
}

MainFrame::~MainFrame() {
    // The window goes first, while the application, the bus and the command thread that its
    // handlers use still exist.
    if (IsCreated()) {
        Destroy();
    }
    prompts_->Close();
    if (&MouseCursorManager::Main() == &cursors) {
        MouseCursorManager::InstallMain(nullptr);
    }
    // Still set when no completed close stopped the thread, for instance when the start ended
    // before the window was made.
    if (contentThreadRunning_) {
        HxStopContentCmdThread();
    }
    registration_.reset();  // its view leaves the application's bus before the bus goes
    if (!applicationCreated_) {
        return;
    }
    FfApplication* application = FfGetApplication();
    UnbindController(*application);
    const XpSharedPtr<XpFilePathConverter> converter = application->GetPathConverter();
    if (converter && converterWatching_) {
        // The watch runs: its stop only joins the thread, which cannot refuse.
        (void)converter->Stop();
    }
    FfDestroyApplication();
}

// ---- the database ----

bool MainFrame::OpenContentDatabase() {
    XpStringT folder = XpGetSpecialFolderPath(kXpSpecialFolderApplicationData, true);
    folder = XpPathCombine(XpPathCombine(folder, u"Kivo Corporation"), u"Orvanta");
    // A folder that already exists is as good as a new one; the test below accepts both results.
    const XpResult made = XpDirectoryCreateRecursive(folder);
    // Set before the first check because ShowDatabaseError puts this path into its message.
    databasePath = XpPathCombine(folder, u"hxdb.sd3");
    FfApplication* application = FfGetApplication();
    HxDataBaseManager* manager =
        application != nullptr ? application->GetDataBaseManager() : nullptr;
    if (manager == nullptr || (made != kXpOk && made != kXpErrAlreadyExists)) {
        ShowDatabaseError(HxDBOpenFailure::kCannotOpen);
        return false;
    }
    if (!manager->Open(HxGetPathConverter(), databasePath, nullptr)) {
        // Only a damaged file offers a way on: it can be set aside and the open tried once more.
        // Each other cause is shown and ends the start.
        if (manager->GetOpenFailure() != HxDBOpenFailure::kDamaged) {
            ShowDatabaseError(manager->GetOpenFailure());
            return false;
        }
        if (!ConfirmAndSetDamagedDatabaseAside()) {
            return false;
        }
        if (!manager->Open(HxGetPathConverter(), databasePath, nullptr)) {
            ShowDatabaseError(manager->GetOpenFailure());
            return false;
        }
        // Tells PrepareContentDatabase that the library is new although folders are registered, so
        // that it registers them again instead of only checking them.
        rebuildPending_ = true;
    }
    // Without the entry the suite's reset tool leaves the file where it is; the start goes on.
    const XfResetList resetList(kXfResetApplication);
    (void)resetList.AddItem(u"DataBase", u"Rename", databasePath);
    contentThreadRunning_ = HxStartContentCmdThread();
    if (!contentThreadRunning_) {
        // No registration, check or import could run.
        ShowDatabaseError(HxDBOpenFailure::kWorkerNotStarted);
        return false;
    }
    return true;
}

bool MainFrame::PrepareContentDatabase() {
    HxDataBaseManager* manager = FfGetApplication()->GetDataBaseManager();
    // Comes before the content count below, so the scanner works on a database whose schema is
    // current. A cancelled or failed migration ends the start.
    if (manager->IsSchemaUpdateNeeded() && !ConfirmAndMigrateDatabase()) {
        return false;
    }
    HxContentScanner scanner(manager);
    const int32_t count = scanner.GetContentCount();
    if (count < 0) {
        // An unreadable database is not an empty one: its folder list stays as it is.
        ShowDatabaseError(HxDBOpenFailure::kCannotRead);
        return false;
    }
    // A library with contents: waiting import data is collected, and the start-up check is left to
    // the timer that OnCreate sets when runStartupCheck is true.
    if (count >= 1) {
        HxImportDataList list;
        int32_t keywordId = 0;
        if (list.Collect(false, &keywordId)) {
            if (!list.GetContents().empty()) {
                AskContentAnalysis(list.GetContents());
            }
            startLocation.Format(u"%s%d/", u"hxdb:///Tag/", keywordId);
        }
        runStartupCheck = true;
        return true;
    }

    std::vector<XpStringT> folders = RegisteredFolders();
    // Counted before Collect, because the list is read again afterwards: going from none to some
    // means that the import registered the first folder, and the user is told which.
    const size_t registeredBefore = folders.size();
    HxImportDataList list;
    int32_t keywordId = 0;
    if (list.Collect(false, &keywordId)) {
        if (!list.GetContents().empty()) {
            AskContentAnalysis(list.GetContents());
        }
        folders = RegisteredFolders();
        if (registeredBefore == 0 && !folders.empty()) {
            (void)ShowInformation(
                0, XfFormatString(u"Messages/FolderRegisteration/FirstRegistration", folders[0]),
                kXfButtonOk);
        }
        startLocation.Format(u"%s%d/", u"hxdb:///Tag/", keywordId);
        runStartupCheck = true;
        return true;
    }
    if (!folders.empty() && rebuildPending_) {
        // The library made again in place of a damaged one: its folders as at a first run.
        rebuildPending_ = false;
        return RunFirstRegistration();
    }
    // Folders are registered but the library is empty: an ordinary check at start-up is enough, no
    // first-run question.
    if (!folders.empty()) {
        runStartupCheck = true;
        return true;
    }

    // The first run.
    DlgInitDBConfirm confirm(nullptr);
    // Accepting stores the default pictures folder as the only registered one, then registers it.
    // Declining shows a note and still returns true, so the program opens with an empty library.
    if (confirm.DoModal() == kXfButtonOk) {
        if (!HxContentScanner::SaveRegisteredFolders({SfGetDefaultPicturesFolder()})) {
            // The registration reads the list back: without it nothing would be registered.
            ShowStartupError(XfGetString(u"Errors/Settings/NotWritten"));
            return false;
        }
        return RunFirstRegistration();
    }
    auto information =
        XpMakeShared<XfNotificationInformation>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                                kIdDataBaseQuestion, XpSharedPtr<XfObject>());
    information->SetMessage(XfGetString(u"Messages/DataBase/NotInitialized"));
    information->SetCheckText(XfGetString(u"Messages/NotDisplayedAgain"));
    information->SetCheckFlagName(u"NotInitialized");
    XpSharedPtr<XfNotification> shown = information;
    (void)OnShowNotificationMessage(shown);
    return true;
}

bool MainFrame::RunFirstRegistration() {
    auto command = XpMakeShared<HxContentCmdDBConsistency>();
    command->kind = HxContentCmdKind::kFirstRegistration;
    command->steps = kHxStepAddFolders;
    // The registration runs beside the window: the folders it has stored are shown as they
    // arrive, its figure stands in the status bar. The command's rows belong to its thread: the
    // command asks for the analysis of what it added itself (its ask flag), over the bus, once
    // it has ended. A registration stopped by a close or a failure is finished by the next
    // start's check (the folders stay registered); one that never ran ends the start.
    registration_ = std::make_unique<FirstRegistrationProgress>([this] {
        // Progress calls are merged: exchange lets only the first of several changes post a call,
        // and the others find the flag set. A failed post clears the flag, so that a later change
        // can try again.
        if (!registrationPosted_.exchange(true) &&
            !HostMessageQueue::Instance().PostCall(prompts_->Handle(),
                                                   [this] { OnRegistrationProgress(); })) {
            registrationPosted_ = false;
        }
    });
    // Started before the command is posted, so the progress is already listening when the command
    // begins.
    registration_->Start();
    if (!HxContentCmdThreadPost(command)) {
        registration_.reset();
        ShowDatabaseError(HxDBOpenFailure::kWorkerNotStarted);
        return false;
    }
    return true;
}

bool MainFrame::IsRegistering() const {
    return registration_ && !registration_->IsFinished();
}

void MainFrame::OnRegistrationProgress() {
    // Cleared before the state is read: a change arriving during the read then posts another call
    // instead of being lost.
    registrationPosted_ = false;
    // A call posted earlier can arrive after the registration has been finished and released, as
    // OnCreate also calls this method directly.
    if (!registration_) {
        return;
    }
    const bool finished = registration_->IsFinished();
    // Before the window exists there is no status bar; a finished registration is released all the
    // same. An empty text removes the figure.
    if (statusBar) {
        statusBar->SetProgressText(finished ? XpStringT() : registration_->GetText());
    }
    if (finished) {
        registration_.reset();
    }
}

bool MainFrame::ConfirmAndSetDamagedDatabaseAside() {
    auto question =
        XpMakeShared<XfNotificationWarning>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                            kIdDataBaseQuestion, XpSharedPtr<XfObject>());
    question->SetMessage(XfFormatString(u"Warnings/DataBase/Damaged", databasePath));
    question->SetButtons(kXfButtonYes | kXfButtonNo);
    XpSharedPtr<XfNotification> shown = question;
    (void)OnShowNotificationMessage(shown);
    // Only an explicit yes moves the file; any other answer counts as no. No error is shown, as
    // the user has just seen the question.
    if (shown->GetAnswer() != kXfButtonYes) {
        // Ends the start as a database that cannot be used, the file as it was.
        databaseFailed_ = true;
        return false;
    }
    // The return value true means the path is free for the second Open in OpenContentDatabase.
    if (!HxDataBaseManager::SetDamagedFileAside(databasePath, nullptr)) {
        ShowDatabaseError(HxDBOpenFailure::kReadOnly);
        return false;
    }
    return true;
}

bool MainFrame::ConfirmAndMigrateDatabase() {
    const XpStringT name = XfGetString(u"Strings/ApplicationName");
    // The text takes the application's name twice, hence the repeated argument.
    const int32_t answer = ShowInformation(
        kIdDataBaseQuestion,
        XfFormatString(u"Warnings/DataBase/ConfirmBeforeDBMigration", name, name), 3);
    // Cancelling ends the start without an error message and with the schema not updated.
    if (answer == kXfButtonCancel) {
        return false;
    }
    if (!FfGetApplication()->GetDataBaseManager()->UpdateSchema()) {
        // A half-migrated database is never used: the file stays as it was.
        ShowDatabaseError(HxDBOpenFailure::kSchemaNotWritten);
        return false;
    }
    // Without registered folders there is nothing to go through after the schema update.
    if (HxContentScanner::GetRegisteredFolderCount() >= 1) {
        auto command = XpMakeShared<HxContentCmdDBConsistency>(true);
        command->kind = HxContentCmdKind::kConsistencyCheck;
        command->steps = kHxStepAddFolders;
        // Shown without a way to cancel. Only a command that could not be posted ends the start;
        // the dialog's other results are not examined.
        if (RunWithProgress(command, u"Messages/DBMigration", XpStringT(), true) == kNotPosted) {
            ShowDatabaseError(HxDBOpenFailure::kWorkerNotStarted);
            return false;
        }
    }
    return true;
}

bool MainFrame::PostStartupConsistencyCheck() {
    auto command = XpMakeShared<HxContentCmdDBConsistency>();
    command->kind = HxContentCmdKind::kStartupUpdate;
    command->steps = kHxStepAddFolders;
    // Runs without a dialog; false means that no thread took the command, which OnTimer logs.
    return HxContentCmdThreadPost(command);
}

void MainFrame::AskContentAnalysis(const std::list<HxDBContentData>& contents) {
    // The question goes straight to the handler, not over the bus, as this start-up code already
    // runs where dialogs may be shown.
    auto question = XpMakeShared<XfNotificationConfirmAnalysis>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0,
        XpMakeShared<XfData<std::list<HxDBContentData>>>(contents));
    XpSharedPtr<XfNotification> asked = question;
    (void)OnConfirmContentAnalysis(asked);
}

void MainFrame::ShowDatabaseError(HxDBOpenFailure failure) {
    ShowStartupError(XfFormatString(DatabaseErrorKey(failure), databasePath));
}

void MainFrame::ShowStartupError(const XpStringT& message) {
    // Set before the message appears, so the failure is recorded whatever the user answers.
    databaseFailed_ = true;
    auto error = XpMakeShared<XfNotificationError>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    error->SetMessage(message);
    XpSharedPtr<XfNotification> shown = error;
    (void)OnShowNotificationMessage(shown);
}

int32_t MainFrame::ShowInformation(int32_t id, const XpStringT& message, int32_t buttons) {
    XpSharedPtr<XfNotification> shown = MakeInformation(id, message, buttons);
    (void)OnShowNotificationMessage(shown);
    // The handler has stored the dialog's result in the notification by now, because the dialog is
    // modal.
    return shown->GetAnswer();
}

// ---- the prompts ----

intptr_t MainFrame::OnShowNotificationMessage(XpSharedPtr<XfNotification>& notification) {
    XP_DCHECK(HostUiWait::IsUiThread());
    // An own share keeps the notification alive while the modal dialog dispatches other messages.
    const XpSharedPtr<XfNotification> share = notification;
    auto prompt = XpDynamicPointerCast<XfNotificationWithPrompt>(share);
    if (!prompt) {
        return 0;
    }
    // Remembered as a handle, not a pointer: the window may be gone when the dialog closes, and
    // the handle is then looked up again and a null result skipped.
    const HostWindowHandle focus = HostWindow::GetFocus();
    DlgMessage dialog(nullptr);
    dialog.SetNotification(prompt);
    prompt->SetAnswer(dialog.DoModal());
    if (HostWindow* window = HostWindow::FromHandle(focus)) {
        window->SetFocus();
    }
    return 0;
}

bool MainFrame::OnControllerNotify(XpSharedPtr<XfNotification> notification) {
    if (!notification) {
        return false;
    }
    // A question refused (the frame's window gone) gets its default answer.
    const int32_t kind = notification->GetKind();
    // Prompts and analysis questions are sent, because the asking side needs the answer. A
    // controller change is merely posted: nobody waits for the zoom bar.
    if (IsMessageKind(kind)) {
        (void)UIAdapterSendQuestion(prompts_->Handle(), kMsgShowNotification, notification);
    } else if (kind == kXfKindConfirmAnalysis) {
        (void)UIAdapterSendQuestion(prompts_->Handle(), kMsgConfirmAnalysis, notification);
    } else if (IsControllerChange(*notification)) {
        (void)PostToWindow(HostMsg::kUpdateControls);
    }
    return false;
}

// ---- the window ----

HostShow MainFrame::PreCreateWindow(HostCreateParams& params) {
    XP_DCHECK(HostUiWait::IsUiThread());
    params.style &= ~HostStyle::kClientEdge;
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kPlacementKey));
    // -1 marks a missing value. Without a saved show command the rectangle passed in stays
    // untouched and the window opens normally.
    int32_t showCmd = -1;
    (void)XfRegistryReadLong(key.get(), u"ShowCmd", &showCmd);
    if (showCmd == -1) {
        return HostShow::Normal;
    }
    XpRect rect;
    (void)XfRegistryReadLong(key.get(), u"NormalPosition_Left", &rect.left);
    (void)XfRegistryReadLong(key.get(), u"NormalPosition_Top", &rect.top);
    (void)XfRegistryReadLong(key.get(), u"NormalPosition_Right", &rect.right);
    (void)XfRegistryReadLong(key.get(), u"NormalPosition_Bottom", &rect.bottom);
    // A rectangle of which less than a tenth is visible, such as one saved on a monitor since
    // unplugged, is moved into the primary monitor's work area.
    if (monitors.GetVisibleFraction(rect) < 0.1) {
        monitors.FitIntoWorkArea(monitors.GetPrimaryIndex(), rect);
    }
    params.rect = HostRect{rect.left, rect.top, rect.right, rect.bottom};
    // Any saved value other than maximised opens the window normally.
    return showCmd == static_cast<int32_t>(HostShow::Maximized) ? HostShow::Maximized
                                                                : HostShow::Normal;
}

bool MainFrame::CreateAndShow() {
    // What the start-up's workers posted is shown first (a registration that stopped on an
    // error says so before the frame opens).
    if (XfNotificationManager* bus = XfGetNotificationManager()) {
        bus->WaitForDelivery();
    }
    HostCreateParams params;
    params.style = HostStyle::kOverlapped;
    params.text = XfGetString(u"Strings/ApplicationName").GetCStr();
    params.rect = HostRect{0, 0, 1024, 720};
    // Kept for comparison: PreCreateWindow changes the rectangle only when a placement was saved,
    // and only then is a placement set below.
    const HostRect defaultRect = params.rect;
    const HostShow show = PreCreateWindow(params);
    if (!LoadFrame(kResourceId, params)) {
        return false;
    }
    if (!(params.rect == defaultRect)) {
        // The saved rectangle is the outer one in screen coordinates; the placement takes it in
        // the work-area coordinates of the monitor that holds its centre.
        const int cx = (params.rect.left + params.rect.right) / 2;
        const int cy = (params.rect.top + params.rect.bottom) / 2;
        // Stays the primary monitor when the centre of the rectangle lies on none.
        int index = monitors.GetPrimaryIndex();
        for (int i = 0; i < monitors.GetCount(); ++i) {
            const XpRect m = monitors.GetMonitorRect(i);
            // The right and bottom edges are excluded, so with monitors side by side x = 1920
            // belongs to the second one, not to both.
            if (cx >= m.left && cx < m.right && cy >= m.top && cy < m.bottom) {
                index = i;
                break;
            }
        }
        const HostPoint d = WorkAreaOffset(monitors, index);
        HostPlacement placement;
        placement.showCommand = HostShow::Normal;
        // The reverse of SavePlacement, which adds the same offset: with a panel of 28 at the top,
        // a saved top of 128 becomes 100 here. Dropping either step would shift the window at each
        // start.
        placement.normalRect = HostRect{params.rect.left - d.x, params.rect.top - d.y,
                                        params.rect.right - d.x, params.rect.bottom - d.y};
        SetPlacement(placement);
    }
    SetText(params.text);
    // Comes after the placement, so a maximised window already has its normal rectangle to return
    // to.
    Show(show);
    UpdateNow();
    return true;
}

int MainFrame::OnCreate() {
    if (HostFrameWindow::OnCreate() == -1) {
        return -1;
    }
    const HostIcon icon = HostIcon::FromResource(kResourceId);
    SetIcons(icon, icon);
    CreateView();
    (void)dropTarget.Register(*this);
    statusBar = std::make_unique<TrevaneStatusBar>();
    // The status bar and the tool bars are required, and their failure ends the creation with -1.
    // The view and the folder importer are not: their pointers are left null and tested where
    // used.
    if (!statusBar->Create(*this, kIdStatusBar)) {
        return -1;
    }
    DockBar(*statusBar, HostDockSide::Bottom);
    if (registration_) {
        OnRegistrationProgress();  // the figure of a registration that began before the window
    }
    if (!CreateBars()) {
        return -1;
    }
    folderImporter = std::make_unique<DlgFolderImporter>();
    if (!folderImporter->Create(this)) {
        folderImporter.reset();
    }
    ReadAnnouncerPath();
    (void)MarkInstance(kSfInstanceStateRunning);
    if (runStartupCheck) {
        // A timer that could not be set leaves 0 in startupTimer, which OnTimer and OnDestroy read
        // as "no timer".
        startupTimer = SetTimer(kTimerStartupCheck, kStartupCheckPeriodMs) ? kTimerStartupCheck : 0;
    }
    if (view) {
        view->RestoreLocation();
    }
    // By now CreateBars has added the zoom tool bar as an observer.
    zoom.Load();
    return 0;
}

void MainFrame::CreateView() {
    view = std::make_unique<MainView>();
    if (!view->Create(this, GetViewRect(), kViewId)) {
        // A view whose window failed is dropped, so a non-null view has a window and SetView
        // receives only such a one.
        view.reset();
        return;
    }
    SetView(view.get());
}

bool MainFrame::CreateToolBar(TrevaneToolBar& bar, uint32_t resourceId) {
    // The resource is looked up first; without it no bar window is created.
    const HostToolBarResource* resource =
        HostApplication::Instance() != nullptr
            ? HostApplication::Instance()->Resources().ToolBar(resourceId)
            : nullptr;
    if (resource == nullptr || !bar.CreateBar(reBar, kIdToolBar)) {
        return false;
    }
    bar.SetOwner(this);
    bar.LoadResource(*resource);
    return true;
}

bool MainFrame::CreateBars() {
    if (!reBar.CreateBar(*this, kIdReBar)) {
        return false;
    }
    DockBar(reBar, HostDockSide::Top);

    // The menu bar takes the frame's menu.
    HostMenu* frameMenu = GetMenu();
    menuBar =
        std::make_unique<ToolBarMenu>(frameMenu != nullptr ? std::move(*frameMenu) : HostMenu());
    // The frame is left with an empty menu, the real one having been moved into the tool bar.
    // Later code has to use menuBar->GetMenu().
    SetMenu(HostMenu());
    if (!menuBar->Create(reBar, HostMetrics::Get(HostMetric::MenuHeight) + 2, kIdMenuBar, this)) {
        return false;
    }
    (void)reBar.AddBand(*menuBar, HostReBarCtrl::kNoGripper, kCmdMenuBar);
    // Works on the moved menu, so it must follow the menu bar's creation.
    BuildIntervalMenu(menuBar->GetMenu());
    BuildImporterSettingsMenu();

    if (!CreateToolBar(mainToolBar, kToolBarMain)) {
        return false;
    }
    // In a right-to-left layout the first two images trade places (both still mirrored).
    static constexpr uint32_t kMainImageFlags[] = {TrevaneToolBar::kImageFlagSource | 1,
                                                   TrevaneToolBar::kImageFlagSource | 0};
    (void)mainToolBar.LoadButtonImages(kBitmapMainToolBar, 1, 5, 6, kMainImageFlags, 2);
    auto programs = std::make_unique<TrevaneToolBarPullDownButton>(this);
    // This button shows the part of the menu bar's menu found by kCmdRegisterProgram, another
    // reason for the menu bar to come first.
    programs->SetSubMenu(menuBar->GetMenu(), kCmdRegisterProgram, false);
    mainToolBar.AttachPullDownButton(kCmdProgramsPullDown, std::move(programs));
    (void)AttachTrimmingPullDown(mainToolBar);
    (void)AttachDiscPullDown(mainToolBar);
    if (FfConfiguration* configuration = FfGetApplication()->GetConfiguration()) {
        for (const SfExtProgramEntry& entry : configuration->GetExtProgramList().GetFourthList()) {
            // A program whose image cannot be loaded gets no button.
            if (const std::unique_ptr<XpPixmapBase> image =
                    XpPixmapLoadFromFile(entry.ImageBitmapPath)) {
                (void)mainToolBar.AddButton(*image, static_cast<uint32_t>(entry.CommandId),
                                            entry.Description);
            }
        }
    }
    // Fills newsUrl and newsCaption as a side effect; the button needs the caption just read.
    if (ReadNewsSettings()) {
        if (const std::unique_ptr<XpPixmapBase> news = SfLoadBitmapResource(kBitmapNews)) {
            (void)mainToolBar.AddButton(*news, kCmdNewsPage, newsCaption);
        }
    }
    (void)reBar.AddBand(mainToolBar, HostReBarCtrl::kNoGripper | HostReBarCtrl::kBreak,
                        kCmdMainToolBar);

    if (!CreateToolBar(secondToolBar, kToolBarSecond)) {
        return false;
    }
    (void)secondToolBar.LoadButtonImages(kBitmapSecondToolBar, 2, 5, 6, nullptr, 0);
    (void)reBar.AddBand(secondToolBar, HostReBarCtrl::kNoGripper, kCmdSecondToolBar);
    secondToolBar.SelectPage(1);

    if (!CreateToolBar(zoomToolBar, kToolBarZoom)) {
        return false;
    }
    (void)zoomToolBar.LoadButtonImages(kBitmapZoomToolBar, 1, 5, 6, nullptr, 0);
    (void)reBar.AddBand(zoomToolBar, HostReBarCtrl::kNoGripper, kCmdZoomBar);
    zoom.AddObserver(&zoomToolBar);

    propertyBar = std::make_unique<DlgProperty>();
    if (!propertyBar->CreateBar(*this, kIdPropertyBar, &monitors)) {
        return false;
    }

    // The saved states are loaded only after the last band has been added, so that there is a band
    // for each saved entry to apply to. The layout is computed after that.
    propertyBar->LoadBarState();
    (void)reBar.LoadState(kReBarKey);
    RecalcLayout();
    reBar.Invalidate(nullptr, true);
    return true;
}

bool MainFrame::RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) {
    // The main tool bar is asked before the frame, so the pull-down buttons attached to it can
    // take their commands first.
    if (mainToolBar.IsCreated() && mainToolBar.RouteCommand(id, kind, ui)) {
        return true;
    }
    return HostFrameWindow::RouteCommand(id, kind, ui);
}

const HostCommandMapBase* MainFrame::Commands() const {
    using Map = HostCommandMap<MainFrame>;
    // Each row holds the first and last id, a handler without an id, a handler that receives the
    // id, and an update handler. The bands share one row, as ToggleBand needs only the id. The
    // table is built at the first call and shared from then on.
    static const Map kCommands = {
        {kCmdLockToolBars, kCmdLockToolBars, &MainFrame::OnLockBars, nullptr,
         &MainFrame::OnUpdateLockBars},
        {kCmdInformation, kCmdInformation, &MainFrame::OnShowProperties, nullptr, nullptr},
        {kCmdFirstBand, kCmdLastBand, nullptr, &MainFrame::OnShowBand,
         &MainFrame::OnUpdateShowBand},
        {kCmdAnalyseContents, kCmdAnalyseContents, &MainFrame::OnLaunchContentAnalyzer, nullptr,
         nullptr},
    };
    return &kCommands;
}

void MainFrame::OnShowProperties() {
    if (!propertyBar || !propertyBar->IsCreated()) {
        return;
    }
    // Only the first showing chooses a place, the top right of the primary work area; later ones
    // leave the bar where the user put it.
    if (!propertyBar->HasFloated()) {
        const int primary = monitors.GetPrimaryIndex();
        if (primary >= 0) {
            const XpRect work = monitors.GetWorkArea(primary);
            const HostRect r = propertyBar->GetWindowRect();
            // With a work area ending at 1920, a bar 300 wide and a frame width of 4, x is 1920 -
            // 300 - 8 = 1612.
            const int x = work.right - r.Width() - 2 * HostMetrics::Get(HostMetric::FrameWidth);
            propertyBar->Move(HostRect{x, work.top, x + r.Width(), work.top + r.Height()});
        }
        propertyBar->SetFloated();
    }
    propertyBar->ShowBar();
}

void MainFrame::OnLockBars() {
    reBar.ToggleLock();
}

void MainFrame::OnUpdateLockBars(HostCommandUi& ui) {
    ui.SetCheck(reBar.IsLocked() ? 1 : 0);
}

void MainFrame::OnShowBand(uint32_t id) {
    reBar.ToggleBand(id);
}

void MainFrame::OnUpdateShowBand(HostCommandUi& ui) {
    ui.SetCheck(reBar.IsBandVisible(ui.Id()) ? 1 : 0);
}

bool MainFrame::OnSysCommand(HostSysCommand command, intptr_t lParam) {
    // The menu key without a character goes to the menu bar, because the frame's own menu was
    // emptied in CreateBars and has nothing to open.
    if (command == HostSysCommand::KeyMenu && lParam == 0 && menuBar) {
        menuBar->HandleMnemonic(0);
        return true;
    }
    return HostFrameWindow::OnSysCommand(command, lParam);
}

void MainFrame::OnMenuChar(char16_t ch) {
    // The space stays with the base; other characters are posted and reach the menu bar through
    // OnMessage, after the current message has been handled.
    if (ch == u' ') {
        HostFrameWindow::OnMenuChar(ch);
        return;
    }
    (void)HostMessageQueue::Instance().Post(Handle(), kMsgToolBarMenu, ch, 0);
}

void MainFrame::OnContextMenu(HostWindow* from, HostPoint screen) {
    const FfConfiguration* configuration = FfGetApplication()->GetConfiguration();
    const bool onReBar = from != nullptr && (from == &reBar || from->IsDescendantOf(reBar));
    if (onReBar && menuBar && configuration != nullptr && configuration->IsEnableEditToolbars()) {
        if (const HostMenu* bars =
                SfGetMenuContainingId(menuBar->GetMenu(), kCmdLockToolBars, true)) {
            // A copy is tracked, so the open popup does not depend on the menu bar's menu staying
            // unchanged.
            const HostMenu shown = *bars;
            (void)shown.Track(HostTrack::kVertical | HostTrack::kRightButton, screen, nullptr,
                              Handle());
        }
        // The click is used up here even if the menu bar holds no menu with the lock command.
        return;
    }
    HostFrameWindow::OnContextMenu(from, screen);
}

void MainFrame::OnDestroy() {
    // From now on the bus's questions get their default answers.
    prompts_->Close();
    // Stopped before the bars and the view are taken down, so no start-up check is posted from a
    // window on its way out.
    if (startupTimer != 0) {
        KillTimer(startupTimer);
        startupTimer = 0;
    }
    // Pairs with the AddObserver in CreateBars; the tool bar must not stay registered once its
    // window is gone.
    zoom.RemoveObserver(&zoomToolBar);
    zoom.Save();
    UnmarkInstance();
    // The placement and the monitor are read from the window, so this has to happen before the
    // base's OnDestroy.
    SavePlacement();
    dropTarget.Revoke();
    HostFrameWindow::OnDestroy();
    UndockBar(reBar);
    if (statusBar) {
        UndockBar(*statusBar);
        statusBar.reset();
    }
    propertyBar.reset();
    folderImporter.reset();
    // The view's window went with the frame's children; the object goes now.
    SetView(nullptr);
    view.reset();
}

void MainFrame::SavePlacement() {
    const HostPlacement placement = GetPlacement();
    XpRect rect(placement.normalRect.left, placement.normalRect.top, placement.normalRect.right,
                placement.normalRect.bottom);
    // With no monitor found for the window the rectangle is stored as the system gave it.
    const int index = monitors.GetIndexOfWindow(Handle());
    if (index >= 0) {
        // From the work area's coordinates to the screen's.
        const HostPoint d = WorkAreaOffset(monitors, index);
        rect.left += d.x;
        rect.right += d.x;
        rect.top += d.y;
        rect.bottom += d.y;
    }
    int32_t showCmd = static_cast<int32_t>(placement.showCommand);
    // A minimised window is stored as normal, so that the next start does not open it minimised.
    if (placement.showCommand != HostShow::Maximized) {
        showCmd = static_cast<int32_t>(HostShow::Normal);
    }
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kPlacementKey));
    if (!key) {
        return;
    }
    (void)key->SetDword(u"ShowCmd", static_cast<uint32_t>(showCmd));
    (void)key->SetDword(u"NormalPosition_Left", static_cast<uint32_t>(rect.left));
    (void)key->SetDword(u"NormalPosition_Top", static_cast<uint32_t>(rect.top));
    (void)key->SetDword(u"NormalPosition_Right", static_cast<uint32_t>(rect.right));
    (void)key->SetDword(u"NormalPosition_Bottom", static_cast<uint32_t>(rect.bottom));
}

void MainFrame::CloseFrame() {
    HostFrameWindow::OnClose();
}

void MainFrame::OnClose() {
    // The contents observers stay away while the close runs; a refused close takes them back.
    if (statusBar) {
        statusBar->UnregisterContentsObserver();
    }
    if (propertyBar) {
        propertyBar->UnregisterContentsObserver();
        // The bars are saved before CloseFrame, because a close that goes ahead destroys them.
        propertyBar->SaveBarState();
    }
    (void)reBar.SaveState(kReBarKey);
    CloseFrame();
    // A window that still exists means that the close was refused. After a completed close
    // statusBar and propertyBar are null anyway, as OnDestroy released them.
    if (IsCreated() && statusBar) {
        statusBar->RegisterContentsObserver();
    }
    if (IsCreated() && propertyBar) {
        propertyBar->RegisterContentsObserver();
    }
    // The content-command thread stops only once the close goes ahead; a refused close keeps
    // registrations, checks and imports running.
    if (!IsCreated() && contentThreadRunning_) {
        HxStopContentCmdThread();
        // Cleared so that the destructor does not stop the thread a second time.
        contentThreadRunning_ = false;
    }
}

void MainFrame::OnTimer(uint32_t id) {
    if (id == kTimerStartupCheck && startupTimer != 0) {
        const BbDiskCache* cache = FfGetApplication()->GetDiskCache();
        // The check waits, tick by tick, until the disk cache has loaded; without a cache there is
        // nothing to wait for.
        if (cache == nullptr || cache->IsLoaded()) {
            // Stopped before the post, so the check is tried once per start whether or not the
            // post succeeds.
            KillTimer(startupTimer);
            startupTimer = 0;
            if (!PostStartupConsistencyCheck()) {
                // No thread runs to take it (stopped with a close, or never started): the
                // next start checks the library; a later tick would find no thread either.
                XpLogError(
                    "the start-up check of the library was not posted: no "
                    "content-command thread runs");
            }
        }
    }
    HostFrameWindow::OnTimer(id);
}

void MainFrame::PickUpImportData() {
    HxImportDataList list;
    (void)list.Collect(true, nullptr);
}

void MainFrame::OnEnable(bool enabled) {
    HostFrameWindow::OnEnable(enabled);
    // Import data announced while the frame was disabled, for instance by a modal dialog, is
    // picked up now. The flag is cleared first, so a dialog shown during the pick-up can set it
    // anew.
    if (enabled && importPending) {
        importPending = false;
        PickUpImportData();
    }
}

void MainFrame::OnGetMinMaxInfo(HostMinMaxInfo& info) {
    info.minTrackSize = HostSize{kMinTrackWidth, kMinTrackHeight};
    const XpRect largest = monitors.GetLargestMonitorRect();
    // Without a known monitor the maximum size keeps the value it came with.
    if (!largest.IsEmpty()) {
        info.maxTrackSize = HostSize{largest.GetWidth(), largest.GetHeight()};
    }
    HostFrameWindow::OnGetMinMaxInfo(info);
}

void MainFrame::OnDisplayChange() {
    // Refreshed before the base handles the change, so that anything it triggers sees the new
    // monitors.
    monitors.Refresh();
    HostFrameWindow::OnDisplayChange();
}

void MainFrame::OnSettingChange() {
    HostFrameWindow::OnSettingChange();
    // 0 stands for "not read yet": GetWheelScrollLines fetches the setting again at its next call.
    wheelLines = 0;
    monitors.Refresh();
}

bool MainFrame::OnSetCursor(const HostHitArea& area) {
    // Over the rebar the base chooses the cursor, which leaves room for the bar's own; elsewhere
    // the client and caption get the managed one.
    const bool overReBar = dynamic_cast<const HostReBarCtrl*>(area.window) != nullptr;
    if (!overReBar && (area.hit == HostHitArea::kClient || area.hit == HostHitArea::kCaption)) {
        cursors.RestoreCursor();
        return true;
    }
    return HostFrameWindow::OnSetCursor(area);
}

int MainFrame::GetWheelScrollLines() {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (wheelLines == 0) {
        wheelLines = static_cast<int>(HostMetrics::WheelScrollLines());
    }
    return wheelLines;
}

void MainFrame::WinHelp() {
    XP_DCHECK(HostUiWait::IsUiThread());
    const HostWaitCursor wait;
    const XpStringT path = SfGetHelpFilePath();
    if (!path.IsEmpty()) {
        (void)HostShell::OpenDocument(path);
    }
}

void MainFrame::ReadAnnouncerPath() {
    const XpStringT path = SfGetAnnounceProgramPath();
    // The path is kept only if the file exists, so the emptiness test in OnRunAnnouncer is enough.
    announcerPath = !path.IsEmpty() && XpFileExists(path) ? path : XpStringT();
}

bool MainFrame::ReadNewsSettings() {
    const XfRegistryKeyPtr machine(XfOpenSuiteMachineKeyForRead(XpStringT(), false));
    XpStringT language;
    // The language and the country both have to match, without regard to case. A missing language
    // value ends it here, before newsUrl and newsCaption are touched.
    if (!XfRegistryReadString(machine.get(), u"InstalledLanguage", &language) ||
        language.CompareNoCase(u"en") != 0 || SfGetCountryOrAreaCode().CompareNoCase(u"USA") != 0) {
        return false;
    }
    const XfRegistryKeyPtr news(XfOpenSuiteKeyForRead(u"NWS", false));
    (void)XfRegistryReadString(news.get(), u"URL", &newsUrl);
    (void)XfRegistryReadString(news.get(), u"Name", &newsCaption);
    return !newsUrl.IsEmpty() && !newsCaption.IsEmpty();
}

void MainFrame::OnOpenNewsPage() {
    if (newsUrl.IsEmpty() || newsCaption.IsEmpty()) {
        return;
    }
    // The address comes from the settings store: only web addresses go to the desktop.
    std::string lower = XpToUtf8(newsUrl);
    for (char& c : lower) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values other than EOF, which bytes of non-ASCII characters can be where char is signed.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    // The lower-case copy serves only this test of the scheme; the address is opened as it was
    // stored.
    if (lower.starts_with("http://") || lower.starts_with("https://")) {
        (void)HostShell::OpenUrl(newsUrl);
    }
}

void MainFrame::OnRunAnnouncer() {
    if (!announcerPath.IsEmpty()) {
        SfStartAnnounceProgram(false);
    }
}

void MainFrame::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    // Both ids are handled here and not in the command table, so they never reach the base.
    if (id == kCmdNewsPage) {
        OnOpenNewsPage();
        return;
    }
    if (id == kCmdAnnouncements) {
        OnRunAnnouncer();
        return;
    }
    HostFrameWindow::OnCommand(id, code, from);
}

intptr_t MainFrame::OnMessage(HostMessage& message) {
    switch (message.id) {
        case kMsgShowNotification:
        case kMsgConfirmAnalysis: {
            // wParam is the address of the sender's shared pointer, not a share of its own. It has
            // to stay valid until the handler returns, and the answer travels back in the
            // notification it points to.
            auto* shared = reinterpret_cast<XpSharedPtr<XfNotification>*>(message.wParam);
            if (shared == nullptr) {
                return 0;
            }
            return message.id == kMsgShowNotification ? OnShowNotificationMessage(*shared)
                                                      : OnConfirmContentAnalysis(*shared);
        }
        case kMsgToolBarMenu:
            if (menuBar) {
                menuBar->HandleMnemonic(static_cast<char16_t>(message.wParam));
            }
            return 0;
        case HostMsg::kUpdateControls:
            // The main browser changed its style or arrangement, or the engine its zoom.
            if (zoomToolBar.IsCreated()) {
                zoomToolBar.SyncWithZoomController();
            }
            return 0;
        case HostInstanceWindow::kMsgInstanceNotify:  // a second start handed import data over
            // A disabled frame only notes the request; OnEnable carries it out. Several requests
            // during that time become one pick-up, since the flag does not count.
            if (IsEnabled()) {
                importPending = false;
                PickUpImportData();
            } else {
                importPending = true;
            }
            return 0;
        default:
            return HostFrameWindow::OnMessage(message);
    }
}
