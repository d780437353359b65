/*
 * Gives the settings pages their shared behaviour: the title is copied from the band when the page
 * is created, the modified flag is passed up to the settings dialog, and OK and Cancel go to that
 * dialog instead of ending the page.
 */
#include "ui/DlgSettingsPage.h"

#include <string>

#include "framework/FfApplication.h"
#include "host/uicore/HostMessageQueue.h"
#include "ui/DlgSettings.h"
#include "ui/SettingsPageTitle.h"

DlgSettingsPage::DlgSettingsPage(uint32_t templateId) : HostDialog(templateId) {
    titleBand_ = BindControl<SettingsPageTitle>(kIdTitle);
}

DlgSettingsPage::~DlgSettingsPage() {
    Destroy();
}

XpStringT DlgSettingsPage::GetTitle() const {
    return title_;
}

bool DlgSettingsPage::Validate() {
    return true;
}

bool DlgSettingsPage::Apply() {
    return false;
}

void DlgSettingsPage::SetModified(bool modified) {
    // Stored first, because UpdateApplyButton reads the flag back through IsModified. Under
    // another parent, or none, only the flag changes.
    modified_ = modified;
    if (auto* settings = dynamic_cast<DlgSettings*>(GetParent())) {
        settings->UpdateApplyButton();
    }
}

FfConfiguration* DlgSettingsPage::Configuration() {
    FfApplication* app = FfGetApplication();
    return app != nullptr ? app->GetConfiguration() : nullptr;
}

HostWindow* DlgSettingsPage::GetFirstTabStop() const {
    for (HostWindow* control : GetControls()) {
        if ((control->GetStyle() & HostStyle::kTabStop) != 0 && control->IsEnabled() &&
            control->IsVisible()) {
            return control;
        }
    }
    return nullptr;
}

bool DlgSettingsPage::OnInitDialog() {
    const bool result = HostDialog::OnInitDialog();
    if (titleBand_ != nullptr) {
        title_ = XpStringT(std::u16string_view(titleBand_->GetText()));
    }
    return result;
}

void DlgSettingsPage::OnOK() {
    PostToSettings(HostDialogId::kOk);
}

void DlgSettingsPage::OnCancel() {
    PostToSettings(HostDialogId::kCancel);
}

void DlgSettingsPage::PostToSettings(uint32_t command) {
    // Posted, not sent: the page's handler returns before the settings dialog acts on the command,
    // which may destroy this page.
    if (HostWindow* parent = GetParent()) {
        (void)HostMessageQueue::Instance().Post(parent->Handle(), HostMsg::kCommand, command, 0);
    }
}
