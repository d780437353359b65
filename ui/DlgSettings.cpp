/*
 * Builds the settings pages, shows one at a time and carries their changes through validating,
 * applying and announcing. OnInitDialog creates the pages through AddPage, which keys pages_ by
 * list index, and then selects the start page. From there a list selection runs SelectPage, and a
 * page's modified flag reaches UpdateApplyButton. OK and Apply share ValidateAll and ApplyAll;
 * OnDestroy stores the index and takes the pages down before the base finishes.
 */
#include "ui/DlgSettings.h"

#include <utility>

#include "framework/FfApplication.h"
#include "framework/SfExtProgramList.h"
#include "framework/XfRegistryKeys.h"
#include "host/ui/HostControls.h"
#include "platform/XpLog.h"
#include "ui/DlgSettingsPage.h"
#include "ui/DlgSettingsPageCalendar.h"
#include "ui/DlgSettingsPageContentAnalysis.h"
#include "ui/DlgSettingsPageMessage.h"
#include "ui/DlgSettingsPageRegisterApplication.h"
#include "ui/DlgSettingsPageRegisterFolder.h"
#include "ui/DlgSettingsPageView.h"
#include "ui/ListBoxEx.h"

namespace {

constexpr char16_t kSettingsKey[] = u"Settings";
constexpr char16_t kSettingsPageValue[] = u"SettingsPage";

}  // namespace

DlgSettings::DlgSettings(HostWindow* parent) : HostDialog(kTemplateId), parent_(parent) {
    list_ = BindControl<ListBoxEx>(kIdList);
}

DlgSettings::~DlgSettings() {
    // OnDestroy is virtual: a call made from the base destructor would no longer reach the version
    // here, which stores the page index and clears pages_.
    Destroy();
}

bool DlgSettings::OnInitDialog() {
    const bool result = HostDialog::OnInitDialog();
    // Goes by pointer through each AddPage, which replaces the stored value when it meets the
    // requested page.
    int startIndex = 0;
    {
        const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kSettingsKey));
        uint32_t stored = 0;
        if (XfRegistryReadULong(key.get(), kSettingsPageValue, &stored)) {
            startIndex = static_cast<int>(stored);
        }
    }
    AddPage(std::make_unique<DlgSettingsPageRegisterFolder>(), &startIndex);
    AddPage(std::make_unique<DlgSettingsPageCalendar>(), &startIndex);
    AddPage(std::make_unique<DlgSettingsPageFolderView>(columnChooserFactory_), &startIndex);
    AddPage(std::make_unique<DlgSettingsPageView>(), &startIndex);
    AddPage(std::make_unique<DlgSettingsPageRegisterApplication>(), &startIndex);
    // With the analyzer and all pages made, content analysis is page 5 and the message page 6;
    // without it the message page is 5, and a stored 6 falls back to 0.
    if (SfIsContentAnalyzerInstalled()) {
        AddPage(std::make_unique<DlgSettingsPageContentAnalysis>(), &startIndex);
    }
    AddPage(std::make_unique<DlgSettingsPageMessage>(), &startIndex);
    // A stored index with no page (a page gone since) shows the first page.
    if (pages_.find(startIndex) == pages_.end()) {
        startIndex = 0;
    }
    SelectPage(startIndex);
    // A page joins pages_ only after its creation, so the button is worked out once more when all
    // are in.
    UpdateApplyButton();
    return result;
}

void DlgSettings::AddPage(std::unique_ptr<DlgSettingsPage> page, int* startIndex) {
    // A page that cannot be made gets no list row, so row numbers and the keys of pages_ stay
    // equal.
    if (!page->CreateChild(*this, kIdPlaceholder)) {
        XpLogError("settings page %u could not be made", page->TemplateId());
        return;
    }
    page->Show(HostShow::Hide);
    // The title can be asked for only now, as the page reads it from its band while being created.
    const int index =
        list_ != nullptr ? list_->AddString(page->GetTitle().GetView()) : GetPageCount();
    if (requestedPage_ != 0 && requestedPage_ == page->TemplateId()) {
        *startIndex = index;
    }
    pages_[index] = std::move(page);
}

DlgSettingsPage* DlgSettings::GetPage(int index) const {
    const auto it = pages_.find(index);
    return it != pages_.end() ? it->second.get() : nullptr;
}

void DlgSettings::SelectPage(int index) {
    // Also ends the repeat when the list reports the row that is already shown.
    if (index == current_) {
        return;
    }
    if (DlgSettingsPage* page = GetPage(index)) {
        for (auto& [i, p] : pages_) {
            p->Show(HostShow::Hide);
            p->Enable(false);
        }
        page->Show(HostShow::NoActivate);
        page->Enable(true);
        current_ = index;
    }
    if (list_ != nullptr) {
        (void)list_->SetCurSel(index);
    }
}

void DlgSettings::UpdateApplyButton() {
    bool modified = false;
    for (const auto& [i, page] : pages_) {
        modified = modified || page->IsModified();
    }
    if (HostWindow* apply = GetDlgItem(kIdApply)) {
        apply->Enable(modified);
    }
}

bool DlgSettings::ValidateAll() {
    for (const auto& [i, page] : pages_) {
        if (!page->Validate()) {
            return false;
        }
    }
    return true;
}

void DlgSettings::ApplyAll() {
    bool applied = false;
    for (const auto& [i, page] : pages_) {
        if (page->IsModified()) {
            // Apply stands left of || so that it runs for every modified page; the other way
            // round, the first success would skip the later ones.
            applied = page->Apply() || applied;
            page->SetModified(false);
        }
    }
    UpdateApplyButton();
    if (applied) {
        if (FfApplication* app = FfGetApplication()) {
            if (FfConfiguration* config = app->GetConfiguration()) {
                config->PostChanged();
            }
        }
    }
}

void DlgSettings::OnApply() {
    if (!ValidateAll()) {
        return;
    }
    HostWindow* apply = GetDlgItem(kIdApply);
    // Read before ApplyAll, which can disable the button; the focus then moves into the shown page
    // instead of resting on a disabled button.
    const bool hadFocus = apply != nullptr && HostWindow::GetFocus() == apply->Handle();
    ApplyAll();
    if (hadFocus && !apply->IsEnabled()) {
        if (DlgSettingsPage* page = GetPage(current_)) {
            if (HostWindow* first = page->GetFirstTabStop()) {
                page->GotoControl(*first);
            }
        }
    }
}

void DlgSettings::OnOK() {
    if (!ValidateAll()) {
        return;
    }
    // Must come before the base ends the dialog, because OnDestroy clears pages_.
    ApplyAll();
    HostDialog::OnOK();
}

void DlgSettings::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (id == kIdList && code == HostNotify::kSelChange) {
        if (list_ != nullptr && list_->GetCurSel() >= 0) {
            SelectPage(list_->GetCurSel());
        }
        return;
    }
    if (id == kIdApply && code == HostNotify::kClicked) {
        OnApply();
        return;
    }
    HostDialog::OnCommand(id, code, from);
}

void DlgSettings::OnDestroy() {
    // Must run before current_ is reset below; a second call finds -1 and stores nothing.
    if (requestedPage_ == 0 && current_ >= 0) {
        const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kSettingsKey));
        if (key == nullptr ||
            key->SetDword(kSettingsPageValue, static_cast<uint32_t>(current_)) != kXpOk) {
            XpLogError("the last settings page could not be stored under \"Settings\"");
        }
    }
    for (auto& [i, page] : pages_) {
        page->Destroy();
    }
    pages_.clear();
    current_ = -1;
    HostDialog::OnDestroy();
}
