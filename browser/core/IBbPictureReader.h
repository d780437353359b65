// What the browser core asks of a picture reader of the imaging layer: pixmaps fitted to a box
// or reduced, the embedded thumbnail, sizes, tags, in-place tag rewrites and the lossless
// transformation into an open file. One reader serves one file kind; an object is used by one
// thread at a time and keeps the result of its last call as the imaging readers do.
#pragma once

#include <cstdint>

#include "imaging/XpPixmap.h"
#include "imaging/XpTiffTagManager.h"
#include "platform/XpDateTime.h"
#include "platform/XpPointTemplate.h"
#include "platform/XpResult.h"
#include "platform/XpSharedPtr.h"
#include "platform/XpStringT.h"

class XpAbstractFile;

class IBbPictureReader {
  public:
    virtual ~IBbPictureReader() = default;

    // Decoded at the largest reduction 1/2/4/8 that stays at least as large as the box, then
    // scaled to fit it with its aspect ratio; empty on failure.
    virtual XpSharedPtr<XpPixmapBase> ReadFittedPixmapFromPath(const XpStringT& path,
                                                               XpPointTemplate<int32_t> box) = 0;
    // Decoded at 1/reduction (1, 2, 4 or 8); `flag` is the reader's own option.
    virtual XpSharedPtr<XpPixmapBase> ReadReducedPixmapFromPath(const XpStringT& path,
                                                                int reduction, bool flag) = 0;
    // The embedded thumbnail where the format has one, else the decoded picture.
    virtual XpSharedPtr<XpPixmapBase> DecodeFromPath(const XpStringT& path) = 0;
    // Width and height with the EXIF orientation applied.
    [[nodiscard]] virtual bool GetImageSizeFromPath(const XpStringT& path,
                                                    XpPointTemplate<int32_t>* size) = 0;
    // The size of the picture shown as preview (a raw file's embedded preview).
    [[nodiscard]] virtual bool GetPreviewSizeFromPath(const XpStringT& path,
                                                      XpPointTemplate<int32_t>* size) = 0;
    // Empty when the file has no EXIF or TIFF data.
    virtual XpSharedPtr<XpTiffTagManager> ReadExifTagsFromPath(const XpStringT& path) = 0;

    // In-place rewrites: 0, or 0x8105 file missing, 0x8108 not writable, 0x8601 no EXIF data,
    // 0x8605 not possible for the format, another reader result.
    [[nodiscard]] virtual XpResult SetOrientationInPath(const XpStringT& path, int rotation) = 0;
    [[nodiscard]] virtual XpResult SetDateTimeInPath(const XpStringT& path,
                                                     const XpDateTime& dateTime) = 0;
    [[nodiscard]] virtual XpResult SetDateTimeOriginalInPath(const XpStringT& path,
                                                             const XpDateTime& dateTime) = 0;
    // Writes a losslessly transformed copy of the picture into `target`, an empty file open for
    // reading and writing that the caller flushes and closes; 0x8605 where the format has no
    // lossless transformation.
    [[nodiscard]] virtual XpResult RotateFileInto(const XpStringT& source, XpAbstractFile& target,
                                                  int transformation) = 0;
};
