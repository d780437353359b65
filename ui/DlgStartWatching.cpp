/*
 * Moves two check box answers between the dialog's controls and its members, and keeps the "do not
 * ask" choices in the registry. The members fill the boxes at opening and are read back just in
 * OnOK, so leaving by another way keeps the values the caller set.
 */
#include "ui/DlgStartWatching.h"

#include "framework/XfRegistryKeys.h"
#include "host/ui/HostControls.h"

namespace {

constexpr char16_t kSection[] = u"VolumeWatcher";

void SetCheck(const HostDialog& dialog, uint32_t id, int checked) {
    if (auto* box = dynamic_cast<HostButton*>(dialog.GetDlgItem(id))) {
        box->SetCheck(checked);
    }
}

// Without such a box the member keeps its value; a nonzero state counts as 1.
int GetCheck(const HostDialog& dialog, uint32_t id, int fallback) {
    auto* box = dynamic_cast<HostButton*>(dialog.GetDlgItem(id));
    return box != nullptr ? (box->GetCheck() != 0 ? 1 : 0) : fallback;
}

}  // namespace

bool DlgWatchingConfirm::OnInitDialog() {
    SetCheck(*this, kIdStartWithSystem, startWithSystem_);
    SetCheck(*this, kIdDoNotAsk, doNotAsk_);
    return HostDialog::OnInitDialog();
}

void DlgWatchingConfirm::OnOK() {
    startWithSystem_ = GetCheck(*this, kIdStartWithSystem, startWithSystem_);
    doNotAsk_ = GetCheck(*this, kIdDoNotAsk, doNotAsk_);
    HostDialog::OnOK();
}

bool DlgWatchingConfirm::ReadSkip(const char16_t* value) {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kSection));
    bool skip = false;
    // A missing key, a missing value or a stored false means that the question is asked.
    return key != nullptr && XfRegistryReadBool(key.get(), value, &skip) && skip;
}

void DlgWatchingConfirm::StoreSkip(const char16_t* value, bool skip) {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kSection));
    if (key != nullptr) {
        (void)key->SetDword(value, skip ? 1 : 0);
    }
}
