/*
 * Runs the folder-picking window on behalf of a picker object, which supplies the texts, the start
 * folder and the test of what may be chosen. OnInitDialog fills the window and the tree; after
 * that each change of the tree's selection comes through OnNotify to UpdateOk, which sets the OK
 * button. OnOK tests the selection once more and stores it in chosen_ before the base class goes
 * on. The new-folder command creates a directory under the selection and moves the selection to
 * it, or shows why that failed.
 */
#include "ui/SfSelectFolderDialog.h"

#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"
#include "platform/XpPathFunctions.h"
#include "ui/DlgMessage.h"
#include "ui/SfDlgSelectFolder.h"
#include "ui/ShellItem.h"
#include "ui/ShellTree.h"

namespace {

// The message id of the failure to make a new folder.
constexpr int32_t kIdNewFolderFailed = 4133;

}  // namespace

SfSelectFolderDialog::SfSelectFolderDialog(SfDlgSelectFolder& picker)
    : HostDialog(kTemplateId), picker_(picker) {
    // The binding may give null, so the methods that use the tree test it first.
    tree_ = BindControl<ShellTree>(kIdTree, nullptr);
}

SfSelectFolderDialog::~SfSelectFolderDialog() = default;

bool SfSelectFolderDialog::OnInitDialog() {
    const bool focus = HostDialog::OnInitDialog();
    SetItemText(kIdPrompt, picker_.GetPromptText().GetView());
    if (!picker_.GetCaption().IsEmpty()) {
        SetText(picker_.GetCaption().GetView());
    }
    if (!picker_.GetOkText().IsEmpty()) {
        SetItemText(HostDialogId::kOk, picker_.GetOkText().GetView());
    }
    if (HostWindow* button = GetDlgItem(kIdNewFolder)) {
        button->Show(picker_.HasNewFolderButton() ? HostShow::Show : HostShow::Hide);
        button->Enable(picker_.HasNewFolderButton());
    }
    // Without a tree nothing can be selected, and the empty path leaves OK disabled.
    if (tree_ == nullptr) {
        UpdateOk(XpStringT());
        return focus;
    }
    // The tree must be filled before its drive items can be looked up and a path selected in it.
    tree_->Populate(nullptr);
    // The root file system's branch is open from the start.
    for (const HostTreeItem drive : tree_->GetDriveItems()) {
        ShellItem* item = tree_->GetShellItem(drive);
        if (item != nullptr && item->GetPath() == u"/") {
            tree_->Expand(drive, HostTreeCtrl::kExpand);
        }
    }
    const XpStringT& initial = picker_.GetInitialFolder();
    if (!initial.IsEmpty()) {
        (void)tree_->SelectPath(XpPathCanonicalize(initial));
        UpdateOk(initial);
    } else {
        UpdateOk(GetSelectedPath());
    }
    return focus;
}

XpStringT SfSelectFolderDialog::GetSelectedPath() const {
    if (tree_ == nullptr) {
        return XpStringT();
    }
    ShellItem* item = tree_->GetShellItem(tree_->GetSelectedItem());
    return item != nullptr ? item->GetPath() : XpStringT();
}

void SfSelectFolderDialog::UpdateOk(const XpStringT& path) {
    if (HostWindow* ok = GetDlgItem(HostDialogId::kOk)) {
        ok->Enable(!path.IsEmpty() && picker_.IsValidFolder(path));
    }
}

bool SfSelectFolderDialog::OnNotify(HostNotification& notification, intptr_t& result) {
    if (notification.idFrom == kIdTree && notification.code == HostTreeCtrl::kSelChanged) {
        UpdateOk(GetSelectedPath());
        return false;
    }
    return HostDialog::OnNotify(notification, result);
}

void SfSelectFolderDialog::OnOK() {
    // Enter on a refused folder leaves the dialog open.
    HostWindow* ok = GetDlgItem(HostDialogId::kOk);
    if (ok == nullptr || !ok->IsEnabled()) {
        return;
    }
    // The path is read and tested again here because the button's state may come from the initial
    // folder text instead of the actual selection.
    const XpStringT path = GetSelectedPath();
    if (path.IsEmpty() || !picker_.IsValidFolder(path)) {
        return;
    }
    chosen_ = path;
    HostDialog::OnOK();
}

void SfSelectFolderDialog::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (id != kIdNewFolder) {
        HostDialog::OnCommand(id, code, from);
        return;
    }
    // Receives the last path tried, which the error text names; it stays empty when there was no
    // folder to create in.
    XpStringT made;
    const XpResult result = MakeNewFolder(&made);
    if (result == kXpOk) {
        return;
    }
    XpSharedPtr<XfNotificationWithPrompt> failure(
        XpMakeShared<XfNotificationWarning>(XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(),
                                            kIdNewFolderFailed, XpSharedPtr<XfObject>()));
    failure->SetButtons(kXfButtonOk);
    failure->SetMessage(XfGetErrorStringWithPath(result, made));
    DlgMessage message(this);
    message.SetNotification(failure);
    (void)message.DoModal();
}

XpResult SfSelectFolderDialog::MakeNewFolder(XpStringT* made) {
    made->AssignChars(u"");
    const XpStringT parent = GetSelectedPath();
    if (tree_ == nullptr || parent.IsEmpty()) {
        return kXpErrPathNotFound;
    }
    const XpStringT name = XfGetString(u"FileBrowser/NewFolder");
    XpStringT path = XpPathCombine(parent, name);
    // Starting with "already exists" lets the loop run its first pass, which tries the plain name.
    // If the plain name and " (2)" are both taken, the third pass creates " (3)"; the last name
    // tried is " (9998)". Any other error ends the loop at once.
    XpResult result = kXpErrAlreadyExists;
    for (int32_t number = 2; result == kXpErrAlreadyExists && number < 10000; ++number) {
        result = XpDirectoryCreateOne(path);
        *made = path;
        if (result == kXpErrAlreadyExists) {
            XpStringT numbered;
            numbered.Format(u"%s (%d)", name.GetCStr(), number);
            path = XpPathCombine(parent, numbered);
        }
    }
    if (result != kXpOk) {
        return result;
    }
    // The parent's item is kept because SelectPath moves the selection. Its children are refreshed
    // first so that the new folder has an item to select.
    const HostTreeItem selected = tree_->GetSelectedItem();
    (void)tree_->RefreshChildren(selected);
    tree_->Expand(selected, HostTreeCtrl::kExpand);
    (void)tree_->SelectPath(*made);
    UpdateOk(GetSelectedPath());
    return kXpOk;
}
