/*
 * Turns each of three buttons into its own DoModal result and leaves other commands to HostDialog.
 * At opening it disables saving in place where the caller ruled that out and makes Cancel the
 * default.
 */
#include "viewer/ui/DlgSaveImage.h"

#include "framework/XfStringsManager.h"
#include "host/ui/HostControls.h"

DlgSaveImage::DlgSaveImage(bool canSaveInPlace, HostWindow* parent)
    : HostDialog(kTemplateId), canSaveInPlace_(canSaveInPlace), parent_(parent) {}

bool DlgSaveImage::OnInitDialog() {
    (void)HostDialog::OnInitDialog();
    if (HostWindow* save = GetDlgItem(kIdSave); save != nullptr && !canSaveInPlace_) {
        save->Enable(false);
    }
    SetText(XfGetString(u"Strings/ApplicationName").GetView());
    // Staying is the safe answer: Enter at opening keeps the edits.
    HostWindow* cancel = GetDlgItem(HostDialogId::kCancel);
    if (cancel == nullptr) {
        return true;
    }
    // The button's own default mark, the dialog's default id and the focus are set separately, so
    // all three have to name Cancel.
    if (auto* button = dynamic_cast<HostButton*>(cancel)) {
        button->SetDefault(true);
    }
    SetDefaultId(HostDialogId::kCancel);
    GotoControl(*cancel);
    // False goes with the focus set just above; the path without a Cancel button returns true.
    return false;
}

void DlgSaveImage::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    switch (id) {
        case kIdSave:
            EndDialog(kResultSave);
            return;
        case kIdSaveAs:
            EndDialog(kResultSaveAs);
            return;
        case kIdDoNotSave:
            EndDialog(kResultDoNotSave);
            return;
        default:
            HostDialog::OnCommand(id, code, from);
            return;
    }
}
