/*
 * Hands the panel's current folder back through folder_ once the drive-root test and the
 * comparison with the registered folders let it pass. The stored list is only read here.
 */
#include "ui/DlgSelectFolderEx.h"

#include <vector>

#include "host/ui/HostDeferredPositions.h"
#include "platform/XpPath.h"
#include "ui/DlgShellBrowser.h"

namespace {

constexpr DlgShellBrowserHost::Kind kKind{
    DlgSelectFolderEx::kTemplateId, DlgSelectFolderEx::kIdPlaceholder,
    DlgSelectFolderEx::kIdOk,       u"SelectFolder",
    DlgSelectFolderEx::kMinWidth,   DlgSelectFolderEx::kMinHeight};

}  // namespace

DlgSelectFolderEx::DlgSelectFolderEx(HostWindow* parent) : DlgShellBrowserHost(kKind, parent) {}

DlgSelectFolderEx::~DlgSelectFolderEx() = default;

// Moves both buttons by the change in size: dx 20 and dy 10 shift them 20 right and 10 down, their
// sizes unchanged.
void DlgSelectFolderEx::LayoutControls(HostDeferredPositions& positions, int, int, int dx, int dy) {
    for (const uint32_t id : {kIdOk, HostDialogId::kCancel}) {
        if (HostWindow* button = GetDlgItem(id)) {
            const HostRect r = ChildRect(*button);
            positions.Add(button, {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy});
        }
    }
}

void DlgSelectFolderEx::OnOkButton() {
    const DlgShellBrowser* panel = GetPanel();
    if (panel == nullptr) {
        EndDialog(HostDialogId::kOk);
        return;
    }
    // Stored before the checks, so after a refusal folder_ holds the refused path; it counts only
    // when the dialog ended with OK.
    folder_ = panel->GetCurrentPath();
    RegisteredFoldersManager& manager = Manager();
    if (RegisteredFoldersManager::IsDriveRoot(folder_)) {
        manager.WarnDriveRoot();
        return;
    }
    std::vector<XpStringT> registered;
    (void)manager.LoadFolders(registered);
    for (const XpStringT& folder : registered) {
        // With /a/b registered, /a/b and /a/b/c are refused, while /a passes.
        const int relation = XpPathCompareHierarchy(folder, folder_);
        if (relation == kXpPathEqual || relation == kXpPathFirstContainsSecond) {
            (void)manager.WarnAlreadyRegistered(folder_);
            return;
        }
    }
    EndDialog(HostDialogId::kOk);
}
