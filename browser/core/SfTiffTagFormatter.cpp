/*
 * Makes display texts and plain numbers from a picture's TIFF and EXIF tags. FormatTag picks a
 * rule by tag: a formatted value with its mark or unit, a string-table lookup, the version text or
 * the manager's exposure text. FormatTagTexts wraps it for lists and handles the flash tag itself,
 * which yields three texts. The text rules mostly read the two IFDs fetched in the constructor,
 * while GetNumericValue searches through the manager. Missing data gives empty texts or 0.0, and
 * marks and units are added only to a text that is not empty.
 */
#include "browser/core/SfTiffTagFormatter.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <utility>

#include "framework/XfApplication.h"
#include "framework/XfStringsManager.h"
#include "imaging/XpTiffTagText.h"
#include "platform/XpDateTime.h"

namespace {

// Keeps a string-table text for the life of the process, fetched at its first use (the
// initialisation of a function-local static runs once even when threads race for it).
// Held as a plain UTF-16 string: an XpStringT would share the empty block of the thread that
// made it.
XpStringT KeptText(const std::u16string& text) {
    return XpStringT(text.c_str(), static_cast<int32_t>(text.size()));
}

// Copies the characters out by length, so that the kept string shares nothing with the XpStringT
// it came from. KeptText makes a fresh XpStringT from it at each use.
std::u16string FetchText(const char16_t* key) {
    const XpStringT text = XfGetString(key);
    return std::u16string(text.GetCStr(), static_cast<size_t>(text.GetLength()));
}

// T must match the entry's GetType(), since the cast is unchecked; each caller goes through a
// switch on the type first. Null means the entry holds no values.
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

// numerator / denominator of the first value; false over a zero denominator.
template <typename T>
bool Ratio(const XpTiffTagDataBase& entry, double* ratio) {
    const auto* value = FirstValue<T>(entry);
    if (value == nullptr || value->denominator == 0) {
        // The output is left untouched on failure, so callers set it beforehand or use it only
        // after a true result.
        return false;
    }
    *ratio = static_cast<double>(value->numerator) / static_cast<double>(value->denominator);
    return true;
}

// The first value's ratio, 0 over a zero denominator.
template <typename T>
double RatioOrZero(const XpTiffTagDataBase& entry) {
    double ratio = 0.0;
    return Ratio<T>(entry, &ratio) ? ratio : 0.0;
}

XpStringT FormatOneDecimal(double value) {
    XpStringT text;
    // Infinite and NaN values give an empty text, which the functions that add marks and units
    // pass on unchanged, so no "F" or " mm" stands alone.
    if (std::isfinite(value)) {
        text.Format(u"%.1lf", value);
    }
    return text;
}

bool IsDateTag(int tag) {
    return tag == kSfTagDateTime || tag == kSfTagDateTimeOriginal || tag == kSfTagDateTimeDigitized;
}

// The F-number of an APEX aperture value: the square root of 2 raised to it.
double ApertureToFNumber(double apex) {
    // An APEX value of 4 gives 4.0, and 5 gives about 5.66, shown as "F5.7".
    return std::pow(std::sqrt(2.0), apex);
}

}  // namespace

SfTiffTagFormatter::SfTiffTagFormatter(XpSharedPtr<XpTiffTagManager> manager)
    : manager_(std::move(manager)) {
    // Both IFDs are fetched once, here. Either may be null, for instance when a picture has no
    // EXIF data, so the methods below test the pointer before each use.
    if (manager_) {
        mainIfd_ = manager_->GetIfd(0);
        exifIfd_ = manager_->GetExifIfd();
    }
}

SfTiffTagFormatter::~SfTiffTagFormatter() = default;

