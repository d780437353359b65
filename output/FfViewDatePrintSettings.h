// The controller the date stamp's settings are edited through: by the print preview's settings
// dialog over the print manager's record, and by the viewer's date insert over its own shared
// record. It gives the date texts of one sample date, the palette of four text colours and the
// four corners with their names, and makes every change by copying the record, changing one
// field and storing the copy back. UI thread only (the bus's dispatcher only hands
// notifications to the bound window).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "framework/XfView.h"
#include "imaging/XpColor.h"
#include "output/FfDatePrintSettings.h"
#include "platform/XpDateTime.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"
#include "platform/XpThreadChecker.h"

class FfViewDatePrintSettings : public XfView {
  public:
    static constexpr int32_t kPaletteCount = 4;

    // Over a record that outlives the controller (not owned).
    FfViewDatePrintSettings(FfDatePrintSettings& settings, const XpDateTime& date);
    // Over a shared record, which the controller keeps alive.
    FfViewDatePrintSettings(XpSharedPtr<FfDatePrintSettings> settings, const XpDateTime& date);

    int32_t GetFormatIndex() const;
    // Nothing outside the date forms 0 .. 4 (an empty form list selects none).
    void SetFormatIndex(int32_t index);
    // The date texts of the sample date (none for an invalid date).
    std::vector<XpStringT> GetDateTexts() const;

    int32_t GetPaletteCount() const { return kPaletteCount; }
    // Entry `index` of the palette; black outside it.
    XpColor GetPaletteColor(int32_t index) const;
    // The entry whose four channels equal the text colour; 0 when none does.
    int32_t GetTextColorIndex() const;
    // The text colour becomes palette entry `index` (nothing outside the palette).
    void SelectColor(int32_t index);

    // The position of the record's corner among the corner values; 0 when absent.
    int32_t GetCornerIndex() const;
    std::vector<XpStringT> GetCornerNames() const;
    // The corner becomes corner value `index` (nothing outside the four).
    void SetCorner(int32_t index);

    // Stores a whole record (the dialog's undo).
    void SetSettings(const FfDatePrintSettings& settings);

    // The names the viewer's date insert uses.
    void SetFormat(int32_t index) { SetFormatIndex(index); }
    int32_t GetFormat() const { return GetFormatIndex(); }
    std::vector<XpStringT> GetFormattedDates() const { return GetDateTexts(); }
    std::vector<XpStringT> GetPositionNames() const { return GetCornerNames(); }
    int32_t GetPositionIndex() const { return GetCornerIndex(); }
    void SetPositionIndex(int32_t index) { SetCorner(index); }
    int32_t GetColorCount() const { return GetPaletteCount(); }
    XpColor GetColor(int32_t index) const { return GetPaletteColor(index); }
    int32_t GetColorIndex() const { return GetTextColorIndex(); }
    void RestoreSettings(const FfDatePrintSettings& settings) { SetSettings(settings); }

  private:
    XpSharedPtr<FfDatePrintSettings> keep_;  // the shared record, when made over one
    FfDatePrintSettings& settings_;
    XpDateTime date_;
    std::array<XpColor, kPaletteCount> palette_;
    std::array<int32_t, kFfDatePrintCornerCount> corners_;
    XpThreadChecker uiThread_;
};
