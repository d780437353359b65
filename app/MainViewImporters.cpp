// The main view's import commands: an import through an importer module the user chooses (its
// document read into the database once the module has ended, while the main window stays
// disabled), the DCF module's destination settings, the DCF importer program's configuration and
// the settings of the modules that have a settings dialog; the registration of a viewed folder
// and the settings dialog. Every program gets its switches as items of its argument vector and
// the main window's native id after "/parentwindow". UI thread only.
#include "app/MainViewImporters.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "app/DlgBrowserViewHeaderSettings.h"
#include "app/MainView.h"
#include "contentdb/HxContentCmd.h"
#include "framework/FfApplication.h"
#include "framework/SfImporterModuleManager.h"
#include "framework/SfSuiteEnvironment.h"
#include "framework/XfRegistryKeys.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostModal.h"
#include "host/uicore/HostUiWait.h"
#include "platform/XpChildProcess.h"
#include "platform/XpDCheck.h"
#include "platform/XpPath.h"
#include "platform/XpSpecialFolder.h"
#include "ui/DlgImportImages.h"
#include "ui/DlgRegisterViewedFolder.h"
#include "ui/DlgRegisterViewedFolderMessage.h"
#include "ui/DlgSettings.h"
#include "ui/DlgSettingsPageRegisterFolder.h"

namespace {

constexpr uint32_t kFirstModuleSettings = 42001;

SfImporterModuleManager* Modules() {
    FfApplication* application = FfGetApplication();
    return application != nullptr ? application->GetImporterModuleManager() : nullptr;
}

// The main window's native id in the lower-case hexadecimal of "%x", without a prefix.
XpStringT HexWindowId(uint64_t id) {
    XpStringT text;
    text.Format(u"%llx", static_cast<unsigned long long>(id));
    return text;
}

// Gives the focus back to the window that had it, when it still exists.
void RestoreFocus(HostWindowHandle focus) {
    if (HostWindow* window = HostWindow::FromHandle(focus)) {
        window->SetFocus();
    }
}

}  // namespace

XpStringT MainViewProgramFolder() {
    XpStringT folder = XpGetSpecialFolderPath(kXpSpecialFolderProgram, false);
    XpPathRemoveTrailingSeparator(folder);
    return folder;
}

XpStringT MainViewSuiteProgramPath(const char16_t* key, const char16_t* folder,
                                   const char16_t* name) {
    const XfRegistryKeyPtr machine(XfOpenSuiteMachineKeyForRead(key, true));
    XpStringT location;
    XpStringT file;
    (void)XfRegistryReadString(machine.get(), u"InstalledLocation", &location);
    (void)XfRegistryReadString(machine.get(), u"ExeName", &file);
    if (location.IsEmpty()) {
        location = XpPathCombine(MainViewProgramFolder(), folder);
    }
    if (file.IsEmpty()) {
        file = name;
    }
    return XpPathCombine(location, file);
}

XpStringT MainViewGetDcfImporterPath() {
    return MainViewSuiteProgramPath(u"Importer/DCF", u"Importer", u"ORVDCFImporter");
}

void MainView::OnImport() {
    XP_DCHECK(HostUiWait::IsUiThread());
    const HostWaitCursor wait;
    SfImporterModuleManager* manager = Modules();
    if (manager == nullptr) {
        return;
    }
    const std::vector<SfImporterModulePtr> modules = manager->GetModules();
    DlgImportImages chooser;
    if (modules.size() >= 2 && chooser.DoModal() != HostDialogId::kOk) {
        return;
    }
    const SfImporterModulePtr module = modules.size() == 1   ? modules.front()
                                       : modules.size() >= 2 ? chooser.GetSelectedImporter()
                                                             : SfImporterModulePtr();
    if (!module) {
        return;
    }
    const XpStringT file = SfNewImportDataFile(SfGetImportDataFolder());
    if (file.IsEmpty()) {
        return;
    }
    HostWindow* frame = GetTopLevel();
    const HostModalScope disabled(frame);
    (void)module->SetParentWindow(static_cast<SfWindowHandle>(frame->NativeId()));
    XpChildProcess child;
    if (module->RunImport(file, XpStringT(), false, &child) != kXpOk) {
        // Nothing will write the document the name was claimed for.
        (void)::unlink(XpToUtf8(file).c_str());
        return;
    }
    if (HostWaitForChildModal(child, frame) == HostModalLoop::kApplicationQuit) {
        child.Release();  // the module goes on; its document is picked up at the next start
        return;
    }
    HxContentCmdImportFromXML import(file);
    import.kind = HxContentCmdKind::kImporterResult;
    import.Execute();
}

void MainView::OnImportSettings() {
    XP_DCHECK(HostUiWait::IsUiThread());
    SfImporterModuleManager* manager = Modules();
    const SfImporterModulePtr module = manager != nullptr ? manager->GetDcfModule() : nullptr;
    if (!module) {
        return;
    }
    // The modal launch: the main window disabled and the messages served until the program
    // ends, then the focus back where it was.
    HostWindow* frame = GetTopLevel();
    const HostWindowHandle focus = HostWindow::GetFocus();
    (void)module->SetParentWindow(static_cast<SfWindowHandle>(frame->NativeId()));
    XpChildProcess child;
    if (module->RunDestDirSettings(&child, nullptr) == kXpOk &&
        HostWaitForChildModal(child, frame) == HostModalLoop::kApplicationQuit) {
        child.Release();
    }
    RestoreFocus(focus);
}

void MainView::OnDcfImporterSettings() {
    RunDcfImporter({XpStringT(u"/config"), XpStringT(u"/parentwindow"),
                    HexWindowId(GetTopLevel()->NativeId())});
}

void MainView::RunDcfImporter(const std::vector<XpStringT>& arguments) {
    (void)XpRunProcessAndWait(MainViewGetDcfImporterPath(), arguments, nullptr, nullptr);
}

void MainView::OnImporterModuleSettings(uint32_t id) {
    SfImporterModuleManager* manager = Modules();
    if (manager == nullptr || id < kFirstModuleSettings) {
        return;
    }
    const std::vector<SfImporterModulePtr> modules = manager->GetModulesWithSettings();
    const size_t index = id - kFirstModuleSettings;
    if (index >= modules.size()) {
        return;
    }
    (void)modules[index]->SetParentWindow(static_cast<SfWindowHandle>(GetTopLevel()->NativeId()));
    (void)modules[index]->RunConfig(false);
}

void MainView::OnRegisterFolder() {
    const HostWindowHandle focus = HostWindow::GetFocus();
    DlgRegisterViewedFolder folders;
    if (folders.DoModal() == HostDialogId::kOk) {
        DlgRegisterViewedFolderMessage message;
        if (message.DoModal() == HostDialogId::kOk) {
            DlgSettings settings;
            settings.SetColumnChooserFactory(&DlgBrowserViewHeaderSettings::MakeForSettings);
            settings.SetInitialPage(DlgSettingsPageRegisterFolder::kTemplateId);
            (void)settings.DoModal();
        }
    }
    RestoreFocus(focus);
}

void MainView::OnSettings() {
    const HostWindowHandle focus = HostWindow::GetFocus();
    DlgSettings settings;
    settings.SetColumnChooserFactory(&DlgBrowserViewHeaderSettings::MakeForSettings);
    (void)settings.DoModal();
    RestoreFocus(focus);
}