// Make, model, date and orientation come from IFD 0, and the tags not named here from the EXIF
// IFD. A new tag that lives in IFD 0 needs its own case, or it is looked for in the wrong
// directory.
XpStringT SfTiffTagFormatter::FormatTag(int tag) const {
    switch (tag) {
        case kSfTagMake:
        case kSfTagModel:
        case kSfTagDateTime:
            return FormatValue(mainIfd_, tag);
        case kSfTagOrientation:
            return FormatByTable(mainIfd_, u"TiffTag", tag);
        case kSfTagExposureTime:
        case kSfTagShutterSpeed:
            // Both tags show the same text, which the manager works out; the tag asked for has no
            // influence on it.
            return manager_ ? SfAppendSecondUnit(manager_->FormatExposureText()) : XpStringT();
        case kSfTagExposureProgram:
        case kSfTagMeteringMode:
        case kSfTagLightSource:
        case kSfTagColorSpace:
        case kSfTagWhiteBalance:
        case kSfTagSceneCaptureType:
        case kSfTagContrast:
        case kSfTagSaturation:
        case kSfTagSharpness:
            return FormatByTable(exifIfd_, u"ExifTag", tag);
        case kSfTagExifVersion:
            return FormatVersion();
        case kSfTagFlash:
            // The flash state takes several texts, which only FormatTagTexts delivers.
            return XpStringT();
        default:
            return FormatValue(exifIfd_, tag);
    }
}

// The value rule of one IFD, with the ApertureValue standing in for a missing FNumber, and the
// mark or unit of the tag finally used.
XpStringT SfTiffTagFormatter::FormatValue(XpTiffTagIFD* ifd, int tag) const {
    if (ifd == nullptr) {
        return XpStringT();
    }
    const XpTiffTagDataBase* entry = ifd->FindTag(static_cast<uint16_t>(tag), false);
    if (entry == nullptr && tag == kSfTagFNumber) {
        // The tag itself is changed, not just the entry, because the conversion below depends on
        // it: an ApertureValue of 5/1 must become "F5.7", and under the FNumber tag it would show
        // as "F5.0".
        tag = kSfTagAperture;
        entry = ifd->FindTag(static_cast<uint16_t>(tag), false);
    }
    if (entry == nullptr) {
        return XpStringT();
    }
    XpStringT text;
    double ratio = 0.0;
    switch (entry->GetType()) {
        case XpTiffTagTypeRational::kCode:
            // A zero denominator is a damaged tag: no value, and so no mark or unit either.
            if (Ratio<XpTiffTagTypeRational>(*entry, &ratio)) {
                if (tag == kSfTagMaxAperture || tag == kSfTagAperture) {
                    ratio = ApertureToFNumber(ratio);
                }
                text = FormatOneDecimal(ratio);
            }
            break;
        case XpTiffTagTypeSRational::kCode:
            if (Ratio<XpTiffTagTypeSRational>(*entry, &ratio)) {
                text = FormatOneDecimal(ratio);
            }
            break;
        default:
            text = entry->FormatValue(0);
            if (IsDateTag(tag)) {
                XpDateTime dateTime;
                // EXIF writes dates with colons between year, month and day, hence the pattern. A
                // text that does not parse, or parses to an invalid date, is shown as it is
                // stored.
                if (dateTime.Parse(text, u"%04d:%02d:%02d %02d:%02d:%02d") && dateTime.IsValid()) {
                    text = dateTime.FormatDateTime(0, 2, false);
                }
            }
            break;
    }
    if (text.IsEmpty()) {
        return text;
    }
    switch (tag) {
        case kSfTagFNumber:
        case kSfTagAperture:
        case kSfTagMaxAperture:
            return SfPrependFNumberMark(text);
        case kSfTagExposureBias:
            text += u" EV";
            // The sign is taken from the formatted text: -1/3 gives "-0.3 EV", 1/3 gives "+0.3 EV"
            // and zero gives "+0.0 EV".
            return text.GetCStr()[0] == u'-' ? text : u"+" + text;
        case kSfTagFocalLength:
            return SfAppendMillimetreUnit(text);
        default:
            return text;
    }
}

