// The conversion record's presets, persistence, preset match and file names.
#include "output/ConvertParameters.h"

#include <algorithm>

#include "framework/XfRegistryKeys.h"
#include "platform/XpPath.h"

namespace {

// Supplies starting settings for a conversion, moves them between a record and the registry, tells
// whether a record still equals a preset, and composes names for the JPEG copies. Load and save
// join the caller's prefix to the same suffixes, so several sets of settings can share one
// section. Loading runs through helpers that touch a field only after a successful read, so
// whatever the caller put in the record beforehand serves as the default. Matching and naming use
// only their arguments and never open the registry.
constexpr const char16_t* kSettings = u"Settings";

// Width and height get the same side, so the limiting box is square. Quality and the other fields
// keep the record's defaults, which makes quality 70 part of what a match compares.
ConvertParameters MaxSizePreset(int32_t side, bool presetSize) {
    ConvertParameters preset;
    preset.setMaxSize = true;
    preset.presetSize = presetSize;
    preset.width = side;
    preset.height = side;
    return preset;
}

// Prefix "SendMail" and name "_width" give "SendMail_width". The underscore belongs to the suffix,
// not to the prefix.
XpStringT ValueName(const XpStringT& prefix, const char16_t* name) {
    return prefix + XpStringT(name);
}

// Both bounds are inclusive. With the range 1 to 1600, a stored 5000 becomes 1600 and a stored 0
// becomes 1; a missing value leaves the field as it was.
void LoadNumber(const XpRegistry* key, const XpStringT& name, int32_t low, int32_t high,
                int32_t* field) {
    uint32_t stored = 0;
    if (XfRegistryReadULong(key, name, &stored)) {
        // A DWORD written by another hand may exceed the signed range: it counts as too large.
        const int64_t value = static_cast<int64_t>(stored) > INT32_MAX
                                  ? static_cast<int64_t>(static_cast<int32_t>(stored))
                                  : static_cast<int64_t>(stored);
        *field = static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
    }
}

// Any nonzero number counts as true, not just the 1 that saving writes.
void LoadFlag(const XpRegistry* key, const XpStringT& name, bool* field) {
    uint32_t stored = 0;
    if (XfRegistryReadULong(key, name, &stored)) {
        *field = stored != 0;
    }
}

// Text beyond 40 characters is cut to its first 40; an empty stored string still replaces the
// field.
void LoadText(const XpRegistry* key, const XpStringT& name, XpStringT* field) {
    XpStringT stored;
    if (XfRegistryReadString(key, name, &stored)) {
        *field = stored.GetLength() > kConvertMaxFixedTextLength
                     ? stored.Left(kConvertMaxFixedTextLength)
                     : stored;
    }
}

// The part of the name that a part kind adds.
XpStringT NamePart(int32_t type, const XpStringT& fixedText, const XpStringT& title,
                   int32_t number) {
    XpStringT part;
    switch (type) {
        case kConvertFileNameOriginal:
            part = title;
            break;
        case kConvertFileNameNumber:
            part.Format(u"%04d", number);
            break;
        case kConvertFileNameFixed:
            part = fixedText;
            break;
        // Kind Nothing lands here together with any unknown kind, and both add an empty part.
        default:
            break;
    }
    return part;
}

}  // namespace

std::array<ConvertParameters, kConvertPresetCount> FfConvertParametersPresets() {
    ConvertParameters original = MaxSizePreset(640, true);
    original.original = true;
    original.setMaxSize = false;
    // The order must follow the kConvertPreset indexes. The last entry differs from the second
    // only in presetSize, which the match compares to tell them apart.
    return {MaxSizePreset(320, true), MaxSizePreset(640, true), MaxSizePreset(1280, true), original,
            MaxSizePreset(640, false)};
}

