// The reader of the maker's camera raw kinds KXR, KX2 and KXA, which are TIFF files: the raw
// data is not developed; the reader shows the preview JPEG the camera stored in the file
// (trimmed to the raw picture's aspect), reports the raw picture's size, reads the EXIF tags and,
// for KX2 and the later KXA models, rewrites the orientation and the shooting date in place.
// Every offset read from the file is checked against the file. Also the steps both raw readers
// share (this one and XpImageIoMRW). One thread uses a reader at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/XpImageIo.h"

class XpImageIoKXR : public XpImageIo {
  public:
    XpImageIoKXR() = default;
    ~XpImageIoKXR() override;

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
    // These three first take the maker-note mode from the path's extension.
    [[nodiscard]] XpResult GetImageSizeFromPath(const XpStringT& path,
                                                XpPointTemplate<int32_t>* size) override;
    [[nodiscard]] XpResult GetStoredImageSizeFromPath(const XpStringT& path,
                                                      XpPointTemplate<int32_t>* size) override;
    XpSharedPtr<XpTiffTagManager> ReadExifTagsFromPath(const XpStringT& path) override;
    // The size of the preview as shown: the raw size fitted into the stored preview's size.
    [[nodiscard]] XpResult GetPreviewSizeFromPath(const XpStringT& path,
                                                  XpPointTemplate<int32_t>* size) override;
    // Only KX2 files and KXA files of the later models are changed; every other file gives
    // kXpErrNotPossible, a missing one kXpErrFileNotFound.
    [[nodiscard]] XpResult SetOrientationInPath(const XpStringT& path, int quarterTurns) override;
    [[nodiscard]] XpResult SetDateTimeOriginalInPath(const XpStringT& path,
                                                     const XpDateTime& dateTime) override;
    // The stream forms of those two: kXpErrNotPossible.
    [[nodiscard]] XpResult SetOrientation(XpAbstractFile& stream, int64_t offset,
                                          int quarterTurns) override;
    [[nodiscard]] XpResult SetDateTimeOriginal(XpAbstractFile& stream, int64_t offset,
                                               const XpDateTime& dateTime) override;
    // The preview in sRGB fitted into 160 x 120 (also enlarged), then turned upright.
    std::unique_ptr<XpPixmapBase> ReadThumbnail(XpAbstractFile& stream, int64_t offset) override;
    // 2 for KX2 and KXA (the maker note is always read as an IFD), 1 for KXR (never); a new
    // reader starts with 1 until a path form has named the kind.
    int GetRawKind() override { return makerNoteMode_; }
    // "MM" or "II" at the offset, else kXpErrImageDecode; the stream is left at the offset.
    [[nodiscard]] XpResult LocateExif(XpAbstractFile& stream, int64_t offset) override;

    // The preview trimmed to the raw picture's aspect, with its JPEG orientation applied, and
    // IFD0's orientation (0 when missing) in `orientation`. Null on failure (the code in
    // GetResult: kXpErrMarkerNotFound without a preview offset).
    std::unique_ptr<XpPixmapBase> DecodePreview(XpAbstractFile& stream, int64_t offset,
                                                int* orientation, bool convertToSrgb);

  protected:
    [[nodiscard]] XpResult GetImageSizeCore(XpAbstractFile& stream, int64_t offset,
                                            XpPointTemplate<int32_t>* size, bool asStored) override;

  private:
    void SetMakerNoteModeFromPath(const XpStringT& path);

    int makerNoteMode_ = 1;
};

// The steps the raw readers share on a decoded preview.
//
// Converts an Adobe RGB preview to sRGB when asked, then crops it in place to the centred part
// that has the raw picture's aspect (nothing when the raw size is unknown or the aspect is the
// same).
[[nodiscard]] XpResult XpRawFinishPreview(XpPixmapBase& preview, bool adobeRgb, bool convertToSrgb,
                                          int32_t rawWidth, int32_t rawHeight);
// The preview turned upright when asked and the orientation is neither 0 nor 1, then resampled
// to 1/scale. Null (with the code in `result`) when a step fails.
std::unique_ptr<XpPixmapBase> XpRawReducePreview(XpImageIo& reader,
                                                 std::unique_ptr<XpPixmapBase> preview,
                                                 int orientation, int scale, bool applyOrientation,
                                                 XpResult* result);
// The same with a fit into the box when the preview is larger in either direction.
std::unique_ptr<XpPixmapBase> XpRawFitPreview(XpImageIo& reader,
                                              std::unique_ptr<XpPixmapBase> preview,
                                              int orientation, int32_t maxWidth, int32_t maxHeight,
                                              bool applyOrientation, XpResult* result);
// The thumbnail of a preview: fitted into 160 x 120 keeping its aspect, then turned upright.
enum class XpRawThumbnailFit {
    kAnySize,     // every other size is resampled, smaller previews enlarged
    kLargerOnly,  // only a preview wider than 160 or higher than 120
};
std::unique_ptr<XpPixmapBase> XpRawThumbnailFromPreview(XpImageIo& reader,
                                                        std::unique_ptr<XpPixmapBase> preview,
                                                        int orientation, XpRawThumbnailFit fit,
                                                        XpResult* result);
