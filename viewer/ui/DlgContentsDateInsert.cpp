/*
 * Lets the user place a date stamp in the picture and see each choice at once. The list and radio
 * handlers write into the shared settings record through settingsController_, then ApplyPreview
 * queues a stamp from a copy of that record. A snapshot taken at construction lets OnCancel undo
 * the changes, while OnOK writes the record to storage. The settings controller lives until
 * OnDestroy, and command handling checks for it.
 */
#include "viewer/ui/DlgContentsDateInsert.h"

#include <utility>

#include "framework/XfRegistryKeys.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostControls.h"
#include "viewer/FfContentsViewerController.h"

namespace {

constexpr char16_t kSection[] = u"ContentsViewer";
constexpr char16_t kLeftValue[] = u"DateInsert_Left";
constexpr char16_t kTopValue[] = u"DateInsert_Top";

}  // namespace

// The settings must not be null, as they are cloned at once. That clone is taken before the
// settings controller gets the record, so it holds the values from before any change made here;
// controls_ comes last because it needs the controller.
DlgContentsDateInsert::DlgContentsDateInsert(XpSharedPtr<FfDatePrintSettings> settings,
                                             const XpDateTime& date,
                                             FfContentsViewerController* controller,
                                             HostWindow* parent)
    : DlgContentsFloatingEditTool(kTemplateId, controller, parent),
      settings_(std::move(settings)),
      date_(date),
      savedSettings_(settings_->Clone()),
      settingsController_(XfMakeSharedView<FfViewDatePrintSettings>(settings_, date_)),
      controls_(*this, *settingsController_) {
    colorIndex_ = settingsController_->GetColorIndex();
}

DlgContentsDateInsert::~DlgContentsDateInsert() {
    // The place is saved through this class's SavePosition while it still exists.
    Destroy();
}

bool DlgContentsDateInsert::OnInitDialog() {
    (void)DlgContentsFloatingEditTool::OnInitDialog();
    // A tool window whose client area keeps the template's size.
    (void)ModifyStyle(0, HostStyle::kToolWindow);
    // The controls are filled before the first preview, so the dialog and the stamp start from the
    // same record.
    SetText(XfGetString(u"Strings/DateInsert/Title").GetView());
    controls_.Prepare(*settingsController_, colorIndex_);
    ApplyPreview();
    return true;
}

// The controller gets its own clone, so later changes to the shared record do not reach a stamp
// already queued. A missing controller or an uncreated parent just skips its step.
void DlgContentsDateInsert::ApplyPreview() {
    if (controller_ != nullptr) {
        (void)controller_->InsertDate(settings_->Clone(), date_);
    }
    if (parent_ != nullptr && parent_->IsCreated()) {
        parent_->Invalidate(nullptr, false);
    }
}

HostRect DlgContentsDateInsert::GetInitialRect() {
    const HostRect window = GetWindowRect();
    const int width = window.Width();
    const int height = window.Height();
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kSection));
    // Both values must exist; with only one saved, the dialog is centred instead.
    if (key && key->HasValue(kLeftValue) && key->HasValue(kTopValue)) {
        // The cast back to a signed value restores places left of or above the origin: a left of
        // -1200 is stored as 4294966096 and read as -1200 again.
        const int left = static_cast<int32_t>(key->GetDword(kLeftValue, 0));
        const int top = static_cast<int32_t>(key->GetDword(kTopValue, 0));
        return {left, top, left + width, top + height};
    }
    const HostRect viewer = parent_ != nullptr ? parent_->GetWindowRect() : HostRect{};
    // For a viewer at 100 with width 800 and a dialog 300 wide, left is 100 + 400 - 150 = 350.
    const int left = viewer.left + viewer.Width() / 2 - width / 2;
    const int top = viewer.top + viewer.Height() / 2 - height / 2;
    return {left, top, left + width, top + height};
}

void DlgContentsDateInsert::SavePosition() {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kSection));
    if (!key) {
        return;
    }
    const HostRect window = GetWindowRect();
    (void)key->SetDword(kLeftValue, static_cast<uint32_t>(window.left));
    (void)key->SetDword(kTopValue, static_cast<uint32_t>(window.top));
}

void DlgContentsDateInsert::OnOK() {
    // A tool already closed must not save the record again.
    if (IsClosed()) {
        return;
    }
    // The next date insert loads the saved record, and so does the date print: the changes are
    // kept by saving them.
    (void)settings_->Save();
    DlgContentsFloatingEditTool::OnOK();
}

void DlgContentsDateInsert::OnCancel() {
    if (IsClosed()) {
        return;
    }
    if (controller_ != nullptr) {
        controller_->RevertEdit();
    }
    // Needs settingsController_, so it has to run before OnDestroy releases it. The shared record
    // is put back first, and the preview that follows is built from the restored values.
    settingsController_->RestoreSettings(savedSettings_);
    ApplyPreview();
    DlgContentsFloatingEditTool::OnCancel();
}

void DlgContentsDateInsert::OnDestroy() {
    // The base goes first, while the settings controller still exists; the reset afterwards makes
    // OnCommand pass later notifications straight to the base.
    DlgContentsFloatingEditTool::OnDestroy();
    settingsController_.Reset();
}

void DlgContentsDateInsert::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (!IsClosed() && settingsController_) {
        if (id == kIdFormat && code == HostNotify::kSelChange) {
            OnFormatChange();
            return;
        }
        if (id == kIdPosition && code == HostNotify::kSelChange) {
            OnPositionChange();
            return;
        }
        // RadioIndex is negative for an id that is no colour radio button, so such clicks fall
        // through to the base.
        if (DatePrintControls::RadioIndex(id) >= 0 && code == HostNotify::kClicked) {
            OnColorRadio();
            return;
        }
    }
    DlgContentsFloatingEditTool::OnCommand(id, code, from);
}

void DlgContentsDateInsert::OnFormatChange() {
    if (HostComboBox* formats = controls_.DateForms()) {
        settingsController_->SetFormat(formats->GetCurSel());
        ApplyPreview();
    }
}

void DlgContentsDateInsert::OnPositionChange() {
    if (HostComboBox* positions = controls_.Corners()) {
        settingsController_->SetPositionIndex(positions->GetCurSel());
        ApplyPreview();
    }
}

void DlgContentsDateInsert::OnColorRadio() {
    // The choice is kept in colorIndex_ as well, since GetColorIndex reports it from there.
    colorIndex_ = controls_.ReadChecked(colorIndex_);
    settingsController_->SelectColor(colorIndex_);
    Invalidate();
    ApplyPreview();
}

bool DlgContentsDateInsert::PreTranslateInput(HostInput& input) {
    // The input is only observed, not consumed: the base still handles it.
    if (input.kind == HostInput::Kind::KeyDown ||
        (input.kind == HostInput::Kind::MouseDown && input.button == HostMouseButton::Left)) {
        Invalidate();
    }
    return DlgContentsFloatingEditTool::PreTranslateInput(input);
}
