#include "imaging/XpImageIo.h"

#include "platform/XpFile.h"

XpImageIo::~XpImageIo() = default;

std::unique_ptr<XpPixmapBase> XpImageIo::ReadReducedPixmapFromPath(
    const XpStringT& path, int scale, XpImageIoProgressCallback* progress, bool convertToSrgb,
    bool applyOrientation) {
    XpFile file(path);
    const XpResult opened = file.Open(kXpFileRead);
    if (opened != kXpOk) {
        result_ = opened;
        return nullptr;
    }
    auto pixmap = ReadReducedPixmap(file, 0, scale, progress, convertToSrgb, applyOrientation);
    (void)file.Close();
    return pixmap;
}

std::unique_ptr<XpPixmapBase> XpImageIo::ReadReducedPixmap(XpAbstractFile&, int64_t, int,
                                                           XpImageIoProgressCallback*, bool, bool) {
    result_ = kXpErrNotPossible;
    return nullptr;
}

XpResult XpImageIo::GetStoredImageSizeFromPath(const XpStringT& path,
                                               XpPointTemplate<int32_t>* size) {
    XpFile file(path);
    const XpResult opened = file.Open(kXpFileRead);
    if (opened != kXpOk) {
        return opened;
    }
    const XpResult result = GetStoredImageSize(file, 0, size);
    (void)file.Close();
    return result;
}

XpResult XpImageIo::GetStoredImageSize(XpAbstractFile& stream, int64_t offset,
                                       XpPointTemplate<int32_t>* size) {
    return GetImageSizeCore(stream, offset, size, true);
}

XpResult XpImageIo::GetImageSizeCore(XpAbstractFile&, int64_t, XpPointTemplate<int32_t>*, bool) {
    return kXpErrNotPossible;
}

XpResult XpImageIo::LocateExif(XpAbstractFile&, int64_t) {
    return kXpErrImageDecode;
}
