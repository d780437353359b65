// The main view's external programs: starting a program of the lists with the target contents,
// registering a new one (and starting it at once), exporting contents through a program of the
// fifth or sixth list or through the device accessor, which receive a contents-info document
// after "/export" and are waited for with the main window disabled.
#include <vector>

#include "app/ExtProgramArgs.h"
#include "app/ExtProgramLauncher.h"
#include "app/MainView.h"
#include "browser/core/BbContents.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "browser/view/BbUIView.h"
#include "framework/SfImporterModule.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostModal.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpChildProcess.h"
#include "platform/XpDCheck.h"
#include "ui/DlgSelectExtApp.h"

namespace {

// Serves both the size check in OnRegisterExternalProgram and the number shown in its warning, so
// the text and the rule change together.
constexpr int32_t kRegisterLimit = 20;

// Returns the first entry with the id as a pointer into the caller's list, or null when there is
// none. The pointer holds only while that list keeps its entries in place, which is why the export
// commands copy what they find.
const SfExtProgramEntry* FindEntry(const SfExtProgramEntryList& list, int32_t id) {
    for (const SfExtProgramEntry& entry : list) {
        if (entry.CommandId == id) {
            return &entry;
        }
    }
    return nullptr;
}

// Waits for the exporting program with the window disabled; an application quit ends the wait
// and leaves the program running.
void WaitForExport(XpChildProcess& child, HostWindow* window) {
    if (HostWaitForChildModal(child, window) == HostModalLoop::kApplicationQuit) {
        child.Release();
    }
}

}  // namespace

// Answers without building the target list: while the browser's own view is active, a non-empty
// selection decides; otherwise it is enough that this view shows something.
bool MainView::HasTargetContents(bool includeFiltered) const {
    if (!browser) {
        return false;
    }
    // On this path includeFiltered has no influence; it matters only for the visible contents
    // asked for below.
    if (browser->GetActiveView() == browser->GetView()) {
        BbContentsVector selected;
        return browser->GetSelectedContents(selected) && !selected.empty();
    }
    const XpSharedPtr<BbUIView> view = browser->GetView();
    return view && view->HasVisibleContents(includeFiltered ? 1 : 0);
}

// The list is emptied first, so a caller never sees old contents, not even when there is no
// browser.
bool MainView::GetVisiblePaneContents(BbContentsVector& out) const {
    out.clear();
    if (!browser) {
        return false;
    }
    (void)browser->GetShownContents(out, 0, 0, nullptr);
    // The result follows from what arrived in the list, not from the return value of
    // GetShownContents, which is dropped.
    return !out.empty();
}

void MainView::OnLaunchExternalProgram(uint32_t id) {
    XP_DCHECK(HostUiWait::IsUiThread());
    const auto command = static_cast<int32_t>(id);
    // Ids outside the span from the first main command to the last fourth-list command are ignored
    // before any contents are collected.
    if (command < ExtProgramLauncher::kFirstMainCommand ||
        command > ExtProgramLauncher::kLastFourthCommand) {
        return;
    }
    // The id's range picks the source: ids of the second list take the selection as it is, the
    // others take GetTargetContents with filtered contents included. A missing browser or a failed
    // call leaves the list as it stands, and the launch is still tried.
    BbContentsVector contents;
    if (command >= ExtProgramLauncher::kFirstSecondCommand &&
        command <= ExtProgramLauncher::kLastSecondCommand) {
        // The programs the user registered take the selection.
        if (browser) {
            (void)browser->GetSelectedContents(contents);
        }
    } else {
        (void)GetTargetContents(contents, true);
    }
    (void)ExtProgramLauncher::LaunchByCommand(command, contents, GetTopLevel());
}

// An entry marked EveryTimeEnable keeps its command enabled with no contents at all. An id found
// in neither list, an unmarked entry or a missing program list falls through to the test for
// target contents.
void MainView::OnUpdateLaunchExternalProgram(HostCommandUi& ui) {
    const auto id = static_cast<int32_t>(ui.Id());
    if (SfExtProgramList* programs = ExtProgramLauncher::Programs()) {
        const SfExtProgramEntry* entry = FindEntry(programs->GetEntries(), id);
        if (entry == nullptr) {
            entry = FindEntry(programs->GetFourthList(), id);
        }
        if (entry != nullptr && entry->EveryTimeEnable) {
            ui.Enable(true);
            return;
        }
    }
    ui.Enable(HasTargetContents(true));
}

