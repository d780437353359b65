// The controls of the date stamp's template (147), shared by the dialogs on it (the print
// preview's settings dialog and the viewer's date insert): the list of the date's texts, the
// list of corners, and the text colour, four radio buttons, one per palette entry, each with its
// swatch beside it in the entry's colour. The colour controls are bound over the template when
// the dialog is made; once it exists the lists are filled and the swatches paired, disabled so
// that only the radio buttons choose. UI thread only.
#pragma once

#include <array>
#include <cstdint>

#include "output/FfViewDatePrintSettings.h"

class DatePrintColorRadio;
class DatePrintColorSwatch;
class HostComboBox;
class HostDialog;

class DatePrintControls {
  public:
    static constexpr int32_t kColorCount = FfViewDatePrintSettings::kPaletteCount;
    static constexpr uint32_t kIdDateForm = 4103;
    static constexpr uint32_t kIdCorner = 1303;
    static constexpr uint32_t kIdFirstRadio = 1299;   // .. 1302, palette entries 0 .. 3
    static constexpr uint32_t kIdFirstSwatch = 1304;  // .. 1307

    // Binds the radio buttons and the swatches of the dialog, which is not created yet, in the
    // controller's palette colours.
    DatePrintControls(HostDialog& dialog, const FfViewDatePrintSettings& controller);

    // Once the dialog exists: the lists filled with the controller's texts, its form and corner
    // selected, the radio button of `colorIndex` checked, and the swatches paired, each ringed
    // while its radio button has the focus.
    void Prepare(const FfViewDatePrintSettings& controller, int32_t colorIndex);
    HostComboBox* DateForms() const;
    HostComboBox* Corners() const;
    // The palette entry of a radio button's id, or of a swatch's; -1 for another id.
    static int32_t RadioIndex(uint32_t id);
    static int32_t SwatchIndex(uint32_t id);
    // The entry whose radio button is checked; `none` when no button is.
    int32_t ReadChecked(int32_t none) const;
    // Checks the entry's radio button alone.
    void Check(int32_t index);

  private:
    HostDialog& dialog_;
    std::array<DatePrintColorRadio*, kColorCount> radios_{};
    std::array<DatePrintColorSwatch*, kColorCount> swatches_{};
};
