// The reader of the maker's camera raw kinds KXR, KX2 and KXA, which are TIFF files: the raw
// data is not developed; the reader shows the preview JPEG the camera stored in the file
// (trimmed to the raw picture's aspect), reports the raw picture's size, reads the EXIF tags and,
// for KX2 and the later KXA models, rewrites the orientation and the shooting date in place.
// Every offset read from the file is checked against the file. One thread uses a reader at a
// time.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/XpImageIoRawPreview.h"

class XpImageIoKXR : public XpImageIoRawPreview {
  public:
    // The thumbnail enlarges smaller previews too.
    XpImageIoKXR() : XpImageIoRawPreview(XpRawThumbnailFit::kAnySize) {}
    ~XpImageIoKXR() override;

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
    // 2 for KX2 and KXA (the maker note is always read as an IFD), 1 for KXR (never); a new
    // reader starts with 1 until a path form has named the kind.
    int GetRawKind() override { return makerNoteMode_; }
    // "MM" or "II" at the offset, else kXpErrImageDecode; the stream is left at the offset.
    [[nodiscard]] XpResult LocateExif(XpAbstractFile& stream, int64_t offset) override;

    // The preview of IFD0 or IFD1 (kXpErrMarkerNotFound without a preview offset).
    std::unique_ptr<XpPixmapBase> DecodePreview(XpAbstractFile& stream, int64_t offset,
                                                int* orientation, bool convertToSrgb) override;

  protected:
    [[nodiscard]] XpResult GetImageSizeCore(XpAbstractFile& stream, int64_t offset,
                                            XpPointTemplate<int32_t>* size, bool asStored) override;

  private:
    void SetMakerNoteModeFromPath(const XpStringT& path);

    int makerNoteMode_ = 1;
};
