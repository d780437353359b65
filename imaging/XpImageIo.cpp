/*
 * Supplies the format-independent half of image reading and of editing Exif tags in place, along
 * with pixel and TIFF tag helpers. The path forms open the file and call the stream forms at
 * offset 0; these build on ReadReducedPixmap, GetImageSizeCore, LocateExif and ReadIccProfile,
 * which here only report an error. Methods that return an object leave their code in result_,
 * while the others return it. Every Exif operation calls LocateExif first and goes on from the
 * stream position it leaves.
 */
#include "imaging/XpImageIo.h"

#include <algorithm>
#include <new>

#include "imaging/XpGammaTables.h"
#include "imaging/XpIccProfile.h"
#include "imaging/XpPixmapResample.h"
#include "imaging/XpPixmapTransform.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/XpTiffTagRewrite.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpRectTemplate.h"

namespace {

// Opens the path with the flags and runs `body` on the open file; the open's code otherwise.
template <typename Body>
XpResult WithOpenFile(const XpStringT& path, int32_t flags, Body body) {
    XpFile file(path);
    const XpResult opened = file.Open(flags);
    if (opened != kXpOk) {
        return opened;
    }
    // The code of the body is kept before the file is closed, and a failing Close does not change
    // it.
    const XpResult result = body(file);
    (void)file.Close();
    return result;
}

// The same for operations that return an object and keep their code in the reader.
template <typename T, typename Body>
T WithOpenFileObject(XpResult& result, const XpStringT& path, Body body) {
    // The result is written here only when the open fails, and the caller then gets an empty T.
    // After a successful open the body has to set the code itself, as the reader methods do
    // through result_.
    XpFile file(path);
    const XpResult opened = file.Open(kXpFileRead);
    if (opened != kXpOk) {
        result = opened;
        return T();
    }
    T object = body(file);
    (void)file.Close();
    return object;
}

// The setters' path forms: a missing file is reported without opening anything.
template <typename Body>
XpResult WithExistingFile(const XpStringT& path, Body body) {
    if (!XpFileExists(path)) {
        return kXpErrFileNotFound;
    }
    return WithOpenFile(path, kXpFileReadWrite, body);
}

}  // namespace

XpImageIo::~XpImageIo() = default;

std::unique_ptr<XpPixmapBase> XpImageIo::ReadFittedPixmapFromPath(
    const XpStringT& path, XpPointTemplate<int32_t> box, XpImageIoProgressCallback* progress,
    bool convertToSrgb, bool applyOrientation) {
    return WithOpenFileObject<std::unique_ptr<XpPixmapBase>>(result_, path, [&](XpFile& file) {
        return ReadFittedPixmap(file, 0, box.x, box.y, progress, convertToSrgb, applyOrientation);
    });
}

std::unique_ptr<XpPixmapBase> XpImageIo::ReadReducedPixmapFromPath(
    const XpStringT& path, int scale, XpImageIoProgressCallback* progress, bool convertToSrgb,
    bool applyOrientation) {
    return WithOpenFileObject<std::unique_ptr<XpPixmapBase>>(result_, path, [&](XpFile& file) {
        return ReadReducedPixmap(file, 0, scale, progress, convertToSrgb, applyOrientation);
    });
}

std::unique_ptr<XpPixmapBase> XpImageIo::ReadReducedPixmap(XpAbstractFile&, int64_t, int,
                                                           XpImageIoProgressCallback*, bool, bool) {
    // No pixels can be decoded at this level, so ReadFittedPixmap also ends with this code once
    // the size is known, unless a reader supplies its own ReadReducedPixmap.
    result_ = kXpErrNotPossible;
    return nullptr;
}

