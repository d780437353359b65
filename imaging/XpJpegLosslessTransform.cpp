#include "imaging/XpJpegLosslessTransform.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string_view>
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
constexpr uint16_t kTagDateTimeOriginal = 36867;
constexpr uint16_t kTagPixelXDimension = 40962;
constexpr uint16_t kTagImageUniqueId = 42016;
constexpr uint16_t kTagPixelYDimension = 40963;
constexpr uint16_t kTagMakerNotePreview = 2;
constexpr uint16_t kTagMakerNotePreviewOther = 128;
constexpr uint16_t kTagMakerNoteBlockOffset = 136;
constexpr uint16_t kTagMakerNoteBlockLength = 137;
constexpr int64_t kMakerNoteAlignment = 4096;

// T[transform][orientation - 1].
constexpr int kComposition[8][8] = {
    {0, 1, 6, 2, 3, 5, 4, 7}, {1, 0, 2, 6, 5, 3, 7, 4}, {2, 6, 1, 0, 7, 4, 5, 3},
    {3, 7, 4, 5, 0, 2, 6, 1}, {4, 5, 3, 7, 6, 1, 0, 2}, {5, 4, 7, 3, 1, 6, 2, 0},
    {6, 2, 0, 1, 4, 7, 3, 5}, {7, 3, 5, 4, 2, 0, 1, 6},
};

