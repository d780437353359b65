/*
 * Maps three radio buttons to one number in the registry. OnInitDialog reads the number and checks
 * the matching button, OnCommand marks the page as modified on a click, and Apply looks for the
 * checked button and writes its number. Both directions go through the same table, kChoices.
 */
#include "ui/DlgSettingsPageContentAnalysis.h"

#include "framework/XfRegistryKeys.h"
#include "host/ui/HostControls.h"
#include "platform/XpLog.h"

namespace {

constexpr char16_t kKey[] = u"ContentAnalysis";
constexpr char16_t kValue[] = u"StartSetting";

struct Choice {
    uint32_t id;
    uint32_t setting;
};
constexpr Choice kChoices[] = {
    {DlgSettingsPageContentAnalysis::kIdStartWithoutAsking, 1},
    {DlgSettingsPageContentAnalysis::kIdAskEachTime, 0},
    {DlgSettingsPageContentAnalysis::kIdDoNotStart, 2},
};

}  // namespace

DlgSettingsPageContentAnalysis::DlgSettingsPageContentAnalysis() : DlgSettingsPage(kTemplateId) {}

DlgSettingsPageContentAnalysis::~DlgSettingsPageContentAnalysis() {
    Destroy();
}

bool DlgSettingsPageContentAnalysis::OnInitDialog() {
    const bool result = DlgSettingsPage::OnInitDialog();
    // Preset to the value for asking each time, because the result of the read is ignored: a read
    // that leaves the variable alone shows that choice.
    uint32_t setting = 0;
    {
        const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kKey));
        (void)XfRegistryReadULong(key.get(), kValue, &setting);
    }
    // Stands when no row matches: a stored 7 fits none of 1, 0 and 2, so the button for asking is
    // checked.
    uint32_t checked = kIdAskEachTime;
    for (const Choice& c : kChoices) {
        if (c.setting == setting) {
            checked = c.id;
        }
    }
    for (const Choice& c : kChoices) {
        if (auto* radio = Item<HostButton>(c.id)) {
            radio->SetCheck(c.id == checked ? 1 : 0);
        }
    }
    return result;
}

void DlgSettingsPageContentAnalysis::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if (code == HostNotify::kClicked &&
        (id == kIdStartWithoutAsking || id == kIdAskEachTime || id == kIdDoNotStart)) {
        SetModified(true);
        return;
    }
    DlgSettingsPage::OnCommand(id, code, from);
}

bool DlgSettingsPageContentAnalysis::Apply() {
    // With no button checked, 0 is written, which is the value for asking each time.
    uint32_t setting = 0;
    for (const Choice& c : kChoices) {
        if (auto* radio = Item<HostButton>(c.id); radio != nullptr && radio->GetCheck() == 1) {
            setting = c.setting;
            break;
        }
    }
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kKey));
    if (key == nullptr || key->SetDword(kValue, setting) != kXpOk) {
        XpLogError("\"StartSetting\" could not be written under \"ContentAnalysis\"");
    }
    return true;
}
