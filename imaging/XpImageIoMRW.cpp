/*
 * Walks the block container to reach the TIFF tags, the raw size and the stored JPEG. LocateExif
 * and XpMrwGetImageSize both search through FindBlock, which starts from the container's offset,
 * so they don't depend on where the stream stood, but they do move it. The preview calls locate
 * the TIFF header, note its position, read the tags and then copy the JPEG bytes into memory. That
 * order matters because the preview offset counts from the header. The two memory calls then
 * repair the first byte in the buffer they are given.
 */
#include "imaging/XpImageIoMRW.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpTiffTagIFD.h"
#include "imaging/XpTiffTagManager.h"
#include "platform/XpFile.h"
#include "platform/XpMemoryFile.h"

namespace {

constexpr uint16_t kTagOrientation = 274;
constexpr uint16_t kTagPreviewOffset = 136;
constexpr uint16_t kTagPreviewLength = 137;
constexpr uint16_t kTagPreviewValue = 2;
constexpr uint16_t kTagPreviewValueOther = 128;
constexpr uint32_t kPrdMinimumLength = 24;

// The data of one sub-block of the container: its position and length.
struct Block {
    int64_t data = 0;
    uint32_t length = 0;
};

// Walks the sub-blocks of the container at `offset` up to the end of the MRM block (or of the
// stream, when that comes first) for the block with the three-letter id.
XpResult FindBlock(XpAbstractFile& stream, int64_t offset, const char* id, Block* found) {
    XpResult result = stream.Seek(offset, kXpSeekBegin);
    if (result != kXpOk) {
        return result;
    }
    uint8_t header[8];
    result = stream.ReadExact(header, 8);
    if (result != kXpOk) {
        return result;
    }
    bool bigEndian = false;
    uint32_t length = 0;
    result = XpMrwReadHeader(header, &bigEndian, &length);
    if (result != kXpOk) {
        return result;
    }
    // The length leaves out the 8 header bytes: with offset 0 and length 100 the walk ends at 108,
    // or earlier in a shorter stream. The sum is made in 64 bits, so a length near 4 GB can't
    // wrap.
    const int64_t end = std::min<int64_t>(offset + 8 + length, stream.GetSize());
    int64_t position = offset + 8;
    while (position + 8 <= end) {
        // A failed seek or read ends the walk, so the caller gets kXpErrMarkerNotFound and not the
        // read error.
        if (stream.Seek(position, kXpSeekBegin) != kXpOk || stream.ReadExact(header, 8) != kXpOk) {
            break;
        }
        // A sub-block header is a zero byte, three letters and the length of the data in the
        // container's byte order. The first block with the id wins.
        const uint32_t size = XpMrwReadUInt32(header + 4, bigEndian);
        if (header[0] == 0 && std::memcmp(header + 1, id, 3) == 0) {
            // A block must lie inside the file.
            if (position + 8 + size > stream.GetSize()) {
                return kXpErrImageDecode;
            }
            found->data = position + 8;
            found->length = size;
            return kXpOk;
        }
        // Even an empty block moves the position by 8, so the loop ends. A block at 8 with 24 data
        // bytes puts the next one at 40. A skipped block with too large a length carries the
        // position past the end and so stops the search.
        position += 8 + static_cast<int64_t>(size);
    }
    return kXpErrMarkerNotFound;
}

bool IsQuarterTurned(int orientation) {
    return orientation >= 5 && orientation <= 8;
}

// The preview bytes that the maker note names: the block of tags 136 and 137 (relative to the
// TIFF header at `tiffHeader`), else the value of tag 2 or 128. Empty with kXpOk when none.
XpResult ReadPreviewBytes(XpAbstractFile& stream, int64_t tiffHeader, const XpTiffTagManager& tags,
                          std::vector<uint8_t>* bytes) {
    const XpTiffTagIFD* makerNote = tags.GetMakerNoteIfd();
    // No maker note is not an error here. The bytes stay empty, and both callers turn that into
    // kXpErrImageDecode.
    if (makerNote == nullptr) {
        return kXpOk;
    }
    int32_t offset = 0;
    int32_t length = 0;
    (void)XpTiffFindShortOrLongTag(*makerNote, kTagPreviewOffset, &offset, 0);
    (void)XpTiffFindShortOrLongTag(*makerNote, kTagPreviewLength, &length, 0);
    // Both the resize and the assign below can run out of memory; the catch turns that into a
    // result code.
    try {
        // A 0 in either value sends the search on to the value tags. Once both are set, a failure
        // is final and those tags are not tried.
        if (offset != 0 && length != 0) {
            const int64_t start = tiffHeader + static_cast<uint32_t>(offset);
            const int64_t count = static_cast<uint32_t>(length);
            // Tested before the resize, so a wrong length can't ask for more memory than the file
            // is long. With the header at 100, offset 500 and length 3000, the file must have at
            // least 3600 bytes.
            if (start + count > stream.GetSize()) {
                return kXpErrImageDecode;
            }
            bytes->resize(static_cast<size_t>(count));
            const XpResult seek = stream.Seek(start, kXpSeekBegin);
            return seek != kXpOk ? seek : stream.ReadExact(bytes->data(), count);
        }
        for (uint16_t tag : {kTagPreviewValue, kTagPreviewValueOther}) {
            const XpTiffTagDataBase* entry = makerNote->FindTag(tag, false);
            if (entry != nullptr && entry->GetDataSize() > 0) {
                const auto* data = static_cast<const uint8_t*>(entry->GetData());
                // The bytes are copied, so the later change to the first byte doesn't touch the
                // tag's own data.
                bytes->assign(data, data + entry->GetDataSize());
                return kXpOk;
            }
        }
    } catch (const std::bad_alloc&) {
        return kXpErrOutOfMemory;
    }
    return kXpOk;
}

}  // namespace

