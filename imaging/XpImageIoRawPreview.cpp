/*
 * Produces reduced, fitted and thumbnail pictures from the preview that DecodePreview delivers
 * together with an orientation. The reduced and fitted forms turn the preview first and resize it
 * afterwards, so their sizes refer to the upright picture; the thumbnail is resized first and
 * turned last. Once a preview is there, result_ is set to kXpOk, and a failed resize overwrites
 * it. XpRawFinishPreview stands apart as a free function that adjusts the colours of a decoded
 * preview and crops it to the proportions of the raw picture.
 */
#include "imaging/XpImageIoRawPreview.h"

#include <utility>

#include "imaging/XpPixmapResample.h"
#include "imaging/XpPixmapTransform.h"
#include "platform/XpRectTemplate.h"

namespace {

// The box applies before the turn, so a 1600 x 1200 preview becomes 160 x 120 and, after a quarter
// turn, 120 x 160.
constexpr int32_t kThumbnailWidth = 160;
constexpr int32_t kThumbnailHeight = 120;

// A turn that cannot be had leaves the preview as it is (XpImageIo::ApplyOrientation).
std::unique_ptr<XpPixmapBase> TurnUpright(XpImageIo& reader, std::unique_ptr<XpPixmapBase> pixmap,
                                          int orientation) {
    // 1 is upright in the EXIF numbering, and 0 is the callers' starting value, left when no
    // orientation was reported. Neither needs a turn.
    if (orientation == 0 || orientation == 1) {
        return pixmap;
    }
    return reader.ApplyOrientation(std::move(pixmap), orientation);
}

// Works in place on the pixmap it takes over. If resizing fails, the pixmap is freed and null is
// returned, with the reason in `result`.
std::unique_ptr<XpPixmapBase> Resized(std::unique_ptr<XpPixmapBase> pixmap, int32_t width,
                                      int32_t height, XpResult* result) {
    *result = XpPixmapResize(*pixmap, width, height);
    return *result == kXpOk ? std::move(pixmap) : nullptr;
}

}  // namespace

XpImageIoRawPreview::~XpImageIoRawPreview() = default;

std::unique_ptr<XpPixmapBase> XpImageIoRawPreview::DecodeUpright(XpAbstractFile& stream,
                                                                 int64_t offset, bool convertToSrgb,
                                                                 bool applyOrientation) {
    int orientation = 0;
    std::unique_ptr<XpPixmapBase> preview =
        DecodePreview(stream, offset, &orientation, convertToSrgb);
    // result_ is not set here, so it keeps whatever it held when DecodePreview returned.
    if (preview == nullptr) {
        return nullptr;
    }
    result_ = kXpOk;
    return applyOrientation ? TurnUpright(*this, std::move(preview), orientation)
                            : std::move(preview);
}

std::unique_ptr<XpPixmapBase> XpImageIoRawPreview::ReadReducedPixmap(XpAbstractFile& stream,
                                                                     int64_t offset, int scale,
                                                                     XpImageIoProgressCallback*,
                                                                     bool convertToSrgb,
                                                                     bool applyOrientation) {
    // Refused before decoding, which saves the work and keeps a zero out of the divisions below.
    if (scale < 1) {
        result_ = kXpErrRequestNotMet;
        return nullptr;
    }
    std::unique_ptr<XpPixmapBase> preview =
        DecodeUpright(stream, offset, convertToSrgb, applyOrientation);
    if (preview == nullptr) {
        return nullptr;
    }
    if (scale != 1) {
        // The division drops the remainder: 1001 pixels at scale 4 give 250. A side shorter than
        // the scale gives 0, and then the preview is returned unreduced instead of failing.
        const int32_t width = preview->GetWidth() / scale;
        const int32_t height = preview->GetHeight() / scale;
        if (width > 0 && height > 0) {
            return Resized(std::move(preview), width, height, &result_);
        }
    }
    return preview;
}

