#include "imaging/XpIccProfileMaker.h"

#include <lcms2.h>

#include <memory>

#include "imaging/XpIccProfile.h"

namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

struct CurveFreer {
    void operator()(cmsToneCurve* curve) const { cmsFreeToneCurve(curve); }
};

struct MluFreer {
    void operator()(cmsMLU* mlu) const { cmsMLUfree(mlu); }
};

bool WriteText(cmsHPROFILE profile, cmsTagSignature tag, const char* text) {
    std::unique_ptr<cmsMLU, MluFreer> mlu(cmsMLUalloc(nullptr, 1));
    return mlu && cmsMLUsetASCII(mlu.get(), "en", "US", text) &&
           cmsWriteTag(profile, tag, mlu.get());
}

// Adobe RGB (1998): D65 white, its three primaries, and the gamma 563/256 on each channel.
Profile MakeAdobeRgb() {
    const cmsCIExyY white{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
    std::unique_ptr<cmsToneCurve, CurveFreer> gamma(cmsBuildGamma(nullptr, 563.0 / 256.0));
    if (!gamma) {
        return nullptr;
    }
    // One curve can serve all three channels: LittleCMS keeps its own copy in the profile, so
    // gamma may be freed on return.
    cmsToneCurve* curves[3] = {gamma.get(), gamma.get(), gamma.get()};
    return Profile(cmsCreateRGBProfile(&white, &primaries, curves));
}

}  // namespace

const char* XpIccStockProfileFileName(XpIccStockProfile kind) {
    return kind == XpIccStockProfile::kSrgb ? "Kivo_sRGB.icc" : "Kivo_AdobeRGB_1998.icc";
}

std::vector<uint8_t> XpIccMakeStockProfile(XpIccStockProfile kind) {
    Profile profile =
        kind == XpIccStockProfile::kSrgb ? Profile(cmsCreate_sRGBProfile()) : MakeAdobeRgb();
    if (!profile) {
        return {};
    }
    // Version 2 keeps the description a textDescriptionType, which the readers expect.
    cmsSetProfileVersion(profile.get(), 2.1);
    const char* description =
        kind == XpIccStockProfile::kSrgb ? kXpIccSrgbDescription : kXpIccAdobeRgbDescription;
    // The version has to be set by now, since cmsWriteTag picks the type of the tag by it.
    if (!WriteText(profile.get(), cmsSigProfileDescriptionTag, description) ||
        !WriteText(profile.get(), cmsSigCopyrightTag, "No copyright, use freely")) {
        return {};
    }
    cmsUInt32Number size = 0;
    // With a null buffer the call only reports the size needed, which the vector must have before
    // the second call.
    if (!cmsSaveProfileToMem(profile.get(), nullptr, &size) || size == 0) {
        return {};
    }
    std::vector<uint8_t> bytes(size);
    if (!cmsSaveProfileToMem(profile.get(), bytes.data(), &size)) {
        return {};
    }
    bytes.resize(size);
    return bytes;
}
