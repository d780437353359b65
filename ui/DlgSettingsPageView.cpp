/*
 * Loads the page's check box and two combo boxes from the configuration and writes them back when
 * the settings are applied. Each combo item carries its property id as item data, so reading a
 * choice back does not depend on its text or position. OnCommand only marks the page as modified;
 * the configuration stays as it was until Apply. Without a configuration the page shows defaults,
 * and Apply succeeds without storing.
 */
#include "ui/DlgSettingsPageView.h"

#include "framework/FfApplication.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostControls.h"
#include "platform/XpFormat.h"

namespace {

constexpr int32_t kNothing = 0;
constexpr int32_t kFileName = 0x10001;
constexpr int32_t kDateTaken = 0x9003;
constexpr int32_t kImageSize = 0x30002;

// A property's text under the thumbnails; the calendar view names the date taken its own way.
XpStringT ChoiceText(int32_t property, bool calendar) {
    switch (property) {
        case kNothing:
            return XfGetString(u"Strings/FileConversion/FileName/Nothing");
        case kDateTaken:
            if (calendar) {
                return XfGetString(u"Strings/SettingsPanel/TimeOriginal");
            }
            break;
        default:
            break;
    }
    // The id in decimal is the string's name: kFileName, 0x10001, is looked up as "65537". The
    // date taken comes here as "36867" when the box is not the calendar's.
    return XfGetStringOrOther(u"FileBrowser", XpFormat(u"%d", property));
}

}  // namespace

DlgSettingsPageView::DlgSettingsPageView() : DlgSettingsPage(kTemplateId) {}

// Destroying the window here, not in a base destructor, lets its last messages still reach this
// class's overrides.
DlgSettingsPageView::~DlgSettingsPageView() {
    Destroy();
}

// Appends to the box without clearing it, so it is meant to run once per box.
void DlgSettingsPageView::FillChoices(HostComboBox& combo, bool calendar, int32_t stored) {
    for (const int32_t property : {kNothing, kFileName, kDateTaken, kImageSize}) {
        const int item = combo.AddString(ChoiceText(property, calendar).GetView());
        combo.SetItemData(item, property);
    }
    // The first item is kNothing; it stays selected when the loop finds no match for the stored
    // id.
    combo.SetCurSel(0);
    for (int item = 0; item < combo.GetCount(); ++item) {
        if (combo.GetItemData(item) == stored) {
            combo.SetCurSel(item);
        }
    }
}

bool DlgSettingsPageView::OnInitDialog() {
    const bool result = DlgSettingsPage::OnInitDialog();
    const FfConfiguration* config = Configuration();
    if (auto* align = Item<HostButton>(kIdAlignToGrid)) {
        // The box is checked when there is no configuration or when the stored setting is on.
        align->SetCheck(config == nullptr || config->IsAlignPhotoToGrid() ? 1 : 0);
    }
    if (auto* calendar = Item<HostComboBox>(kIdCalendarInfo)) {
        FillChoices(*calendar, true,
                    config != nullptr ? config->GetThumbnailInfoForCalendarView() : kDateTaken);
    }
    if (auto* folder = Item<HostComboBox>(kIdFolderInfo)) {
        FillChoices(*folder, false,
                    config != nullptr ? config->GetThumbnailInfoForFolderView() : kNothing);
    }
    return result;
}

void DlgSettingsPageView::OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) {
    if ((id == kIdAlignToGrid && code == HostNotify::kClicked) ||
        ((id == kIdCalendarInfo || id == kIdFolderInfo) &&
         (code == HostNotify::kSelEndOk || code == HostNotify::kSelChange))) {
        // A choice by the keys on the closed box comes without kSelEndOk; it is a change too,
        // or OK would leave it unapplied.
        SetModified(true);
        return;
    }
    DlgSettingsPage::OnCommand(id, code, from);
}

bool DlgSettingsPageView::Apply() {
    FfConfiguration* config = Configuration();
    if (config == nullptr) {
        return true;
    }
    if (auto* align = Item<HostButton>(kIdAlignToGrid)) {
        config->SetAlignPhotoToGrid(align->GetCheck() == 1);
    }
    const auto selected = [this](uint32_t id) {
        auto* combo = Item<HostComboBox>(id);
        const int item = combo != nullptr ? combo->GetCurSel() : -1;
        // A missing box or one without a selection gives -1 and is stored as kNothing.
        return item >= 0 ? static_cast<int32_t>(combo->GetItemData(item)) : kNothing;
    };
    config->SetThumbnailInfoForCalendarView(selected(kIdCalendarInfo));
    config->SetThumbnailInfoForFolderView(selected(kIdFolderInfo));
    return true;
}
