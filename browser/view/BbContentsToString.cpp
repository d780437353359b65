/*
 * Builds, for a property id, an object that turns that property of a BbContents into display text.
 * CreateConverter pairs a getter with a policy whose Apply formats the value, and hides the pair
 * behind IConverter. File type and image size have converters of their own, because one needs both
 * type and path and the other reads its size through an output argument that can fail. An id
 * without a converter gives null, so callers must check the result before using it.
 */
#include "browser/view/BbContentsToString.h"

#include "framework/XfStringsManager.h"

namespace {

// Property ids with a converter.
constexpr int32_t kMake = 0x010F;
constexpr int32_t kModel = 0x0110;
constexpr int32_t kFNumber = 0x829D;
constexpr int32_t kIsoSpeed = 0x8827;
constexpr int32_t kDateTaken = 0x9003;
// In EXIF this number belongs to ShutterSpeedValue, while ExposureTime is 0x829A. Here the id
// selects the exposure time text.
constexpr int32_t kExposureTime = 0x9201;
constexpr int32_t kFocalLength = 0x920A;
// From here on the ids are wider than 16 bits, so they cannot collide with a TIFF tag number.
constexpr int32_t kFileName = 0x10001;
constexpr int32_t kFileType = 0x10002;
constexpr int32_t kModifiedDate = 0x10003;
constexpr int32_t kCreatedDate = 0x10004;
constexpr int32_t kImageSize = 0x30002;
constexpr int32_t kFlash = 0x30003;
constexpr int32_t kComment = 0x30007;

using Text = BbContentsToString::StringToString;
using DateTime = BbContentsToString::DateTimeToDateTimeString;

// `Policy` cannot be deduced from the argument and comes second, which is why each call also
// spells out the getter's type.
template <typename Getter, typename Policy>
std::unique_ptr<BbContentsToString::IConverter> Make(Getter getter) {
    return std::make_unique<BbContentsToString::Converter<Getter, Policy>>(getter);
}

}  // namespace

BbContentsToString::IConverter::~IConverter() = default;

XpStringT BbContentsToString::DateTimeToHourMinuteString::Apply(const XpDateTime& dateTime) {
    int hour = 0;
    int minute = 0;
    // A date that cannot be split into parts gives an empty text.
    if (!dateTime.GetParts(nullptr, nullptr, nullptr, &hour, &minute, nullptr)) {
        return XpStringT();
    }
    XpStringT text;
    // The hour is padded with a space and the minute with a zero, so five past seven becomes "
    // 7:05" and keeps the width of "17:05".
    text.Format(u"%2d:%02d", hour, minute);
    return text;
}

XpStringT BbContentsToString::DateTimeToDateTimeString::Apply(const XpDateTime& dateTime) {
    // Short date (0), time with seconds (2), the locale's own hour format.
    return dateTime.FormatDateTime(0, 2, false);
}

XpStringT BbContentsToString::ISOToString::Apply(int32_t iso) {
    XpStringT text;
    // Zero and negative speeds count as missing; 200 gives "ISO 200".
    if (iso > 0) {
        text.Format(u"ISO %d", iso);
    }
    return text;
}

XpStringT BbContentsToString::FlashToString::Apply(int32_t flash) {
    // Both texts are looked up once, at the first call, and kept for the rest of the run; a later
    // change of the string table would not show here.
    static const XpStringT used = XfGetString(u"InformationPanel/Flash/Used");
    static const XpStringT notUsed = XfGetString(u"InformationPanel/Flash/NotUsed");
    if (flash < 0) {
        return XpStringT();
    }
    // Only bit 0, the fired bit, matters: 25 gives the used text and 24 the other. Negative values
    // were sorted out above as missing.
    return (flash & 1) != 0 ? used : notUsed;
}

std::unique_ptr<BbContentsToString::IConverter> BbContentsToString::CreateConverter(
    int32_t propertyId, bool timeOfDay) {
    switch (propertyId) {
        case kMake:
            return Make<decltype(&BbContents::GetMake), Text>(&BbContents::GetMake);
        case kModel:
            return Make<decltype(&BbContents::GetModel), Text>(&BbContents::GetModel);
        case kFNumber:
            return Make<decltype(&BbContents::GetFNumberText), Text>(&BbContents::GetFNumberText);
        case kIsoSpeed:
            return Make<decltype(&BbContents::GetIsoSpeed), ISOToString>(&BbContents::GetIsoSpeed);
        case kDateTaken:
            // `timeOfDay` affects this id alone; the modified and created dates keep the full
            // form.
            if (timeOfDay) {
                return Make<decltype(&BbContents::GetOriginalDateTime), DateTimeToHourMinuteString>(
                    &BbContents::GetOriginalDateTime);
            }
            return Make<decltype(&BbContents::GetOriginalDateTime), DateTime>(
                &BbContents::GetOriginalDateTime);
        case kExposureTime:
            return Make<decltype(&BbContents::GetExposureTimeText), Text>(
                &BbContents::GetExposureTimeText);
        case kFocalLength:
            return Make<decltype(&BbContents::GetFocalLengthText), Text>(
                &BbContents::GetFocalLengthText);
        case kFileName:
            return Make<decltype(&BbContents::GetFileName), Text>(&BbContents::GetFileName);
        case kFileType:
            return std::make_unique<FileTypeConverter>();
        case kModifiedDate:
            return Make<decltype(&BbContents::GetModifiedDateTime), DateTime>(
                &BbContents::GetModifiedDateTime);
        case kCreatedDate:
            return Make<decltype(&BbContents::GetCreatedDateTime), DateTime>(
                &BbContents::GetCreatedDateTime);
        case kImageSize:
            return std::make_unique<ImageSizeConverter>();
        case kFlash:
            return Make<decltype(&BbContents::GetFlash), FlashToString>(&BbContents::GetFlash);
        case kComment:
            return Make<decltype(&BbContents::GetComment), Text>(&BbContents::GetComment);
        default:
            return nullptr;
    }
}

FileTypeConverter::FileTypeConverter() : helper_(std::make_unique<BbContentsPropertyHelper>()) {}

FileTypeConverter::~FileTypeConverter() = default;

XpStringT FileTypeConverter::Convert(BbContents* contents) {
    if (contents == nullptr) {
        return XpStringT();
    }
    return helper_->GetFileTypeName(contents->GetFileType(), contents->GetFilePath());
}

XpStringT ImageSizeConverter::Convert(BbContents* contents) {
    // Looked up once, even when the first call gets null contents. The text comes from the string
    // table and must hold two integer conversions, width first, to match the arguments of Format
    // below.
    static const XpStringT format = XfGetString(u"StringFormat/SizeTimesSize");
    XpPointTemplate<int32_t> size;
    // The null test must come first, since the size is read through the same pointer.
    if (contents == nullptr || !contents->GetImageSize(&size)) {
        return XpStringT();
    }
    XpStringT text;
    text.Format(format.GetCStr(), size.x, size.y);
    return text;
}
