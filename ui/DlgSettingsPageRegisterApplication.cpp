/*
 * Edits a working copy of the registered external programs. OnInitDialog copies them into entries_
 * and fills the list control; the buttons change both, and Apply hands the copy back to the
 * configuration. Item i of the list must stand for entries_[i], since the selected index is used
 * directly as an index into the vector, so an entry is added, removed or swapped in both at the
 * same place. UpdateButtons derives the buttons' state from the selection and has to run after the
 * selection or the count changes. Remove also writes an ignore record at once, without waiting for
 * Apply.
 */
#include "ui/DlgSettingsPageRegisterApplication.h"

#include <algorithm>
#include <utility>

#include "framework/FfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostIcon.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostListCtrl.h"
#include "host/ui/HostMetrics.h"
#include "ui/DlgSelectExtApp.h"
#include "ui/SfDesktopEntry.h"

DlgSettingsPageRegisterApplication::DlgSettingsPageRegisterApplication()
    : DlgSettingsPage(kTemplateId) {
    // Bound in the constructor, so that list_ is set before OnInitDialog fills it. Single
    // selection lets one index from GetSelectedIndex stand for the whole selection.
    list_ = BindControl<HostListCtrl>(
        kIdPrograms, HostListCtrl::kSingleSelection | HostListCtrl::kNoColumnHeader);
}

DlgSettingsPageRegisterApplication::~DlgSettingsPageRegisterApplication() {
    Destroy();
}

// Adds the entry's icon to images_ and returns its index there, or -1 when there is no icon. The
// icon name is the entry's own or, if that is empty, the one from the first desktop entry with the
// same program path; failing both, ProgramIcon has only the program path to go by. images_ must
// exist before the call.
int DlgSettingsPageRegisterApplication::ImageOf(const SfExtProgramEntry& entry) {
    XpStringT iconName = entry.IconPath;
    if (iconName.IsEmpty()) {
        // The desktop entry that names the same program gives its icon (the entries are read
        // once per page).
        if (!desktopRead_) {
            desktop_ = SfListDesktopApplications();
            desktopRead_ = true;
        }
        for (const SfDesktopApplication& app : desktop_) {
            if (XpFromUtf8(app.program) == entry.ProgramPath) {
                iconName = app.entry.icon;
                break;
            }
        }
    }
    const HostIcon icon = DlgSelectExtApp::ProgramIcon(iconName, entry.ProgramPath);
    return icon.IsNull() ? -1 : images_->AddIcon(icon);
}

bool DlgSettingsPageRegisterApplication::OnInitDialog() {
    const bool result = DlgSettingsPage::OnInitDialog();
    if (FfConfiguration* config = Configuration()) {
        const SfExtProgramEntryList& registered = config->GetExtProgramList().GetSecondList();
        entries_.assign(registered.begin(), registered.end());
    }
    images_ =
        std::make_shared<HostImageList>(DlgSelectExtApp::kIconSize, DlgSelectExtApp::kIconSize);
    if (list_ != nullptr) {
        list_->SetImageList(images_, HostListCtrl::kSmallImages);
        // The column leaves room for a vertical scroll bar and 10 more: a list 300 wide with a bar
        // of 17 gets a column of 273.
        const int width =
            list_->GetWindowRect().Width() - HostMetrics::Get(HostMetric::VScrollWidth) - 10;
        (void)list_->InsertColumn(0, u"", width);
        for (const SfExtProgramEntry& entry : entries_) {
            const int item = list_->InsertItem(list_->GetItemCount(), entry.AppName.GetView());
            (void)list_->SetItemImage(item, ImageOf(entry));
        }
        // The image list is passed again once the icons are in it, as Add and Edit also do after
        // adding one.
        list_->SetImageList(images_, HostListCtrl::kSmallImages);
    }
    UpdateButtons();
    return result;
}

int DlgSettingsPageRegisterApplication::GetSelectedIndex() const {
    // -1 stands for no selection and also for a missing list control.
    return list_ != nullptr ? list_->GetNextItem(-1, HostListCtrl::kNextSelected) : -1;
}

// Visits each item, so the old selection is cleared in the same pass; an index outside the list,
// such as -1, clears the selection altogether.
void DlgSettingsPageRegisterApplication::SelectItem(int index) {
    for (int i = 0; i < list_->GetItemCount(); ++i) {
        const uint32_t state = i == index ? HostListCtrl::kSelected | HostListCtrl::kFocused : 0;
        (void)list_->SetItemState(i, state, HostListCtrl::kSelected | HostListCtrl::kFocused);
    }
}