// The bytes 0x0B 0xB8 give 3000 in big-endian order and 47115 in little-endian order.
uint16_t XpMrwReadUInt16(const uint8_t* bytes, bool bigEndian) {
    return bigEndian ? static_cast<uint16_t>(bytes[0] << 8 | bytes[1])
                     : static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
}

uint32_t XpMrwReadUInt32(const uint8_t* bytes, bool bigEndian) {
    if (bigEndian) {
        // Each byte is widened before the shift; as a plain int, a first byte of 0x80 or more
        // shifted by 24 would not fit the signed type.
        return uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 |
               uint32_t(bytes[3]);
    }
    return uint32_t(bytes[3]) << 24 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[1]) << 8 |
           uint32_t(bytes[0]);
}

// Needs 8 readable bytes. The fourth one decides the order, "M" for big-endian and "I" for
// little-endian, and the outputs are written only when the id matches.
XpResult XpMrwReadHeader(const uint8_t* header, bool* bigEndian, uint32_t* length) {
    if (header[0] != 0 || header[1] != 'M' || header[2] != 'R' ||
        (header[3] != 'I' && header[3] != 'M')) {
        return kXpErrImageDecode;
    }
    *bigEndian = header[3] == 'M';
    *length = XpMrwReadUInt32(header + 4, *bigEndian);
    return kXpOk;
}

XpResult XpMrwGetImageSize(XpAbstractFile& stream, int64_t offset, int32_t* width,
                           int32_t* height) {
    Block prd;
    XpResult result = FindBlock(stream, offset, "PRD", &prd);
    if (result != kXpOk) {
        return result;
    }
    if (prd.length < kPrdMinimumLength) {
        return kXpErrImageDecode;
    }
    // The container header is read a second time because FindBlock hands back only a position and
    // a length, and the byte order is needed too.
    uint8_t header[8];
    uint8_t data[kPrdMinimumLength];
    result = stream.Seek(offset, kXpSeekBegin);
    if (result == kXpOk) {
        result = stream.ReadExact(header, 8);
    }
    if (result == kXpOk) {
        result = stream.Seek(prd.data, kXpSeekBegin);
    }
    if (result == kXpOk) {
        result = stream.ReadExact(data, kPrdMinimumLength);
    }
    if (result != kXpOk) {
        return result;
    }
    // Testing for "M" is enough, as FindBlock has already refused a header with anything but "M"
    // or "I" here. The height comes first, at byte 12, and the width follows at 14. Earlier
    // returns leave both outputs unwritten.
    const bool bigEndian = header[3] == 'M';
    *height = XpMrwReadUInt16(data + 12, bigEndian);
    *width = XpMrwReadUInt16(data + 14, bigEndian);
    return kXpOk;
}

XpImageIoMRW::~XpImageIoMRW() = default;

XpResult XpImageIoMRW::LocateExif(XpAbstractFile& stream, int64_t offset) {
    Block ttw;
    const XpResult result = FindBlock(stream, offset, "TTW", &ttw);
    if (result != kXpOk) {
        return result;
    }
    return stream.Seek(ttw.data, kXpSeekBegin);
}

XpResult XpImageIoMRW::GetImageSizeCore(XpAbstractFile& stream, int64_t offset,
                                        XpPointTemplate<int32_t>* size, bool asStored) {
    int32_t width = 0;
    int32_t height = 0;
    const XpResult result = XpMrwGetImageSize(stream, offset, &width, &height);
    if (result != kXpOk) {
        return result;
    }
    // The tags are read only for the size as shown. If they can't be read, the stored size is
    // returned without an error.
    if (!asStored) {
        const XpSharedPtr<XpTiffTagManager> tags = ReadExifTags(stream, offset);
        const XpTiffTagIFD* ifd0 = tags ? tags->GetIfd(0) : nullptr;
        if (ifd0 != nullptr && IsQuarterTurned(ifd0->FindShort(kTagOrientation, false, 0))) {
            std::swap(width, height);
        }
    }
    if (size != nullptr) {
        *size = XpPointTemplate<int32_t>(width, height);
    }
    return kXpOk;
}

