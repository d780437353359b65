// The date stamp's settings record, shared by printing and the viewer's date insert: which of
// the five date texts is printed, its colours (with an optional outline), the face, the size and
// margins as fractions of the picture's shorter side, and the corner. Its stored form is the
// section "DatePrint" of the program's key. A plain value: one thread uses a copy at a time
// (copies are taken and stored back whole, without a lock); Load and Save are safe from any
// thread.
#pragma once

#include <cstdint>

#include "imaging/XpColor.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

// The corners the stamp stands in (the record's corner values).
constexpr int32_t kFfDatePrintUpperLeft = 0;
constexpr int32_t kFfDatePrintUpperRight = 1;
constexpr int32_t kFfDatePrintLowerLeft = 2;
constexpr int32_t kFfDatePrintLowerRight = 3;
constexpr int32_t kFfDatePrintCornerCount = 4;

// The number of date texts a date is printed as (the date forms 0 to 4).
constexpr int32_t kFfDatePrintFormatCount = 5;

// Sizes and margins are counted in this many parts of the picture's shorter side.
constexpr int32_t kFfDatePrintRatioUnit = 100000;

class FfDatePrintSettings {
  public:
    // Year, month and day in orange-red at the lower right, no outline, "Tahoma" at 4 % of the
    // shorter side with margins of 5 %.
    void Reset();
    // Reads every value of "DatePrint" with the field's current value as its default. A date
    // form or corner outside its range and a negative size or margin keep the current value;
    // colour channels are clamped to 0 .. 255. kXpErrGeneral (nothing changed) when the section
    // cannot be opened.
    [[nodiscard]] XpResult Load();
    // Writes the fourteen values of "DatePrint"; kXpErrGeneral (nothing written) when the
    // section cannot be opened.
    [[nodiscard]] XpResult Save() const;
    FfDatePrintSettings Clone() const { return *this; }

    int32_t formatIndex = 2;  // the date text printed, 0 .. 4
    bool useEdge = false;     // the outline is drawn
    XpColor edgeColor{51, 51, 51, 255};
    int32_t edgeWidth = 2;  // stored only: the drawer derives the outline from the font
    XpColor charColor{255, 57, 38, 255};
    XpStringT fontFaceName{u"Tahoma"};
    int32_t fontSizeRatio = 4000;       // the font's height, in kFfDatePrintRatioUnit of the side
    int32_t fontPositionXRatio = 5000;  // the left and right margin, likewise
    int32_t fontPositionYRatio = 5000;  // the top and bottom margin, likewise
    int32_t arrangement = kFfDatePrintLowerRight;
};