std::unique_ptr<XpPixmapBase> XpImageIoRawPreview::ReadFittedPixmap(
    XpAbstractFile& stream, int64_t offset, int32_t maxWidth, int32_t maxHeight,
    XpImageIoProgressCallback*, bool convertToSrgb, bool applyOrientation) {
    std::unique_ptr<XpPixmapBase> preview =
        DecodeUpright(stream, offset, convertToSrgb, applyOrientation);
    if (preview == nullptr) {
        return nullptr;
    }
    // An empty box has nothing to fit into.
    if (maxWidth <= 0 || maxHeight <= 0) {
        return preview;
    }
    // Only shrinks. A 1600 x 1200 preview in an 800 x 800 box becomes 800 x 600, while one that
    // already fits comes back at its own size.
    if (maxWidth < preview->GetWidth() || maxHeight < preview->GetHeight()) {
        int32_t width = 0;
        int32_t height = 0;
        XpFitSizeInside(preview->GetWidth(), preview->GetHeight(), maxWidth, maxHeight, width,
                        height);
        if (width > 0 && height > 0) {
            return Resized(std::move(preview), width, height, &result_);
        }
    }
    return preview;
}

std::unique_ptr<XpPixmapBase> XpImageIoRawPreview::ReadThumbnail(XpAbstractFile& stream,
                                                                 int64_t offset) {
    int orientation = 0;
    // A thumbnail is always asked for in sRGB, and it is always turned, as the caller has no
    // switch for either.
    std::unique_ptr<XpPixmapBase> preview = DecodePreview(stream, offset, &orientation, true);
    if (preview == nullptr) {
        return nullptr;
    }
    result_ = kXpOk;
    const bool larger =
        preview->GetWidth() > kThumbnailWidth || preview->GetHeight() > kThumbnailHeight;
    int32_t width = 0;
    int32_t height = 0;
    XpFitSizeInside(preview->GetWidth(), preview->GetHeight(), kThumbnailWidth, kThumbnailHeight,
                    width, height);
    // With kAnySize a preview within the box may be resized too; otherwise only one that exceeds
    // it on at least one side is. The last test spares a resize to the size it already has.
    if ((thumbnailFit_ == XpRawThumbnailFit::kAnySize || larger) && width > 0 && height > 0 &&
        (width != preview->GetWidth() || height != preview->GetHeight())) {
        preview = Resized(std::move(preview), width, height, &result_);
        if (preview == nullptr) {
            return nullptr;
        }
    }
    return TurnUpright(*this, std::move(preview), orientation);
}

XpResult XpRawFinishPreview(XpPixmapBase& preview, bool adobeRgb, bool convertToSrgb,
                            int32_t rawWidth, int32_t rawHeight) {
    if (convertToSrgb && adobeRgb) {
        XpConvertBgrAdobeToSrgb(preview);
    }
    // Without a known raw size there are no proportions to crop to, so the preview stays whole,
    // which counts as success.
    if (rawWidth <= 0 || rawHeight <= 0) {
        return kXpOk;
    }
    const int32_t pw = preview.GetWidth();
    const int32_t ph = preview.GetHeight();
    int32_t fw = 0;
    int32_t fh = 0;
    // Fitting the raw size into the preview gives the part that holds the picture; the rest is
    // treated as border. Raw 3200 x 1800 in a 1600 x 1200 preview gives 1600 x 900, so top is 150
    // and rows 150 to 1049 are kept.
    XpFitSizeInside(rawWidth, rawHeight, pw, ph, fw, fh);
    if ((fw < pw || fh < ph) && fw > 0 && fh > 0) {
        // The cut is centred; when the surplus is odd, the extra pixel is taken off the right or
        // bottom edge.
        const int32_t left = (pw - fw) / 2;
        const int32_t top = (ph - fh) / 2;
        return XpPixmapCrop(preview, left, top, left + fw, top + fh);
    }
    return kXpOk;
}
