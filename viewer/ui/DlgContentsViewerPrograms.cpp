// The contents viewer's commands that hand the shown content to something outside it: the
// registered programs of the program menu, printing, and the system's power and session events
// that end a slide show or stop playback.
#include "app/ExtProgramLauncher.h"
#include "browser/core/BbContents.h"
#include "framework/FfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostSystemEvents.h"
#include "host/uicore/HostMessageQueue.h"
#include "output/XpPrinterManager.h"
#include "output/gui/DlgPrintPreview.h"
#include "platform/XpFileTypeCodes.h"
#include "ui/MouseCursorManager.h"
#include "viewer/ui/DlgContentsViewer.h"

namespace {

// The raw types' group bit of a file-type code.
constexpr XpFileType kRawTypeBit = kXpFileTypeGroupRaw << 8;

// A warning with the text of the key on the notification bus, waited for.
void WarnAndWait(const char16_t* key) {
    auto warning = XpMakeShared<XfNotificationWarning>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    warning->SetMessage(XfGetString(key));
    XfPostNotification(XpSharedPtr<XfNotification>(warning));
    (void)warning->WaitForAnswer(-1);
}

}  // namespace

// ---- registered programs ----

void DlgContentsViewer::OnProgram(uint32_t id) {
    if (pendingProgram_ != 0) {
        return;
    }
    pendingProgram_ = static_cast<int32_t>(id);
    if (moviePlayer_.IsOpen()) {
        // The movie is closed first; the program runs once the player reports it closed.
        (void)controller_->ShowStillPart(true);
        SetPlayButtonImage(kPlayImageIdle);
        return;
    }
    RunExternalProgram();
}

void DlgContentsViewer::RunExternalProgram() {
    const int32_t command = pendingProgram_;
    const int32_t index = controller_->GetCurrentIndex();
    XpSharedPtr<BbContents> current;
    if (index >= 0 && index < controller_->GetCount()) {
        current = controller_->GetContentsAt(index);
    }
    if (command != 0 && current) {
        BbContentsVector contents;
        contents.push_back(current);
        if (ExtProgramLauncher::LaunchByCommand(command, contents, this)) {
            // The program may have changed the file or written trimmed clips of a movie.
            (void)controller_->ReloadCurrent();
            (void)controller_->ImportTrimmedVideos();
        }
    }
    pendingProgram_ = 0;
}

// ---- printing ----

void DlgContentsViewer::OnPrint() {
    if (!IsIdle() || !IsButtonEnabled(kBtnPrint) || controller_->IsSlideShow()) {
        return;
    }
    if ((controller_->GetCurrentFileType() & kRawTypeBit) != 0) {
        WarnAndWait(u"Warnings/Print/RAWFilesOnly");
        return;
    }
    FfApplication* application = FfGetApplication();
    XpPrinterManager* printers =
        application != nullptr ? application->GetPrinterManager() : nullptr;
    if (printers == nullptr || printers->CountPrinters() == 0) {
        WarnAndWait(u"Warnings/Print/Unprepared");
        return;
    }
    // The wait cursor until the preview's own windows set theirs.
    const MouseCursorScope wait(MouseCursorManager::kWait);
    DlgPrintPreview preview(*printers, this);
    const XpSharedPtr<XpPixmapBase> picture = controller_->GetPixmap(false);
    if (!picture) {
        return;
    }
    preview.SetViewerImage(picture, controller_->GetDisplayRect(),
                           controller_->GetContentsAt(controller_->GetCurrentIndex()));
    preview.SetWaitEvent(controller_->GetDrainedEvent());
    (void)preview.DoModal();
}

// ---- power and session ----

void DlgContentsViewer::OnPowerBroadcast(uint32_t event) {
    // Suspend and resume end a slide show or stop playback; the query before a suspend is the
    // keep-awake's inhibitor, held exactly while playing or in a slide show.
    if (event == HostPowerEvent::kSuspend || event == HostPowerEvent::kResumeSuspend) {
        (void)HostMessageQueue::Instance().Send(Handle(), kMsgSuspendRequest);
    }
}

void DlgContentsViewer::OnSessionChange(uint32_t event) {
    // A locked session or one that is no longer active is a disconnected console.
    if (event == HostSessionEvent::kSessionLock || event == HostSessionEvent::kConsoleDisconnect) {
        (void)PostToWindow(kMsgSuspendRequest);
    }
}

intptr_t DlgContentsViewer::OnSuspendRequest() {
    if (controller_->IsSlideShow()) {
        OnCancel();
    } else {
        OnStop();
    }
    return 0;
}