// "0221" gives 2.21, "0220" 2.2, "0100" 1.0; any text that is not four characters, nothing.
XpStringT SfTiffTagFormatter::FormatVersion() const {
    if (exifIfd_ == nullptr) {
        return XpStringT();
    }
    const XpTiffTagDataBase* entry = exifIfd_->FindTag(kSfTagExifVersion, false);
    if (entry == nullptr) {
        return XpStringT();
    }
    const XpStringT value = entry->FormatValue(0);
    if (value.GetLength() != 4) {
        return XpStringT();
    }
    XpStringT major = value.Left(2);
    // At most one leading zero goes, so "02" becomes "2", "10" stays and "00" still leaves "0".
    if (major.GetCStr()[0] == u'0') {
        major = major.Right(1);
    }
    XpStringT minor = value.Right(2);
    // Only a trailing zero is dropped: "20" becomes "2", "21" stays and "00" leaves "0", so there
    // is always a digit behind the point.
    if (minor.GetCStr()[1] == u'0') {
        minor = minor.Left(1);
    }
    return major + u"." + minor;
}

// Looks the tag's first value up in the string table under prefix/tag, with the tag in decimal:
// 0x9207 with the prefix "ExifTag" makes the key "ExifTag/37383". Without an application, a table
// or entries for the tag, the stored values themselves are the text.
XpStringT SfTiffTagFormatter::FormatByTable(XpTiffTagIFD* ifd, const XpStringT& prefix,
                                            int tag) const {
    if (ifd == nullptr) {
        return XpStringT();
    }
    const XpTiffTagDataBase* entry = ifd->FindTag(static_cast<uint16_t>(tag), false);
    if (entry == nullptr) {
        return XpStringT();
    }
    XpStringT value = entry->FormatValue(0);
    XpStringT key = prefix;
    key.AppendFormat(u"/%d", tag);
    const XfApplication* application = XfGetApplication();
    const XpSharedPtr<XfStringsManager> table =
        application != nullptr ? application->GetMainStrings() : XpSharedPtr<XfStringsManager>();
    // The "/Other" entry marks a tag that has texts in the table. A tag added to the table without
    // it would still be shown as a bare number.
    if (table && table->Contains(key + u"/Other")) {
        return table->GetStringOrOther(key, value);
    }
    const uint16_t type = entry->GetType();
    // The count of a text or undefined entry is in characters or bytes, so going through it would
    // repeat pieces of the text. Numeric entries are joined instead: three values 1, 2 and 3 give
    // "1, 2, 3". The loop starts at 1 because value already holds the first.
    if (type != XpTiffTagTypeAscii::kCode && type != XpTiffTagTypeUndefined::kCode) {
        for (uint32_t i = 1; i < entry->GetCount(); ++i) {
            value += u", ";
            value += entry->FormatValue(i);
        }
    }
    return value;
}

// Appends to the list and never clears it. The flash tag adds three texts, or none without an EXIF
// IFD; another tag adds exactly one, which may be empty, so callers must not count on one text per
// tag.
void SfTiffTagFormatter::FormatTagTexts(int tag, std::vector<XpStringT>& texts) const {
    if (tag != kSfTagFlash) {
        texts.push_back(FormatTag(tag));
        return;
    }
    if (exifIfd_ == nullptr) {
        return;
    }
    static const std::u16string used = FetchText(u"InformationPanel/Flash/Used");
    static const std::u16string notUsed = FetchText(u"InformationPanel/Flash/NotUsed");
    static const std::u16string on = FetchText(u"InformationPanel/Flash/On");
    static const std::u16string off = FetchText(u"InformationPanel/Flash/Off");
    const uint16_t flash = exifIfd_->FindShort(kSfTagFlash, false, 0);
    // The order of the three texts is fixed: used or not, mode, on or off. A value of 0x59 has bit
    // 0 set, gives (0x59 >> 3) & 3 = 3 for the mode and has bit 0x40 set, so it yields the used
    // text, the text for "3" and the on text.
    texts.push_back(KeptText((flash & 0x01) != 0 ? used : notUsed));
    XpStringT mode;
    mode.Format(u"%d", (flash >> 3) & 3);
    // The mode's text is looked up anew at each call because its key depends on the value, unlike
    // the four kept texts.
    texts.push_back(XfGetStringOrOther(u"InformationPanel/Flash", mode));
    texts.push_back(KeptText((flash & 0x40) != 0 ? on : off));
}