XpResult FfConvertParametersLoad(ConvertParameters& record, const XpStringT& prefix) {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kSettings));
    if (key == nullptr) {
        return kXpErrGeneral;
    }
    const XpRegistry* k = key.get();
    LoadFlag(k, ValueName(prefix, u"_original"), &record.original);
    LoadFlag(k, ValueName(prefix, u"_setMaxSize"), &record.setMaxSize);
    LoadFlag(k, ValueName(prefix, u"_presetSize"), &record.presetSize);
    LoadNumber(k, ValueName(prefix, u"_width"), 1, kConvertMaxSide, &record.width);
    LoadNumber(k, ValueName(prefix, u"_height"), 1, kConvertMaxSide, &record.height);
    LoadNumber(k, ValueName(prefix, u"_quality"), 1, 100, &record.quality);
    LoadNumber(k, ValueName(prefix, u"_zoomRatio"), 1, 100, &record.zoomRatio);
    LoadFlag(k, ValueName(prefix, u"_modifyFileName"), &record.modifyFileName);
    // The kinds are clamped like any number, so a stored 7 becomes 3, the fixed text.
    LoadNumber(k, ValueName(prefix, u"_preFileNameType"), kConvertFileNameNothing,
               kConvertFileNameFixed, &record.preFileNameType);
    LoadText(k, ValueName(prefix, u"_preFileName"), &record.preFileName);
    LoadNumber(k, ValueName(prefix, u"_postFileNameType"), kConvertFileNameNothing,
               kConvertFileNameFixed, &record.postFileNameType);
    LoadText(k, ValueName(prefix, u"_postFileName"), &record.postFileName);
    LoadNumber(k, ValueName(prefix, u"_startNumber"), 0, kConvertMaxStartNumber,
               &record.startNumber);
    return kXpOk;
}

XpResult FfConvertParametersSave(const ConvertParameters& record, const XpStringT& prefix) {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kSettings));
    if (key == nullptr) {
        return kXpErrGeneral;
    }
    // Values are written as they stand, without a range check; the limits apply at the next load,
    // where a saved width of 1700 comes back as 1600.
    auto dword = [&](const char16_t* name, uint32_t value) {
        (void)key->SetDword(ValueName(prefix, name), value);
    };
    auto text = [&](const char16_t* name, const XpStringT& value) {
        (void)key->SetString(ValueName(prefix, name), value);
    };
    dword(u"_original", record.original ? 1 : 0);
    dword(u"_setMaxSize", record.setMaxSize ? 1 : 0);
    dword(u"_presetSize", record.presetSize ? 1 : 0);
    dword(u"_width", static_cast<uint32_t>(record.width));
    dword(u"_height", static_cast<uint32_t>(record.height));
    dword(u"_quality", static_cast<uint32_t>(record.quality));
    dword(u"_zoomRatio", static_cast<uint32_t>(record.zoomRatio));
    dword(u"_modifyFileName", record.modifyFileName ? 1 : 0);
    dword(u"_preFileNameType", static_cast<uint32_t>(record.preFileNameType));
    text(u"_preFileName", record.preFileName);
    dword(u"_postFileNameType", static_cast<uint32_t>(record.postFileNameType));
    text(u"_postFileName", record.postFileName);
    dword(u"_startNumber", static_cast<uint32_t>(record.startNumber));
    return kXpOk;
}

bool FfConvertParametersMatch(const ConvertParameters& preset, const ConvertParameters& record) {
    // Size, ratio and quality don't matter when the source file itself is used, so a record with
    // quality 90 still matches.
    if (preset.original) {
        return record.original;
    }
    // The ratio is ignored here because the box decides the size. A 640 x 480 record does not
    // match the 640 x 640 preset.
    if (preset.setMaxSize) {
        return record.setMaxSize == preset.setMaxSize && record.presetSize == preset.presetSize &&
               record.width == preset.width && record.height == preset.height &&
               record.quality == preset.quality;
    }
    // Scaling by ratio ignores width, height and presetSize, so leftover sizes in the record don't
    // prevent a match.
    return !record.setMaxSize && record.zoomRatio == preset.zoomRatio &&
           record.quality == preset.quality;
}

XpStringT FfConvertParametersMakeFileName(const ConvertParameters& record,
                                          const XpStringT& sourcePath, int32_t index) {
    const XpStringT title = XpPathGetTitle(sourcePath);
    XpStringT name;
    if (record.modifyFileName) {
        // Both parts share this number. Start 1 and index 2 give "0003"; four digits are a
        // minimum, so 9999 plus 1 gives "10000".
        const int32_t number = record.startNumber + index;
        name = NamePart(record.preFileNameType, record.preFileName, title, number) +
               NamePart(record.postFileNameType, record.postFileName, title, number);
    }
    // Reached with an empty name when composing is off, or when both parts are empty, such as
    // Nothing with a blank fixed text; the title keeps the result from being a bare ".jpg".
    if (name.IsEmpty()) {
        name = title;
    }
    return name + XpStringT(u".jpg");
}
