// The JPEG reader over libjpeg: the check of the leading segments, the stored picture size and
// the decode to 24-bit BGR at 1/1, 1/2, 1/4 or 1/8 scale (the reduced scales through the
// library's scaled inverse DCT), with progress and cancel. Library errors end the operation
// with kXpErrImageDecode; nothing of the library outlives a call. One thread uses a reader at a
// time.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/XpImageIo.h"

class XpImageIoJpeg : public XpImageIo {
  public:
    XpImageIoJpeg() = default;
    ~XpImageIoJpeg() override;

    std::unique_ptr<XpPixmapBase> ReadReducedPixmap(XpAbstractFile& stream, int64_t offset,
                                                    int scale, XpImageIoProgressCallback* progress,
                                                    bool convertToSrgb,
                                                    bool applyOrientation) override;

    // Finds EXIF only in an APP1 among the leading APPn segments, without the library;
    // kXpErrMarkerNotFound when none is there.
    [[nodiscard]] XpResult LocateExif(XpAbstractFile& stream, int64_t offset) override;

  protected:
    // Only the stored size so far; the shown size reports kXpErrNotPossible.
    [[nodiscard]] XpResult GetImageSizeCore(XpAbstractFile& stream, int64_t offset,
                                            XpPointTemplate<int32_t>* size, bool asStored) override;

  private:
    // Decodes the picture from the stream's current position; the code lands in result_.
    std::unique_ptr<XpPixmapBase> DecodeCore(XpAbstractFile& stream, int scale,
                                             XpImageIoProgressCallback* progress);
};

// Walks the leading segments from the stream's position: FF D8, then the APPn segments up to
// the first other marker. kXpErrImageDecode for another start or a broken chain, the stream's
// own code when a read fails (kXpErrFileEof when it ends inside the walk).
[[nodiscard]] XpResult XpJpegValidateHeader(XpAbstractFile& stream);
// kXpOk when the next two bytes are FF D8, the read's code when it fails, else
// kXpErrImageDecode.
[[nodiscard]] XpResult XpIsJpegStream(XpAbstractFile& stream);
