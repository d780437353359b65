// The date stamp's lists and colour radio buttons with their swatches.
#include "output/gui/DatePrintControls.h"

#include "host/ui/HostControls.h"
#include "host/ui/HostDialog.h"
#include "output/gui/DatePrintColorSwatch.h"

DatePrintControls::DatePrintControls(HostDialog& dialog, const FfViewDatePrintSettings& controller)
    : dialog_(dialog) {
    // The index ties a pair together: entry 2 is radio button 1301 and swatch 1306, painted in
    // palette colour 2. The ids in the template must therefore stay consecutive and in palette
    // order.
    for (int32_t i = 0; i < kColorCount; ++i) {
        const auto at = static_cast<size_t>(i);
        const auto offset = static_cast<uint32_t>(i);
        radios_[at] = dialog.BindControl<DatePrintColorRadio>(kIdFirstRadio + offset);
        swatches_[at] = dialog.BindControl<DatePrintColorSwatch>(kIdFirstSwatch + offset,
                                                                 controller.GetPaletteColor(i));
    }
}

// Meant to run once per dialog: the texts are appended without emptying the lists, so a second
// call would show them twice.
void DatePrintControls::Prepare(const FfViewDatePrintSettings& controller, int32_t colorIndex) {
    for (size_t i = 0; i < radios_.size(); ++i) {
        if (swatches_[i] != nullptr) {
            swatches_[i]->Enable(false);
            // Each side stores the other's window handle, which is why pairing waits until the
            // controls exist.
            swatches_[i]->SetFocusPartner(radios_[i]);
        }
        if (radios_[i] != nullptr) {
            radios_[i]->SetSwatch(swatches_[i]);
        }
    }
    if (HostComboBox* forms = DateForms()) {
        for (const XpStringT& text : controller.GetDateTexts()) {
            forms->AddString(text.GetView());
        }
        // With no date texts there is nothing to select, so the selection is left alone.
        if (forms->GetCount() > 0) {
            forms->SetCurSel(controller.GetFormatIndex());
        }
    }
    if (HostComboBox* corners = Corners()) {
        for (const XpStringT& name : controller.GetCornerNames()) {
            corners->AddString(name.GetView());
        }
        corners->SetCurSel(controller.GetCornerIndex());
    }
    Check(colorIndex);
}

HostComboBox* DatePrintControls::DateForms() const {
    // The cast gives null both for a missing control and for one of another class, so callers test
    // the result.
    return dynamic_cast<HostComboBox*>(dialog_.GetDlgItem(kIdDateForm));
}

HostComboBox* DatePrintControls::Corners() const {
    return dynamic_cast<HostComboBox*>(dialog_.GetDlgItem(kIdCorner));
}

int32_t DatePrintControls::RadioIndex(uint32_t id) {
    // The lower bound is tested before the unsigned subtraction, which would wrap for smaller ids.
    // The upper bound is exclusive: 1302 gives 3, while 1303, the corner list, gives -1.
    return id >= kIdFirstRadio && id < kIdFirstRadio + kColorCount
               ? static_cast<int32_t>(id - kIdFirstRadio)
               : -1;
}

int32_t DatePrintControls::SwatchIndex(uint32_t id) {
    return id >= kIdFirstSwatch && id < kIdFirstSwatch + kColorCount
               ? static_cast<int32_t>(id - kIdFirstSwatch)
               : -1;
}

// The first checked button wins. A caller can pass its present entry as `none` to keep it when
// nothing is checked.
int32_t DatePrintControls::ReadChecked(int32_t none) const {
    for (size_t i = 0; i < radios_.size(); ++i) {
        if (radios_[i] != nullptr && radios_[i]->GetCheck() != 0) {
            return static_cast<int32_t>(i);
        }
    }
    return none;
}

// Sets every button explicitly instead of relying on the radio group; an index outside the palette
// clears them all.
void DatePrintControls::Check(int32_t index) {
    for (size_t i = 0; i < radios_.size(); ++i) {
        if (radios_[i] != nullptr) {
            radios_[i]->SetCheck(static_cast<int32_t>(i) == index ? 1 : 0);
        }
    }
}