void DlgSettingsPageRegisterApplication::UpdateButtons() {
    const int s = GetSelectedIndex();
    const int n = static_cast<int>(entries_.size());
    // The test against n matters while Remove runs, because the vector shrinks before the list
    // does: a change notice in between could name an index already past the vector's end.
    const bool editable = s >= 0 && s < n && !entries_[static_cast<size_t>(s)].GroupApp;
    const auto enable = [this](uint32_t id, bool on) {
        if (HostWindow* button = GetDlgItem(id)) {
            button->Enable(on);
        }
    };
    enable(kIdEdit, editable);
    enable(kIdRemove, editable);
    // With three entries, s = 0 gives only Down, s = 1 gives both, s = 2 gives only Up, and s = -1
    // gives neither. GroupApp plays no part here.
    enable(kIdUp, s > 0);
    enable(kIdDown, s >= 0 && s < n - 1);
}

bool DlgSettingsPageRegisterApplication::HasFocus(uint32_t button) const {
    HostWindow* control = GetDlgItem(button);
    return control != nullptr && HostWindow::GetFocus() == control->Handle();
}

// The caller must take hadFocus before its action, since the focus may have moved by the time the
// button is disabled.
void DlgSettingsPageRegisterApplication::KeepFocus(uint32_t button, bool hadFocus) {
    HostWindow* control = GetDlgItem(button);
    if (hadFocus && control != nullptr && !control->IsEnabled()) {
        if (HostWindow* first = GetFirstTabStop()) {
            GotoControl(*first);
        }
    }
}

void DlgSettingsPageRegisterApplication::Add() {
    DlgSelectExtApp chooser;
    if (chooser.DoModal() != HostDialogId::kOk) {
        return;
    }
    const SfExtProgramEntry& chosen = chooser.GetSelectedEntry();
    for (size_t i = 0; i < entries_.size(); ++i) {
        // The search for a duplicate comes before the limit, so a program that is already listed
        // gets selected even when the list is full.
        if (entries_[i].IsSame(chosen)) {
            SelectItem(static_cast<int>(i));
            (void)list_->EnsureVisible(static_cast<int>(i));
            return;
        }
    }
    // With kMaxPrograms at 20 the test is size > 19: a list of 19 takes one more, a list of 20
    // does not.
    if (entries_.size() > static_cast<size_t>(kMaxPrograms - 1)) {
        XpSharedPtr<XfNotificationWithPrompt> warning(XpMakeShared<XfNotificationWarning>(
            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>()));
        warning->SetMessage(XfFormatString(u"Warnings/ExternalProgram/PreventMoreRegisteration",
                                           int32_t{kMaxPrograms}));
        XfPostNotification(XpSharedPtr<XfNotification>(warning));
        (void)warning->WaitForAnswer(-1);
        return;
    }
    // The entry goes to the end of both the vector and the list, which keeps their indexes equal.
    entries_.push_back(chosen);
    const int item = list_->InsertItem(list_->GetItemCount(), chosen.AppName.GetView());
    (void)list_->SetItemImage(item, ImageOf(chosen));
    list_->SetImageList(images_, HostListCtrl::kSmallImages);
    SetModified(true);
    SelectItem(item);
    (void)list_->EnsureVisible(item);
    UpdateButtons();
}

void DlgSettingsPageRegisterApplication::Edit() {
    const int s = GetSelectedIndex();
    // Repeats the test behind the buttons, because a double click comes here without passing
    // through a button.
    if (s < 0 || s >= static_cast<int>(entries_.size()) ||
        entries_[static_cast<size_t>(s)].GroupApp) {
        return;
    }
    DlgSelectExtApp chooser;
    chooser.SetEntry(entries_[static_cast<size_t>(s)]);
    if (chooser.DoModal() != HostDialogId::kOk) {
        return;
    }
    entries_[static_cast<size_t>(s)] = chooser.GetSelectedEntry();
    (void)list_->SetItemText(s, 0, entries_[static_cast<size_t>(s)].AppName.GetView());
    (void)list_->SetItemImage(s, ImageOf(entries_[static_cast<size_t>(s)]));
    list_->SetImageList(images_, HostListCtrl::kSmallImages);
    SetModified(true);
}

