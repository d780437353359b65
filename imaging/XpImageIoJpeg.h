// The JPEG reader and writer over libjpeg. Reading: the check of the leading segments, the
// picture size as stored and as shown, the EXIF block and its tags, the ICC profile chunks, the
// decode to 24-bit BGR at 1/1, 1/2, 1/4 or 1/8 scale (the reduced scales through the library's
// scaled inverse DCT) with progress and cancel, and the embedded Photoshop or EXIF thumbnail.
// A decode is bounded: pictures beyond the pixel budget are refused before anything is
// allocated, and the library may hold at most what a picture at the budget needs and read at
// most a few hundred scans. This decoder also serves the raw readers' previews and the movie
// side files' frames. Writing: the plain encode, saves with the EXIF block (cleaned source tags,
// the system's own tags, a 160 x 120 thumbnail) and the ICC profile, and saves through a temporary
// file that replaces the target only when complete. Library errors end the operation with a result
// code; nothing of the library outlives a call. One thread uses a reader at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "imaging/XpImageIo.h"
#include "platform/XpRectTemplate.h"

class XpMemoryFile;
class XpTiffTagIFD;

class XpImageIoJpeg : public XpImageIo {
  public:
    // Quality 70 and no software text.
    XpImageIoJpeg() = default;
    // The quality of saved pictures and the program's name, written as Software (and as Model
    // when the tags have none); saves with EXIF fail with kXpErrNoSoftwareName without it.
    XpImageIoJpeg(int quality, const XpStringA& software);
    ~XpImageIoJpeg() override;

    std::unique_ptr<XpPixmapBase> ReadReducedPixmap(XpAbstractFile& stream, int64_t offset,
                                                    int scale, XpImageIoProgressCallback* progress,
                                                    bool convertToSrgb,
                                                    bool applyOrientation) override;
    // The EXIF tags, with the ICC profile chunks of the file in IFD0 as InterColorProfile.
    XpSharedPtr<XpTiffTagManager> ReadExifTags(XpAbstractFile& stream, int64_t offset) override;
    std::unique_ptr<icc_profile> ReadIccProfile(XpAbstractFile& stream, int64_t offset) override;
    // The Photoshop thumbnail, else the EXIF one, without its letterbox bars, turned upright
    // and in sRGB; null with result 0 when there is none.
    std::unique_ptr<XpPixmapBase> ReadThumbnail(XpAbstractFile& stream, int64_t offset) override;
    // DateTimeOriginal rewritten in place; a picture without the tag (or without EXIF) gets it
    // by a copy of the picture with a new EXIF block that replaces the file.
    [[nodiscard]] XpResult SetDateTimeOriginalInPath(const XpStringT& path,
                                                     const XpDateTime& dateTime) override;
    // Finds EXIF only in an APP1 among the leading APPn segments, without the library;
    // kXpErrMarkerNotFound when none is there.
    [[nodiscard]] XpResult LocateExif(XpAbstractFile& stream, int64_t offset) override;

    // The ICC chunks of the file joined in file order; null (kXpErrMarkerNotFound) without any.
    std::unique_ptr<XpMemoryFile> CollectIccChunks(XpAbstractFile& stream, int64_t offset);

    // Encodes the pixmap with the quality setting, the EXIF block built from `tags` (may be
    // empty; the caller's set is not changed), the ICC profile the tags carry, and progress.
    // `crop` (0,0,0,0 for the whole pixmap) is clamped to the pixmap; toAdobeRgb converts the
    // pixels and marks the picture Adobe RGB; resetOrientation writes Orientation 1.
    [[nodiscard]] XpResult SaveWithExif(const XpPixmapBase& pixmap,
                                        const XpSharedPtr<XpTiffTagManager>& tags,
                                        XpAbstractFile& output, XpImageIoProgressCallback* progress,
                                        const XpRectTemplate<int32_t>& crop, bool toAdobeRgb,
                                        bool resetOrientation);
    // The same into a temporary file created exclusively in the target's folder, which then
    // replaces the target in one rename; on any failure the target stays as it was.
    [[nodiscard]] XpResult SaveViaTempFile(const XpPixmapBase& pixmap,
                                           const XpSharedPtr<XpTiffTagManager>& tags,
                                           const XpStringT& target,
                                           XpImageIoProgressCallback* progress,
                                           const XpRectTemplate<int32_t>& crop, bool toAdobeRgb,
                                           bool resetOrientation);

