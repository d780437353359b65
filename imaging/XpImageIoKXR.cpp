/*
 * Finds the embedded JPEG and the picture size of a raw file by walking its IFDs. ReadLayout
 * gathers orientation, raw size and preview offset, and both DecodePreview and
 * GetPreviewSizeFromPath build on it; GetImageSizeCore searches by itself, as it also weighs the
 * camera model and the maker note. Decoding leaves its error in result_, while the size and edit
 * calls return theirs. Edits in place go through WithChangeableFile, which owns the opening and
 * closing of the file.
 */
#include "imaging/XpImageIoKXR.h"

#include <utility>

#include "imaging/XpFileType.h"
#include "imaging/XpFormatCheckerContent.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpPixmapResample.h"
#include "imaging/XpPixmapTransform.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/XpTiffTagRewrite.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpRectTemplate.h"

namespace {

constexpr uint16_t kTagImageWidth = 256;
constexpr uint16_t kTagImageLength = 257;
constexpr uint16_t kTagModel = 272;
constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagJpegInterchangeFormat = 513;
constexpr uint16_t kTagMakerNoteSensorKind = 45057;
constexpr uint16_t kTagMakerNoteRawSize = 45099;

// What IFD0 (or IFD1 and the single SubIFD) say about the raw picture and its preview.
struct RawLayout {
    int orientation = 0;
    int32_t rawWidth = 0;
    int32_t rawHeight = 0;
    int64_t previewOffset = 0;
    // Starts as an error, so the layout returned for a file without IFD0 already says that there
    // is no preview.
    XpResult previewResult = kXpErrMarkerNotFound;
};

// The IFD of a SubIFDs entry that holds exactly one; null otherwise.
const XpTiffTagIFD* SingleSubIfd(const XpTiffTagIFD& ifd) {
    const XpTiffTagDataBase* entry = ifd.FindTag(kXpTiffTagSubIfds, false);
    if (entry == nullptr || !entry->IsIfdList()) {
        return nullptr;
    }
    // The downcast rests on the IsIfdList test above. A list of two or more gives null rather than
    // a guess at the first.
    const auto* list = static_cast<const XpTiffTagDataIFD*>(entry);
    return list->GetIfdCount() == 1 ? list->GetIfd(0) : nullptr;
}

// Width and height of the IFD when both are there (SHORT or LONG).
bool FindSize(const XpTiffTagIFD& ifd, int32_t* width, int32_t* height) {
    // The values go into locals first, so the caller's width and height stay untouched unless both
    // tags are found.
    int32_t w = 0;
    int32_t h = 0;
    if (XpTiffFindShortOrLongTag(ifd, kTagImageWidth, &w, 0) != kXpOk ||
        XpTiffFindShortOrLongTag(ifd, kTagImageLength, &h, 0) != kXpOk) {
        return false;
    }
    *width = w;
    *height = h;
    return true;
}

RawLayout ReadLayout(const XpTiffTagManager& tags) {
    RawLayout layout;
    const XpTiffTagIFD* ifd0 = tags.GetIfd(0);
    if (ifd0 == nullptr) {
        return layout;
    }
    layout.orientation = ifd0->FindShort(kTagOrientation, false, 0);
    if (!FindSize(*ifd0, &layout.rawWidth, &layout.rawHeight)) {
        layout.rawWidth = 0;
        layout.rawHeight = 0;
        // The SubIFD is asked only when IFD0 lacks a width or a height. If it has no size either,
        // both stay 0, and GetPreviewSizeFromPath then leaves out the fitting.
        if (const XpTiffTagIFD* sub = SingleSubIfd(*ifd0)) {
            (void)FindSize(*sub, &layout.rawWidth, &layout.rawHeight);
        }
    }
    int32_t offset = 0;
    layout.previewResult = XpTiffFindLongTag(*ifd0, kTagJpegInterchangeFormat, &offset, 0);
    // IFD1 is a second choice. Once it is tried, previewResult holds the outcome of that lookup
    // and no longer the one of IFD0.
    if (layout.previewResult != kXpOk && tags.GetIfd(1) != nullptr) {
        layout.previewResult =
            XpTiffFindLongTag(*tags.GetIfd(1), kTagJpegInterchangeFormat, &offset, 0);
    }
    // TIFF offsets are unsigned, but the value arrives in a signed int. The step through uint32_t
    // keeps offsets from 2 GB up positive: 0x80000000 arrives as -2147483648 and is stored as
    // 2147483648.
    layout.previewOffset = static_cast<uint32_t>(offset);
    return layout;
}

// EXIF orientations 5 to 8 include a turn by 90 degrees, so width and height change places; 1 to 4
// only mirror or turn by 180. A value outside 1 to 8, such as 0, counts as not turned.
bool IsQuarterTurned(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// Runs `body` on the file opened for reading and writing when its kind may be changed in place:
// KX2, and KXA of the later models; kXpErrNotPossible for every other file, kXpErrFileNotFound
// when nothing is there.
template <typename Body>
XpResult WithChangeableFile(const XpStringT& path, Body body) {
    const XpFileType type = XpFormatCheckerGetTypeByExtension(path);
    // A KXA file is turned away when XpFormatCheckerIsKnownKxaModel says yes. The kind is tested
    // before existence, so a missing file of another kind gives kXpErrNotPossible.
    if (type != kXpFileTypeKx2 &&
        (type != kXpFileTypeKxa || XpFormatCheckerIsKnownKxaModel(path))) {
        return kXpErrNotPossible;
    }
    if (!XpFileExists(path)) {
        return kXpErrFileNotFound;
    }
    XpFile file(path);
    XpResult result = file.Open(kXpFileReadWrite);
    if (result != kXpOk) {
        return result;
    }
    result = body(file);
    // The file is closed whatever the body returned. The body's error takes precedence, and a
    // failing close is reported only after a body that succeeded.
    const XpResult closed = file.Close();
    return result == kXpOk ? closed : result;
}

}  // namespace

XpImageIoKXR::~XpImageIoKXR() = default;

// The mode stays in the reader after the call, so GetRawKind goes on answering for this path until
// another path replaces it.
void XpImageIoKXR::SetMakerNoteModeFromPath(const XpStringT& path) {
    const XpFileType type = XpFormatCheckerGetTypeByExtension(path);
    makerNoteMode_ = type == kXpFileTypeKx2 || type == kXpFileTypeKxa ? kXpMakerNoteAlwaysIfd
                                                                      : kXpMakerNoteBytes;
}

std::unique_ptr<XpPixmapBase> XpImageIoKXR::DecodePreview(XpAbstractFile& stream, int64_t offset,
                                                          int* orientation, bool convertToSrgb) {
    int ignored = 0;
    // The reference spares the later code a null test. The caller gets 0 when the tags can't be
    // read; after that the orientation is handed out even if the preview then fails.
    int& orientationOut = orientation != nullptr ? *orientation : ignored;
    orientationOut = 0;
    const XpSharedPtr<XpTiffTagManager> tags = ReadExifTags(stream, offset);
    // No code is set on this return: result_ stays as it was after ReadExifTags.
    if (!tags) {
        return nullptr;
    }
    const RawLayout layout = ReadLayout(*tags);
    const bool adobeRgb = tags->GetIccDescription();
    orientationOut = layout.orientation;
    result_ = tags->GetIfd(0) != nullptr ? layout.previewResult : kXpErrMarkerNotFound;
    if (result_ != kXpOk) {
        return nullptr;
    }
    // The preview must begin inside the file; the JPEG reader checks the rest of it.
    const int64_t start = offset + layout.previewOffset;
    // Two bytes, the length of a JPEG start marker, must fit. In a file of 1000 bytes a start of
    // 998 passes and 999 fails.
    if (start + 2 > stream.GetSize()) {
        result_ = kXpErrImageDecode;
        return nullptr;
    }
    XpImageIoJpeg jpeg;
    std::unique_ptr<XpPixmapBase> preview =
        jpeg.ReadReducedPixmap(stream, start, 1, nullptr, convertToSrgb, true);
    // The JPEG reader is an object of its own with its own result, so its code is copied before
    // the null test to give the caller the reason.
    result_ = jpeg.GetResult();
    if (preview == nullptr) {
        return nullptr;
    }
    result_ =
        XpRawFinishPreview(*preview, adobeRgb, convertToSrgb, layout.rawWidth, layout.rawHeight);
    // The move is needed because the conditional operator makes a new unique_ptr, which can't be
    // copied from preview.
    return result_ == kXpOk ? std::move(preview) : nullptr;
}

XpResult XpImageIoKXR::GetImageSizeFromPath(const XpStringT& path, XpPointTemplate<int32_t>* size) {
    // The mode is set first so that GetRawKind already answers for this path while the base class
    // works. The next two methods keep the same order.
    SetMakerNoteModeFromPath(path);
    return XpImageIo::GetImageSizeFromPath(path, size);
}

XpResult XpImageIoKXR::GetStoredImageSizeFromPath(const XpStringT& path,
                                                  XpPointTemplate<int32_t>* size) {
    SetMakerNoteModeFromPath(path);
    return XpImageIo::GetStoredImageSizeFromPath(path, size);
}

XpSharedPtr<XpTiffTagManager> XpImageIoKXR::ReadExifTagsFromPath(const XpStringT& path) {
    SetMakerNoteModeFromPath(path);
    return XpImageIo::ReadExifTagsFromPath(path);
}

XpResult XpImageIoKXR::GetImageSizeCore(XpAbstractFile& stream, int64_t offset,
                                        XpPointTemplate<int32_t>* size, bool asStored) {
    const XpSharedPtr<XpTiffTagManager> tags = ReadExifTags(stream, offset);
    const XpTiffTagIFD* ifd0 = tags ? tags->GetIfd(0) : nullptr;
    if (ifd0 == nullptr) {
        return kXpErrImageDecode;
    }
    int32_t width = 0;
    int32_t height = 0;
    // Remembers which IFD the size search turned to, because the orientation is read from that
    // same IFD at the end.
    const XpTiffTagIFD* sizeIfd = ifd0;
    if (FindSize(*ifd0, &width, &height)) {
        // These models store sizes in IFD0 that are not the picture's.
        const XpStringT model = ifd0->FindAscii(kTagModel, false);
        if (model == u"RAWCAM-2") {
            width = 3264;
            height = 2448;
        } else if (model == u"RCAM-3") {
            width = 3072;
            height = 2304;
        }
    } else {
        width = 0;
        height = 0;
        if (const XpTiffTagIFD* sub = SingleSubIfd(*ifd0)) {
            sizeIfd = sub;
            if (!FindSize(*sub, &width, &height)) {
                width = 0;
                height = 0;
            }
        }
        // Without a size in IFD0 the maker note overrides the SubIFD. The sensor kind sets a fixed
        // size, then the raw size tag, which holds the height first, replaces it if both values
        // are non-zero. Kind 2 with the values 2000 and 3000 ends as 3000 x 2000, not 3888 x 2592.
        if (const XpTiffTagIFD* makerNote = tags->GetMakerNoteIfd()) {
            int32_t kind = 0;
            if (XpTiffFindShortOrLongTag(*makerNote, kTagMakerNoteSensorKind, &kind, 0) == kXpOk) {
                if (kind == 2) {
                    width = 3888;
                    height = 2592;
                } else if (kind == 256) {
                    width = 3872;
                    height = 2592;
                }
            }
            int32_t first = 0;
            int32_t second = 0;
            if (XpTiffFindLongTag(*makerNote, kTagMakerNoteRawSize, &first, 0) == kXpOk &&
                XpTiffFindLongTag(*makerNote, kTagMakerNoteRawSize, &second, 1) == kXpOk &&
                first != 0 && second != 0) {
                width = second;
                height = first;
            }
        }
    }
    // A 0 may come from a tag or from a search that found nothing; either way no size is handed
    // out.
    if (width == 0 || height == 0) {
        return kXpErrImageDecode;
    }
    if (!asStored) {
        const uint16_t stored = sizeIfd->FindShort(kTagOrientation, false, 0);
        if (IsQuarterTurned(stored == 0 ? 1 : stored)) {
            std::swap(width, height);
        }
    }
    if (size != nullptr) {
        *size = XpPointTemplate<int32_t>(width, height);
    }
    return kXpOk;
}

XpResult XpImageIoKXR::GetPreviewSizeFromPath(const XpStringT& path,
                                              XpPointTemplate<int32_t>* size) {
    XpFile file(path);
    XpResult result = file.Open(kXpFileRead);
    if (result != kXpOk) {
        return result;
    }
    const XpSharedPtr<XpTiffTagManager> tags = ReadExifTags(file, 0);
    // This is the answer when no tags came back; otherwise the lines below replace it.
    result = result_;
    if (tags) {
        const RawLayout layout = ReadLayout(*tags);
        result = tags->GetIfd(0) != nullptr ? layout.previewResult : kXpErrMarkerNotFound;
        XpPointTemplate<int32_t> stored;
        if (result == kXpOk) {
            XpImageIoJpeg jpeg;
            result = layout.previewOffset + 2 > file.GetSize()
                         ? kXpErrImageDecode
                         : jpeg.GetStoredImageSize(file, layout.previewOffset, &stored);
        }
        if (result == kXpOk) {
            if (layout.rawWidth > 0 && layout.rawHeight > 0) {
                // The stored size is both the box and the place of the result: a raw size of 3000
                // x 2000 and a preview of 1200 x 900 give 1200 x 800.
                XpFitSizeInside(layout.rawWidth, layout.rawHeight, stored.x, stored.y, stored.x,
                                stored.y);
            }
            // The exchange comes after the fitting, since both sizes are still unturned there.
            // Done earlier, it would fit a landscape shape into a portrait box.
            if (IsQuarterTurned(layout.orientation)) {
                std::swap(stored.x, stored.y);
            }
            if (size != nullptr) {
                *size = stored;
            }
        }
    }
    (void)file.Close();
    return result;
}

XpResult XpImageIoKXR::SetOrientationInPath(const XpStringT& path, int quarterTurns) {
    return WithChangeableFile(path, [quarterTurns](XpFile& file) {
        return XpImageIoWriteOrientationTag(file, 0, quarterTurns, false);
    });
}

XpResult XpImageIoKXR::SetDateTimeOriginalInPath(const XpStringT& path,
                                                 const XpDateTime& dateTime) {
    return WithChangeableFile(path, [&dateTime](XpFile& file) {
        const XpResult result = XpImageIoWriteDateTimeOriginalTag(file, 0, dateTime);
        // The outcome of the stamp is not reported; the result returned is that of writing the
        // shooting date.
        XpImageIoStampDateTimeNow(result, file, 0);
        return result;
    });
}

XpResult XpImageIoKXR::SetOrientation(XpAbstractFile&, int64_t, int) {
    return kXpErrNotPossible;
}

XpResult XpImageIoKXR::SetDateTimeOriginal(XpAbstractFile&, int64_t, const XpDateTime&) {
    return kXpErrNotPossible;
}

XpResult XpImageIoKXR::LocateExif(XpAbstractFile& stream, int64_t offset) {
    XpResult result = stream.Seek(offset, kXpSeekBegin);
    if (result != kXpOk) {
        return result;
    }
    uint8_t order[2] = {0, 0};
    // A short read counts as a wrong byte-order mark, whereas a failed seek keeps its own code.
    if (stream.ReadExact(order, 2) != kXpOk ||
        !((order[0] == 'M' && order[1] == 'M') || (order[0] == 'I' && order[1] == 'I'))) {
        return kXpErrImageDecode;
    }
    // The test has consumed the two bytes, and offsets in TIFF data count from them, so the stream
    // goes back to where the header starts.
    return stream.Seek(offset, kXpSeekBegin);
}
