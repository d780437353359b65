/*
 * Opens two profile files, checks that both are RGB, and wraps the LittleCMS transform made from
 * them in an object that owns it until destruction. Create is the way in, as the constructor only
 * stores the handle. Apply then runs the transform over the first plane of a pixmap, one row at a
 * time.
 */
#include "imaging/XpIccTransform.h"

#include <lcms2.h>

namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

Profile OpenRgbProfile(const XpStringT& path) {
    if (path.IsEmpty()) {
        return nullptr;
    }
    Profile profile(cmsOpenProfileFromFile(XpToUtf8(path).c_str(), "r"));
    if (profile && cmsGetColorSpace(profile.get()) != cmsSigRgbData) {
        return nullptr;
    }
    return profile;
}

}  // namespace

std::unique_ptr<XpIccTransform> XpIccTransform::Create(const XpStringT& sourceProfile,
                                                       const XpStringT& targetProfile) {
    const Profile source = OpenRgbProfile(sourceProfile);
    const Profile target = OpenRgbProfile(targetProfile);
    if (!source || !target) {
        return nullptr;
    }
    // The transform does not need the profiles once it is made, so both are closed when Create
    // returns.
    cmsHTRANSFORM transform = cmsCreateTransform(source.get(), TYPE_BGR_8, target.get(), TYPE_BGR_8,
                                                 INTENT_PERCEPTUAL, 0);
    if (transform == nullptr) {
        return nullptr;
    }
    return std::unique_ptr<XpIccTransform>(new XpIccTransform(transform));
}

XpIccTransform::XpIccTransform(void* transform) : transform_(transform) {}

XpIccTransform::~XpIccTransform() {
    cmsDeleteTransform(transform_);
}

bool XpIccTransform::Apply(XpPixmapBase& pixmap) const {
    const XpPlaneBase* plane = pixmap.GetPlane(0);
    if (plane == nullptr || plane->data == nullptr || plane->GetBitsPerPixel() != 24) {
        return false;
    }
    const int32_t width = pixmap.GetWidth();
    for (int32_t y = 0; y < pixmap.GetHeight(); ++y) {
        uint8_t* row = plane->Row(y);
        // Input and output may be the same row because both formats have three bytes per pixel.
        // The count is in pixels, not bytes.
        cmsDoTransform(transform_, row, row, static_cast<cmsUInt32Number>(width));
    }
    return true;
}
