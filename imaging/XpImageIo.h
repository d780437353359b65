// The picture reader interface: one object per file format, whose stream forms read from an
// open stream at the offset where the picture data begins and whose path forms open the file
// and call them; the fitted read, the size wrappers, the EXIF tag read and the in-place tag
// setters are built once here on a few format operations. Also the helpers every reader shares
// (turning by the EXIF orientation, the Adobe RGB to sRGB conversion, two tag look-ups). A
// reader keeps the result of its last operation; one thread uses a reader at a time, different
// readers may work on different threads.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/XpPixmap.h"
#include "platform/XpAbstractFile.h"
#include "platform/XpDateTime.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class XpTiffTagIFD;
class XpTiffTagManager;
class icc_profile;

// Progress of a read or a save: called with a percent; nonzero cancels the operation, which
// then ends with kXpErrImageCancelled.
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

    // Path forms: open the file for reading (the open's code is the result when it fails),
    // call the stream form at offset 0, close the file.
    virtual std::unique_ptr<XpPixmapBase> ReadFittedPixmapFromPath(
        const XpStringT& path, XpPointTemplate<int32_t> box, XpImageIoProgressCallback* progress,
        bool convertToSrgb, bool applyOrientation);
    virtual std::unique_ptr<XpPixmapBase> ReadReducedPixmapFromPath(
        const XpStringT& path, int scale, XpImageIoProgressCallback* progress, bool convertToSrgb,
        bool applyOrientation);
    // The picture at 1/scale in each direction (scale 1, 2, 4 or 8); with convertToSrgb an
    // Adobe RGB picture is converted to sRGB, with applyOrientation it is turned upright. Null
    // on failure, with the code in GetResult. The base reports kXpErrNotPossible.
    virtual std::unique_ptr<XpPixmapBase> ReadReducedPixmap(XpAbstractFile& stream, int64_t offset,
                                                            int scale,
                                                            XpImageIoProgressCallback* progress,
                                                            bool convertToSrgb,
                                                            bool applyOrientation);
    // The picture fitted into maxWidth x maxHeight, keeping its aspect (small pictures are
    // enlarged), decoded at the smallest scale that still covers the box.
    virtual std::unique_ptr<XpPixmapBase> ReadFittedPixmap(XpAbstractFile& stream, int64_t offset,
                                                           int32_t maxWidth, int32_t maxHeight,
                                                           XpImageIoProgressCallback* progress,
                                                           bool convertToSrgb,
                                                           bool applyOrientation);
    virtual std::unique_ptr<XpPixmapBase> ReadThumbnailFromPath(const XpStringT& path);

    // The size as shown (width and height exchanged for the EXIF orientations 5 to 8).
    [[nodiscard]] virtual XpResult GetImageSizeFromPath(const XpStringT& path,
                                                        XpPointTemplate<int32_t>* size);
    [[nodiscard]] virtual XpResult GetImageSize(XpAbstractFile& stream, int64_t offset,
                                                XpPointTemplate<int32_t>* size);
    // The size as stored in the file.
    [[nodiscard]] virtual XpResult GetStoredImageSizeFromPath(const XpStringT& path,
                                                              XpPointTemplate<int32_t>* size);
    [[nodiscard]] virtual XpResult GetStoredImageSize(XpAbstractFile& stream, int64_t offset,
                                                      XpPointTemplate<int32_t>* size);
    // The size of the picture the reader shows as a preview; the base gives GetImageSizeFromPath.
    [[nodiscard]] virtual XpResult GetPreviewSizeFromPath(const XpStringT& path,
                                                          XpPointTemplate<int32_t>* size);

    // The EXIF tags; empty on failure (kXpErrImageDecode when the block cannot be read).
    virtual XpSharedPtr<XpTiffTagManager> ReadExifTagsFromPath(const XpStringT& path);
    virtual XpSharedPtr<XpTiffTagManager> ReadExifTags(XpAbstractFile& stream, int64_t offset);
    // The embedded colour profile; the base reports kXpErrNotPossible.
    virtual std::unique_ptr<icc_profile> ReadIccProfile(XpAbstractFile& stream, int64_t offset);
    virtual std::unique_ptr<icc_profile> ReadIccProfileFromPath(const XpStringT& path);

    // In-place tag setters. The path forms give kXpErrFileNotFound when no file is there and
    // open it for reading and writing. Each returns the locate's failure, else the write's.
    [[nodiscard]] virtual XpResult SetOrientationInPath(const XpStringT& path, int quarterTurns);
    [[nodiscard]] virtual XpResult SetOrientation(XpAbstractFile& stream, int64_t offset,
                                                  int quarterTurns);
    [[nodiscard]] virtual XpResult SetDateTimeInPath(const XpStringT& path,
                                                     const XpDateTime& dateTime, bool setFileTime);
    [[nodiscard]] virtual XpResult SetDateTime(XpAbstractFile& stream, int64_t offset,
                                               const XpDateTime& dateTime, bool setFileTime);
    [[nodiscard]] virtual XpResult SetDateTimeOriginalInPath(const XpStringT& path,
                                                             const XpDateTime& dateTime);
    [[nodiscard]] virtual XpResult SetDateTimeOriginal(XpAbstractFile& stream, int64_t offset,
                                                       const XpDateTime& dateTime);

    // The picture's small embedded preview; null with result 0 when it has none.
    virtual std::unique_ptr<XpPixmapBase> ReadThumbnail(XpAbstractFile& stream, int64_t offset) = 0;
    // The maker-note mode with which ReadExifTags reads the tags (XpMakerNoteMode).
    virtual int GetRawKind();
    // Positions the stream on the TIFF header of the picture's EXIF block; the base reports
    // kXpErrImageDecode.
    [[nodiscard]] virtual XpResult LocateExif(XpAbstractFile& stream, int64_t offset);

    // Reads or writes, in place, the 32-bit maker-note value 8194.
    [[nodiscard]] XpResult GetMakerNoteValueFromPath(const XpStringT& path, int32_t* value);
    [[nodiscard]] XpResult SetMakerNoteValueInPath(const XpStringT& path, int32_t value);

    // Turns the pixmap upright by the EXIF orientation: 2 and 4 mirror it, 3 turns it half
    // round, 5 and 7 mirror it across a diagonal, 6 and 8 turn it a quarter clockwise and
    // counter-clockwise; other values leave it as it is. The turned pixmap replaces the given
    // one; when the turn cannot be had the given one comes back unturned. A null pixmap gives
    // null and kXpErrOutOfMemory.
    std::unique_ptr<XpPixmapBase> ApplyOrientation(std::unique_ptr<XpPixmapBase> pixmap,
                                                   int orientation);

    [[nodiscard]] XpResult GetResult() const { return result_; }

  protected:
    // The size as stored (asStored) or as shown; the base reports kXpErrNotPossible.
    [[nodiscard]] virtual XpResult GetImageSizeCore(XpAbstractFile& stream, int64_t offset,
                                                    XpPointTemplate<int32_t>* size, bool asStored);

    XpResult result_ = kXpOk;
};

