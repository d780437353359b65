/*
 * Fills a name box and a one-entry type box at opening, then hands the typed name to the info's
 * Validate when the save button is pressed. The verdict decides whether the dialog ends or stays
 * open for another try. Either box may be missing from the template, so the pointers are tested
 * before use.
 */
#include "viewer/ui/DlgSaveAsImage.h"

#include <vector>

#include "framework/SfSaveAsOperationInfo.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostControls.h"
#include "platform/XpFormat.h"

DlgSaveAsImage::DlgSaveAsImage(SfSaveAsOperationInfo* info, HostWindow* parent)
    : HostDialog(kTemplateId), info_(info), parent_(parent) {}

bool DlgSaveAsImage::OnInitDialog() {
    (void)HostDialog::OnInitDialog();
    nameBox_ = dynamic_cast<HostComboBox*>(GetDlgItem(kIdName));
    typeBox_ = dynamic_cast<HostComboBox*>(GetDlgItem(kIdType));
    if (nameBox_ != nullptr && info_ != nullptr) {
        nameBox_->SetLimitText(kNameLimit);
        nameBox_->SetText(info_->GetProposedName().GetView());
        std::vector<XpStringT> names;
        if (info_->GetNameHistory(names)) {
            for (const XpStringT& name : names) {
                (void)nameBox_->AddString(name.GetView());
            }
        }
    }
    if (info_ != nullptr) {
        // Set at opening, whether or not the name box exists and before any name is accepted.
        info_->SetQuality(kQuality);
    }
    if (typeBox_ != nullptr) {
        // Nothing reads the type back: the new file is always a JPEG file.
        const XpStringT type =
            XpFormat(u"%s(*.%s)", XfGetStringOrOther(u"Strings/FileFilter/Jpeg", u"Name").GetCStr(),
                     XfGetStringOrOther(u"Strings/FileFilter/Jpeg", u"Extension").GetCStr());
        // AddString gives the index of the new entry, which SetCurSel then selects.
        typeBox_->SetCurSel(typeBox_->AddString(type.GetView()));
    }
    return true;
}

void DlgSaveAsImage::OnOK() {
    // Enter neither validates nor closes: only the save button does.
}

void DlgSaveAsImage::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (id == kIdSave) {
        OnSave();
        return;
    }
    // Everything but the save button, Cancel included, is left to the base.
    HostDialog::OnCommand(id, code, from);
}

void DlgSaveAsImage::OnSave() {
    if (nameBox_ == nullptr || info_ == nullptr) {
        return;
    }
    switch (info_->Validate(XpStringT(nameBox_->GetText()))) {
        case SfSaveAsOperationInfo::kAccepted:
            EndDialog(HostDialogId::kOk);
            return;
        case SfSaveAsOperationInfo::kRejected:
            GotoControl(*nameBox_);
            return;
        case SfSaveAsOperationInfo::kReplaceDeclined:
            EndDialog(HostDialogId::kCancel);
            return;
        // Any other verdict leaves the dialog open with the focus untouched.
        default:
            return;
    }
}
