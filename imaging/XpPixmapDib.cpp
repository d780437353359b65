/*
 * Turns bottom-up 24-bit and 32-bit bitmaps into pixmaps that own a copy of the pixels. A resource
 * name becomes a path, the file at that path is mapped, and the mapped bytes go through the same
 * decoder that serves callers with bytes in memory. Failures at each stage come back as null.
 */
#include "imaging/XpPixmapDib.h"

#include <cstring>

#include "platform/XpMemoryMappedFile.h"

namespace {

// Built byte by byte, so the read is little-endian on every host and needs no alignment; the info
// header starts at offset 14 when a file header precedes it.
uint32_t U32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}
uint16_t U16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

constexpr uint32_t kBiBitfields = 3;

}  // namespace

std::unique_ptr<XpPixmapBase> XpPixmapFromDib(const void* bytes, unsigned size) {
    if (bytes == nullptr || size < 40) {
        return nullptr;
    }
    const auto* p = static_cast<const uint8_t*>(bytes);
    uint64_t available = size;
    if (U16(p) == 0x4D42) {  // "BM": skip the file header
        if (available < 14 + 40) {
            return nullptr;
        }
        p += 14;
        available -= 14;
    }
    const uint32_t headerSize = U32(p);
    // Read as signed, so a negative height, which marks a top-down bitmap, fails the test below.
    const int64_t width = static_cast<int32_t>(U32(p + 4));
    const int64_t height = static_cast<int32_t>(U32(p + 8));
    const uint16_t bitCount = U16(p + 14);
    const uint32_t compression = U32(p + 16);
    if (headerSize < 40 || width <= 0 || height <= 0 || bitCount == 0) {
        return nullptr;
    }
    // Sizes in 64 bits, so that a hostile header cannot wrap them past the checks.
    const uint64_t rowBytes = static_cast<uint64_t>((width * bitCount + 31) / 32) * 4;
    // With a 40-byte header the masks follow it, giving 40 + 12 = 52; a larger header is skipped
    // by its own size alone.
    const uint64_t bitsOffset =
        uint64_t{headerSize} + (headerSize == 40 && compression == kBiBitfields ? 12 : 0);
    // The offset is tested first, because the unsigned subtraction would wrap if it exceeded the
    // available bytes.
    if (bitsOffset > available ||
        rowBytes * static_cast<uint64_t>(height) > available - bitsOffset) {
        return nullptr;
    }
    std::unique_ptr<XpPixmapBase> pixmap;
    if (bitCount == 24) {
        pixmap = std::make_unique<XpPixmapBgr24>();
    } else if (bitCount == 32) {
        pixmap = std::make_unique<XpPixmapBgra32>();
    } else {
        return nullptr;
    }
    if (pixmap->Create(static_cast<int>(width), static_cast<int>(height)) != kXpOk) {
        return nullptr;
    }
    const XpPlaneBase& plane = *pixmap->GetPlane(0);
    const uint8_t* bits = p + bitsOffset;
    for (int64_t i = 0; i < height; ++i) {  // bitmap rows run bottom-up
        std::memcpy(plane.Row(static_cast<int>(height - 1 - i)), bits + i * rowBytes, rowBytes);
    }
    return pixmap;
}

std::unique_ptr<XpPixmapBase> XpPixmapLoadFromFile(const XpStringT& path) {
    XpMemoryMappedFile file;
    if (file.Open(path, 0, 0, kXpMapShared, 0, 0) != kXpOk) {
        return nullptr;
    }
    XpMemoryMappedFile::View view;
    std::unique_ptr<XpPixmapBase> pixmap;
    // The size limit keeps the cast to unsigned from truncating the length.
    if (file.MapView(view) == kXpOk && view.GetAddress() != nullptr &&
        view.GetSize() <= 0xFFFFFFFFu) {
        pixmap = XpPixmapFromDib(view.GetAddress(), static_cast<unsigned>(view.GetSize()));
    }
    (void)file.Close();
    return pixmap;
}

std::unique_ptr<XpPixmapBase> XpPixmapLoadFromResource(const XpStringT& resourceFolder,
                                                       const XpStringT& name) {
    if (name.IsEmpty() || name.FindChar(u'/') >= 0) {
        return nullptr;
    }
    XpStringT path = resourceFolder;
    path += u"/bitmaps/";
    path += name;
    // A dot anywhere counts as an extension: "arrow" becomes "arrow.bmp", while "arrow.v2" stays
    // as it is.
    if (name.FindChar(u'.') < 0) {
        path += u".bmp";
    }
    return XpPixmapLoadFromFile(path);
}