std::unique_ptr<XpPixmapBase> XpImageIo::ReadFittedPixmap(XpAbstractFile& stream, int64_t offset,
                                                          int32_t maxWidth, int32_t maxHeight,
                                                          XpImageIoProgressCallback* progress,
                                                          bool convertToSrgb,
                                                          bool applyOrientation) {
    // An empty box would divide by zero below.
    if (maxWidth <= 0 || maxHeight <= 0) {
        result_ = kXpErrRequestNotMet;
        return nullptr;
    }
    XpPointTemplate<int32_t> size;
    result_ = GetImageSize(stream, offset, &size);
    if (result_ != kXpOk) {
        return nullptr;
    }
    // The scale is the largest of 1, 2, 4 and 8 that does not exceed the tighter whole-number
    // ratio. For 4000 x 3000 in a 600 x 600 box the ratios are 6 and 5, so s is 6 and scale 4.
    // Rounding down leaves the decoded picture rather too large than too small, and the resize
    // below does the rest. A picture smaller than the box gives s = 0 and scale 1.
    const int32_t s = std::max(size.x / maxWidth, size.y / maxHeight);
    const int scale = s >= 8 ? 8 : s >= 4 ? 4 : s >= 2 ? 2 : 1;
    auto pixmap =
        ReadReducedPixmap(stream, offset, scale, progress, convertToSrgb, applyOrientation);
    // The code that ReadReducedPixmap left in result_ stands as the reason.
    if (pixmap == nullptr) {
        return nullptr;
    }
    int32_t width = 0;
    int32_t height = 0;
    XpFitSizeInside(pixmap->GetWidth(), pixmap->GetHeight(), maxWidth, maxHeight, width, height);
    // The resize is skipped when the decoded size already fits exactly. When it fails, the decoded
    // pixmap is dropped too, so the caller never gets one of the wrong size.
    if (width != pixmap->GetWidth() || height != pixmap->GetHeight()) {
        const XpResult resized = XpPixmapResize(*pixmap, width, height);
        if (resized != kXpOk) {
            result_ = resized;
            return nullptr;
        }
    }
    return pixmap;
}

std::unique_ptr<XpPixmapBase> XpImageIo::ReadThumbnailFromPath(const XpStringT& path) {
    return WithOpenFileObject<std::unique_ptr<XpPixmapBase>>(
        result_, path, [&](XpFile& file) { return ReadThumbnail(file, 0); });
}

XpResult XpImageIo::GetImageSizeFromPath(const XpStringT& path, XpPointTemplate<int32_t>* size) {
    return WithOpenFile(path, kXpFileRead,
                        [&](XpFile& file) { return GetImageSize(file, 0, size); });
}

XpResult XpImageIo::GetImageSize(XpAbstractFile& stream, int64_t offset,
                                 XpPointTemplate<int32_t>* size) {
    // The last argument is all that separates this query from GetStoredImageSize, which passes
    // true to get the size as stored.
    return GetImageSizeCore(stream, offset, size, false);
}

XpResult XpImageIo::GetStoredImageSizeFromPath(const XpStringT& path,
                                               XpPointTemplate<int32_t>* size) {
    return WithOpenFile(path, kXpFileRead,
                        [&](XpFile& file) { return GetStoredImageSize(file, 0, size); });
}

XpResult XpImageIo::GetStoredImageSize(XpAbstractFile& stream, int64_t offset,
                                       XpPointTemplate<int32_t>* size) {
    return GetImageSizeCore(stream, offset, size, true);
}

XpResult XpImageIo::GetPreviewSizeFromPath(const XpStringT& path, XpPointTemplate<int32_t>* size) {
    return GetImageSizeFromPath(path, size);
}

XpSharedPtr<XpTiffTagManager> XpImageIo::ReadExifTagsFromPath(const XpStringT& path) {
    return WithOpenFileObject<XpSharedPtr<XpTiffTagManager>>(
        result_, path, [&](XpFile& file) { return ReadExifTags(file, 0); });
}

