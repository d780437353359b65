// The date stamp's settings dialog.
#include "output/gui/DlgDatePrintSettings.h"

#include <vector>

#include "host/ui/HostControls.h"

// The copy in undo_ is taken before the user can change anything, and OnCancel gives it back. The
// controls read their palette colours from the controller, so controller_ has to be initialised
// before controls_.
DlgDatePrintSettings::DlgDatePrintSettings(FfDatePrintSettings& settings, const XpDateTime& date,
                                           HostWindow* parent)
    : HostDialog(kTemplateId),
      parent_(parent),
      undo_(settings.Clone()),
      controller_(XfMakeSharedView<FfViewDatePrintSettings>(settings, date)),
      controls_(*this, *controller_) {
    colorIndex_ = controller_->GetTextColorIndex();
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
    controls_.Prepare(*controller_, colorIndex_);
    // From here on OnMove may place the dialog again. It is set before the first placement because
    // that Move can itself lead to OnMove.
    placing_ = true;
    PlaceAgainstOwner();
    return true;
}

// Widths of the window frame on each side, from the client area's position on the screen. With an
// outer left of 100, a client origin at 104, a client width of 300 and an outer right of 408, left
// and right are both 4.
HostRect DlgDatePrintSettings::FrameMargins() const {
    const HostRect outer = GetWindowRect();
    const HostRect client = GetClientRect();
    const HostPoint origin = ClientToScreen(HostPoint{0, 0});
    return {origin.x - outer.left, origin.y - outer.top, outer.right - (origin.x + client.Width()),
            outer.bottom - (origin.y + client.Height())};
}

void DlgDatePrintSettings::PlaceAgainstOwner() {
    // Recorded before Move, so an OnMove caused by it finds equal margins and does not place the
    // dialog endlessly.
    placedMargins_ = FrameMargins();
    if (parent_ == nullptr || !parent_->IsCreated()) {
        return;
    }
    const HostRect owner = parent_->GetTopLevel()->GetWindowRect();
    const HostRect own = GetWindowRect();
    // The left and bottom edges are tied to the owner's top-level window, and the top follows from
    // the dialog's own height, so its size is kept.
    const int32_t left = owner.left + kOwnerLeftOffset;
    const int32_t bottom = owner.bottom - kOwnerBottomOffset;
    Move(HostRect{left, bottom - own.Height(), left + own.Width(), bottom});
}

void DlgDatePrintSettings::OnMove(int x, int y) {
    HostDialog::OnMove(x, y);
    // The frame arrives after the window is shown: the first placement did not know it.
    if (placing_ && FrameMargins() != placedMargins_) {
        // Only a change of the frame leads here; when the user drags the dialog the margins stay
        // equal and it remains where it was put.
        PlaceAgainstOwner();
    }
}

void DlgDatePrintSettings::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (id == kIdDateForm && code == HostNotify::kSelChange) {
        OnDateFormChange();
    } else if (id == kIdCorner && code == HostNotify::kSelChange) {
        OnCornerChange();
    } else if (DatePrintControls::RadioIndex(id) >= 0 && code == HostNotify::kClicked) {
        OnColorRadio(DatePrintControls::RadioIndex(id));
    } else if (DatePrintControls::SwatchIndex(id) >= 0 && code == HostNotify::kClicked) {
        OnColorSwatch(DatePrintControls::SwatchIndex(id));
    } else {
        HostDialog::OnCommand(id, code, from);
    }
}

void DlgDatePrintSettings::OnDateFormChange() {
    if (HostComboBox* forms = controls_.DateForms()) {
        controller_->SetFormatIndex(forms->GetCurSel());
        InvalidateOwner();
    }
}

void DlgDatePrintSettings::OnCornerChange() {
    if (HostComboBox* corners = controls_.Corners()) {
        controller_->SetCorner(corners->GetCurSel());
        InvalidateOwner();
    }
}

void DlgDatePrintSettings::OnColorRadio(int32_t) {
    // The index passed in is ignored: the buttons themselves tell which entry is checked, and the
    // present colour is kept if none is.
    colorIndex_ = controls_.ReadChecked(colorIndex_);
    controller_->SelectColor(colorIndex_);
    InvalidateOwner();
    Invalidate();
}

void DlgDatePrintSettings::OnColorSwatch(int32_t index) {
    colorIndex_ = index;
    controller_->SelectColor(colorIndex_);
    InvalidateOwner();
    Invalidate();
    // A click on a swatch does not move the radio mark, so it is set here to match the chosen
    // colour.
    controls_.Check(colorIndex_);
}

// Each change reaches the controller as soon as it is made, so cancelling has to put the saved
// settings back and repaint the owner before the base class ends the dialog.
void DlgDatePrintSettings::OnCancel() {
    controller_->SetSettings(undo_);
    InvalidateOwner();
    HostDialog::OnCancel();
}

bool DlgDatePrintSettings::PreTranslateInput(HostInput& input) {
    // The swatches' rings follow the focus.
    if (input.kind == HostInput::Kind::KeyDown ||
        (input.kind == HostInput::Kind::MouseDown && input.button == HostMouseButton::Left)) {
        // Any key or left click may move the focus, so all of them ask for a repaint; the input
        // itself still goes on to the base class.
        Invalidate();
    }
    return HostDialog::PreTranslateInput(input);
}

void DlgDatePrintSettings::InvalidateOwner() {
    // The dialog may have no parent, or one whose window does not exist; the settings change all
    // the same and only the repaint is left out.
    if (parent_ != nullptr && parent_->IsCreated()) {
        parent_->Invalidate();
    }
}