// What happens to the source's segments in the transformed picture.
struct SegmentPlan {
    // The source's EXIF segments stay out: a new block takes the first one's place, or none
    // (the old one describes the picture before the change).
    bool replaceExif = false;
    // The picture is turned: the Photoshop thumbnail, stored unturned, stays out of its
    // segment.
    bool turned = false;
    // The EXIF orientation became 1: so does the XMP packet's.
    bool uprightXmp = false;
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

bool SegmentStartsWith(const uint8_t* segment, size_t size, uint8_t marker, const char* text,
                       size_t length) {
    return segment[1] == marker && size >= 4 + length &&
           std::memcmp(segment + 4, text, length) == 0;
}

constexpr char kXmpNamespace[] = "http://ns.adobe.com/xap/1.0/";  // with its NUL: 29 bytes
constexpr char kPhotoshopSignature[] = "Photoshop 3.0";           // with its NUL: 14 bytes

// The multi-picture index (APP2 "MPF") points at pictures after the end of the main one, which
// a transformed picture does not carry.
bool IsMultiPictureSegment(const uint8_t* segment, size_t size) {
    return SegmentStartsWith(segment, size, 0xE2, "MPF\0", 4);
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

uint32_t BigEndian32(const uint8_t* p) {
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// The Photoshop segment without its thumbnail resources (1033, 1036); false, and `out`
// untouched, when the segment holds none or its resources do not parse to its end (it is then
// copied as it is).
bool WithoutPhotoshopThumbnail(const uint8_t* segment, size_t size, std::vector<uint8_t>* out) {
    const size_t header = 4 + sizeof kPhotoshopSignature;
    std::vector<uint8_t> kept(segment, segment + header);
    bool dropped = false;
    size_t at = header;
    while (at < size) {
        // Signature, id, a Pascal name padded to even, the data size, the data padded to even.
        if (size - at < 4 + 2 + 2 + 4 || !std::all_of(segment + at, segment + at + 4,
                                                      [](uint8_t c) { return std::isprint(c); })) {
            return false;
        }
        const uint16_t id = static_cast<uint16_t>(segment[at + 4] << 8 | segment[at + 5]);
        const size_t name = (size_t{segment[at + 6]} + 2) & ~size_t{1};
        if (size - at < 6 + name + 4) {
            return false;
        }
        const size_t data = BigEndian32(segment + at + 6 + name);
        const size_t total = 6 + name + 4 + ((data + 1) & ~size_t{1});
        // The last resource may go without its pad byte.
        if (data > size || 6 + name + 4 + data > size - at) {
            return false;
        }
        const size_t length = std::min(total, size - at);
        if (id == 1033 || id == 1036) {
            dropped = true;
        } else {
            kept.insert(kept.end(), segment + at, segment + at + length);
        }
        at += length;
    }
    if (!dropped) {
        return false;
    }
    const size_t length = kept.size() - 2;
    kept[2] = static_cast<uint8_t>(length >> 8);
    kept[3] = static_cast<uint8_t>(length);
    *out = std::move(kept);
    return true;
}

// The XMP packet with the orientation of the TIFF namespace set to 1, written in place of the
// old digit (as an attribute or as an element), so that nothing else of the packet moves.
void SetXmpOrientationUpright(uint8_t* segment, size_t size) {
    const std::string_view packet(reinterpret_cast<const char*>(segment), size);
    for (const std::string_view form :
         {std::string_view("tiff:Orientation=\""), std::string_view("tiff:Orientation='"),
          std::string_view("<tiff:Orientation>")}) {
        for (size_t at = packet.find(form); at != std::string_view::npos;
             at = packet.find(form, at + 1)) {
            const size_t digit = at + form.size();
            if (digit + 1 < size && segment[digit] >= '1' && segment[digit] <= '8' &&
                (segment[digit + 1] == '"' || segment[digit + 1] == '\'' ||
                 segment[digit + 1] == '<')) {
                segment[digit] = '1';
            }
        }
    }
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

// The new EXIF segment (marker, length, block).
XpResult WriteExifSegment(XpAbstractFile& target, const XpMemoryFile& app1) {
    const auto length = static_cast<uint16_t>(app1.GetSize() + 2);
    const uint8_t header[4] = {0xFF, 0xE1, static_cast<uint8_t>(length >> 8),
                               static_cast<uint8_t>(length)};
    XpResult result = WriteAll(target, header, 4);
    if (result == kXpOk) {
        result = WriteAll(target, app1.GetBuffer(), app1.GetSize());
    }
    return result;
}

// The source's segments as the plan says, in their order: the new EXIF block in the place of
// the first EXIF segment, or, without one, first (after a JFIF segment that opens the file).
XpResult WriteSegments(XpAbstractFile& target, std::vector<uint8_t>& input,
                       const XpMemoryFile& app1, const SegmentPlan& plan) {
    const auto segments = LeadingSegments(input);
    bool exifWritten = app1.GetSize() == 0;
    bool afterFirst = false;
    if (!exifWritten) {
        bool hasExif = false;
        for (const auto& [at, size] : segments) {
            hasExif = hasExif || IsExifSegment(input.data() + at, size);
        }
        const bool jfifFirst =
            !segments.empty() && segments.front().first == 2 &&
            SegmentStartsWith(input.data() + 2, segments.front().second, 0xE0, "JFIF\0", 5);
        afterFirst = !hasExif && jfifFirst;
        if (!hasExif && !jfifFirst) {
            const XpResult result = WriteExifSegment(target, app1);
            if (result != kXpOk) {
                return result;
            }
            exifWritten = true;
        }
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        const auto [at, size] = segments[i];
        uint8_t* segment = input.data() + at;
        XpResult result = kXpOk;
        if (IsExifSegment(segment, size) && plan.replaceExif) {
            if (!exifWritten) {
                result = WriteExifSegment(target, app1);
                exifWritten = true;
            }
        } else if (IsMultiPictureSegment(segment, size)) {
            // Left out: the pictures it indexes are not carried.
        } else {
            std::vector<uint8_t> filtered;
            if (plan.turned &&
                SegmentStartsWith(segment, size, 0xED, kPhotoshopSignature,
                                  sizeof kPhotoshopSignature) &&
                WithoutPhotoshopThumbnail(segment, size, &filtered)) {
                result = WriteAll(target, filtered.data(), static_cast<int64_t>(filtered.size()));
            } else {
                if (plan.uprightXmp &&
                    SegmentStartsWith(segment, size, 0xE1, kXmpNamespace, sizeof kXmpNamespace)) {
                    SetXmpOrientationUpright(segment, size);
                }
                result = WriteAll(target, segment, static_cast<int64_t>(size));
            }
        }
        // A JFIF segment that opens the file keeps its place before a new EXIF block.
        if (result == kXpOk && afterFirst && i == 0) {
            result = WriteExifSegment(target, app1);
            exifWritten = true;
        }
        if (result != kXpOk) {
            return result;
        }
    }
    return kXpOk;
}

XpResult Transform(const XpMemoryFile& app1, XpAbstractFile& source, XpAbstractFile& target,
                   int transform, const SegmentPlan& plan) {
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

    // SOI, the source's segments with the new EXIF block, then the encoder's tables and scans.
    static const uint8_t kSoi[2] = {0xFF, 0xD8};
    result = WriteAll(target, kSoi, 2);
    if (result == kXpOk) {
        result = WriteSegments(target, input, app1, plan);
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

// The pixmap as the transform turns or mirrors the picture.
std::unique_ptr<XpPixmapBase> TransformPixmap(const XpPixmapBase& in, int transform) {
    const int w = in.GetWidth();
    const int h = in.GetHeight();
    const bool swap =
        transform == kXpJpegTransformTranspose || transform == kXpJpegTransformTransverse ||
        transform == kXpJpegTransformRotate90 || transform == kXpJpegTransformRotate270;
    std::unique_ptr<XpPixmapBgr24NoHandle> out(new (std::nothrow) XpPixmapBgr24NoHandle());
    if (out == nullptr || out->Create(swap ? h : w, swap ? w : h) != kXpOk) {
        return nullptr;
    }
    const XpPlaneBase& from = *in.GetPlane(0);
    const XpPlaneBase& to = *out->GetPlane(0);
    for (int y = 0; y < to.height; ++y) {
        uint8_t* row = to.Row(y);
        for (int x = 0; x < to.width; ++x) {
            // The source pixel that lands at (x, y).
            int sx = x;
            int sy = y;
            switch (transform) {
                case kXpJpegTransformFlipHorizontal:
                    sx = w - 1 - x;
                    break;
                case kXpJpegTransformFlipVertical:
                    sy = h - 1 - y;
                    break;
                case kXpJpegTransformTranspose:
                    sx = y;
                    sy = x;
                    break;
                case kXpJpegTransformTransverse:
                    sx = w - 1 - y;
                    sy = h - 1 - x;
                    break;
                case kXpJpegTransformRotate90:
                    sx = y;
                    sy = h - 1 - x;
                    break;
                case kXpJpegTransformRotate180:
                    sx = w - 1 - x;
                    sy = h - 1 - y;
                    break;
                case kXpJpegTransformRotate270:
                    sx = w - 1 - y;
                    sy = x;
                    break;
                default:
                    break;
            }
            std::memcpy(row + 3 * x, from.Row(sy) + 3 * sx, 3);
        }
    }
    return out;
}

// A new thumbnail made from the picture itself as it is stored (no colour conversion: the
// thumbnail shares the picture's colour space), transformed as the picture is, and encoded;
// empty when the picture cannot be read.
XpResult EncodeThumbnailFromPicture(XpAbstractFile& source, int transform, XpMemoryFile* encoded) {
    XpImageIoJpeg reader;
    XpPointTemplate<int32_t> size;
    XpResult result = reader.GetStoredImageSize(source, 0, &size);
    if (result != kXpOk) {
        return result;
    }
    // The smallest reduced decode that is still larger than the thumbnail both ways.
    int scale = 8;
    while (scale > 1 && (size.x / scale < 160 || size.y / scale < 160)) {
        scale /= 2;
    }
    std::unique_ptr<XpPixmapBase> picture =
        reader.ReadReducedPixmap(source, 0, scale, nullptr, false, false);
    if (picture == nullptr) {
        return reader.GetResult() != kXpOk ? reader.GetResult() : kXpErrImageDecode;
    }
    if (transform != kXpJpegTransformNone) {
        picture = TransformPixmap(*picture, transform);
        if (picture == nullptr) {
            return kXpErrOutOfMemory;
        }
    }
    result = XpJpegEncodeThumbnail(*encoded, *picture, true, false, XpStringA(), nullptr, 80);
    if (result != kXpOk) {
        (void)encoded->Open(kXpFileWrite);
        (void)encoded->Close();
    }
    return result;
}

// The bytes of the source's JPEG thumbnail as they are, when IFD1 describes one that lies
// inside the EXIF segment; false otherwise (none, or an uncompressed one).
bool CopyJpegThumbnail(XpAbstractFile& source, const XpTiffTagManager& tags, XpMemoryFile* out) {
    const XpTiffTagIFD* ifd1 = tags.GetIfd(1);
    int32_t offset = 0;
    int32_t length = 0;
    if (ifd1 == nullptr ||
        XpTiffFindLongTag(*ifd1, kTagJpegInterchangeFormat, &offset, 0) != kXpOk ||
        XpTiffFindLongTag(*ifd1, kTagJpegInterchangeFormatLength, &length, 0) != kXpOk ||
        length < 4) {
        return false;
    }
    XpImageIoJpeg reader;
    if (reader.LocateExif(source, 0) != kXpOk) {
        return false;
    }
    // The segment's length field stands before "Exif" and two zero bytes.
    const int64_t tiffHeader = source.Tell();
    uint8_t field[2];
    if (source.Seek(tiffHeader - 8, kXpSeekBegin) != kXpOk || source.ReadExact(field, 2) != kXpOk) {
        return false;
    }
    const int64_t segmentEnd = tiffHeader - 8 + (field[0] << 8 | field[1]);
    const int64_t start = tiffHeader + static_cast<uint32_t>(offset);
    const int64_t count = static_cast<uint32_t>(length);
    std::vector<uint8_t> bytes;
    if (start + count > segmentEnd) {
        return false;
    }
    try {
        bytes.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (source.Seek(start, kXpSeekBegin) != kXpOk ||
        source.ReadExact(bytes.data(), count) != kXpOk || bytes[0] != 0xFF || bytes[1] != 0xD8) {
        return false;
    }
    return out->Open(kXpFileWrite) == kXpOk && WriteAll(*out, bytes.data(), count) == kXpOk &&
           out->Close() == kXpOk;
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

// IFD1 describing the thumbnail that follows the TIFF structure, or no IFD1 without one. The
// tags of an uncompressed thumbnail go: the new one is a JPEG. With `upright` the thumbnail's
// orientation is 1, as the picture's; otherwise it stays what IFD1 said.
XpResult DescribeThumbnail(XpTiffTagManager& tags, int64_t thumbnailSize, bool upright) {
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
    for (const uint16_t tag : {254, 256, 257, 258, 262, 273, 277, 278, 279, 284, 530}) {
        RemoveTag(ifd1, tag);
    }
    XpResult r = ifd1.SetShort(kTagCompression, 6);
    if (r == kXpOk && upright)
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
        // The thumbnail follows where the TIFF structure ends (after a maker note that keeps
        // its place, when that lies further on); the inline offset changes nothing of the
        // layout.
        const int64_t start = tags.GetWrittenSize();
        r = start > 0 ? ifd1.SetLong(kTagJpegInterchangeFormat, static_cast<uint32_t>(start))
                      : kXpErrImageEncode;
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

// The EXIF block that fits one segment: with the thumbnail, else without it; then, when a maker
// note that keeps its place makes it too large, without the maker note (moved, its offsets
// would read as garbage). Empty when even that does not fit. `makerNoteKept` tells whether the
// block holds the maker note.
XpResult BuildFittingApp1(XpTiffTagManager& tags, const XpMemoryFile& thumbnail, bool upright,
                          XpMemoryFile* app1, bool* makerNoteKept) {
    static const XpMemoryFile kNone;
    *makerNoteKept = true;
    for (const auto& [withThumbnail, withMakerNote] :
         {std::pair{true, true}, {false, true}, {true, false}, {false, false}}) {
        if (!withMakerNote) {
            XpTiffTagIFD* exif = tags.GetExifIfd();
            if (exif == nullptr || !exif->HasTag(kXpTiffTagMakerNote, false)) {
                break;
            }
            RemoveTag(*exif, kXpTiffTagMakerNote);
            *makerNoteKept = false;
        }
        const XpMemoryFile& image = withThumbnail ? thumbnail : kNone;
        XpResult r = DescribeThumbnail(tags, image.GetSize(), upright);
        if (r == kXpOk) {
            r = BuildApp1(tags, image, app1);
        }
        if (r != kXpOk) {
            return r;
        }
        if (app1->GetSize() <= kXpJpegMaxMarkerData) {
            return kXpOk;
        }
    }
    // The picture goes without EXIF.
    (void)app1->Open(kXpFileWrite);
    (void)app1->Close();
    *makerNoteKept = false;
    return kXpOk;
}

// The rewrite behind the rotation and the tag changes: the source's tags (without the colour
// profile, which travels in its own segments) readied, turned with the picture and changed by
// `edit`, then the picture transformed with them and the maker-note block appended. With an
// edit, a picture without tags gets a new tag set. Every other segment of the source is kept.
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
            if (!tags->CreateEmpty()) {
                return kXpErrOutOfMemory;
            }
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
    // A tag change keeps the stored orientation and the thumbnail as they are; a transform
    // leaves the picture with Orientation 1, as the composed transform turned it.
    const bool keepOrientation = edit != nullptr;
    if (!keepOrientation && composeWithOrientation && tags && tags->GetIfd(0) != nullptr) {
        transform = XpJpegComposeTransform(transform, stored);
    }

    uint32_t blockOffset = 0;
    uint32_t blockLength = 0;
    XpMemoryFile thumbnail;
    if (tags && tags->GetIfd(0) != nullptr) {
        // The old thumbnail stays when nothing turns; else the new one is made from the picture.
        if (transform != kXpJpegTransformNone || !CopyJpegThumbnail(source, *tags, &thumbnail)) {
            (void)EncodeThumbnailFromPicture(source, transform, &thumbnail);
        }
    }
    XpTiffTagIFD* ifd0 =
        tags ? XpJpegPrepareExifForRewrite(*tags, false, &blockOffset, &blockLength) : nullptr;
    XpMemoryFile app1;
    bool makerNoteKept = false;
    if (ifd0 != nullptr) {
        XpResult r = kXpOk;
        if (!keepOrientation) {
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
            r = BuildFittingApp1(*tags, thumbnail, !keepOrientation, &app1, &makerNoteKept);
        }
        if (r != kXpOk) {
            return r;
        }
    }
    SegmentPlan plan;
    plan.replaceExif = true;
    plan.turned = transform != kXpJpegTransformNone;
    plan.uprightXmp = ifd0 != nullptr && !keepOrientation;
    const XpResult result = Transform(app1, source, target, transform, plan);
    if (result != kXpOk || !makerNoteKept || blockOffset == 0 || blockLength == 0) {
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
    SegmentPlan plan;
    plan.replaceExif = app1.GetSize() > 0;
    plan.turned = transform != kXpJpegTransformNone;
    return Transform(app1, source, target, transform, plan);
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
    // The target's EXIF segment stands where the source's stood, not always first.
    if (result == kXpOk) {
        result = reader.LocateExif(target, 0);
    }
    if (result == kXpOk) {
        const int64_t tiffHeader = target.Tell();
        result = XpImageIoSetMakerNotePreviewOffset(target, tiffHeader,
                                                    static_cast<uint32_t>(padded - tiffHeader));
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

XpResult XpJpegWriteDateTimeOriginal(XpAbstractFile& source, XpAbstractFile& target,
                                     const XpDateTime& dateTime) {
    const XpStringA text = XpTiffFormatDateTime(dateTime);
    if (text.GetLength() != 19) {
        return kXpErrGeneral;
    }
    const TagEdit edit = [&text](XpTiffTagManager&, XpTiffTagIFD& ifd0) {
        XpTiffTagIFD* exif = XpTiffEnsureSubIfd(ifd0, kXpTiffTagExifIfd);
        return exif == nullptr ? kXpErrOutOfMemory
                               : exif->SetAscii(kTagDateTimeOriginal, text.GetCStr(), 20);
    };
    return Rewrite(source, target, kXpJpegTransformNone, false, &edit);
}

XpResult XpJpegWriteDateTimeOriginal(const XpStringT& path, const XpDateTime& dateTime) {
    return ReplacePicture(path, [&dateTime](XpAbstractFile& source, XpAbstractFile& target) {
        return XpJpegWriteDateTimeOriginal(source, target, dateTime);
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