XpSharedPtr<XpTiffTagManager> XpImageIo::ReadExifTags(XpAbstractFile& stream, int64_t offset) {
    // This also moves the stream to the TIFF header, and the tag manager below reads from there
    // without being given an offset.
    result_ = LocateExif(stream, offset);
    if (result_ != kXpOk) {
        return XpSharedPtr<XpTiffTagManager>();
    }
    XpSharedPtr<XpTiffTagManager> tags(new (std::nothrow) XpTiffTagManager());
    if (!tags) {
        result_ = kXpErrOutOfMemory;
        return tags;
    }
    if (!tags->Read(stream, GetRawKind())) {
        // The tag manager reports only success or failure, so a stream error while reading the
        // tags also ends up as a decode error.
        result_ = kXpErrImageDecode;
        return XpSharedPtr<XpTiffTagManager>();
    }
    result_ = kXpOk;
    return tags;
}

std::unique_ptr<icc_profile> XpImageIo::ReadIccProfile(XpAbstractFile&, int64_t) {
    result_ = kXpErrNotPossible;
    return nullptr;
}

std::unique_ptr<icc_profile> XpImageIo::ReadIccProfileFromPath(const XpStringT& path) {
    return WithOpenFileObject<std::unique_ptr<icc_profile>>(
        result_, path, [&](XpFile& file) { return ReadIccProfile(file, 0); });
}

XpResult XpImageIo::SetOrientationInPath(const XpStringT& path, int quarterTurns) {
    return WithExistingFile(path,
                            [&](XpFile& file) { return SetOrientation(file, 0, quarterTurns); });
}

XpResult XpImageIo::SetOrientation(XpAbstractFile& stream, int64_t offset, int quarterTurns) {
    XpResult result = LocateExif(stream, offset);
    if (result != kXpOk) {
        return result;
    }
    // LocateExif leaves the stream at the TIFF header. The position is taken at once and kept,
    // because both writes below need it and the first may move the stream.
    const int64_t tiffHeader = stream.Tell();
    result = XpImageIoWriteOrientationTag(stream, tiffHeader, quarterTurns, false);
    // The change time is stamped only if the orientation was written, and the outcome of the stamp
    // does not affect the result returned.
    XpImageIoStampDateTimeNow(result, stream, tiffHeader);
    return result;
}

XpResult XpImageIo::SetDateTimeInPath(const XpStringT& path, const XpDateTime& dateTime,
                                      bool setFileTime) {
    return WithExistingFile(
        path, [&](XpFile& file) { return SetDateTime(file, 0, dateTime, setFileTime); });
}

XpResult XpImageIo::SetDateTime(XpAbstractFile& stream, int64_t offset, const XpDateTime& dateTime,
                                bool setFileTime) {
    const XpResult result = LocateExif(stream, offset);
    if (result != kXpOk) {
        return result;
    }
    // No stamp with the current time follows here, unlike in the other tag setters: it would
    // overwrite the very date just written.
    return XpImageIoWriteDateTimeTag(stream, stream.Tell(), dateTime, setFileTime);
}

XpResult XpImageIo::SetDateTimeOriginalInPath(const XpStringT& path, const XpDateTime& dateTime) {
    return WithExistingFile(path,
                            [&](XpFile& file) { return SetDateTimeOriginal(file, 0, dateTime); });
}

XpResult XpImageIo::SetDateTimeOriginal(XpAbstractFile& stream, int64_t offset,
                                        const XpDateTime& dateTime) {
    XpResult result = LocateExif(stream, offset);
    if (result != kXpOk) {
        return result;
    }
    const int64_t tiffHeader = stream.Tell();
    result = XpImageIoWriteDateTimeOriginalTag(stream, tiffHeader, dateTime);
    XpImageIoStampDateTimeNow(result, stream, tiffHeader);
    return result;
}

int XpImageIo::GetRawKind() {
    return 0;
}

XpResult XpImageIo::LocateExif(XpAbstractFile&, int64_t) {
    // With this answer ReadExifTags, the tag setters and the maker note calls all stop before they
    // touch a tag.
    return kXpErrImageDecode;
}

XpResult XpImageIo::GetImageSizeCore(XpAbstractFile&, int64_t, XpPointTemplate<int32_t>*, bool) {
    return kXpErrNotPossible;
}

