/*
 * Edits the list of registered folders as a flat tree and keeps the camera importer's destination
 * folder visible in it. records_ ties tree items to paths; adding and removing change the records
 * and the tree, and Commit later turns the records into newList_ and saves it. Apply commits first
 * and then hands the old and the new list to the manager. added_ collects new folders so that
 * Validate knows whether to ask, and destinationItem_ remembers the destination's item even while
 * that item has no record.
 */
#include "ui/DlgSettingsPageRegisterFolder.h"

#include <algorithm>

#include "framework/SfImporterModuleManager.h"
#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostControls.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFilePathConverter.h"
#include "platform/XpFormat.h"
#include "platform/XpPath.h"
#include "ui/SfDlgSelectFolder.h"

namespace {

// The camera importer's destination folder as a local path; empty when none is stored.
XpStringT ReadImportDestination() {
    const XpStringT stored = SfGetDcfDestDir();
    XfApplication* app = XfGetApplication();
    const XpSharedPtr<XpFilePathConverter> converter =
        app != nullptr ? app->GetPathConverter() : XpSharedPtr<XpFilePathConverter>();
    return converter && !stored.IsEmpty() ? converter->ToLocalPath(stored) : stored;
}

// The initial value of chooser_, which AddFolder calls; on cancel it returns false and leaves the
// output untouched.
bool ChooseWithPicker(XpStringT* folder) {
    SfDlgSelectFolder picker;
    if (picker.DoModal() != HostDialogId::kOk) {
        return false;
    }
    *folder = picker.GetFolder();
    return true;
}

}  // namespace

DlgSettingsPageRegisterFolder::DlgSettingsPageRegisterFolder()
    : DlgSettingsPage(kTemplateId), chooser_(&ChooseWithPicker) {
    tree_ = BindControl<HostTreeCtrl>(kIdFolders, HostTreeCtrl::kShowSelAlways);
}

DlgSettingsPageRegisterFolder::~DlgSettingsPageRegisterFolder() {
    Destroy();
}

// Builds what the tree shows, not what is stored: the destination gets its prefix, and a path
// starting with "<" has its token replaced by the missing-drive text.
XpStringT DlgSettingsPageRegisterFolder::ItemText(const XpStringT& folder) const {
    if (!importDestination_.IsEmpty() && folder == importDestination_) {
        return destinationPrefix_ + folder;
    }
    if (folder.IsEmpty() || folder.GetView().front() != u'<') {
        return folder;
    }
    // A volume that is not present: its token stays stored, the rest of the path is shown.
    const int32_t close = folder.FindChar(u'>');
    // For a path such as "<A>/photos", close is 2 and the length 10, so Mid(3, 7) gives "/photos".
    return missingDriveText_ + folder.Mid(close + 1, folder.GetLength() - close - 1);
}

HostTreeItem DlgSettingsPageRegisterFolder::AddItem(const XpStringT& text, const XpStringT& path) {
    const HostTreeItem item =
        tree_ != nullptr ? tree_->InsertItem(text.GetView(), HostTreeCtrl::kRoot) : 0;
    records_.push_back({item, path});
    return item;
}

bool DlgSettingsPageRegisterFolder::OnInitDialog() {
    const bool result = DlgSettingsPage::OnInitDialog();
    importDestination_ = ReadImportDestination();
    destinationPrefix_ = XpFormat(u"(%s) ", XfGetString(u"Strings/ImportDest"));
    missingDriveText_ = XfGetString(u"Messages/DataBase/NotDriveExists");
    oldList_.clear();
    (void)manager_.LoadFolders(oldList_);
    // Both lists start equal, so an Apply without edits, where Commit returns at once, hands over
    // two equal lists.
    newList_ = oldList_;
    bool destinationCovered = false;
    for (const XpStringT& folder : oldList_) {
        const HostTreeItem item = AddItem(ItemText(folder), folder);
        if (!importDestination_.IsEmpty() && folder == importDestination_) {
            destinationItem_ = item;
        }
        // Becomes true once a listed folder contains the destination: with /pics listed, the
        // destination /pics/camera is covered.
        destinationCovered =
            destinationCovered ||
            (!importDestination_.IsEmpty() &&
             XpPathCompareHierarchy(importDestination_, folder) == kXpPathSecondContainsFirst);
    }
    if (destinationCovered && destinationItem_ == 0) {
        // A covered destination gets an item and a record of its own although the loaded list does
        // not name it; Commit takes it out of the list again before saving.
        destinationItem_ = AddItem(destinationPrefix_ + importDestination_, importDestination_);
    }
    UpdateRemoveButton();
    return result;
}

