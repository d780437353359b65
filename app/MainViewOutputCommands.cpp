// The main view's output commands: the print preview, mail, file conversion, the copy of the
// contents' files into a folder and the export to camera media. Each takes its contents, drops
// what the output cannot take, and runs the output's dialog modally without a parent; the window
// that had the focus gets it back.
#include <utility>
#include <vector>

#include "app/MainView.h"
#include "browser/core/BbContents.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "framework/FfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "framework/XfView.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostWindowTypes.h"
#include "host/uicore/HostResourceLibrary.h"
#include "output/XpPrinterManager.h"
#include "output/gui/DlgExportDCF.h"
#include "output/gui/DlgFileConversion.h"
#include "output/gui/DlgPrintPreview.h"
#include "output/gui/DlgSendMail.h"
#include "output/gui/FfDCFExporter.h"
#include "output/gui/FfDCFExporterWithResize.h"
#include "platform/XpFileOperations.h"
#include "ui/DlgProgress.h"
#include "ui/MouseCursorManager.h"
#include "ui/SfDlgSelectFolder.h"

namespace {

// The folder picker's caption and OK text.
constexpr uint32_t kStringCopyCaption = 10001;
constexpr uint32_t kStringCopyOk = 10002;

// A single step from the exporter's progress id to its end id, carrying the full weight of 1.0, so
// the resizing export alone fills the progress bar.
constexpr XfProgressStep kResizeStep{FfDCFExporter::kIdProgress, FfDCFExporter::kIdEnd, 1.0};

// Without an application object the text is empty rather than an error, and the picker is given
// that empty text.
XpStringT ResourceString(uint32_t id) {
    const HostApplication* application = HostApplication::Instance();
    return application != nullptr ? XpStringT(application->Resources().String(id)) : XpStringT();
}

// Gives the focus back to the window that had it when the command began.
class FocusKeeper {
  public:
    // Keeps a handle instead of a pointer, because the window may be destroyed while a dialog is
    // open; the destructor looks the handle up again and does nothing when no window answers to
    // it. Declare the keeper before the dialog: locals are destroyed in reverse order, so the
    // focus returns after the dialog object is gone.
    FocusKeeper() : focus_(HostWindow::GetFocus()) {}
    ~FocusKeeper() {
        if (HostWindow* window = HostWindow::FromHandle(focus_)) {
            window->SetFocus();
        }
    }
    // Not copyable, as a second keeper for the same handle would move the focus once more when it
    // ends.
    FocusKeeper(const FocusKeeper&) = delete;
    FocusKeeper& operator=(const FocusKeeper&) = delete;

  private:
    HostWindowHandle focus_;
};

// Blocks the command until the prompt is answered, but drops the answer, so it suits notices and
// not questions.
void PostAndWait(const XpSharedPtr<XfNotificationWithPrompt>& prompt) {
    XfPostNotification(XpSharedPtr<XfNotification>(prompt));
    (void)prompt->WaitForAnswer(-1);
}

}  // namespace

// ---- print, mail, conversion ----

void MainView::OnPrint() {
    // No application, no printer manager and no printers all lead to the same warning, given
    // before the focus and the cursor are touched. Past this check the manager can be dereferenced
    // for the dialog.
    FfApplication* application = FfGetApplication();
    XpPrinterManager* printers =
        application != nullptr ? application->GetPrinterManager() : nullptr;
    if (printers == nullptr || printers->CountPrinters() == 0) {
        Warn(XfGetString(u"Warnings/Print/Unprepared"));
        return;
    }
    const FocusKeeper focus;
    const MouseCursorScope wait(MouseCursorManager::kWait);
    DlgPrintPreview dialog(*printers, nullptr);
    BbContentsVector list;
    if (!browser || !browser->GetSelectedContents(list)) {
        return;
    }
    // The check works on the list itself, so the dialog receives what is left of the selection
    // after it; false means that no preview opens.
    if (ExcludeUnsupportedContents(list, u"Warnings/Print", true)) {
        dialog.SetContents(list);
        (void)dialog.DoModal();
    }
}

void MainView::OnSendMail() {
    BbContentsVector list;
    if (!browser || !browser->GetSelectedContents(list)) {
        return;
    }
    // The focus is noted only after the check has let the command go on, so a refused selection
    // ends without a keeper or a dialog.
    if (ExcludeUnsupportedContents(list, u"Warnings/SendMail", true)) {
        const FocusKeeper focus;
        DlgSendMail dialog(nullptr);
        dialog.SetContents(list);
        (void)dialog.DoModal();
    }
}

void MainView::OnFileConversion() {
    BbContentsVector list;
    if (!browser || !browser->GetSelectedContents(list)) {
        return;
    }
    // Same sequence as for mail, with its own warning key: selection, exclusion in place, then the
    // dialog with the remaining contents.
    if (ExcludeUnsupportedContents(list, u"Warnings/FileConversion", true)) {
        const FocusKeeper focus;
        DlgFileConversion dialog(nullptr);
        dialog.SetContents(list);
        (void)dialog.DoModal();
    }
}

// ---- copy to a folder ----

