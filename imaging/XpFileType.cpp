/*
 * Classifies a path by its extension alone, without opening the file: one function tests for the
 * JPEG family, the other looks the extension up in a table after ruling out folders.
 */
#include "imaging/XpFileType.h"

#include <iterator>

#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"

XpFormatChecker::~XpFormatChecker() = default;

namespace {

struct ExtensionType {
    const char16_t* extension;
    XpFileType type;
};

// Entries carry the leading dot and are compared without case. The first match wins, so a second
// entry for the same extension would not be reached. Here .thm has its own type, although
// XpFormatCheckerIsJpegExtension counts it as JPEG.
constexpr ExtensionType kExtensionTypes[] = {
    {u".jpg", kXpFileTypeJpeg},       {u".jpeg", kXpFileTypeJpeg},  {u".jpe", kXpFileTypeJpeg},
    {u".thm", kXpFileTypeThm},        {u".tiff", kXpFileTypeTiff},  {u".tif", kXpFileTypeTiff},
    {u".gif", kXpFileTypeGifPicture}, {u".kxr", kXpFileTypeKxr},    {u".kx2", kXpFileTypeKx2},
    {u".kxa", kXpFileTypeKxa},        {u".mrw", kXpFileTypeMrw},    {u".mpg", kXpFileTypeMpeg},
    {u".mpeg", kXpFileTypeMpeg},      {u".m2p", kXpFileTypeMpeg2},  {u".m2t", kXpFileTypeMpeg2},
    {u".mts", kXpFileTypeMpeg2},      {u".m2ts", kXpFileTypeMpeg2}, {u".qmv", kXpFileTypeQmv},
    {u".mp4", kXpFileTypeMp4},        {u".avi", kXpFileTypeAvi},    {u".wmv", kXpFileTypeWmv},
};

}  // namespace

bool XpFormatCheckerIsJpegExtension(const XpStringT& path) {
    const XpStringT ext = XpPathGetExtension(path);
    for (const char16_t* candidate : {u".jpg", u".jpeg", u".jpe", u".thm"}) {
        if (ext.CompareNoCase(candidate) == 0) {
            return true;
        }
    }
    return false;
}

XpFileType XpFormatCheckerGetTypeByExtension(const XpStringT& path) {
    // Must come before the extension is looked at, or a folder named holiday.jpg would be reported
    // as a JPEG.
    if (XpDirectoryExists(path)) {
        return kXpFileTypeFolder;
    }
    const XpStringT ext = XpPathGetExtension(path);
    if (ext.IsEmpty()) {
        return kXpFileTypeUnknown;
    }
    for (const ExtensionType& entry : kExtensionTypes) {
        if (ext.CompareNoCase(entry.extension) == 0) {
            return entry.type;
        }
    }
    return kXpFileTypeUnknown;
}
