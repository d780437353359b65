// The date stamp's settings controller.
#include "output/FfViewDatePrintSettings.h"

#include <utility>

#include "framework/XfStringsManager.h"
#include "output/DatePrintDateTexts.h"

namespace {

// Edits a date stamp record that belongs to someone else, through a reference, and offers the
// choices for it as positions in fixed lists. The getters turn a record value into a position, and
// the setters turn a position back into a value. A setter copies the record, changes one field and
// assigns the copy back, so the record's address stays the same for its other users. These name
// keys must stay in the order of corners_, since the same position is used for both.
constexpr std::array<const char16_t*, kFfDatePrintCornerCount> kCornerNameKeys = {
    u"Strings/Arrangement/UpperLeft",
    u"Strings/Arrangement/UpperRight",
    u"Strings/Arrangement/LowerLeft",
    u"Strings/Arrangement/LowerRight",
};

// Alpha counts as well: a colour with the palette's red, green and blue but another alpha is a
// different colour.
bool SameChannels(const XpColor& a, const XpColor& b) {
    return a.GetRed() == b.GetRed() && a.GetGreen() == b.GetGreen() && a.GetBlue() == b.GetBlue() &&
           a.GetAlpha() == b.GetAlpha();
}

}  // namespace

FfViewDatePrintSettings::FfViewDatePrintSettings(FfDatePrintSettings& settings,
                                                 const XpDateTime& date)
    : settings_(settings),
      date_(date),
      palette_{XpColor(255, 57, 38, 255), XpColor(0, 0, 255, 255), XpColor(255, 255, 255, 255),
               XpColor(255, 255, 0, 255)},
      corners_{kFfDatePrintUpperLeft, kFfDatePrintUpperRight, kFfDatePrintLowerLeft,
               kFfDatePrintLowerRight} {}

// The reference is bound to the pointed-to record first, so the pointer must not be null. Moving
// the pointer into keep_ afterwards does not move the record, and the reference stays valid for as
// long as keep_ holds it.
FfViewDatePrintSettings::FfViewDatePrintSettings(XpSharedPtr<FfDatePrintSettings> settings,
                                                 const XpDateTime& date)
    : FfViewDatePrintSettings(*settings, date) {
    keep_ = std::move(settings);
}

int32_t FfViewDatePrintSettings::GetFormatIndex() const {
    XP_DCHECK_ON_THREAD(uiThread_);
    return settings_.formatIndex;
}

void FfViewDatePrintSettings::SetFormatIndex(int32_t index) {
    XP_DCHECK_ON_THREAD(uiThread_);
    if (index < 0 || index >= kFfDatePrintFormatCount) {
        return;
    }
    FfDatePrintSettings copy = settings_.Clone();
    copy.formatIndex = index;
    settings_ = copy;
}

std::vector<XpStringT> FfViewDatePrintSettings::GetDateTexts() const {
    XP_DCHECK_ON_THREAD(uiThread_);
    return DatePrintDateTexts(date_);
}

XpColor FfViewDatePrintSettings::GetPaletteColor(int32_t index) const {
    XP_DCHECK_ON_THREAD(uiThread_);
    if (index < 0 || index >= kPaletteCount) {
        return XpColor(0, 0, 0, 255);
    }
    return palette_[static_cast<size_t>(index)];
}

// Position 0 is ambiguous: it means either the first entry or a text colour outside the palette.
// The record's default text colour equals entry 0.
int32_t FfViewDatePrintSettings::GetTextColorIndex() const {
    XP_DCHECK_ON_THREAD(uiThread_);
    for (int32_t i = 0; i < kPaletteCount; ++i) {
        if (SameChannels(palette_[static_cast<size_t>(i)], settings_.charColor)) {
            return i;
        }
    }
    return 0;
}

void FfViewDatePrintSettings::SelectColor(int32_t index) {
    XP_DCHECK_ON_THREAD(uiThread_);
    if (index < 0 || index >= kPaletteCount) {
        return;
    }
    FfDatePrintSettings copy = settings_.Clone();
    copy.charColor = palette_[static_cast<size_t>(index)];
    settings_ = copy;
}

int32_t FfViewDatePrintSettings::GetCornerIndex() const {
    XP_DCHECK_ON_THREAD(uiThread_);
    for (int32_t i = 0; i < kFfDatePrintCornerCount; ++i) {
        if (corners_[static_cast<size_t>(i)] == settings_.arrangement) {
            return i;
        }
    }
    return 0;
}

// Looked up anew at each call, in the order that SetCorner and GetCornerIndex count in.
std::vector<XpStringT> FfViewDatePrintSettings::GetCornerNames() const {
    XP_DCHECK_ON_THREAD(uiThread_);
    std::vector<XpStringT> names;
    names.reserve(kCornerNameKeys.size());
    for (const char16_t* key : kCornerNameKeys) {
        names.push_back(XfGetString(key));
    }
    return names;
}

void FfViewDatePrintSettings::SetCorner(int32_t index) {
    XP_DCHECK_ON_THREAD(uiThread_);
    if (index < 0 || index >= kFfDatePrintCornerCount) {
        return;
    }
    FfDatePrintSettings copy = settings_.Clone();
    copy.arrangement = corners_[static_cast<size_t>(index)];
    settings_ = copy;
}

// Replaces the contents of the referenced record, so whoever shares it sees the new values. The
// fields are taken as they are, without the range checks of the single setters.
void FfViewDatePrintSettings::SetSettings(const FfDatePrintSettings& settings) {
    XP_DCHECK_ON_THREAD(uiThread_);
    settings_ = settings.Clone();
}