// The most pixels a picture may have for its pixels to be read, 16384 x 16384: above the
// largest camera pictures (about 200 megapixels), and a 24-bit pixmap of it (768 MiB) still
// fits one pixmap block. A claim beyond it costs nothing: the readers refuse such a picture
// with kXpErrNotPossible, at every scale, before they allocate for its pixels.
constexpr int64_t kXpImageMaxPixels = int64_t{1} << 28;
// Whether a picture of width x height is within that budget (and not empty).
bool XpImageIoWithinPixelBudget(int64_t width, int64_t height);

// Converts every pixel of a 24-bit BGR pixmap in place from Adobe RGB to sRGB.
void XpConvertBgrAdobeToSrgb(XpPixmapBase& pixmap);
// The tag's value at the index when the entry exists and is a LONG; else kXpErrMarkerNotFound.
[[nodiscard]] XpResult XpTiffFindLongTag(const XpTiffTagIFD& ifd, uint16_t tag, int32_t* value,
                                         uint32_t index);
// SHORT values widened without sign, LONG values as they are; else kXpErrMarkerNotFound.
[[nodiscard]] XpResult XpTiffFindShortOrLongTag(const XpTiffTagIFD& ifd, uint16_t tag,
                                                int32_t* value, uint32_t index);
// When the previous result is 0, writes the current local date and time into DateTime (306) of
// the block whose TIFF header stands at `tiffHeader`, and sets the file time too.
void XpImageIoStampDateTimeNow(XpResult previous, XpAbstractFile& stream, int64_t tiffHeader);
// Writes the whole buffer; the count written, 0 when the write fails.
int64_t XpWriteBytesCounted(XpAbstractFile& stream, const void* buffer, int64_t count);
