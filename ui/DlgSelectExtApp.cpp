/*
 * Lets the user pick a program from a list or by browsing and copies the choice into entry_ on OK.
 * selectedPath_ holds the chosen program: the starting entry, a newly selected row and Browse set
 * it, and UpdateOk tests it. Rows live in rows_, and a list item finds its row through its item
 * data. While updating_ is above zero the handlers do not act on name and selection changes, so
 * code that raises it refreshes the icon and the OK button itself.
 */
#include "ui/DlgSelectExtApp.h"

#include <sys/stat.h>

#include <utility>

#include "framework/XfStringsManager.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostFileDialog.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostListCtrl.h"
#include "platform/XpPath.h"
#include "ui/SfDesktopEntry.h"

namespace {

// An existing regular file (the program a row or the record names).
bool IsProgramFile(const XpStringT& path) {
    // stat follows symbolic links, so a link to a regular file passes, while a folder, a missing
    // file and a dangling link do not.
    struct stat st {};
    return !path.IsEmpty() && ::stat(XpToUtf8(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// One execute bit of owner, group or others is enough: mode 0644 fails and 0755 passes.
bool IsExecutableFile(const XpStringT& path) {
    struct stat st {};
    return IsProgramFile(path) && ::stat(XpToUtf8(path).c_str(), &st) == 0 &&
           (st.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) != 0;
}

}  // namespace

DlgSelectExtApp::DlgSelectExtApp(HostWindow* parent) : HostDialog(kTemplateId), parent_(parent) {
    list_ = BindControl<HostListCtrl>(
        kIdPrograms, HostListCtrl::kSingleSelection | HostListCtrl::kNoColumnHeader);
}

DlgSelectExtApp::~DlgSelectExtApp() {
    // Called here because virtual calls made from the base destructor would no longer reach this
    // class's overrides.
    Destroy();
}

HostIcon DlgSelectExtApp::ProgramIcon(const XpStringT& iconNameOrFile, const XpStringT& program) {
    HostIcon icon;
    if (!iconNameOrFile.IsEmpty()) {
        // A leading slash marks a file path; other text is looked up as a name in the icon theme.
        icon = iconNameOrFile.GetView().front() == u'/'
                   ? HostIcon::FromFile(iconNameOrFile)
                   : HostIcon::FromThemeName(XpToUtf8(iconNameOrFile));
    }
    if (icon.IsNull() && !program.IsEmpty()) {
        icon = HostIcon::ForFile(program);
    }
    return icon;
}

bool DlgSelectExtApp::OnInitDialog() {
    const HostWaitCursor wait;
    ++updating_;
    const bool result = HostDialog::OnInitDialog();
    SetItemText(kIdName, entry_.AppName.GetView());
    SetItemText(kIdOption, entry_.Option.GetView());
    selectedPath_ = entry_.ProgramPath;
    images_ = std::make_shared<HostImageList>(kIconSize, kIconSize);
    if (list_ != nullptr) {
        list_->SetImageList(images_, HostListCtrl::kSmallImages);
        for (const SfDesktopApplication& app : SfListDesktopApplications()) {
            (void)AddRow(XpFromUtf8(app.program), app.entry.name, app.entry.icon);
        }
        int row = FindRow(selectedPath_);
        // The starting program may not be among the desktop's applications; it gets a row of its
        // own if its file still exists, otherwise no row is selected.
        if (row < 0 && !selectedPath_.IsEmpty()) {
            row = AddRow(selectedPath_, XpStringT(), XpStringT());
        }
        if (row >= 0) {
            SelectRow(row);
            ShowIcon(row);
            (void)list_->EnsureVisible(row);
        }
        (void)list_->InsertColumn(0, u"", list_->GetClientRect().Width() - 10);
    }
    --updating_;
    UpdateOk();
    return result;
}

int DlgSelectExtApp::FindRow(const XpStringT& path) const {
    if (list_ == nullptr) {
        return -1;
    }
    for (int i = 0; i < list_->GetItemCount(); ++i) {
        // The answer is the position in the list, not the index in rows_.
        if (rows_[static_cast<size_t>(list_->GetItemData(i))].path == path) {
            return i;
        }
    }
    return -1;
}

int DlgSelectExtApp::AddRow(const XpStringT& path, const XpStringT& name,
                            const XpStringT& iconName) {
    if (list_ == nullptr || !IsProgramFile(path)) {
        return -1;
    }
    Row row{path, name.IsEmpty() ? XpPathGetTitle(path) : name, ProgramIcon(iconName, path)};
    // The icon must be used before row is moved into rows_; -1 stands for no image.
    const int image = row.icon.IsNull() ? -1 : images_->AddIcon(row.icon);
    rows_.push_back(std::move(row));
    // Inserting at 0 shifts the older items down while rows_ grows at its end, so the item data
    // keeps them matched: after adding A, then B, item 0 is B with data 1 and item 1 is A with
    // data 0.
    const int item =
        list_->InsertItem(0, rows_.back().name.GetView(), static_cast<intptr_t>(rows_.size() - 1));
    if (item >= 0) {
        (void)list_->SetItemImage(item, image);
        list_->SetImageList(images_, HostListCtrl::kSmallImages);
    }
    return item;
}

// Needs a list: the callers pass only an index of 0 or more from FindRow or AddRow, and both
// answer -1 without one.
void DlgSelectExtApp::SelectRow(int index) {
    for (int i = 0; i < list_->GetItemCount(); ++i) {
        const uint32_t state = i == index ? HostListCtrl::kSelected | HostListCtrl::kFocused : 0;
        (void)list_->SetItemState(i, state, HostListCtrl::kSelected | HostListCtrl::kFocused);
    }
}

void DlgSelectExtApp::ShowIcon(int index) {
    auto* display = dynamic_cast<HostStatic*>(GetDlgItem(kIdIcon));
    if (display == nullptr || list_ == nullptr || index < 0) {
        return;
    }
    display->SetIcon(rows_[static_cast<size_t>(list_->GetItemData(index))].icon);
}

void DlgSelectExtApp::UpdateOk() {
    if (HostWindow* ok = GetDlgItem(HostDialogId::kOk)) {
        ok->Enable(!GetItemText(kIdName).empty() && IsProgramFile(selectedPath_));
    }
}

void DlgSelectExtApp::Browse() {
    HostOpenFileOptions options;
    options.title = XfGetString(u"Strings/FileFilter/Application/Type");
    options.folder = u"/usr/bin";
    options.executablesOnly = true;
    const XpStringT extension = XfGetString(u"Strings/FileFilter/Application/Extension");
    // An extension of "sh" gives the pattern *.sh, an empty one gives * alone.
    options.filters.push_back(
        {XfGetString(u"Strings/FileFilter/Application/Type"),
         {XpStringT(u"*") + (extension.IsEmpty() ? XpStringT() : u"." + extension)}});
    XpStringT path;
    // Cancelling, or choosing a file without an execute bit, leaves the selection and the name as
    // they were.
    if (!HostFileDialog::GetOpenFileName(this, options, &path) || !IsExecutableFile(path)) {
        return;
    }
    ++updating_;
    selectedPath_ = path;
    SetItemText(kIdName, XpPathGetTitle(path).GetView());
    // A program already listed is selected again instead of getting a second row.
    int row = FindRow(path);
    if (row < 0) {
        row = AddRow(path, XpStringT(), XpStringT());
    }
    if (row >= 0) {
        SelectRow(row);
        ShowIcon(row);
        (void)list_->EnsureVisible(row);
    }
    --updating_;
    UpdateOk();
}

void DlgSelectExtApp::OnOK() {
    if (!GetDlgItem(HostDialogId::kOk)->IsEnabled()) {
        return;
    }
    const XpStringT name(std::u16string_view(GetItemText(kIdName)));
    entry_.AppName = name;
    entry_.Description = name;
    entry_.ProgramPath = selectedPath_;
    entry_.Option = XpStringT(std::u16string_view(GetItemText(kIdOption)));
    entry_.DisplayLevel = 1;
    HostDialog::OnOK();
}

void DlgSelectExtApp::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if ((id == kIdName || id == kIdOption) && code == HostNotify::kChange) {
        if (updating_ == 0) {
            UpdateOk();
        }
        return;
    }
    if (id == kIdBrowse && code == HostNotify::kClicked) {
        Browse();
        return;
    }
    HostDialog::OnCommand(id, code, from);
}

bool DlgSelectExtApp::OnNotify(HostNotification& notification, intptr_t& result) {
    if (notification.idFrom == kIdPrograms && notification.code == HostListCtrl::kItemChanged &&
        updating_ == 0) {
        const auto& change = static_cast<const HostListNotification&>(notification);
        // Only a change from unselected to selected counts; deselections and mere focus changes
        // are passed over.
        const bool nowSelected = (change.newState & HostListCtrl::kSelected) != 0 &&
                                 (change.oldState & HostListCtrl::kSelected) == 0;
        if (nowSelected && change.item >= 0) {
            const Row& row = rows_[static_cast<size_t>(list_->GetItemData(change.item))];
            // Selecting the row of the current program again keeps a name the user has typed.
            if (row.path != selectedPath_) {
                ++updating_;
                selectedPath_ = row.path;
                SetItemText(kIdName, row.name.GetView());
                --updating_;
                ShowIcon(change.item);
                UpdateOk();
            }
        }
        result = 0;
        return true;
    }
    return HostDialog::OnNotify(notification, result);
}
