/*
 * Hosts a column chooser built by the caller's factory. OnInitDialog creates it as a child, a
 * message from it marks the page as modified, Apply copies its columns to the configuration, and
 * OnDestroy tears it down before the page.
 */
#include "ui/DlgSettingsPageFolderView.h"

#include <utility>

DlgSettingsPageFolderView::DlgSettingsPageFolderView(SettingsColumnChooserFactory factory)
    : DlgSettingsPage(kTemplateId), factory_(std::move(factory)) {}

DlgSettingsPageFolderView::~DlgSettingsPageFolderView() {
    Destroy();
}

bool DlgSettingsPageFolderView::OnInitDialog() {
    const bool result = DlgSettingsPage::OnInitDialog();
    if (factory_) {
        chooser_ = factory_();
        if (chooser_.dialog != nullptr && !chooser_.dialog->CreateChild(*this, kIdPlaceholder)) {
            // A chooser whose window could not be created is dropped, so Apply and GetChooser
            // treat it as absent.
            chooser_ = {};
        }
    }
    return result;
}

bool DlgSettingsPageFolderView::Apply() {
    if (chooser_.dialog != nullptr && chooser_.getCheckedColumns) {
        std::vector<FfColumn> columns;
        chooser_.getCheckedColumns(*chooser_.dialog, &columns);
        if (FfConfiguration* config = Configuration()) {
            config->SetColumns(columns);
        }
    }
    return true;
}

void DlgSettingsPageFolderView::OnDestroy() {
    if (chooser_.dialog != nullptr) {
        // The child window is destroyed before the reset below releases its object.
        chooser_.dialog->Destroy();
    }
    chooser_ = {};
    DlgSettingsPage::OnDestroy();
}

intptr_t DlgSettingsPageFolderView::OnMessage(HostMessage& message) {
    if (message.id == kMsgColumnsChanged) {
        SetModified(true);
        return 0;
    }
    return DlgSettingsPage::OnMessage(message);
}