XpResult XpImageIo::GetMakerNoteValueFromPath(const XpStringT& path, int32_t* value) {
    return WithOpenFile(path, kXpFileRead, [&](XpFile& file) {
        XpResult result = LocateExif(file, 0);
        if (result != kXpOk) {
            return result;
        }
        uint32_t read = 0;
        // The same helper reads and writes, and the false asks for a read. The value travels as 32
        // unsigned bits and is cast back, so 0xFFFFFFFF arrives as -1. On failure the caller's
        // value stays as it was.
        result = XpImageIoAccessMakerNoteValue(file, file.Tell(), false, &read);
        if (result == kXpOk && value != nullptr) {
            *value = static_cast<int32_t>(read);
        }
        return result;
    });
}

XpResult XpImageIo::SetMakerNoteValueInPath(const XpStringT& path, int32_t value) {
    return WithOpenFile(path, kXpFileReadWrite, [&](XpFile& file) {
        // Unlike the date and orientation setters, this one makes no separate test that the file
        // exists and does not stamp the change time.
        const XpResult result = LocateExif(file, 0);
        if (result != kXpOk) {
            return result;
        }
        auto written = static_cast<uint32_t>(value);
        return XpImageIoAccessMakerNoteValue(file, file.Tell(), true, &written);
    });
}

std::unique_ptr<XpPixmapBase> XpImageIo::ApplyOrientation(std::unique_ptr<XpPixmapBase> pixmap,
                                                          int orientation) {
    // A null pixmap is taken as a failed allocation, so a caller can pass on a new pixmap without
    // testing it first.
    if (pixmap == nullptr) {
        result_ = kXpErrOutOfMemory;
        return nullptr;
    }
    // Each EXIF orientation names where the stored first row and column are shown; the
    // pixmap is brought back to rows from the top and columns from the left.
    std::unique_ptr<XpPixmapBase> turned;
    // Values 5 to 8 swap the sides: orientation 6 turns a stored 400 x 300 picture right into 300
    // x 400. Value 1 and anything outside 2 to 8 return the pixmap as it is.
    switch (orientation) {
        case 2:
            turned = XpPixmapMirrorHorizontal(*pixmap);
            break;
        case 3:
            turned = XpPixmapRotate180(*pixmap);
            break;
        case 4:
            turned = XpPixmapMirrorVertical(*pixmap);
            break;
        case 5:
            turned = XpPixmapTranspose(*pixmap);
            break;
        case 6:
            turned = XpPixmapRotateRight(*pixmap);
            break;
        case 7:
            turned = XpPixmapTransverse(*pixmap);
            break;
        case 8:
            turned = XpPixmapRotateLeft(*pixmap);
            break;
        default:
            return pixmap;
    }
    // If the turn yields no pixmap, the unturned one is returned and result_ is left alone. The
    // moves are spelled out because a conditional expression does not move a local by itself, and
    // a unique_ptr cannot be copied.
    return turned != nullptr ? std::move(turned) : std::move(pixmap);
}

// Both sides are held to the limit before they are multiplied, since the product of unchecked
// sides could overflow: 2^62 by 4 does not fit in int64_t. Zero and negative sides are refused.
bool XpImageIoWithinPixelBudget(int64_t width, int64_t height) {
    return width > 0 && height > 0 && width <= kXpImageMaxPixels && height <= kXpImageMaxPixels &&
           width * height <= kXpImageMaxPixels;
}