void MainView::OnCopyToFolder() {
    // Created before the picker, so every early return below gives the focus back too.
    const FocusKeeper focus;
    SfDlgSelectFolder picker(nullptr);
    picker.SetNewFolderButton(true);
    picker.SetCaption(ResourceString(kStringCopyCaption));
    picker.SetOkText(ResourceString(kStringCopyOk));
    picker.SetAllowCameraMedia(false);
    if (picker.DoModal() != HostDialogId::kOk) {
        return;
    }
    const XpStringT folder = picker.GetFolder();
    // A target that went away while the picker was open is said, not skipped silently.
    if (!XpDirectoryExists(folder)) {
        Warn(XfGetString(u"Warnings/CopyToFolder/FolderNotFound"));
        return;
    }
    // The selection is read after the picker has closed, so what is copied is the selection at
    // that moment and not the one from when the command began.
    BbContentsVector list;
    if (!browser || !browser->GetSelectedContents(list)) {
        return;
    }
    // One contents object can stand for several files, so the copy works on a flat list of paths.
    // Two objects with 2 and 1 files, one of which no longer exists, give 2 paths; a null object
    // counts as 0 files.
    XpPathList paths;
    for (const XpSharedPtr<BbContents>& contents : list) {
        const int32_t count = contents ? contents->GetFileCount() : 0;
        for (int32_t i = 0; i < count; ++i) {
            const XpStringT path = contents->GetFilePathAt(i);
            // A file that is gone is left out here, so it does not reach the copy of the others.
            if (!path.IsEmpty() && XpFileExists(path)) {
                paths.push_back(path);
            }
        }
    }
    // With no path left there is nothing to hand to the copy, and the command ends without a
    // message.
    if (!paths.empty()) {
        (void)XpCopyFilesToFolder(paths, folder, true, nullptr);
    }
}

// ---- export to camera media ----

void MainView::OnExportDcf() {
    // Takes the target contents without the filtered ones; OnExportDcf2 differs only in taking
    // what the visible pane shows. An empty list is turned away in ExportDcf.
    BbContentsVector list;
    (void)GetTargetContents(list, false);
    ExportDcf(list);
}

void MainView::OnExportDcf2() {
    BbContentsVector list;
    (void)GetVisiblePaneContents(list);
    ExportDcf(list);
}

// Notices come first, then the dialog, and then one of two exporters: the plain one, or the
// resizing one when the dialog asks for it. The local exporter needs its contents early, because
// the checks before the dialog read them.
void MainView::ExportDcf(const BbContentsVector& list) {
    if (list.empty()) {
        return;
    }
    const FocusKeeper focus;
    const MouseCursorScope wait(MouseCursorManager::kWait);
    FfDCFExporter exporter;
    exporter.SetContents(list);
    // Nothing usable ends the command with an error. A mixed list only brings the information
    // further down and goes on: with 3 contents of which 1 lacks Exif, the user sees the notice
    // and then the dialog.
    if (exporter.HasNoExifContents()) {
        auto error = XpMakeShared<XfNotificationError>(
            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
        error->SetMessage(XfGetString(u"Messages/ExportDCF/OnlyNonExif"));
        PostAndWait(error);
        return;
    }
    // The dialog holds a pointer to the exporter, which therefore has to be declared first and
    // outlive it.
    DlgExportDCF dialog(&exporter, nullptr);
    if (exporter.HasNonExifContents()) {
        auto information = XpMakeShared<XfNotificationInformation>(
            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
        information->SetMessage(XfGetString(u"Messages/ExportDCF/IncludingNonExif"));
        PostAndWait(information);
    }
    auto renumbering = XpMakeShared<XfNotificationInformation>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    // With OK as its only button this prompt cannot cancel the export; that is left to the dialog
    // that follows.
    renumbering->SetButtons(kXfButtonOk);
    renumbering->SetMessage(XfGetString(u"Messages/ExportDCF/DCFRenumbering"));
    renumbering->SetCheckText(XfGetString(u"Messages/NotDisplayedAgain"));
    renumbering->SetCheckFlagName(u"ExportDCF_Info_DCFRenumbering");
    PostAndWait(renumbering);
    if (dialog.DoModal() != static_cast<int32_t>(HostDialogId::kOk)) {
        return;
    }
    // The resizing export is a separate object, so contents and destination are set again; nothing
    // carries over from the local exporter, which is not run on this path.
    if (dialog.IsResizeChecked()) {
        DlgProgress progress(nullptr);
        progress.SetTitleKey(FfDCFExporterWithResize::kResizeProgressTitleKey);
        progress.SetSteps(&kResizeStep, 1);
        progress.SetCycleCount(1);
        // The progress dialog does not wait for the user to close it once the end has been
        // reached.
        progress.SetWaitForCloseAtEnd(false);
        progress.SetShowDetails(false);
        XpSharedPtr<FfDCFExporterWithResize> resizing = XfMakeSharedView<FfDCFExporterWithResize>();
        (void)resizing->SetResizeConfig(dialog.CreateResizeConfig());
        resizing->SetContents(list);
        resizing->SetDestination(dialog.GetDestination());
        // A job that could not start was reported by the exporter and sends no end.
        if (resizing->Export() == kXpOk) {
            (void)progress.DoModal();
        }
        return;
    }
    // The contents were set before the notices, so only the destination chosen in the dialog is
    // still to be given.
    exporter.SetDestination(dialog.GetDestination());
    (void)exporter.Export();
}
