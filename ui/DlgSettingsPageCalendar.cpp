/*
 * Moves two settings, the first weekday and the hiding of empty time spans, between the
 * configuration and two controls. OnInitDialog fills the controls, OnCommand only marks the page
 * as modified, and nothing reaches the configuration before Apply.
 */
#include "ui/DlgSettingsPageCalendar.h"

#include "framework/FfApplication.h"
#include "host/ui/HostControls.h"
#include "platform/XpDateTime.h"

DlgSettingsPageCalendar::DlgSettingsPageCalendar() : DlgSettingsPage(kTemplateId) {}

DlgSettingsPageCalendar::~DlgSettingsPageCalendar() {
    // Runs while the object is still of this class, so virtual calls made during the teardown can
    // reach its overrides; from the base destructor they no longer could.
    Destroy();
}

bool DlgSettingsPageCalendar::OnInitDialog() {
    const bool result = DlgSettingsPage::OnInitDialog();
    const FfConfiguration* config = Configuration();
    if (auto* weekdays = Item<HostComboBox>(kIdFirstWeekday)) {
        const int32_t stored = config != nullptr ? config->GetFirstWeekday() : 0;
        int selected = 0;
        for (int day = 0; day < 7; ++day) {
            const int item = weekdays->AddString(XpDateTime::GetWeekdayName(day, false).GetView());
            // The day number travels as item data, so Apply reads the day itself and does not
            // depend on item index and day being equal.
            weekdays->SetItemData(item, day);
            if (day == stored) {
                selected = item;
            }
        }
        weekdays->SetCurSel(selected);
    }
    if (auto* hide = Item<HostButton>(kIdHideEmptySpans)) {
        hide->SetCheck(config != nullptr && config->IsHideTimeSpanWithoutImages() ? 1 : 0);
    }
    return result;
}

void DlgSettingsPageCalendar::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if ((id == kIdFirstWeekday && code == HostNotify::kSelChange) ||
        (id == kIdHideEmptySpans && code == HostNotify::kClicked)) {
        SetModified(true);
        return;
    }
    DlgSettingsPage::OnCommand(id, code, from);
}

bool DlgSettingsPageCalendar::Apply() {
    FfConfiguration* config = Configuration();
    if (config == nullptr) {
        return true;
    }
    if (auto* weekdays = Item<HostComboBox>(kIdFirstWeekday)) {
        const int item = weekdays->GetCurSel();
        // A negative index means no selection; the stored weekday then stays as it is.
        if (item >= 0) {
            config->SetFirstWeekday(static_cast<int32_t>(weekdays->GetItemData(item)));
        }
    }
    if (auto* hide = Item<HostButton>(kIdHideEmptySpans)) {
        config->SetHideTimeSpanWithoutImages(hide->GetCheck() == 1);
    }
    return true;
}
