/*
 * Answers movie frame requests from the side file where it can and hands the rest, arguments
 * unchanged, to the base class. The size of the box picks the group, and a null frame from the
 * side file lookup is the signal to fall back, not an error.
 */
#include "imaging/SfImageIoMovie.h"

#include "imaging/SfMoffFile.h"
#include "imaging/XpPixmapResample.h"
#include "platform/XpRectTemplate.h"

namespace {

constexpr int32_t kThumbnailGroup = 2;  // 112 x 112 thumbnails
constexpr int32_t kPreviewGroup = 3;    // frames for boxes up to 320 x 320
constexpr int32_t kThumbnailSide = 112;
constexpr int32_t kPreviewLimit = 320;

std::unique_ptr<XpPixmapBase> SideFileFrame(const XpStringT& path, XpMovieSize size) {
    // This size is settled by the thumbnail group alone: if that group gives nothing, the preview
    // group is not tried.
    if (size.width == kThumbnailSide && size.height == kThumbnailSide) {
        return SfMoffReadFrame(path, kThumbnailGroup);
    }
    if (size.width < 1 || size.width > kPreviewLimit || size.height < 1 ||
        size.height > kPreviewLimit) {
        return nullptr;
    }
    std::unique_ptr<XpPixmapBase> frame = SfMoffReadFrame(path, kPreviewGroup);
    if (!frame) {
        return nullptr;
    }
    int32_t width = 0, height = 0;
    // For example, a 320 x 180 frame asked for in a 160 x 160 box becomes 160 x 90.
    XpFitSizeInside(frame->GetWidth(), frame->GetHeight(), size.width, size.height, width, height);
    if (width < 1 || height < 1 || XpPixmapResize(*frame, width, height) != kXpOk) {
        return nullptr;
    }
    return frame;
}

}  // namespace

std::unique_ptr<XpPixmapBase> SfImageIoMovie::ReadFrame(const XpStringT& path, int32_t fileType,
                                                        int64_t position, XpMovieSize size,
                                                        bool keepAspect, XpMovieAspect* aspectOut) {
    if (position == 0 && keepAspect) {
        if (std::unique_ptr<XpPixmapBase> frame = SideFileFrame(path, size)) {
            if (aspectOut != nullptr) {
                // These are pixel counts, not a reduced ratio, and they are set here just when the
                // side file answered.
                aspectOut->x = static_cast<uint32_t>(frame->GetWidth());
                aspectOut->y = static_cast<uint32_t>(frame->GetHeight());
            }
            return frame;
        }
    }
    return XpImageIoMovie::ReadFrame(path, fileType, position, size, keepAspect, aspectOut);
}