std::unique_ptr<XpPixmapBase> XpImageIoMRW::DecodePreviewFromMemory(size_t size, uint8_t* buffer) {
    // This test must come before the write to buffer[0].
    if (size == 0 || buffer == nullptr) {
        result_ = kXpErrImageDecode;
        return nullptr;
    }
    // A JPEG begins with 0xFF 0xD8. The change stays in the caller's buffer, which the memory file
    // only borrows, so the buffer must outlive the decoding.
    buffer[0] = 0xFF;
    XpMemoryFile memory(buffer, static_cast<int64_t>(size), XpBufferOwnership::kBorrowed);
    XpImageIoJpeg jpeg;
    std::unique_ptr<XpPixmapBase> pixmap =
        jpeg.ReadReducedPixmap(memory, 0, 1, nullptr, true, true);
    result_ = jpeg.GetResult();
    return pixmap;
}

XpResult XpImageIoMRW::GetPreviewSizeFromMemory(size_t size, uint8_t* buffer,
                                                XpPointTemplate<int32_t>* stored) {
    if (size == 0 || buffer == nullptr) {
        return kXpErrImageDecode;
    }
    // Setting the byte again changes nothing, so this call and DecodePreviewFromMemory can share
    // one buffer in either order.
    buffer[0] = 0xFF;
    XpMemoryFile memory(buffer, static_cast<int64_t>(size), XpBufferOwnership::kBorrowed);
    XpImageIoJpeg jpeg;
    return jpeg.GetStoredImageSize(memory, 0, stored);
}

std::unique_ptr<XpPixmapBase> XpImageIoMRW::DecodePreview(XpAbstractFile& stream, int64_t offset,
                                                          int* orientation, bool convertToSrgb) {
    int ignored = 0;
    int& orientationOut = orientation != nullptr ? *orientation : ignored;
    orientationOut = 0;
    result_ = LocateExif(stream, offset);
    if (result_ != kXpOk) {
        return nullptr;
    }
    // Set in advance for the two returns below that name no code: unreadable tags and an empty
    // preview.
    result_ = kXpErrImageDecode;
    // The position has to be taken before the tags are read, because reading moves the stream and
    // ReadPreviewBytes needs the start of the header.
    const int64_t tiffHeader = stream.Tell();
    XpTiffTagManager tags;
    if (!tags.Read(stream, kXpMakerNoteIfdWithHeader) || tags.GetIfd(0) == nullptr) {
        return nullptr;
    }
    const bool adobeRgb = tags.GetIccDescription();
    orientationOut = tags.GetIfd(0)->FindShort(kTagOrientation, false, 0);
    std::vector<uint8_t> bytes;
    // The result is kept apart from result_, since kXpOk with no bytes must still end as
    // kXpErrImageDecode.
    const XpResult read = ReadPreviewBytes(stream, tiffHeader, tags, &bytes);
    if (read != kXpOk) {
        result_ = read;
        return nullptr;
    }
    if (bytes.empty()) {
        return nullptr;
    }
    std::unique_ptr<XpPixmapBase> preview = DecodePreviewFromMemory(bytes.size(), bytes.data());
    if (preview == nullptr) {
        return nullptr;
    }
    int32_t rawWidth = 0;
    int32_t rawHeight = 0;
    // An unreadable raw size doesn't end the decoding; it is passed on as 0 x 0.
    if (XpMrwGetImageSize(stream, offset, &rawWidth, &rawHeight) != kXpOk) {
        rawWidth = 0;
        rawHeight = 0;
    }
    result_ = XpRawFinishPreview(*preview, adobeRgb, convertToSrgb, rawWidth, rawHeight);
    return result_ == kXpOk ? std::move(preview) : nullptr;
}

XpResult XpImageIoMRW::GetPreviewSizeFromPath(const XpStringT& path,
                                              XpPointTemplate<int32_t>* size) {
    XpFile file(path);
    XpResult result = file.Open(kXpFileRead);
    if (result != kXpOk) {
        return result;
    }
    // From here on there is no early return, so the file is closed on every path and the first
    // failure is kept in result.
    result = LocateExif(file, 0);
    if (result == kXpOk) {
        const int64_t tiffHeader = file.Tell();
        XpTiffTagManager tags;
        std::vector<uint8_t> bytes;
        // The && looks at IFD0 only after a successful read, and the preview bytes are fetched
        // only when both tests pass.
        result = tags.Read(file, kXpMakerNoteIfdWithHeader) && tags.GetIfd(0) != nullptr
                     ? ReadPreviewBytes(file, tiffHeader, tags, &bytes)
                     : kXpErrImageDecode;
        XpPointTemplate<int32_t> stored;
        if (result == kXpOk) {
            result = bytes.empty() ? kXpErrImageDecode
                                   : GetPreviewSizeFromMemory(bytes.size(), bytes.data(), &stored);
        }
        if (result == kXpOk) {
            if (IsQuarterTurned(tags.GetIfd(0)->FindShort(kTagOrientation, false, 0))) {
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