double SfTiffTagFormatter::GetNumericValue(int tag) const {
    const XpTiffTagDataBase* entry =
        manager_ ? manager_->FindTag(static_cast<uint16_t>(tag), true) : nullptr;
    if (entry == nullptr) {
        return 0.0;
    }
    switch (entry->GetType()) {
        case XpTiffTagTypeByte::kCode:
            return Number<XpTiffTagTypeByte>(*entry);
        case XpTiffTagTypeShort::kCode:
            return Number<XpTiffTagTypeShort>(*entry);
        case XpTiffTagTypeLong::kCode:
        case kXpTiffTypeIfdList:
            return Number<XpTiffTagTypeLong>(*entry);
        case XpTiffTagTypeSLong::kCode:
            return Number<XpTiffTagTypeSLong>(*entry);
        case XpTiffTagTypeFloat::kCode:
            return Number<XpTiffTagTypeFloat>(*entry);
        case XpTiffTagTypeDouble::kCode:
            return Number<XpTiffTagTypeDouble>(*entry);
        case XpTiffTagTypeRational::kCode:
            return RatioOrZero<XpTiffTagTypeRational>(*entry);
        case XpTiffTagTypeSRational::kCode:
            return RatioOrZero<XpTiffTagTypeSRational>(*entry);
        case XpTiffTagTypeAscii::kCode:
        case XpTiffTagTypeUndefined::kCode:
            if (tag == kSfTagExifVersion) {
                // Leading zeros are skipped and no point is put in, so "0221" gives 221.0, where
                // FormatVersion gives "2.21".
                return std::strtod(XpToUtf8(entry->FormatValue(0)).c_str(), nullptr);
            }
            return 0.0;
        default:
            return 0.0;
    }
}

XpStringT SfAppendSecondUnit(const XpStringT& text) {
    if (text.IsEmpty()) {
        return text;
    }
    return text + u" " + XfGetString(u"InformationPanel/Second");
}

XpStringT SfAppendMillimetreUnit(const XpStringT& text) {
    return text.IsEmpty() ? text : text + u" mm";
}

XpStringT SfPrependFNumberMark(const XpStringT& text) {
    return text.IsEmpty() ? text : u"F" + text;
}

XpStringT SfFormatExposureTime(int numerator, int denominator) {
    return SfAppendSecondUnit(XpExifFormatExposureTime(numerator, denominator));
}

XpStringT SfFormatFocalLength(double millimetres) {
    return SfAppendMillimetreUnit(FormatOneDecimal(millimetres));
}

// Expects a real F-number, not an APEX value: 2.8 gives "F2.8". An infinite or NaN value gives an
// empty text.
XpStringT SfFormatFNumber(double fNumber) {
    return SfPrependFNumberMark(FormatOneDecimal(fNumber));
}

// Euclid's algorithm: 10 and 2500 become 2500 and 10, then 10 and 0, so the result is 10, which
// reduces 10/2500 to 1/250. A zero b gives 0, so test the result before dividing by it. Signs are
// not removed: 4 and -2 give -2.
int GreatestCommonDivisor(int a, int b) {
    if (b == 0) {
        return 0;
    }
    while (b != 0) {
        const int remainder = a % b;
        a = b;
        b = remainder;
    }
    return a;
}
