// The picture reader interface: one object per file format, whose stream forms read from an
// open stream at the offset where the picture data begins and whose path forms open the file
// and call them. A reader keeps the result of its last operation; one thread uses a reader at a
// time, different readers may work on different threads.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/XpPixmap.h"
#include "platform/XpAbstractFile.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

// Progress of a read: called with a percent; nonzero cancels the read (kXpErrImageCancelled).
class XpImageIoProgressCallback {
  public:
    virtual ~XpImageIoProgressCallback() = default;
    virtual int OnProgress(int percent) = 0;
};

class XpImageIo {
  public:
    XpImageIo() = default;
    virtual ~XpImageIo();
    XpImageIo(const XpImageIo&) = delete;
    XpImageIo& operator=(const XpImageIo&) = delete;

    // Path form of ReadReducedPixmap.
    virtual std::unique_ptr<XpPixmapBase> ReadReducedPixmapFromPath(
        const XpStringT& path, int scale, XpImageIoProgressCallback* progress, bool convertToSrgb,
        bool applyOrientation);
    // The picture at 1/scale in each direction (scale 1, 2, 4 or 8); null on failure, with the
    // code in GetResult. The base reports kXpErrNotPossible.
    virtual std::unique_ptr<XpPixmapBase> ReadReducedPixmap(XpAbstractFile& stream, int64_t offset,
                                                            int scale,
                                                            XpImageIoProgressCallback* progress,
                                                            bool convertToSrgb,
                                                            bool applyOrientation);

    // Width and height as stored in the file.
    [[nodiscard]] virtual XpResult GetStoredImageSizeFromPath(const XpStringT& path,
                                                              XpPointTemplate<int32_t>* size);
    [[nodiscard]] virtual XpResult GetStoredImageSize(XpAbstractFile& stream, int64_t offset,
                                                      XpPointTemplate<int32_t>* size);

    // Positions the stream on the TIFF header of the picture's EXIF block; the base reports
    // kXpErrImageDecode.
    [[nodiscard]] virtual XpResult LocateExif(XpAbstractFile& stream, int64_t offset);

    XpResult GetResult() const { return result_; }

  protected:
    // The size as stored (asStored) or as shown; the base reports kXpErrNotPossible.
    [[nodiscard]] virtual XpResult GetImageSizeCore(XpAbstractFile& stream, int64_t offset,
                                                    XpPointTemplate<int32_t>* size, bool asStored);

    XpResult result_ = kXpOk;
};
