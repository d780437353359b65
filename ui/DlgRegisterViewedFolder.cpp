/*
 * Turns the panel's current folder into an entry of the registered list and keeps the controls in
 * place when the dialog is resized. OnOkButton works on a copy of the stored list: the checks and
 * the merge come first, then the user's confirmation, and only after a Yes is the list saved and
 * applied. Each refusal returns before EndDialog, which leaves the dialog open.
 */
#include "ui/DlgRegisterViewedFolder.h"

#include <vector>

#include "framework/XfNotification.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostDeferredPositions.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"
#include "ui/DlgShellBrowser.h"

namespace {

constexpr DlgShellBrowserHost::Kind kKind{
    DlgRegisterViewedFolder::kTemplateId, DlgRegisterViewedFolder::kIdPlaceholder,
    DlgRegisterViewedFolder::kIdOk,       u"RegisterFolder",
    DlgRegisterViewedFolder::kMinWidth,   DlgRegisterViewedFolder::kMinHeight};

}  // namespace

DlgRegisterViewedFolder::DlgRegisterViewedFolder(HostWindow* parent)
    : DlgShellBrowserHost(kKind, parent) {}

DlgRegisterViewedFolder::~DlgRegisterViewedFolder() = default;

void DlgRegisterViewedFolder::LayoutControls(HostDeferredPositions& positions, int cx, int, int,
                                             int dy) {
    // Both buttons keep their width and are placed from the centre: with cx 550 the centre is 275,
    // so OK ends at 269 and Cancel starts at 281.
    const int centre = cx / 2;
    if (HostWindow* ok = GetDlgItem(kIdOk)) {
        const HostRect r = ChildRect(*ok);
        const int right = centre - kButtonGap;
        positions.Add(ok, {right - r.Width(), r.top + dy, right, r.bottom + dy});
    }
    if (HostWindow* cancel = GetDlgItem(HostDialogId::kCancel)) {
        const HostRect r = ChildRect(*cancel);
        const int left = centre + kButtonGap;
        positions.Add(cancel, {left, r.top + dy, left + r.Width(), r.bottom + dy});
    }
    // Taken from the whole window, not from cx: a window 550 wide gives texts 520 wide.
    const int width = GetWindowRect().Width() - kStaticMargin;
    for (HostWindow* control : GetControls()) {
        if (control->GetControlId() == 0 && dynamic_cast<HostStatic*>(control) != nullptr) {
            const HostRect r = ChildRect(*control);
            positions.Add(control, {r.left, r.top, r.left + width, r.bottom});
        }
    }
}

// Ignores the inset: the panel's top stays where it is now, and is 0 without a panel.
int DlgRegisterViewedFolder::PanelTop(int) const {
    const DlgShellBrowser* panel = GetPanel();
    return panel != nullptr ? ChildRect(*panel).top : 0;
}

void DlgRegisterViewedFolder::OnOkButton() {
    DlgShellBrowser* panel = GetPanel();
    if (panel == nullptr) {
        return;
    }
    const XpStringT path = panel->GetCurrentPath();
    RegisteredFoldersManager& manager = Manager();
    if (RegisteredFoldersManager::IsDriveRoot(path)) {
        manager.WarnDriveRoot();
        return;
    }
    if (!XpDirectoryExists(path)) {
        manager.ShowFolderError(path);
        panel->RefreshSelectedParent();
        return;
    }
    std::vector<XpStringT> oldFolders;
    (void)manager.LoadFolders(oldFolders);
    // oldFolders stays untouched because ApplyChanges takes the list from before and after.
    std::vector<XpStringT> newFolders = oldFolders;
    for (size_t i = 0; i < newFolders.size();) {
        // With /a/b, /x and /a/c registered, choosing /a erases two entries and the list ends as
        // /x, /a.
        const int relation = XpPathCompareHierarchy(newFolders[i], path);
        if (relation == kXpPathSecondContainsFirst) {
            // The new folder takes over the one below it.
            newFolders.erase(newFolders.begin() + static_cast<std::ptrdiff_t>(i));
            // Erasing moves the next entry to index i, so i must not advance or that entry would
            // go unchecked.
            continue;
        }
        if (relation == kXpPathFirstContainsSecond || relation == kXpPathEqual) {
            (void)manager.WarnAlreadyRegistered(path);
            return;
        }
        ++i;
    }
    newFolders.push_back(path);
    if (manager.ConfirmRegister() != kXfButtonYes) {
        return;
    }
    (void)manager.SaveFolders(newFolders);
    manager.ApplyChanges(oldFolders, newFolders);
    EndDialog(HostDialogId::kOk);
}