// Converts in place by taking each pixel to linear light, applying a matrix in 1/1024 units and
// encoding the result for sRGB. A pixmap without data or not 24 bits deep is left unchanged, with
// no report to the caller.
void XpConvertBgrAdobeToSrgb(XpPixmapBase& pixmap) {
    const XpPlaneBase* plane = pixmap.GetPlane(0);
    if (plane == nullptr || plane->data == nullptr || plane->GetBitsPerPixel() != 24) {
        return;
    }
    const uint16_t* toLinear = XpGammaTable(kXpGammaAdobeToLinear);
    const uint16_t* toSrgb = XpGammaTable(kXpGammaLinearToSrgb);
    // Clamping comes first because the matrix can leave the range of the table. Pure red gives
    // 1432 * 65535 >> 10 = 91646, which becomes 65535 and so 255, while saturated green makes red
    // and blue negative, which become 0.
    auto encode = [toSrgb](int32_t v) -> uint8_t {
        if (v < 0) {
            v = 0;
        } else if (v > 65535) {
            v = 65535;
        } else {
            v = toSrgb[v];
        }
        return static_cast<uint8_t>(v >> 8);
    };
    for (int y = pixmap.GetHeight() - 1; y >= 0; --y) {
        uint8_t* row = plane->Row(y);
        for (int x = pixmap.GetWidth() - 1; x >= 0; --x) {
            uint8_t* p = row + x * 3;
            // The factor 257 spreads a byte over the full 16-bit range, 255 becoming 65535. All
            // three channels are read before any is written, because the new blue and red both
            // need the old green.
            const int32_t b = toLinear[p[0] * 257];
            const int32_t g = toLinear[p[1] * 257];
            const int32_t r = toLinear[p[2] * 257];
            // The factors of each row sum to 1024 (1068 - 44 and 1432 - 408), so greys stay
            // neutral: with b, g and r equal the shift gives back the same value. Green passes
            // through unmixed.
            p[0] = encode((1068 * b - 44 * g) >> 10);
            p[1] = encode(g);
            p[2] = encode((1432 * r - 408 * g) >> 10);
        }
    }
}

XpResult XpTiffFindLongTag(const XpTiffTagIFD& ifd, uint16_t tag, int32_t* value, uint32_t index) {
    const XpTiffTagDataBase* entry = ifd.FindTag(tag, false);
    // The type must match exactly, since the data is read below as an array of uint32_t, and the
    // index must lie within the entry's count. A long above 0x7FFFFFFF comes out negative.
    if (entry == nullptr || entry->GetType() != XpTiffTagTypeLong::kCode ||
        index >= entry->GetCount()) {
        return kXpErrMarkerNotFound;
    }
    if (value != nullptr) {
        *value = static_cast<int32_t>(static_cast<const uint32_t*>(entry->GetData())[index]);
    }
    return kXpOk;
}

XpResult XpTiffFindShortOrLongTag(const XpTiffTagIFD& ifd, uint16_t tag, int32_t* value,
                                  uint32_t index) {
    const XpTiffTagDataBase* entry = ifd.FindTag(tag, false);
    if (entry == nullptr || index >= entry->GetCount()) {
        return kXpErrMarkerNotFound;
    }
    // A short is widened without sign, so 0xFFFF gives 65535. Any type other than short goes on to
    // XpTiffFindLongTag, which accepts longs and reports the rest as not found. A null value turns
    // either call into a mere test for the tag.
    if (entry->GetType() == XpTiffTagTypeShort::kCode) {
        if (value != nullptr) {
            *value = static_cast<const uint16_t*>(entry->GetData())[index];
        }
        return kXpOk;
    }
    return XpTiffFindLongTag(ifd, tag, value, index);
}

void XpImageIoStampDateTimeNow(XpResult previous, XpAbstractFile& stream, int64_t tiffHeader) {
    // Taking the earlier code as an argument lets the setters call this unconditionally: after a
    // failed write nothing is stamped.
    if (previous == kXpOk) {
        (void)XpImageIoWriteDateTimeTag(stream, tiffHeader, XpDateTime::GetCurrentTime(), true);
    }
}

int64_t XpWriteBytesCounted(XpAbstractFile& stream, const void* buffer, int64_t count) {
    int64_t written = 0;
    // A failed write counts as 0 bytes, even if the stream took some of them before the error.
    if (stream.Write(buffer, count, &written) != kXpOk) {
        return 0;
    }
    return written;
}
