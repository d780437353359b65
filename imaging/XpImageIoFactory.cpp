/*
 * Maps a file-type code to a newly allocated reader, with the path forms reduced to that one
 * mapping through the extension.
 */
#include "imaging/XpImageIoFactory.h"

#include <new>

#include "imaging/XpImageIoGIF.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpImageIoKXR.h"
#include "imaging/XpImageIoMovie.h"
#include "imaging/XpImageIoTiff.h"
#include "imaging/XpTiffTagManager.h"
#include "platform/XpFileTypeCodes.h"

XpSharedPtr<XpImageIo> XpImageIoCreateForType(XpFileType type) {
    // The JPEG kinds 0x10000100-0x10000105.
    if (XpFileTypeGroup(type) == kXpFileTypeGroupJpeg) {
        // With nothrow a failed allocation gives null instead of an exception, so callers must
        // test the pointer before using it.
        return XpSharedPtr<XpImageIo>(new (std::nothrow) XpImageIoJpeg());
    }
    // Every movie kind, the GIF animation included.
    if ((type & kXpFileTypeFamilyMovie) != 0) {
        return XpSharedPtr<XpImageIo>(new (std::nothrow)
                                          XpImageIoMovie(XpMovieHelperPriority::kNormal));
    }
    if (type == kXpFileTypeTiff) {
        return XpSharedPtr<XpImageIo>(new (std::nothrow) XpImageIoTiff());
    }
    // Only the still GIF gets here, since the movie test above has already taken the animation.
    if (type == kXpFileTypeGifPicture) {
        return XpSharedPtr<XpImageIo>(new (std::nothrow) XpImageIoGIF());
    }
    // The range is inclusive, so a new type code numbered between its two ends would also get this
    // reader.
    if (type == kXpFileTypeKxr || type == kXpFileTypeKx2 ||
        (type >= kXpFileTypeKxa && type <= kXpFileTypeKxaOtherModels)) {
        return XpSharedPtr<XpImageIo>(new (std::nothrow) XpImageIoKXR());
    }
    // Anything else, MRW included (only the shooting-date check reads MRW files).
    return XpSharedPtr<XpImageIo>();
}

XpSharedPtr<XpImageIo> XpImageIoCreateForPath(const XpStringT& path) {
    return XpImageIoCreateForType(XpFormatCheckerGetTypeByExtension(path));
}

XpSharedPtr<XpTiffTagManager> XpImageIoReadExifTagsForPath(const XpStringT& path) {
    XpSharedPtr<XpImageIo> reader = XpImageIoCreateForPath(path);
    if (!reader) {
        return XpSharedPtr<XpTiffTagManager>();
    }
    // The reader is released on return and its GetResult code with it, so the caller can't tell a
    // failed read from a missing reader.
    return reader->ReadExifTagsFromPath(path);
}
