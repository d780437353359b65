// The date stamp's settings dialog.
#include "output/gui/DlgDatePrintSettings.h"

#include <vector>

#include "host/ui/HostControls.h"
#include "output/gui/DatePrintColorSwatch.h"

DlgDatePrintSettings::DlgDatePrintSettings(FfDatePrintSettings& settings, const XpDateTime& date,
                                           HostWindow* parent)
    : HostDialog(kTemplateId),
      parent_(parent),
      undo_(settings.Clone()),
      controller_(XfMakeSharedView<FfViewDatePrintSettings>(settings, date)) {
    colorIndex_ = controller_->GetTextColorIndex();
    for (int32_t i = 0; i < kColorCount; ++i) {
        const auto at = static_cast<size_t>(i);
        radios_[at] =
            BindControl<DatePrintColorRadio>(kIdFirstColorRadio + static_cast<uint32_t>(i));
        swatches_[at] = BindControl<DatePrintColorSwatch>(
            kIdFirstColorSwatch + static_cast<uint32_t>(i), controller_->GetPaletteColor(i));
    }
}

DlgDatePrintSettings::~DlgDatePrintSettings() {
    // XfReleaseView unbinds the callbacks before the controller goes.
    controller_.Reset();
}

bool DlgDatePrintSettings::OnControllerNotify(XpSharedPtr<XfNotification>) {
    return false;
}

void DlgDatePrintSettings::RequestRedraw() {
    (void)InvalidateWindow();
}

bool DlgDatePrintSettings::OnInitDialog() {
    (void)HostDialog::OnInitDialog();
    BindController(*controller_);
    for (size_t i = 0; i < radios_.size(); ++i) {
        if (swatches_[i] != nullptr) {
            swatches_[i]->Enable(false);
            swatches_[i]->SetFocusPartner(radios_[i]);
        }
        if (radios_[i] != nullptr) {
            radios_[i]->SetSwatch(swatches_[i]);
        }
    }
    if (auto* forms = dynamic_cast<HostComboBox*>(GetDlgItem(kIdDateForm))) {
        for (const XpStringT& text : controller_->GetDateTexts()) {
            forms->AddString(text.GetView());
        }
        if (forms->GetCount() > 0) {
            forms->SetCurSel(controller_->GetFormatIndex());
        }
    }
    if (auto* corners = dynamic_cast<HostComboBox*>(GetDlgItem(kIdCorner))) {
        for (const XpStringT& name : controller_->GetCornerNames()) {
            corners->AddString(name.GetView());
        }
        corners->SetCurSel(controller_->GetCornerIndex());
    }
    CheckColorRadios();
    placing_ = true;
    PlaceAgainstOwner();
    return true;
}

HostRect DlgDatePrintSettings::FrameMargins() const {
    const HostRect outer = GetWindowRect();
    const HostRect client = GetClientRect();
    const HostPoint origin = ClientToScreen(HostPoint{0, 0});
    return {origin.x - outer.left, origin.y - outer.top, outer.right - (origin.x + client.Width()),
            outer.bottom - (origin.y + client.Height())};
}

void DlgDatePrintSettings::PlaceAgainstOwner() {
    placedMargins_ = FrameMargins();
    if (parent_ == nullptr || !parent_->IsCreated()) {
        return;
    }
    const HostRect owner = parent_->GetTopLevel()->GetWindowRect();
    const HostRect own = GetWindowRect();
    const int32_t left = owner.left + kOwnerLeftOffset;
    const int32_t bottom = owner.bottom - kOwnerBottomOffset;
    Move(HostRect{left, bottom - own.Height(), left + own.Width(), bottom});
}

void DlgDatePrintSettings::OnMove(int x, int y) {
    HostDialog::OnMove(x, y);
    // The frame arrives after the window is shown: the first placement did not know it.
    if (placing_ && FrameMargins() != placedMargins_) {
        PlaceAgainstOwner();
    }
}

void DlgDatePrintSettings::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (id == kIdDateForm && code == HostNotify::kSelChange) {
        OnDateFormChange();
    } else if (id == kIdCorner && code == HostNotify::kSelChange) {
        OnCornerChange();
    } else if (id >= kIdFirstColorRadio && id < kIdFirstColorRadio + kColorCount &&
               code == HostNotify::kClicked) {
        OnColorRadio(static_cast<int32_t>(id - kIdFirstColorRadio));
    } else if (id >= kIdFirstColorSwatch && id < kIdFirstColorSwatch + kColorCount &&
               code == HostNotify::kClicked) {
        OnColorSwatch(static_cast<int32_t>(id - kIdFirstColorSwatch));
    } else {
        HostDialog::OnCommand(id, code, from);
    }
}

void DlgDatePrintSettings::OnDateFormChange() {
    if (auto* forms = dynamic_cast<HostComboBox*>(GetDlgItem(kIdDateForm))) {
        controller_->SetFormatIndex(forms->GetCurSel());
        InvalidateOwner();
    }
}

void DlgDatePrintSettings::OnCornerChange() {
    if (auto* corners = dynamic_cast<HostComboBox*>(GetDlgItem(kIdCorner))) {
        controller_->SetCorner(corners->GetCurSel());
        InvalidateOwner();
    }
}

void DlgDatePrintSettings::OnColorRadio(int32_t) {
    ReadColorRadios();
    controller_->SelectColor(colorIndex_);
    InvalidateOwner();
    Invalidate();
}

void DlgDatePrintSettings::OnColorSwatch(int32_t index) {
    colorIndex_ = index;
    controller_->SelectColor(colorIndex_);
    InvalidateOwner();
    Invalidate();
    CheckColorRadios();
}

void DlgDatePrintSettings::ReadColorRadios() {
    for (size_t i = 0; i < radios_.size(); ++i) {
        if (radios_[i] != nullptr && radios_[i]->GetCheck() != 0) {
            colorIndex_ = static_cast<int32_t>(i);
        }
    }
}

void DlgDatePrintSettings::CheckColorRadios() {
    for (size_t i = 0; i < radios_.size(); ++i) {
        if (radios_[i] != nullptr) {
            radios_[i]->SetCheck(static_cast<int32_t>(i) == colorIndex_ ? 1 : 0);
        }
    }
}

void DlgDatePrintSettings::OnCancel() {
    controller_->SetSettings(undo_);
    InvalidateOwner();
    HostDialog::OnCancel();
}

bool DlgDatePrintSettings::PreTranslateInput(HostInput& input) {
    // The swatches' rings follow the focus.
    if (input.kind == HostInput::Kind::KeyDown ||
        (input.kind == HostInput::Kind::MouseDown && input.button == HostMouseButton::Left)) {
        Invalidate();
    }
    return HostDialog::PreTranslateInput(input);
}

void DlgDatePrintSettings::InvalidateOwner() {
    if (parent_ != nullptr && parent_->IsCreated()) {
        parent_->Invalidate();
    }
}