// The chosen program is registered and then started through the same path as its menu command, so
// the id from FindOrAdd has to pass the range check in OnLaunchExternalProgram as well.
void MainView::OnRegisterExternalProgram() {
    DlgSelectExtApp chooser;
    if (chooser.DoModal() != HostDialogId::kOk) {
        return;
    }
    SfExtProgramList* programs = ExtProgramLauncher::Programs();
    if (programs == nullptr) {
        return;
    }
    // With the limit at 20, a list of 19 entries still takes one more, while a list of 20 stops
    // here with the warning and nothing is added or started.
    if (programs->GetSecondList().size() > static_cast<size_t>(kRegisterLimit - 1)) {
        auto warning = XpMakeShared<XfNotificationWarning>(
            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
        warning->SetMessage(
            XfFormatString(u"Warnings/ExternalProgram/PreventMoreRegisteration", kRegisterLimit));
        // Posted before the wait below, since an answer can only come to a notification that has
        // been handed over.
        XfPostNotification(XpSharedPtr<XfNotification>(warning));
        (void)warning->WaitForAnswer(-1);
        return;
    }
    const int32_t id = programs->FindOrAdd(chooser.GetSelectedEntry());
    OnLaunchExternalProgram(static_cast<uint32_t>(id));
}

// Looks the id up in the fifth list only and exports the target contents, here without the
// filtered ones, unlike a launch.
void MainView::OnExportWithProgram(uint32_t id) {
    SfExtProgramList* programs = ExtProgramLauncher::Programs();
    const SfExtProgramEntry* entry =
        programs != nullptr ? FindEntry(programs->GetFifthList(), static_cast<int32_t>(id))
                            : nullptr;
    if (entry == nullptr) {
        return;
    }
    // A copy, so that nothing after this line depends on the program list keeping its entry in
    // place.
    const SfExtProgramEntry chosen = *entry;
    BbContentsVector contents;
    (void)GetTargetContents(contents, false);
    ExportWithProgram(contents, chosen);
}

// The counterpart for the sixth list: it exports what the visible pane shows, whether selected or
// not.
void MainView::OnExportWithProgram2(uint32_t id) {
    SfExtProgramList* programs = ExtProgramLauncher::Programs();
    const SfExtProgramEntry* entry =
        programs != nullptr ? FindEntry(programs->GetSixthList(), static_cast<int32_t>(id))
                            : nullptr;
    if (entry == nullptr) {
        return;
    }
    const SfExtProgramEntry chosen = *entry;
    BbContentsVector contents;
    (void)GetVisiblePaneContents(contents);
    ExportWithProgram(contents, chosen);
}

void MainView::OnUpdateTargetContentsNeeded(HostCommandUi& ui) {
    ui.Enable(HasTargetContents(true));
}

// Collects the whole shown list just to learn whether it is empty, so each update of such a
// command costs as much as fetching the contents.
void MainView::OnUpdateVisiblePaneContentsNeeded(HostCommandUi& ui) {
    BbContentsVector contents;
    ui.Enable(GetVisiblePaneContents(contents));
}

void MainView::OnExportToAccessor() {
    BbContentsVector contents;
    (void)GetTargetContents(contents, false);
    ExportToAccessor(contents);
}

void MainView::OnExportToAccessor2() {
    BbContentsVector contents;
    (void)GetVisiblePaneContents(contents);
    ExportToAccessor(contents);
}

// The document is made exclusively in the user's own folder (not at a guessable name in the
// shared temporary folder) and left to the program.
bool MainView::WriteExportDocument(const BbContentsVector& contents, XpStringT* path) {
    SfContentInfoWriter writer;
    // The path has to be obtained first, as the writer needs it; when that fails, the && keeps
    // WriteFile from running. On false the callers start no program.
    return ExtProgramLauncher::MakeExportTempFile(path) &&
           writer.WriteFile(ExtProgramLauncher::RecordsOf(contents), {}, false, *path);
}

// Builds one argument vector from the entry's program path and option followed by the export
// switches, then starts the program and waits for it. If the document cannot be written, the
// command ends before any program is started.
void MainView::ExportWithProgram(const BbContentsVector& contents, const SfExtProgramEntry& entry) {
    XP_DCHECK(HostUiWait::IsUiThread());
    XpStringT xml;
    if (!WriteExportDocument(contents, &xml)) {
        return;
    }
    HostWindow* frame = GetTopLevel();
    // The document path must directly follow "/export"; the parent window arguments come after the
    // pair.
    std::vector<XpStringT> tail{XpStringT(u"/export"), xml};
    const std::vector<XpStringT> window = ExtProgramParentWindowArgs(frame->NativeId());
    tail.insert(tail.end(), window.begin(), window.end());
    const std::vector<XpStringT> argv = ExtProgramArgs(entry.ProgramPath, entry.Option, tail);
    XpChildProcess child;
    // The first item of argv is the program and the rest its arguments, so ExtProgramArgs must
    // never give back an empty vector. Passing child hands the process over for the wait below,
    // which makes sense only after a successful start.
    if (XpRunProcessAndWait(argv.front(), {argv.begin() + 1, argv.end()}, nullptr, &child) ==
        kXpOk) {
        WaitForExport(child, frame);
    }
}

// Shared by both accessor commands. An empty list ends here, before a document is created.
void MainView::ExportToAccessor(const BbContentsVector& contents) {
    XP_DCHECK(HostUiWait::IsUiThread());
    if (contents.empty()) {
        return;
    }
    XpStringT xml;
    if (!WriteExportDocument(contents, &xml)) {
        return;
    }
    HostWindow* frame = GetTopLevel();
    SfImporterModule accessor(kSfAccessorKey, u"HDD1");
    // Only the switches are listed, since the module object supplies the program itself; their
    // order is the same as in ExportWithProgram.
    std::vector<XpStringT> arguments{XpStringT(u"/export"), xml};
    const std::vector<XpStringT> window = ExtProgramParentWindowArgs(frame->NativeId());
    arguments.insert(arguments.end(), window.begin(), window.end());
    XpChildProcess child;
    if (accessor.Run(arguments, false, nullptr, &child) == kXpOk) {
        WaitForExport(child, frame);
    }
}
