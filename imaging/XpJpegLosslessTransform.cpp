#include "imaging/XpJpegLosslessTransform.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "imaging/XpGPSInfo.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "imaging/XpTiffTagRewrite.h"
#include "imaging/XpTiffTagText.h"
#include "platform/XpFile.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFileReplacement.h"
#include "platform/XpFormat.h"
#include "platform/XpMemoryFile.h"

namespace {

constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagDateTime = 306;
constexpr uint16_t kTagJpegInterchangeFormat = 513;
constexpr uint16_t kTagJpegInterchangeFormatLength = 514;
constexpr uint16_t kTagPixelXDimension = 40962;
constexpr uint16_t kTagImageUniqueId = 42016;
constexpr uint16_t kTagPixelYDimension = 40963;
constexpr uint16_t kTagMakerNotePreview = 2;
constexpr uint16_t kTagMakerNotePreviewOther = 128;
constexpr uint16_t kTagMakerNoteBlockOffset = 136;
constexpr uint16_t kTagMakerNoteBlockLength = 137;
constexpr int64_t kMakerNoteAlignment = 4096;
// Where the TIFF header of the rewritten EXIF block stands: SOI, the APP1 marker and length,
// "Exif" and two zero bytes.
constexpr int64_t kTiffHeaderInOutput = 12;

// T[transform][orientation - 1].
constexpr int kComposition[8][8] = {
    {0, 1, 6, 2, 3, 5, 4, 7}, {1, 0, 2, 6, 5, 3, 7, 4}, {2, 6, 1, 0, 7, 4, 5, 3},
    {3, 7, 4, 5, 0, 2, 6, 1}, {4, 5, 3, 7, 6, 1, 0, 2}, {5, 4, 7, 3, 1, 6, 2, 0},
    {6, 2, 0, 1, 4, 7, 3, 5}, {7, 3, 5, 4, 2, 0, 1, 6},
};

// Which segments of the source travel into the transformed picture.
enum class SegmentCopy {
    kAll,         // every application and comment segment
    kAllButExif,  // the same without the EXIF APP1 segments
    kAllButApp1,  // beside a new EXIF block: every segment but APP1
};

using TagEdit = std::function<XpResult(XpTiffTagManager&, XpTiffTagIFD& ifd0)>;

struct TjFree {
    void operator()(unsigned char* bytes) const { tjFree(bytes); }
};
struct TjDestroy {
    void operator()(void* handle) const { tjDestroy(handle); }
};

bool IsApplicationOrComment(uint8_t marker) {
    return (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
}

bool IsExifSegment(const uint8_t* segment, size_t size) {
    return segment[1] == 0xE1 && size >= 10 && std::memcmp(segment + 4, "Exif\0\0", 6) == 0;
}

// The application and comment segments (marker and length included) in front of the first
// scan, each bounded by the buffer; a broken chain ends the list.
std::vector<std::pair<size_t, size_t>> LeadingSegments(const std::vector<uint8_t>& jpeg) {
    std::vector<std::pair<size_t, size_t>> segments;
    size_t at = 2;
    while (at + 4 <= jpeg.size() && jpeg[at] == 0xFF) {
        const uint8_t marker = jpeg[at + 1];
        if (marker == 0xFF) {  // a fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9 || marker == 0x01 ||
            (marker >= 0xD0 && marker <= 0xD7)) {
            break;
        }
        const size_t length = static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
        if (length < 2 || at + 2 + length > jpeg.size()) {
            break;
        }
        if (IsApplicationOrComment(marker)) {
            segments.emplace_back(at, 2 + length);
        }
        at += 2 + length;
    }
    return segments;
}

// The position after the SOI and the application and comment segments the encoder wrote.
size_t AfterEncoderSegments(const unsigned char* jpeg, size_t size) {
    size_t at = 2;
    while (at + 4 <= size && jpeg[at] == 0xFF && IsApplicationOrComment(jpeg[at + 1])) {
        const size_t length = static_cast<size_t>(jpeg[at + 2] << 8 | jpeg[at + 3]);
        if (length < 2 || at + 2 + length > size) {
            break;
        }
        at += 2 + length;
    }
    return at;
}

XpResult WriteAll(XpAbstractFile& stream, const void* data, int64_t count) {
    if (count == 0) {
        return kXpOk;
    }
    int64_t written = 0;
    return stream.Write(data, count, &written);
}

XpResult ReadWhole(XpAbstractFile& stream, std::vector<uint8_t>* bytes) {
    const int64_t size = stream.GetSize();
    if (size < 4) {
        return kXpErrImageDecode;
    }
    XpResult result = stream.Seek(0, kXpSeekBegin);
    if (result != kXpOk) {
        return result;
    }
    try {
        bytes->resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return kXpErrOutOfMemory;
    }
    return stream.ReadExact(bytes->data(), size);
}

XpResult Transform(const XpMemoryFile& app1, XpAbstractFile& source, XpAbstractFile& target,
                   int transform, SegmentCopy copy) {
    if (transform < kXpJpegTransformNone || transform > kXpJpegTransformRotate270) {
        return kXpErrGeneral;
    }
    // The segment length is 16 bits: a longer block would be written with a wrapped length.
    if (app1.GetSize() > kXpJpegMaxMarkerData) {
        return kXpErrImageEncode;
    }
    XpResult result = source.Seek(0, kXpSeekBegin);
    if (result == kXpOk) {
        result = XpJpegValidateHeader(source);
    }
    std::vector<uint8_t> input;
    if (result == kXpOk) {
        result = ReadWhole(source, &input);
    }
    if (result != kXpOk) {
        return result;
    }
    const std::unique_ptr<void, TjDestroy> handle(tjInitTransform());
    if (!handle) {
        return kXpErrOutOfMemory;
    }
    int width = 0;
    int height = 0;
    int subsampling = 0;
    int colorspace = 0;
    if (tjDecompressHeader3(handle.get(), input.data(), input.size(), &width, &height, &subsampling,
                            &colorspace) != 0 ||
        subsampling < 0 || subsampling >= TJ_NUMSAMP) {
        return kXpErrImageDecode;
    }
    // Partial MCUs at the edges cannot be transformed without loss and are never trimmed.
    if (transform != kXpJpegTransformNone &&
        (width % tjMCUWidth[subsampling] != 0 || height % tjMCUHeight[subsampling] != 0)) {
        return kXpErrNotPossible;
    }
    unsigned char* output = nullptr;
    unsigned long outputSize = 0;
    tjtransform operation{};
    operation.op = transform;
    operation.options = TJXOPT_COPYNONE | TJXOPT_PERFECT;
    if (tjTransform(handle.get(), input.data(), input.size(), 1, &output, &outputSize, &operation,
                    0) != 0) {
        tjFree(output);
        return kXpErrImageDecode;
    }
    const std::unique_ptr<unsigned char, TjFree> owned(output);
    if (outputSize < 4) {
        return kXpErrImageDecode;
    }

    // SOI, the new EXIF block, the source's segments, then the encoder's tables and scans.
    static const uint8_t kSoi[2] = {0xFF, 0xD8};
    result = WriteAll(target, kSoi, 2);
    if (result == kXpOk && app1.GetSize() > 0) {
        const auto length = static_cast<uint16_t>(app1.GetSize() + 2);
        const uint8_t header[4] = {0xFF, 0xE1, static_cast<uint8_t>(length >> 8),
                                   static_cast<uint8_t>(length)};
        result = WriteAll(target, header, 4);
        if (result == kXpOk) {
            result = WriteAll(target, app1.GetBuffer(), app1.GetSize());
        }
    }
    for (const auto& [at, size] : LeadingSegments(input)) {
        if (result != kXpOk) {
            break;
        }
        const uint8_t* segment = input.data() + at;
        if ((copy == SegmentCopy::kAllButApp1 && segment[1] == 0xE1) ||
            (copy == SegmentCopy::kAllButExif && IsExifSegment(segment, size))) {
            continue;
        }
        result = WriteAll(target, segment, static_cast<int64_t>(size));
    }
    const size_t rest = AfterEncoderSegments(output, outputSize);
    if (result == kXpOk) {
        result = WriteAll(target, output + rest, static_cast<int64_t>(outputSize - rest));
    }
    return result;
}

void RemoveTag(XpTiffTagIFD& ifd, uint16_t tag) {
    for (int i = ifd.GetEntryCount() - 1; i >= 0; --i) {
        if (ifd.GetEntry(i)->GetTag() == tag) {
            ifd.RemoveEntry(i);
        }
    }
}

// The source's thumbnail (read upright), turned by `turn` (an EXIF orientation: 3, 6 and 8
// turn, others leave it) and encoded; empty when there is none or it cannot be encoded.
XpResult EncodeTurnedThumbnail(XpAbstractFile& source, int turn, XpMemoryFile* encoded) {
    XpImageIoJpeg reader;
    std::unique_ptr<XpPixmapBase> thumbnail = reader.ReadThumbnail(source, 0);
    if (thumbnail == nullptr) {
        return kXpErrMarkerNotFound;
    }
    thumbnail = reader.ApplyOrientation(std::move(thumbnail), turn);
    if (thumbnail == nullptr) {
        return kXpErrOutOfMemory;
    }
    const XpResult result =
        XpJpegEncodeThumbnail(*encoded, *thumbnail, true, false, XpStringA(), nullptr, 80);
    if (result != kXpOk) {
        (void)encoded->Open(kXpFileWrite);
        (void)encoded->Close();
    }
    return result;
}

// The turn that the thumbnail of a transformed picture takes: the transform's own for the
// turns (the thumbnail is read upright).
int ThumbnailTurnOf(int transform) {
    switch (transform) {
        case kXpJpegTransformRotate90:
            return 6;
        case kXpJpegTransformRotate180:
            return 3;
        case kXpJpegTransformRotate270:
            return 8;
        default:
            return 1;
    }
}

// The turn that brings an upright thumbnail back to the stored orientation.
int ThumbnailTurnBackTo(int orientation) {
    switch (orientation) {
        case 3:
            return 3;
        case 6:
            return 8;
        case 8:
            return 6;
        default:
            return 1;
    }
}

// Pixel dimensions exchanged for the transforms that exchange width and height; both must be
// there (SHORT or LONG) and are written as LONG.
XpResult ExchangePixelDimensions(XpTiffTagManager& tags) {
    XpTiffTagIFD* exif = tags.GetExifIfd();
    int32_t x = 0;
    int32_t y = 0;
    if (exif == nullptr || XpTiffFindShortOrLongTag(*exif, kTagPixelXDimension, &x, 0) != kXpOk ||
        XpTiffFindShortOrLongTag(*exif, kTagPixelYDimension, &y, 0) != kXpOk) {
        return kXpOk;
    }
    XpResult result = exif->SetLong(kTagPixelXDimension, static_cast<uint32_t>(y));
    if (result == kXpOk) {
        result = exif->SetLong(kTagPixelYDimension, static_cast<uint32_t>(x));
    }
    return result;
}

// IFD1 describing the thumbnail that follows the TIFF structure, or no IFD1 without one.
XpResult DescribeThumbnail(XpTiffTagManager& tags, XpTiffTagIFD& ifd0, int64_t thumbnailSize) {
    XpTiffTagDataIFD* root = tags.GetRoot();
    if (thumbnailSize == 0) {
        while (root->GetIfdCount() > 1) {
            root->RemoveIfd(root->GetIfdCount() - 1);
        }
        return kXpOk;
    }
    if (root->GetIfdCount() < 2) {
        std::unique_ptr<XpTiffTagIFD> created(new (std::nothrow) XpTiffTagIFD());
        if (created == nullptr) {
            return kXpErrOutOfMemory;
        }
        root->AddIfd(std::move(created));
    }
    XpTiffTagIFD& ifd1 = *root->GetIfd(1);
    XpResult r = ifd1.SetShort(kTagCompression, 6);
    if (r == kXpOk)
        r = ifd1.SetShort(kTagOrientation, 1);
    if (r == kXpOk)
        r = ifd1.SetRational(282, 72, 1);
    if (r == kXpOk)
        r = ifd1.SetRational(283, 72, 1);
    if (r == kXpOk)
        r = ifd1.SetShort(296, 2);
    if (r == kXpOk)
        r = ifd1.SetLong(kTagJpegInterchangeFormatLength, static_cast<uint32_t>(thumbnailSize));
    if (r == kXpOk)
        r = ifd1.SetLong(kTagJpegInterchangeFormat, 0);
    if (r == kXpOk) {
        const int64_t start = 8 + ifd1.GetWriteSize(true) + ifd0.GetWriteSize(true);
        r = ifd1.SetLong(kTagJpegInterchangeFormat, static_cast<uint32_t>(start));
    }
    return r;
}

XpResult BuildApp1(XpTiffTagManager& tags, const XpMemoryFile& thumbnail, XpMemoryFile* app1) {
    XpResult r = app1->Open(kXpFileWrite);
    if (r == kXpOk)
        r = WriteAll(*app1, "Exif\0\0", 6);
    if (r == kXpOk && tags.Write(*app1) == 0)
        r = kXpErrImageEncode;
    if (r == kXpOk)
        r = WriteAll(*app1, thumbnail.GetBuffer(), thumbnail.GetSize());
    (void)app1->Close();
    return r;
}

// The rewrite behind the rotation and the tag changes: the source's tags (without the colour
// profile, which travels in its own segments) readied, turned with the picture and changed by
// `edit`, then the picture transformed with them and the maker-note block appended. With an
// edit, a picture without tags gets a new tag set.
XpResult Rewrite(XpAbstractFile& source, XpAbstractFile& target, int transform,
                 bool composeWithOrientation, const TagEdit* edit) {
    if (transform < kXpJpegTransformNone || transform > kXpJpegTransformRotate270) {
        return kXpErrGeneral;
    }
    XpImageIoJpeg reader;
    XpSharedPtr<XpTiffTagManager> tags = reader.XpImageIo::ReadExifTags(source, 0);
    if (edit != nullptr) {
        if (!tags) {
            tags = XpSharedPtr<XpTiffTagManager>(new (std::nothrow) XpTiffTagManager());
            if (!tags) {
                return kXpErrOutOfMemory;
            }
            tags->CreateEmpty();
            tags->SetByteOrder(kXpByteOrderLittleEndian);
        }
        if (tags->GetRoot() != nullptr && tags->GetRoot()->GetIfdCount() == 0) {
            std::unique_ptr<XpTiffTagIFD> created(new (std::nothrow) XpTiffTagIFD());
            if (created == nullptr) {
                return kXpErrOutOfMemory;
            }
            tags->GetRoot()->AddIfd(std::move(created));
        }
    }
    const int stored = tags && tags->GetIfd(0) != nullptr
                           ? tags->GetIfd(0)->FindShort(kTagOrientation, false, 0)
                           : 0;
    // A tag change keeps the stored orientation, and the thumbnail stays stored as it was; a
    // transform leaves the picture upright (Orientation 1) with its thumbnail turned along.
    const bool keepOrientation = edit != nullptr;
    XpMemoryFile thumbnail;
    (void)EncodeTurnedThumbnail(
        source, keepOrientation ? ThumbnailTurnBackTo(stored) : ThumbnailTurnOf(transform),
        &thumbnail);

    uint32_t blockOffset = 0;
    uint32_t blockLength = 0;
    XpTiffTagIFD* ifd0 =
        tags ? XpJpegPrepareExifForRewrite(*tags, false, &blockOffset, &blockLength) : nullptr;
    XpMemoryFile app1;
    if (ifd0 != nullptr) {
        XpResult r = kXpOk;
        if (!keepOrientation) {
            if (composeWithOrientation) {
                transform = XpJpegComposeTransform(transform, stored);
            }
            r = ifd0->SetShort(kTagOrientation, 1);
        }
        if (r == kXpOk &&
            (transform == kXpJpegTransformTranspose || transform == kXpJpegTransformTransverse ||
             transform == kXpJpegTransformRotate90 || transform == kXpJpegTransformRotate270)) {
            r = ExchangePixelDimensions(*tags);
        }
        if (r == kXpOk && edit != nullptr) {
            r = (*edit)(*tags, *ifd0);
        }
        if (r == kXpOk) {
            r = DescribeThumbnail(*tags, *ifd0, thumbnail.GetSize());
        }
        if (r == kXpOk) {
            r = BuildApp1(*tags, thumbnail, &app1);
        }
        if (r != kXpOk) {
            return r;
        }
        // A block that does not fit one segment is dropped: the picture goes without EXIF.
        if (app1.GetSize() > kXpJpegMaxMarkerData) {
            (void)app1.Open(kXpFileWrite);
            (void)app1.Close();
        }
    }
    // Without a new block, the old one (which describes the unturned picture) stays out too.
    const XpResult result =
        Transform(app1, source, target, transform,
                  app1.GetSize() > 0 ? SegmentCopy::kAllButApp1 : SegmentCopy::kAllButExif);
    if (result != kXpOk || app1.GetSize() == 0 || blockOffset == 0 || blockLength == 0) {
        return result;
    }
    return XpJpegAppendMakerNoteBlock(source, target, blockOffset, blockLength);
}

// Replaces the picture at `path` with what `body` writes from it: into a temporary file beside
// it (open for reading and writing), which takes the picture's place only when complete.
template <typename Body>
XpResult ReplacePicture(const XpStringT& path, Body body) {
    XpFile input(path);
    XpResult result = input.Open(kXpFileRead);
    if (result != kXpOk) {
        return result;
    }
    XpFileReplacement replacement(path);
    result = replacement.Begin();
    if (result == kXpOk) {
        result = body(input, replacement.GetFile());
    }
    (void)input.Close();
    if (result == kXpOk) {
        result = replacement.Commit();
    }
    return result;
}

// The tags of a picture without its colour profile; the reader's code when it has none.
XpSharedPtr<XpTiffTagManager> ReadTags(XpAbstractFile& source, XpResult* result) {
    XpImageIoJpeg reader;
    XpSharedPtr<XpTiffTagManager> tags = reader.XpImageIo::ReadExifTags(source, 0);
    *result = tags ? kXpOk : reader.GetResult();
    return tags;
}

template <typename Body>
XpResult WithPictureFile(const XpStringT& path, int32_t flags, Body body) {
    XpFile file(path);
    XpResult result = file.Open(flags);
    if (result != kXpOk) {
        return result;
    }
    result = body(file);
    const XpResult closed = file.Close();
    return result == kXpOk ? closed : result;
}

}  // namespace

int XpJpegComposeTransform(int transform, int orientation) {
    if (transform < 0 || transform > 7 || orientation < 1 || orientation > 8) {
        return transform;
    }
    return kComposition[transform][orientation - 1];
}

XpResult XpJpegLosslessTransform(const XpMemoryFile& app1, XpAbstractFile& source,
                                 XpAbstractFile& target, int transform) {
    return Transform(app1, source, target, transform,
                     app1.GetSize() > 0 ? SegmentCopy::kAllButApp1 : SegmentCopy::kAll);
}

XpTiffTagIFD* XpJpegPrepareExifForRewrite(XpTiffTagManager& tags, bool raiseVersion,
                                          uint32_t* blockOffset, uint32_t* blockLength) {
    *blockOffset = 0;
    *blockLength = 0;
    XpTiffTagIFD* ifd0 = tags.GetIfd(0);
    if (ifd0 == nullptr) {
        return nullptr;
    }
    const XpStringA now = XpTiffFormatNow();
    if (ifd0->SetAscii(kTagDateTime, now.GetCStr(), -1) != kXpOk) {
        return nullptr;
    }
    if (raiseVersion && tags.GetExifIfd() != nullptr &&
        XpJpegSetMinimumExifVersion(*tags.GetExifIfd()) != kXpOk) {
        return nullptr;
    }
    // The size the APP1 segment will roughly take, the thumbnail and its margin included.
    int64_t estimate = ifd0->GetWriteSize(true);
    if (XpTiffTagIFD* ifd1 = tags.GetIfd(1)) {
        const int64_t thumbnail = ifd1->FindLong(kTagJpegInterchangeFormatLength, false, 0);
        estimate += (ifd1->GetWriteSize(true) + thumbnail + 2064 + 1) & ~int64_t{1};
        if (ifd1->HasTag(kTagDateTime, false) &&
            ifd1->SetAscii(kTagDateTime, now.GetCStr(), -1) != kXpOk) {
            return nullptr;
        }
    } else {
        estimate += 2064;
    }
    if (XpTiffTagIFD* note = tags.GetMakerNoteSubIfd()) {
        if (estimate > 65535) {
            RemoveTag(*note, kTagMakerNotePreview);
            RemoveTag(*note, kTagMakerNotePreviewOther);
        }
        *blockOffset = note->FindLong(kTagMakerNoteBlockOffset, false, 0);
        *blockLength = note->FindLong(kTagMakerNoteBlockLength, false, 0);
    }
    XpTiffTagDataIFD* root = tags.GetRoot();
    while (root->GetIfdCount() > 2) {
        root->RemoveIfd(root->GetIfdCount() - 1);
    }
    return ifd0;
}

XpResult XpJpegAppendMakerNoteBlock(XpAbstractFile& source, XpAbstractFile& target, uint32_t offset,
                                    uint32_t length) {
    XpImageIoJpeg reader;
    XpResult result = reader.LocateExif(source, 0);
    if (result != kXpOk) {
        return result;
    }
    const int64_t start = source.Tell() + offset;
    if (start + length > source.GetSize()) {
        return kXpOk;
    }
    const int64_t end = target.GetSize();
    const int64_t padded =
        (end + kMakerNoteAlignment - 1) / kMakerNoteAlignment * kMakerNoteAlignment;
    result = target.Seek(end, kXpSeekBegin);
    std::vector<uint8_t> buffer;
    try {
        buffer.resize(65536);
    } catch (const std::bad_alloc&) {
        return kXpErrOutOfMemory;
    }
    if (result == kXpOk) {
        result = WriteAll(target, buffer.data(), padded - end);
    }
    if (result == kXpOk) {
        result = source.Seek(start, kXpSeekBegin);
    }
    for (int64_t left = length; result == kXpOk && left > 0;) {
        const int64_t count = std::min<int64_t>(left, static_cast<int64_t>(buffer.size()));
        result = source.ReadExact(buffer.data(), count);
        if (result == kXpOk) {
            result = WriteAll(target, buffer.data(), count);
        }
        left -= count;
    }
    if (result == kXpOk) {
        result = XpImageIoSetMakerNotePreviewOffset(
            target, kTiffHeaderInOutput, static_cast<uint32_t>(padded - kTiffHeaderInOutput));
    }
    return result;
}

XpResult XpJpegRotateStream(XpAbstractFile& source, XpAbstractFile& target, int transform,
                            bool composeWithOrientation) {
    return Rewrite(source, target, transform, composeWithOrientation, nullptr);
}

XpResult XpImageIoRotateFileInto(const XpStringT& source, XpAbstractFile& target, int transform,
                                 bool composeWithOrientation) {
    return WithPictureFile(source, kXpFileRead, [&](XpFile& input) {
        return XpJpegRotateStream(input, target, transform, composeWithOrientation);
    });
}

XpResult XpImageIoRotateFileTo(const XpStringT& source, const XpStringT& newPath, int transform,
                               bool composeWithOrientation) {
    // The new name is claimed by creating it: whatever is there already stays untouched.
    XpResult result = XpFileCreateNew(newPath);
    if (result != kXpOk) {
        return result;
    }
    XpFile output(newPath);
    result = output.Open(kXpFileReadWrite);
    if (result == kXpOk) {
        result = XpImageIoRotateFileInto(source, output, transform, composeWithOrientation);
    }
    if (result == kXpOk) {
        result = output.Flush();
    }
    if (result == kXpOk) {
        result = output.SyncToDisk();
    }
    if (output.IsOpen()) {
        const XpResult closed = output.Close();
        if (result == kXpOk) {
            result = closed;
        }
    }
    if (result != kXpOk) {
        (void)XpFileDeletePermanently(newPath);
    }
    return result;
}

XpResult XpJpegWriteGpsInfo(XpAbstractFile& source, XpAbstractFile& target, const XpGPSInfo& info) {
    const TagEdit edit = [&info](XpTiffTagManager&, XpTiffTagIFD& ifd0) {
        XpTiffTagIFD* gps = XpTiffEnsureSubIfd(ifd0, kXpTiffTagGpsIfd);
        gps->Clear();
        return gps->WriteGpsData(info);
    };
    return Rewrite(source, target, kXpJpegTransformNone, false, &edit);
}

XpResult XpJpegWriteGpsInfo(const XpStringT& path, const XpGPSInfo& info) {
    return ReplacePicture(path, [&info](XpAbstractFile& source, XpAbstractFile& target) {
        return XpJpegWriteGpsInfo(source, target, info);
    });
}

XpResult XpJpegReadGpsInfo(XpAbstractFile& source, XpGPSInfo* info) {
    XpResult result = kXpOk;
    const XpSharedPtr<XpTiffTagManager> tags = ReadTags(source, &result);
    if (!tags) {
        return result;
    }
    const XpTiffTagIFD* gps = tags->GetGpsIfd();
    if (gps == nullptr) {
        return kXpErrMarkerNotFound;
    }
    info->Clear();
    gps->ReadGpsData(*info);
    return kXpOk;
}

XpResult XpJpegReadGpsInfo(const XpStringT& path, XpGPSInfo* info) {
    return WithPictureFile(path, kXpFileRead,
                           [info](XpFile& file) { return XpJpegReadGpsInfo(file, info); });
}

XpResult XpJpegReadImageUniqueId(XpAbstractFile& source, uint64_t* high, uint64_t* low) {
    XpResult result = kXpOk;
    const XpSharedPtr<XpTiffTagManager> tags = ReadTags(source, &result);
    return tags ? tags->GetImageUniqueId(high, low) : result;
}

XpResult XpJpegReadImageUniqueId(const XpStringT& path, uint64_t* high, uint64_t* low) {
    return WithPictureFile(path, kXpFileRead, [high, low](XpFile& file) {
        return XpJpegReadImageUniqueId(file, high, low);
    });
}

XpResult XpJpegWriteImageUniqueId(XpAbstractFile& source, XpAbstractFile& target, uint64_t high,
                                  uint64_t low) {
    const TagEdit edit = [high, low](XpTiffTagManager&, XpTiffTagIFD& ifd0) {
        const XpStringA text = XpFormat("%016I64x%016I64x", high, low);
        XpTiffTagIFD* exif = XpTiffEnsureSubIfd(ifd0, kXpTiffTagExifIfd);
        return exif->SetAscii(kTagImageUniqueId, text.GetCStr(), 33);
    };
    return Rewrite(source, target, kXpJpegTransformNone, false, &edit);
}

XpResult XpJpegWriteImageUniqueId(const XpStringT& path, uint64_t high, uint64_t low) {
    return ReplacePicture(path, [high, low](XpAbstractFile& source, XpAbstractFile& target) {
        return XpJpegWriteImageUniqueId(source, target, high, low);
    });
}

XpResult XpJpegRemoveGps(XpAbstractFile& stream) {
    XpImageIoJpeg reader;
    const XpResult result = reader.LocateExif(stream, 0);
    return result != kXpOk ? result : XpImageIoRemoveGpsPointer(stream, stream.Tell());
}

XpResult XpJpegRemoveGpsInPath(const XpStringT& path) {
    return WithPictureFile(path, kXpFileReadWrite,
                           [](XpFile& file) { return XpJpegRemoveGps(file); });
}
