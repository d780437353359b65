/*
 * Asks whether to start an analysis, unless a stored setting already answers. DoModal reads the
 * setting first and opens the window only when it does not decide; OnOK writes it for later calls.
 */
#include "ui/DlgAnalysisConfirm.h"

#include "framework/XfRegistryKeys.h"
#include "host/ui/HostControls.h"

namespace {

constexpr char16_t kSection[] = u"ContentAnalysis";
constexpr char16_t kStartSetting[] = u"StartSetting";

}  // namespace

DlgAnalysisConfirm::DlgAnalysisConfirm(HostWindow* parent)
    : DlgBannerDialog(kTemplateId, kBitmapBanner, kIdText, parent) {}

void DlgAnalysisConfirm::SetDocument(XpSharedPtr<XfNotification> question, int32_t value) {
    question_ = std::move(question);
    value_ = value;
}

int32_t DlgAnalysisConfirm::DoModal() {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kSection));
    uint32_t setting = 0;
    // A missing key or value, like an unknown number, falls through to the question.
    if (key != nullptr && XfRegistryReadULong(key.get(), kStartSetting, &setting)) {
        if (setting == kStartWithoutAsking) {
            return HostDialogId::kOk;
        }
        if (setting == kNeverStart) {
            return HostDialogId::kCancel;
        }
    }
    return DlgBannerDialog::DoModal();
}

void DlgAnalysisConfirm::OnOK() {
    auto* check = dynamic_cast<HostButton*>(GetDlgItem(kIdDoNotAsk));
    // The box counts only together with OK; cancelling with it ticked stores nothing.
    if (check != nullptr && check->GetCheck() != 0) {
        const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kSection));
        if (key != nullptr) {
            (void)key->SetDword(kStartSetting, kStartWithoutAsking);
        }
    }
    DlgBannerDialog::OnOK();
}
