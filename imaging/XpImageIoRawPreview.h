// What the camera raw readers (XpImageIoKXR, XpImageIoMRW) share: the raw data is not
// developed, every picture read is the preview JPEG that the camera stored in the file, taken
// from the reader's own DecodePreview and then turned upright, reduced or fitted here. One
// thread uses a reader at a time; XpRawFinishPreview is safe from any thread.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/XpImageIo.h"

// How a reader's thumbnail is fitted into 160 x 120, keeping the preview's aspect.
enum class XpRawThumbnailFit {
    kAnySize,     // every other size is resampled, smaller previews enlarged
    kLargerOnly,  // only a preview wider than 160 or higher than 120
};

class XpImageIoRawPreview : public XpImageIo {
  public:
    ~XpImageIoRawPreview() override;

    // The preview, turned upright on request, then resampled to 1/scale (any scale from 1;
    // others give kXpErrRequestNotMet). The progress callback is not used.
    std::unique_ptr<XpPixmapBase> ReadReducedPixmap(XpAbstractFile& stream, int64_t offset,
                                                    int scale, XpImageIoProgressCallback* progress,
                                                    bool convertToSrgb,
                                                    bool applyOrientation) override;
    // The preview, turned upright on request and fitted into the box when it is larger; a
    // smaller preview is not enlarged.
    std::unique_ptr<XpPixmapBase> ReadFittedPixmap(XpAbstractFile& stream, int64_t offset,
                                                   int32_t maxWidth, int32_t maxHeight,
                                                   XpImageIoProgressCallback* progress,
                                                   bool convertToSrgb,
                                                   bool applyOrientation) override;
    // The preview in sRGB fitted into 160 x 120 as the reader's fit says, then turned upright.
    std::unique_ptr<XpPixmapBase> ReadThumbnail(XpAbstractFile& stream, int64_t offset) override;

    // The preview trimmed to the raw picture's aspect, with its JPEG orientation applied, and
    // IFD0's orientation (0 when missing) in `orientation`. Null on failure, with the code in
    // GetResult.
    virtual std::unique_ptr<XpPixmapBase> DecodePreview(XpAbstractFile& stream, int64_t offset,
                                                        int* orientation, bool convertToSrgb) = 0;

  protected:
    explicit XpImageIoRawPreview(XpRawThumbnailFit thumbnailFit) : thumbnailFit_(thumbnailFit) {}

  private:
    // The decoded preview, turned upright when asked; null with the code in GetResult.
    std::unique_ptr<XpPixmapBase> DecodeUpright(XpAbstractFile& stream, int64_t offset,
                                                bool convertToSrgb, bool applyOrientation);

    const XpRawThumbnailFit thumbnailFit_;
};

// Converts an Adobe RGB preview to sRGB when asked, then crops it in place to the centred part
// that has the raw picture's aspect (nothing when the raw size is unknown or the aspect is the
// same).
[[nodiscard]] XpResult XpRawFinishPreview(XpPixmapBase& preview, bool adobeRgb, bool convertToSrgb,
                                          int32_t rawWidth, int32_t rawHeight);