    int GetQuality() const { return quality_; }
    // The EXIF orientation and the frame size of the picture last decoded.
    int GetLastOrientation() const { return orientation_; }

  protected:
    [[nodiscard]] XpResult GetImageSizeCore(XpAbstractFile& stream, int64_t offset,
                                            XpPointTemplate<int32_t>* size, bool asStored) override;

  private:
    // The one decoder behind the reduced read and the thumbnail; reads from the stream's
    // position. The code lands in result_.
    std::unique_ptr<XpPixmapBase> DecodeCore(bool wantThumbnail, XpAbstractFile& stream, int scale,
                                             XpImageIoProgressCallback* progress);
    XpResult SaveViaTempFileCore(const XpPixmapBase& pixmap,
                                 const XpSharedPtr<XpTiffTagManager>& tags, const XpStringT& target,
                                 XpImageIoProgressCallback* progress,
                                 const XpRectTemplate<int32_t>& crop, bool toAdobeRgb,
                                 bool resetOrientation);

    int quality_ = 70;
    XpStringA software_;
    uint16_t orientation_ = 0;
    uint32_t frameWidth_ = 0;
    uint32_t frameHeight_ = 0;
    bool adobeRgb_ = false;
};

// The largest EXIF block an APP1 segment takes: the segment length counts its own two bytes.
constexpr int64_t kXpJpegMaxMarkerData = 65533;

// Walks the leading segments from the stream's position: FF D8, then the APPn segments up to
// the first other marker. kXpErrImageDecode for another start or a broken chain, the stream's
// own code when a read fails (kXpErrFileEof when it ends inside the walk).
[[nodiscard]] XpResult XpJpegValidateHeader(XpAbstractFile& stream);
// kXpOk when the next two bytes are FF D8, the read's code when it fails, else
// kXpErrImageDecode.
[[nodiscard]] XpResult XpIsJpegStream(XpAbstractFile& stream);

// Keeps the ExifVersion (36864) of the EXIF IFD when it is "0221" or later, else sets "0221".
[[nodiscard]] XpResult XpJpegSetMinimumExifVersion(XpTiffTagIFD& exif);
// Encodes a 24-bit BGR pixmap with the library's default sampling and no EXIF.
[[nodiscard]] XpResult XpImageIoJpegEncode(const XpPixmapBase& pixmap, XpAbstractFile& output,
                                           int quality);
// Completes `tags` in place with the system's tags and writes the EXIF block ("Exif", two
// zero bytes, the TIFF block, the thumbnail unless thumbnailFile) into `output`, which it opens
// for writing and closes. `shot` (may be null) is the shooting date of a thumbnail file.
[[nodiscard]] XpResult XpJpegBuildExif(XpAbstractFile& output, const XpPixmapBase& pixmap,
                                       XpTiffTagManager& tags, const XpStringA& software,
                                       bool adobeRgb, bool resetOrientation, bool thumbnailFile,
                                       const XpDateTime* shot);
// The 160 x 120 thumbnail of the pixmap (with keepAspect letterboxed with black bars), with an
// EXIF block of its own when withExif; opens `output` for writing and closes it.
[[nodiscard]] XpResult XpJpegEncodeThumbnail(XpAbstractFile& output, const XpPixmapBase& pixmap,
                                             bool keepAspect, bool withExif,
                                             const XpStringA& software, const XpDateTime* shot,
                                             int quality);