void DlgSettingsPageRegisterApplication::Remove() {
    const int s = GetSelectedIndex();
    if (s < 0 || s >= static_cast<int>(entries_.size()) ||
        entries_[static_cast<size_t>(s)].GroupApp) {
        return;
    }
    const bool hadFocus = HasFocus(kIdRemove);
    // Has to precede the erase, which ends the entry being read here.
    SfExtProgramList::WriteIgnoreRecord(entries_[static_cast<size_t>(s)]);
    entries_.erase(entries_.begin() + s);
    (void)list_->DeleteItem(s);
    const int count = list_->GetItemCount();
    if (count > 0) {
        // Selects the item that moved into the gap, or the new last one: of three items, removing
        // index 2 leaves count = 2 and selects min(2, 1) = 1.
        SelectItem(std::min(s, count - 1));
    }
    UpdateButtons();
    SetModified(true);
    KeepFocus(kIdRemove, hadFocus);
}

void DlgSettingsPageRegisterApplication::Move(bool up) {
    const int s = GetSelectedIndex();
    const int other = up ? s - 1 : s + 1;
    // Up on the first item makes other -1, and Down on the last makes it the size; both do
    // nothing. s needs its own test, because with no selection Down turns -1 into 0, which looks
    // like a valid index.
    if (s < 0 || other < 0 || other >= static_cast<int>(entries_.size())) {
        return;
    }
    const uint32_t button = up ? kIdUp : kIdDown;
    const bool hadFocus = HasFocus(button);
    std::swap(entries_[static_cast<size_t>(s)], entries_[static_cast<size_t>(other)]);
    // The two items exchange text, image, data and state, so the selection moves with the entry.
    const uint32_t mask = HostListCtrl::kSelected | HostListCtrl::kFocused;
    // Saved first, since the writes to item s below overwrite these values.
    const std::u16string text = list_->GetItemText(s, 0);
    const int image = list_->GetItemImage(s);
    const intptr_t data = list_->GetItemData(s);
    const uint32_t state = list_->GetItemState(s, mask);
    (void)list_->SetItemText(s, 0, list_->GetItemText(other, 0));
    (void)list_->SetItemImage(s, list_->GetItemImage(other));
    (void)list_->SetItemData(s, list_->GetItemData(other));
    (void)list_->SetItemState(s, list_->GetItemState(other, mask), mask);
    (void)list_->SetItemText(other, 0, text);
    (void)list_->SetItemImage(other, image);
    (void)list_->SetItemData(other, data);
    (void)list_->SetItemState(other, state, mask);
    (void)list_->EnsureVisible(other);
    SetModified(true);
    UpdateButtons();
    KeepFocus(button, hadFocus);
}

bool DlgSettingsPageRegisterApplication::Apply() {
    if (FfConfiguration* config = Configuration()) {
        SfExtProgramList& list = config->GetExtProgramList();
        // The whole list is replaced, so removals and the new order carry over without a record of
        // the single changes.
        list.ReplaceAll(SfExtProgramEntryList(entries_.begin(), entries_.end()));
        // The descriptions are written now, not only when the program ends.
        (void)list.SaveUserEntries();
    }
    return true;
}

void DlgSettingsPageRegisterApplication::OnCommand(uint32_t id, HostNotifyCode code,
                                                   HostWindow* from) {
    if (code == HostNotify::kClicked) {
        switch (id) {
            case kIdAdd:
                Add();
                return;
            case kIdEdit:
                Edit();
                return;
            case kIdRemove:
                Remove();
                return;
            case kIdUp:
                Move(true);
                return;
            case kIdDown:
                Move(false);
                return;
            default:
                break;
        }
    }
    DlgSettingsPage::OnCommand(id, code, from);
}

bool DlgSettingsPageRegisterApplication::OnNotify(HostNotification& notification,
                                                  intptr_t& result) {
    if (notification.idFrom != kIdPrograms) {
        return DlgSettingsPage::OnNotify(notification, result);
    }
    result = 0;
    switch (notification.code) {
        case HostListCtrl::kItemChanged:
            // Only a change of state can alter the selection; other item changes leave the buttons
            // alone.
            if ((static_cast<const HostListNotification&>(notification).changed &
                 HostListCtrl::kChangedState) != 0) {
                UpdateButtons();
            }
            return true;
        case HostListCtrl::kDoubleClick:
            Edit();
            return true;
        case HostListCtrl::kCustomDraw: {
            auto& draw = static_cast<HostListCustomDraw&>(notification);
            // The range test keeps draw requests that name no entry away from the vector.
            if (draw.item >= 0 && draw.item < static_cast<int>(entries_.size()) &&
                entries_[static_cast<size_t>(draw.item)].GroupApp) {
                draw.textColor = kGroupTextColor;
            }
            return true;
        }
        default:
            return DlgSettingsPage::OnNotify(notification, result);
    }
}
