#include "viewer/ui/ContentsEditValueControls.h"

#include "host/ui/HostControls.h"
#include "host/ui/HostDialog.h"
#include "ui/LinkSliderCtrl.h"
#include "ui/NumericEdit.h"

ContentsEditValueControls::ContentsEditValueControls(HostDialog& dialog, uint32_t sliderId,
                                                     uint32_t editId, uint32_t spinId)
    : dialog_(dialog),
      spinId_(spinId),
      editId_(editId),
      slider_(dialog.BindControl<LinkSliderCtrl>(sliderId)),
      edit_(dialog.BindControl<NumericEdit>(editId)) {}

HostSpinCtrl* ContentsEditValueControls::Spin() const {
    return dynamic_cast<HostSpinCtrl*>(dialog_.GetDlgItem(spinId_));
}

void ContentsEditValueControls::Init(int minimum, int maximum) {
    if (edit_ == nullptr) {
        return;
    }
    if (slider_ != nullptr) {
        slider_->SetTickFrequency(kTickFrequency);
    }
    edit_->AttachSlider(slider_);
    edit_->AttachSpinButton(Spin());
    edit_->SetRange(minimum, maximum);
    edit_->SetMaxDigits(kMaxDigits);
}

int ContentsEditValueControls::GetValue() const {
    if (edit_ == nullptr) {
        return 0;
    }
    // The spin button's own position follows its arrows, not typing: it is read from the edit's
    // text, as the edit's change notification reports a typed value too.
    if (HostSpinCtrl* spin = Spin()) {
        bool error = false;
        const int value = spin->GetPos(&error);
        return error ? edit_->GetValue() : value;
    }
    return edit_->GetValue();
}

void ContentsEditValueControls::SetValue(int value) {
    if (edit_ == nullptr) {
        return;
    }
    edit_->SetValue(value);
    // With a spin buddy the edit leaves the slider to the edit's text change; keep it in step.
    if (slider_ != nullptr) {
        slider_->SetPos(edit_->GetValue());
    }
}
