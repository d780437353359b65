// Turning and flipping JPEG pictures without re-encoding them: the DCT coefficients are
// transformed by libturbojpeg, the EXIF block is rebuilt (orientation reset, pixel dimensions
// exchanged, a turned 160 x 120 thumbnail, the current date) and written as the new APP1
// segment in the place of the old one, every other application and comment segment is kept
// (XMP, ICC, IPTC; a turned picture's XMP orientation becomes 1 and its stale Photoshop
// thumbnail goes), another maker's maker note keeps its offset from the TIFF header, and a
// maker-note block stored after the image data is carried over. The same copy with a changed
// EXIF block writes the GPS record, the image unique id and a missing shooting date. A rotation
// writes a new file only; the source is never changed. Free functions without shared state: safe
// from any thread, one stream used by one thread at a time.
#pragma once

#include <cstdint>

#include "platform/XpDateTime.h"
#include "platform/XpResult.h"
#include "platform/XpStringT.h"

class XpAbstractFile;
class XpGPSInfo;
class XpMemoryFile;
class XpTiffTagIFD;
class XpTiffTagManager;

// The transform codes.
enum XpJpegTransform : int {
    kXpJpegTransformNone = 0,
    kXpJpegTransformFlipHorizontal = 1,
    kXpJpegTransformFlipVertical = 2,
    kXpJpegTransformTranspose = 3,
    kXpJpegTransformTransverse = 4,
    kXpJpegTransformRotate90 = 5,  // clockwise
    kXpJpegTransformRotate180 = 6,
    kXpJpegTransformRotate270 = 7,
};

// The one transform that turns a picture stored with the EXIF orientation (1 to 8) upright and
// then applies `transform`; `transform` itself for any other orientation.
int XpJpegComposeTransform(int transform, int orientation);

// Writes the transformed picture into a new file at `newPath`, created exclusively
// (kXpErrAlreadyExists when anything is there), flushed to the medium and closed; on any
// failure the new file is removed. With composeWithOrientation the stored orientation is
// applied too, so that the result stands as the picture was shown, with Orientation 1.
// kXpErrNotPossible for a transform of a picture whose size is not a whole number of MCUs
// (nothing is trimmed), kXpErrImageDecode for a broken picture.
[[nodiscard]] XpResult XpImageIoRotateFileTo(const XpStringT& source, const XpStringT& newPath,
                                             int transform, bool composeWithOrientation);
// The same from the picture at `source` into `target`, an empty file open for reading and
// writing (the maker-note block's offset is rewritten in it); the caller flushes and closes it.
[[nodiscard]] XpResult XpImageIoRotateFileInto(const XpStringT& source, XpAbstractFile& target,
                                               int transform, bool composeWithOrientation);
// The same from stream to stream; `target` must be open for reading and writing (the maker-note
// block's offset is rewritten in it) and empty.
[[nodiscard]] XpResult XpJpegRotateStream(XpAbstractFile& source, XpAbstractFile& target,
                                          int transform, bool composeWithOrientation);
// Transcodes the coefficients of `source` (from its start) into `target`. With `app1` holding
// an EXIF block ("Exif", two zero bytes, the TIFF block), that block takes the place of the
// source's EXIF segment (or comes first, after a JFIF segment that opens the file) and the
// source's other application and comment segments stay in their order. With an empty `app1`
// every segment of the source is copied. The multi-picture index (APP2 "MPF") is left out: the
// pictures after the main one are not carried. A block longer
// than one segment holds (kXpJpegMaxMarkerData) gives kXpErrImageEncode and writes nothing.
[[nodiscard]] XpResult XpJpegLosslessTransform(const XpMemoryFile& app1, XpAbstractFile& source,
                                               XpAbstractFile& target, int transform);
// Readies a tag set for a rewrite: the date now, (with raiseVersion) ExifVersion at least
// "0221", the maker note's preview values dropped when the block would not fit one segment,
// and no IFD after IFD1. Reports the maker-note block (tags 136 and 137, 0 when missing) and
// returns IFD0, or null without one.
XpTiffTagIFD* XpJpegPrepareExifForRewrite(XpTiffTagManager& tags, bool raiseVersion,
                                          uint32_t* blockOffset, uint32_t* blockLength);
// Appends the maker-note block of `source` (at `offset` from its TIFF header, `length` bytes)
// to `target`, padded to the next multiple of 4096, and points the target's tag 136 at it. A
// block that does not lie inside the source is not copied.
[[nodiscard]] XpResult XpJpegAppendMakerNoteBlock(XpAbstractFile& source, XpAbstractFile& target,
                                                  uint32_t offset, uint32_t length);

// The rewrites of single EXIF values by a copy of the picture with the changed block (the
// maker-note block carried over as by a rotation). The stream forms write into an empty
// target open for reading and writing; the path forms replace the picture through a temporary
// file beside it, which takes the picture's place only once complete.
//
// The GPS IFD replaced by (or created with) the record; a picture without EXIF gets a block.
[[nodiscard]] XpResult XpJpegWriteGpsInfo(XpAbstractFile& source, XpAbstractFile& target,
                                          const XpGPSInfo& info);
[[nodiscard]] XpResult XpJpegWriteGpsInfo(const XpStringT& path, const XpGPSInfo& info);
// The GPS IFD as a record: kXpErrMarkerNotFound without one.
[[nodiscard]] XpResult XpJpegReadGpsInfo(XpAbstractFile& source, XpGPSInfo* info);
[[nodiscard]] XpResult XpJpegReadGpsInfo(const XpStringT& path, XpGPSInfo* info);
// ImageUniqueID (42016) as two 64-bit halves (XpTiffTagManager::GetImageUniqueId).
[[nodiscard]] XpResult XpJpegReadImageUniqueId(XpAbstractFile& source, uint64_t* high,
                                               uint64_t* low);
[[nodiscard]] XpResult XpJpegReadImageUniqueId(const XpStringT& path, uint64_t* high,
                                               uint64_t* low);
// Writes ImageUniqueID as the 32 lower-case hexadecimal digits of the two halves.
[[nodiscard]] XpResult XpJpegWriteImageUniqueId(XpAbstractFile& source, XpAbstractFile& target,
                                                uint64_t high, uint64_t low);
[[nodiscard]] XpResult XpJpegWriteImageUniqueId(const XpStringT& path, uint64_t high, uint64_t low);
// DateTimeOriginal (36867) of the EXIF IFD added or replaced (the EXIF IFD, and a block for a
// picture without EXIF, created when missing); kXpErrGeneral, nothing written, for a date-time
// that is not valid. For a picture whose tag cannot be rewritten in place.
[[nodiscard]] XpResult XpJpegWriteDateTimeOriginal(XpAbstractFile& source, XpAbstractFile& target,
                                                   const XpDateTime& dateTime);
[[nodiscard]] XpResult XpJpegWriteDateTimeOriginal(const XpStringT& path,
                                                   const XpDateTime& dateTime);
// Drops the GPS pointer of IFD0 in place (the GPS IFD's bytes stay, unreferenced); the stream
// must be open for reading and writing.
[[nodiscard]] XpResult XpJpegRemoveGps(XpAbstractFile& stream);
[[nodiscard]] XpResult XpJpegRemoveGpsInPath(const XpStringT& path);
