// The TIFF reader over libtiff: pixels read row by row, strip by strip or tile row by tile row
// from the reader's own stream (client read, seek and size procedures), converted by the
// library's RGBA put routines and folded at once into the pixmap at 1/1 to 1/32 (each pixel
// the mean of its block), so a reduced read never holds the picture at full size; turned
// upright and converted from Adobe RGB on request; the
// size, the tags and the colour profile through the system's own tag reader, so they work
// without libtiff. One thread uses a reader at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/XpImageIo.h"

class XpImageIoTiff : public XpImageIo {
  public:
    XpImageIoTiff() = default;
    ~XpImageIoTiff() override;

    // Scales 1, 2, 4, 8, 16 and 32; any other gives kXpErrRequestNotMet.
    std::unique_ptr<XpPixmapBase> ReadReducedPixmap(XpAbstractFile& stream, int64_t offset,
                                                    int scale, XpImageIoProgressCallback* progress,
                                                    bool convertToSrgb,
                                                    bool applyOrientation) override;
    // IFD0's InterColorProfile.
    std::unique_ptr<icc_profile> ReadIccProfile(XpAbstractFile& stream, int64_t offset) override;
    // TIFF files have no thumbnail here: null with result 0 once the tags could be read.
    std::unique_ptr<XpPixmapBase> ReadThumbnail(XpAbstractFile& stream, int64_t offset) override;
    // "MM" or "II" at the offset, else kXpErrImageDecode; the stream is left at the offset.
    [[nodiscard]] XpResult LocateExif(XpAbstractFile& stream, int64_t offset) override;

    // The picture from the stream's position (where the TIFF data begins) at 1/scale: width
    // max(width / scale, 1), height rounded up. Null on failure with the code in GetResult:
    // kXpErrNotPossible above the pixel budget or for strips or tiles too large to hold.
    std::unique_ptr<XpPixmapBase> DecodeWithLibtiff(XpAbstractFile& stream, int scale,
                                                    XpImageIoProgressCallback* progress);
    static std::unique_ptr<XpPixmapBase> ReadEmbeddedThumbnail(XpAbstractFile& stream);

  protected:
    [[nodiscard]] XpResult GetImageSizeCore(XpAbstractFile& stream, int64_t offset,
                                            XpPointTemplate<int32_t>* size, bool asStored) override;
};

// Test seam: with false, libtiff counts as missing and pixel reads fail as without it.
void XpTiffLibrarySetAvailable(bool available);