std::vector<std::u16string> DlgSettingsPageRegisterFolder::GetItemTexts() const {
    std::vector<std::u16string> texts;
    if (tree_ == nullptr) {
        return texts;
    }
    for (HostTreeItem item = tree_->GetRootItem(); item != 0;
         item = tree_->GetNextSiblingItem(item)) {
        texts.push_back(tree_->GetItemText(item));
    }
    return texts;
}

bool DlgSettingsPageRegisterFolder::SelectItemByText(std::u16string_view text) {
    if (tree_ == nullptr) {
        return false;
    }
    for (HostTreeItem item = tree_->GetRootItem(); item != 0;
         item = tree_->GetNextSiblingItem(item)) {
        if (tree_->GetItemText(item) == text) {
            const bool selected = tree_->SelectItem(item);
            UpdateRemoveButton();
            return selected;
        }
    }
    return false;
}

// Remove is open only to a recorded item other than the destination. RemoveSelectedFolder repeats
// this test, so the two must change together.
void DlgSettingsPageRegisterFolder::UpdateRemoveButton() {
    HostWindow* remove = GetDlgItem(kIdRemove);
    if (remove == nullptr) {
        return;
    }
    const HostTreeItem selected = tree_ != nullptr ? tree_->GetSelectedItem() : 0;
    const auto record = std::find_if(records_.begin(), records_.end(),
                                     [&](const Record& r) { return r.item == selected; });
    // An item without a record (the destination while an added folder covers it) stays too.
    const bool enable =
        selected != 0 && record != records_.end() && record->path != importDestination_;
    // Read before Enable, because disabling a button can take the focus from it; the tree then
    // receives the focus, so it does not stay on a disabled control.
    const bool hadFocus = HostWindow::GetFocus() == remove->Handle();
    remove->Enable(enable);
    if (!enable && hadFocus && tree_ != nullptr) {
        tree_->SetFocus();
    }
}

void DlgSettingsPageRegisterFolder::ForgetAdded(const XpStringT& path) {
    added_.erase(std::remove(added_.begin(), added_.end(), path), added_.end());
}

void DlgSettingsPageRegisterFolder::AddFolder() {
    XpStringT folder;
    if (!chooser_ || !chooser_(&folder)) {
        return;
    }
    for (const Record& r : records_) {
        const int relation = XpPathCompareHierarchy(r.path, folder);
        // A folder equal to a listed one or inside one is refused: with /a listed, /a/b adds
        // nothing.
        if (relation == kXpPathEqual || relation == kXpPathFirstContainsSecond) {
            (void)manager_.WarnAlreadyRegistered(folder);
            return;
        }
    }
    // The listed folders inside the new one go; the destination's item stays shown.
    for (auto it = records_.begin(); it != records_.end();) {
        if (XpPathCompareHierarchy(folder, it->path) == kXpPathFirstContainsSecond) {
            // The destination loses only its record. destinationItem_ still names its tree item,
            // which lets RemoveSelectedFolder restore the record when the covering folder goes.
            if (it->item != destinationItem_ && tree_ != nullptr) {
                (void)tree_->DeleteItem(it->item);
            }
            it = records_.erase(it);
        } else {
            ++it;
        }
    }
    AddItem(folder, folder);
    // Noted for Validate, which asks for confirmation as long as added_ is not empty.
    added_.push_back(folder);
    dirty_ = true;
    SetModified(true);
    UpdateRemoveButton();
}

