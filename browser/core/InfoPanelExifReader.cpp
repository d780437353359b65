/*
 * Turns a tag entry into one number by switching on its stored type and reading the first value
 * through the matching typed view. The reader only finds the entry and hands it to that switch;
 * the text functions work on numbers the caller already has. Missing data ends as 0.0 on the
 * number side.
 */
#include "browser/core/InfoPanelExifReader.h"

#include <cstdlib>
#include <string>

#include "framework/XfStringsManager.h"
#include "imaging/XpTiffTagText.h"

namespace {

constexpr uint16_t kExifVersionTag = 0x9000;

// The cast is unchecked: T must be the type the entry's GetType() reports, which the switch in
// InfoPanelTagNumber ensures. An entry without values gives null, so callers test before reading.
template <typename T>
const typename T::Value* FirstValue(const XpTiffTagDataBase& entry) {
    if (entry.GetCount() == 0) {
        return nullptr;
    }
    return static_cast<const XpTiffTagData<T>&>(entry).GetValues();
}

template <typename T>
double Number(const XpTiffTagDataBase& entry) {
    const auto* value = FirstValue<T>(entry);
    return value == nullptr ? 0.0 : static_cast<double>(*value);
}

template <typename T>
double Ratio(const XpTiffTagDataBase& entry) {
    const auto* value = FirstValue<T>(entry);
    if (value == nullptr || value->denominator == 0) {
        return 0.0;
    }
    return static_cast<double>(value->numerator) / static_cast<double>(value->denominator);
}

}  // namespace

double InfoPanelTagNumber(const XpTiffTagDataBase& entry) {
    switch (entry.GetType()) {
        case XpTiffTagTypeByte::kCode:
            return Number<XpTiffTagTypeByte>(entry);
        case XpTiffTagTypeShort::kCode:
            return Number<XpTiffTagTypeShort>(entry);
        case XpTiffTagTypeLong::kCode:
        // Entries of this type are read through the same typed view as Long ones.
        case kXpTiffTypeIfdList:
            return Number<XpTiffTagTypeLong>(entry);
        case XpTiffTagTypeSLong::kCode:
            return Number<XpTiffTagTypeSLong>(entry);
        case XpTiffTagTypeFloat::kCode:
            return Number<XpTiffTagTypeFloat>(entry);
        case XpTiffTagTypeDouble::kCode:
            return Number<XpTiffTagTypeDouble>(entry);
        case XpTiffTagTypeRational::kCode:
            return Ratio<XpTiffTagTypeRational>(entry);
        case XpTiffTagTypeSRational::kCode:
            return Ratio<XpTiffTagTypeSRational>(entry);
        case XpTiffTagTypeAscii::kCode:
        case XpTiffTagTypeUndefined::kCode:
            if (entry.GetTag() == kExifVersionTag) {
                const std::string text = XpToUtf8(entry.FormatValue(0));
                // strtod skips leading zeros and puts in no decimal point, so a text "0221" gives
                // 221.0, not 2.21. A text that does not begin with a number gives 0.0.
                return std::strtod(text.c_str(), nullptr);
            }
            return 0.0;
        default:
            return 0.0;
    }
}

// A reader without a tag manager behaves like one whose tag is absent. Callers cannot tell either
// case from a stored zero.
double InfoPanelExifReader::GetDouble(uint16_t tag) const {
    const XpTiffTagDataBase* entry = tags_ ? tags_->FindTag(tag, true) : nullptr;
    return entry == nullptr ? 0.0 : InfoPanelTagNumber(*entry);
}

XpStringT InfoTextExposureTime(int64_t numerator, int64_t denominator) {
    XpStringT text = XpExifFormatExposureTime(numerator, denominator);
    if (!text.IsEmpty()) {
        text += u" ";
        text += XfGetString(u"InformationPanel/Second");
    }
    return text;
}

// One decimal is kept with rounding: 2.79 gives "F2.8" and 4 gives "F4.0".
XpStringT InfoTextFNumber(double fNumber) {
    XpStringT number;
    number.Format(u"%.1lf", fNumber);
    return number.IsEmpty() ? number : u"F" + number;
}

XpStringT InfoTextFocalLength(double focalLength) {
    XpStringT text;
    text.Format(u"%.1lf", focalLength);
    if (!text.IsEmpty()) {
        text += u" mm";
    }
    return text;
}
