// The browser's picture reader over a reader of the imaging layer (XpImageIo from the reader
// factory): fitted and reduced reads upright, the embedded thumbnail, sizes, tags and the in-place
// tag rewrites, plus the lossless transformation of JPEG files into an open file. One thread uses
// an object at a time.
#pragma once

#include "browser/core/IBbPictureReader.h"
#include "imaging/XpImageIo.h"

class BbPictureReaderImageIo : public IBbPictureReader {
  public:
    // `jpeg` tells whether the files are JPEG files, which alone can be transformed losslessly.
    BbPictureReaderImageIo(const XpSharedPtr<XpImageIo>& reader, bool jpeg);
    ~BbPictureReaderImageIo() override;

    XpSharedPtr<XpPixmapBase> ReadFittedPixmapFromPath(const XpStringT& path,
                                                       XpPointTemplate<int32_t> box) override;
    XpSharedPtr<XpPixmapBase> ReadReducedPixmapFromPath(const XpStringT& path, int reduction,
                                                        bool convertToSrgb) override;
    // The embedded thumbnail; empty when the picture has none.
    XpSharedPtr<XpPixmapBase> DecodeFromPath(const XpStringT& path) override;
    [[nodiscard]] bool GetImageSizeFromPath(const XpStringT& path,
                                            XpPointTemplate<int32_t>* size) override;
    bool GetPreviewSizeFromPath(const XpStringT& path, XpPointTemplate<int32_t>* size) override;
    XpSharedPtr<XpTiffTagManager> ReadExifTagsFromPath(const XpStringT& path) override;
    // A file whose attributes say read-only is refused (0x8108) also for a user whom the system
    // would let write.
    [[nodiscard]] XpResult SetOrientationInPath(const XpStringT& path, int rotation) override;
    XpResult SetDateTimeInPath(const XpStringT& path, const XpDateTime& dateTime) override;
    [[nodiscard]] XpResult SetDateTimeOriginalInPath(const XpStringT& path,
                                                     const XpDateTime& dateTime) override;
    // 5 a quarter turn clockwise, 6 a half turn, 7 a quarter turn counter-clockwise, applied to
    // the picture as shown (its stored orientation composed in); a picture whose size is not a
    // whole number of MCUs cannot be turned (kXpErrNotPossible).
    XpResult RotateFileInto(const XpStringT& source, XpAbstractFile& target,
                            int transformation) override;

  private:
    XpSharedPtr<XpImageIo> reader_;
    bool jpeg_;
};