void DlgSettingsPageRegisterFolder::RemoveSelectedFolder() {
    const HostTreeItem selected = tree_ != nullptr ? tree_->GetSelectedItem() : 0;
    const auto record = std::find_if(records_.begin(), records_.end(),
                                     [&](const Record& r) { return r.item == selected; });
    if (selected == 0 || record == records_.end() || record->path == importDestination_) {
        return;
    }
    if (manager_.ConfirmUnregister(XpStringT(std::u16string_view(tree_->GetItemText(selected)))) !=
        kXfButtonYes) {
        return;
    }
    // Copied before the erase, which invalidates the iterator; the path is still needed below.
    const XpStringT removed = record->path;
    records_.erase(record);
    // Say /pics is removed and the destination is /pics/camera. Nothing would cover the
    // destination any more, so it must have a record, and it enters added_ once, like a folder the
    // user added.
    if (!importDestination_.IsEmpty() &&
        XpPathCompareHierarchy(removed, importDestination_) == kXpPathFirstContainsSecond) {
        // The destination is registered by itself from now on. Its item lost its record when
        // an added folder covered it: it gets it back.
        const bool recorded = std::any_of(records_.begin(), records_.end(), [&](const Record& r) {
            return r.path == importDestination_;
        });
        if (!recorded && destinationItem_ != 0) {
            records_.push_back({destinationItem_, importDestination_});
        }
        if (std::find(added_.begin(), added_.end(), importDestination_) == added_.end()) {
            added_.push_back(importDestination_);
        }
    }
    (void)tree_->DeleteItem(selected);
    dirty_ = true;
    // A folder that is added and removed again before the commit no longer counts for Validate.
    ForgetAdded(removed);
    SetModified(true);
    UpdateRemoveButton();
}

bool DlgSettingsPageRegisterFolder::Validate() {
    // The question is put only when added_ holds something; otherwise the page is valid at once.
    return added_.empty() || manager_.ConfirmRegisterOnSettings() == kXfButtonOk;
}

void DlgSettingsPageRegisterFolder::Commit() {
    if (!dirty_) {
        return;
    }
    newList_.clear();
    for (auto it = records_.begin(); it != records_.end();) {
        const bool registeredBefore =
            std::find(oldList_.begin(), oldList_.end(), it->path) != oldList_.end();
        // A folder registered before is kept even if it does not exist now, for example because
        // its volume is not present. Only a new folder that is missing is reported and dropped.
        if (XpDirectoryExists(it->path) || registeredBefore) {
            newList_.push_back(it->path);
            ++it;
        } else {
            manager_.ShowFolderError(it->path);
            if (tree_ != nullptr) {
                (void)tree_->DeleteItem(it->item);
            }
            // The item is gone, so the remembered handle is cleared and cannot be used to restore
            // a record later.
            if (it->item == destinationItem_) {
                destinationItem_ = 0;
            }
            it = records_.erase(it);
        }
    }
    // A destination inside a listed folder is covered by it.
    if (!importDestination_.IsEmpty()) {
        const bool covered = std::any_of(newList_.begin(), newList_.end(), [&](const XpStringT& f) {
            return XpPathCompareHierarchy(importDestination_, f) == kXpPathSecondContainsFirst;
        });
        if (covered) {
            // Only the list to be saved loses the destination; its record and tree item stay, so
            // the page still shows it.
            newList_.erase(std::remove(newList_.begin(), newList_.end(), importDestination_),
                           newList_.end());
        }
    }
    (void)manager_.SaveFolders(newList_);
    // With both reset, another Commit without edits returns at once and Validate does not ask
    // again.
    dirty_ = false;
    added_.clear();
}

bool DlgSettingsPageRegisterFolder::Apply() {
    Commit();
    // ApplyChanges works on a copy, so newList_ stays what Commit built and becomes the old list
    // for the next Apply.
    std::vector<XpStringT> stored = newList_;
    manager_.ApplyChanges(oldList_, stored);
    oldList_ = newList_;
    UpdateRemoveButton();
    return true;
}

void DlgSettingsPageRegisterFolder::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (code == HostNotify::kClicked && id == kIdAdd) {
        AddFolder();
        return;
    }
    if (code == HostNotify::kClicked && id == kIdRemove) {
        RemoveSelectedFolder();
        return;
    }
    DlgSettingsPage::OnCommand(id, code, from);
}

bool DlgSettingsPageRegisterFolder::OnNotify(HostNotification& notification, intptr_t& result) {
    if (notification.idFrom == kIdFolders && notification.code == HostTreeCtrl::kSelChanged) {
        UpdateRemoveButton();
        result = 0;
        return true;
    }
    return DlgSettingsPage::OnNotify(notification, result);
}
