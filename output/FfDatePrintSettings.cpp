// The date stamp's settings record: its defaults and its values in "DatePrint".
#include "output/FfDatePrintSettings.h"

#include <algorithm>

#include "framework/XfRegistryKeys.h"

namespace {

// Moves the date stamp's record between memory and the registry section named here. Load takes the
// fields' present values as defaults, so a missing or refused entry leaves its field alone and a
// partly filled section still gives a complete record. Save writes the fields under the same
// names, which ties the two methods together: a field added to one must be added to the other.
// Failures of single reads and writes are ignored; a section that cannot be opened is reported.
constexpr const char16_t* kSection = u"DatePrint";

// A value that exists and lies in [low, high] replaces the field; others leave it.
void LoadInRange(const XpRegistry* key, const char16_t* name, int32_t low, int32_t high,
                 int32_t* field) {
    int32_t stored = *field;
    if (XfRegistryReadLong(key, name, &stored) && stored >= low && stored <= high) {
        *field = stored;
    }
}

// A channel that exists replaces the field's, clamped to 0 .. 255.
int LoadChannel(const XpRegistry* key, const XpStringT& name, int current) {
    int32_t stored = current;
    (void)XfRegistryReadLong(key, name, &stored);
    // A stored 300 becomes 255 and a stored -5 becomes 0. Without a stored value the current
    // channel passes through the same clamp.
    return std::clamp<int32_t>(stored, 0, 255);
}

// Alpha is not part of the stored form, so the colour keeps the alpha it had. The settings
// controller compares alpha too when it looks up a colour in its palette.
void LoadColor(const XpRegistry* key, const XpStringT& prefix, XpColor* color) {
    color->SetRed(LoadChannel(key, prefix + u"Red", color->GetRed()));
    color->SetGreen(LoadChannel(key, prefix + u"Green", color->GetGreen()));
    color->SetBlue(LoadChannel(key, prefix + u"Blue", color->GetBlue()));
}

void SaveColor(XpRegistry& key, const XpStringT& prefix, const XpColor& color) {
    (void)key.SetDword(prefix + u"Red", static_cast<uint32_t>(color.GetRed()));
    (void)key.SetDword(prefix + u"Green", static_cast<uint32_t>(color.GetGreen()));
    (void)key.SetDword(prefix + u"Blue", static_cast<uint32_t>(color.GetBlue()));
}

}  // namespace

void FfDatePrintSettings::Reset() {
    *this = FfDatePrintSettings();
}

XpResult FfDatePrintSettings::Load() {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForRead(kSection));
    if (key == nullptr) {
        return kXpErrGeneral;
    }
    const XpRegistry* k = key.get();
    // The upper bound is the count less one: a stored 4 is taken, while a stored 5 leaves the form
    // unchanged.
    LoadInRange(k, u"FormatIndex", 0, kFfDatePrintFormatCount - 1, &formatIndex);
    (void)XfRegistryReadBool(k, u"UseEdge", &useEdge);
    LoadColor(k, u"EdgeColor", &edgeColor);
    (void)XfRegistryReadLong(k, u"EdgeWidth", &edgeWidth);
    LoadColor(k, u"CharColor", &charColor);
    (void)XfRegistryReadString(k, u"FontFaceName", &fontFaceName);
    LoadInRange(k, u"FontSizeRatio", 0, INT32_MAX, &fontSizeRatio);
    LoadInRange(k, u"FontPositionXRatio", 0, INT32_MAX, &fontPositionXRatio);
    LoadInRange(k, u"FontPositionYRatio", 0, INT32_MAX, &fontPositionYRatio);
    LoadInRange(k, u"Arrangement", 0, kFfDatePrintCornerCount - 1, &arrangement);
    return kXpOk;
}

XpResult FfDatePrintSettings::Save() const {
    const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(kSection));
    if (key == nullptr) {
        return kXpErrGeneral;
    }
    auto dword = [&](const char16_t* name, int32_t value) {
        (void)key->SetDword(name, static_cast<uint32_t>(value));
    };
    dword(u"FormatIndex", formatIndex);
    dword(u"UseEdge", useEdge ? 1 : 0);
    SaveColor(*key, u"EdgeColor", edgeColor);
    dword(u"EdgeWidth", edgeWidth);
    SaveColor(*key, u"CharColor", charColor);
    (void)key->SetString(u"FontFaceName", fontFaceName);
    dword(u"FontSizeRatio", fontSizeRatio);
    dword(u"FontPositionXRatio", fontPositionXRatio);
    dword(u"FontPositionYRatio", fontPositionYRatio);
    dword(u"Arrangement", arrangement);
    return kXpOk;
}
