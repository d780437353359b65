// Pixmaps and planes: every picture held in memory is one block of pixel memory
// described by four plane slots (unused slots are empty planes). Rows run top-down;
// pixel (x, y) of a plane starts at data + y * rowBytes + x * bytesPerPixel.
// A pixmap is not locked: it may be created on one thread and used on another, and
// whoever shares one between threads guards it.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/XpResult.h"

// Pixel types: one unsigned byte per channel, memory order as named.
// Channel mask bits: 1 blue, 2 green, 4 red, 8 alpha, 16 Y, 32 Cb, 64 Cr.
struct XpPixelBGR {
    static constexpr int kBytes = 3, kBitsPerPixel = 24, kChannels = 3, kChannelMask = 7;
};
struct XpPixelBGRA {
    static constexpr int kBytes = 4, kBitsPerPixel = 32, kChannels = 4, kChannelMask = 15;
};
struct XpPixelYCbCr {
    static constexpr int kBytes = 3, kBitsPerPixel = 24, kChannels = 3, kChannelMask = 112;
};
struct XpPixelY {
    static constexpr int kBytes = 1, kBitsPerPixel = 8, kChannels = 1, kChannelMask = 16;
};
struct XpPixelCb {
    static constexpr int kBytes = 1, kBitsPerPixel = 8, kChannels = 1, kChannelMask = 32;
};
struct XpPixelCr {
    static constexpr int kBytes = 1, kBitsPerPixel = 8, kChannels = 1, kChannelMask = 64;
};
// An empty plane: no bytes, width, height and row bytes 0 for every pixmap size.
struct XpPixelNull {
    static constexpr int kBytes = 0, kBitsPerPixel = 8, kChannels = 1, kChannelMask = 0;
};

// Compile-time description of one plane. RowAlignMask 3 pads each row to a multiple
// of 4 bytes, 0 leaves rows unpadded; the plane is the pixmap size shifted right by
// XShift and YShift (an empty plane uses 32 for both).
template <typename Pixel, int RowAlignMask, int XShift, int YShift>
struct XpPlaneDesc {
    using PixelType = Pixel;
    static constexpr bool kEmpty = Pixel::kBytes == 0;
    static constexpr int64_t Width(int64_t pixmapWidth) {
        return kEmpty ? 0 : pixmapWidth >> XShift;
    }
    static constexpr int64_t Height(int64_t pixmapHeight) {
        return kEmpty ? 0 : pixmapHeight >> YShift;
    }
    static constexpr int64_t RowBytes(int64_t pixmapWidth) {
        return (Width(pixmapWidth) * Pixel::kBytes + RowAlignMask) & ~int64_t{RowAlignMask};
    }
};
using XpPlaneDescNull = XpPlaneDesc<XpPixelNull, 0, 32, 32>;

// The descriptor of one plane. It does not own the memory it points into.
class XpPlaneBase {
  public:
    virtual int GetBitsPerPixel() const = 0;
    virtual int GetBitsPerChannel() const = 0;
    virtual int GetChannelCount() const = 0;
    virtual int GetRowBytes() const = 0;
    virtual int GetChannelMask() const = 0;
    virtual ~XpPlaneBase() = default;

    uint8_t* Row(int y) const { return data + static_cast<int64_t>(y) * rowBytes; }

    uint8_t* data = nullptr;  // first byte of the top row
    int32_t width = 0;        // pixels per row
    int32_t height = 0;       // rows
    int32_t rowBytes = 0;     // distance from one row to the next
};

template <typename Desc>
class XpPlane final : public XpPlaneBase {
  public:
    using Pixel = typename Desc::PixelType;
    int GetBitsPerPixel() const override { return Pixel::kBitsPerPixel; }
    int GetBitsPerChannel() const override { return 8; }
    int GetChannelCount() const override { return Pixel::kChannels; }
    int GetRowBytes() const override { return rowBytes; }
    int GetChannelMask() const override { return Pixel::kChannelMask; }
};

// Stand-in for the bitmap handle of a device-independent bitmap: a process-unique
// nonzero id of one allocation made with a handle, 0 for none.
using XpBitmapHandle = uintptr_t;

// The 40-byte bitmap info header (no colour table) that describes the memory of the
// bitmap allocators; biHeight is negative because the rows are top-down.
struct XpBitmapInfoHeader {
    uint32_t biSize = 40;
    int32_t biWidth = 0;
    int32_t biHeight = 0;
    uint16_t biPlanes = 1;
    uint16_t biBitCount = 0;
    uint32_t biCompression = 0;  // BI_RGB
    uint32_t biSizeImage = 0;
    int32_t biXPelsPerMeter = 0;
    int32_t biYPelsPerMeter = 0;
    uint32_t biClrUsed = 0;
    uint32_t biClrImportant = 0;
};
static_assert(sizeof(XpBitmapInfoHeader) == 40);

// Memory in bitmap layout: rows of ((width * bitCount + 31) / 32) * 4 bytes. With the
// handle flag the allocation also carries an XpBitmapHandle id.
class XpBitmapAllocator {
  public:
    XpBitmapAllocator(int bitCount, int withHandle);
    virtual ~XpBitmapAllocator();
    XpBitmapAllocator(const XpBitmapAllocator&) = delete;
    XpBitmapAllocator& operator=(const XpBitmapAllocator&) = delete;

    static constexpr bool kBitmapLayout = true;

    // First allocation hook: always null, so that Create falls through to Allocate.
    uint8_t* AllocateNone(int bytes) const;
    // Releases earlier memory, fills the header and allocates; null on failure
    // (also when the size does not fit the header's 32-bit fields).
    uint8_t* Allocate(int width, int height, int rowBytes);
    void Free();
    XpBitmapHandle GetBitmapHandle() const { return handle_; }
    const XpBitmapInfoHeader* GetBitmapInfo() const { return &header_; }

  private:
    XpBitmapHandle handle_ = 0;
    XpBitmapInfoHeader header_;
    uint8_t* memory_ = nullptr;  // owned; released by Free
    int32_t withHandle_;
};

class XpBitmapAllocator24 final : public XpBitmapAllocator {
  public:
    XpBitmapAllocator24() : XpBitmapAllocator(24, 1) {}
};
class XpBitmapAllocator32 final : public XpBitmapAllocator {
  public:
    XpBitmapAllocator32() : XpBitmapAllocator(32, 1) {}
};
class XpBitmapAllocator24NoHandle final : public XpBitmapAllocator {
  public:
    XpBitmapAllocator24NoHandle() : XpBitmapAllocator(24, 0) {}
};
class XpBitmapAllocator32NoHandle final : public XpBitmapAllocator {
  public:
    XpBitmapAllocator32NoHandle() : XpBitmapAllocator(32, 0) {}
};

// Plain heap memory for all planes at once; carries no state.
class XpDefaultAllocator {
  public:
    static constexpr bool kBitmapLayout = false;
    static uint8_t* Allocate(int64_t bytes);
    static void Free(uint8_t* memory);
};

// The fields and operations common to every pixmap class.
class XpPixmapBase {
  public:
    virtual ~XpPixmapBase() = default;
    // Drops the current contents, then allocates width x height pixels (not
    // initialised). 0x8401 when the memory cannot be had; the pixmap is then empty.
    [[nodiscard]] virtual XpResult Create(int width, int height) = 0;
    virtual void Free() = 0;
    // A pixmap of the same class holding a copy of the pixels; null when it cannot
    // be allocated; an empty pixmap when this one is empty.
    virtual std::unique_ptr<XpPixmapBase> Clone() const = 0;
    // A pixmap of the same class and size whose pixels are not set, its memory mapped at once
    // (XpPrefaultMemory), for a result written whole or copied in; null when it cannot be
    // allocated or this one is empty.
    virtual std::unique_ptr<XpPixmapBase> CreateBlank() const = 0;
    virtual int GetPlaneCount() const = 0;
    // Plane descriptor 0..3; null while the pixmap is empty or for another index.
    virtual XpPlaneBase* GetPlane(int index) const = 0;
    // The four plane queries require a created pixmap.
    virtual int GetPlaneBitsPerPixel(int index) const;
    virtual int GetPlaneBitsPerChannel(int index) const;
    virtual int GetPlaneChannelCount(int index) const;
    virtual int GetPlaneChannelMask(int index) const;
    virtual XpBitmapHandle GetBitmapHandle() const = 0;
    // The header of the bitmap allocators; null for plain heap pixmaps.
    virtual const XpBitmapInfoHeader* GetBitmapInfo() const = 0;

    uint8_t* GetPixelMemory() const { return pixels_; }
    int32_t GetByteCount() const { return byteCount_; }
    int32_t GetWidth() const { return width_; }
    int32_t GetHeight() const { return height_; }
    bool IsEmpty() const { return pixels_ == nullptr; }

  protected:
    uint8_t* pixels_ = nullptr;  // the one block of all planes, owned through the allocator
    int32_t byteCount_ = 0;
    int32_t width_ = 0;
    int32_t height_ = 0;
};

template <typename A, typename P0, typename P1, typename P2, typename P3>
struct XpPixmapDesc {
    using Allocator = A;
    using Plane0 = P0;
    using Plane1 = P1;
    using Plane2 = P2;
    using Plane3 = P3;
};

template <typename Desc>
class XpPixmap final : public XpPixmapBase {
  public:
    XpPixmap() = default;
    ~XpPixmap() override;
    XpPixmap(const XpPixmap&) = delete;
    XpPixmap& operator=(const XpPixmap&) = delete;

    [[nodiscard]] XpResult Create(int width, int height) override;
    void Free() override;
    std::unique_ptr<XpPixmapBase> Clone() const override;
    std::unique_ptr<XpPixmapBase> CreateBlank() const override;
    int GetPlaneCount() const override;
    XpPlaneBase* GetPlane(int index) const override;
    XpBitmapHandle GetBitmapHandle() const override;
    const XpBitmapInfoHeader* GetBitmapInfo() const override;

  private:
    typename Desc::Allocator allocator_;
    std::unique_ptr<XpPlaneBase> planes_[4];
};

using XpPlaneDescBgr24 = XpPlaneDesc<XpPixelBGR, 3, 0, 0>;
using XpPlaneDescBgra32 = XpPlaneDesc<XpPixelBGRA, 3, 0, 0>;

using XpPixmapDescBgr24 = XpPixmapDesc<XpBitmapAllocator24, XpPlaneDescBgr24, XpPlaneDescNull,
                                       XpPlaneDescNull, XpPlaneDescNull>;
using XpPixmapDescBgra32 = XpPixmapDesc<XpBitmapAllocator32, XpPlaneDescBgra32, XpPlaneDescNull,
                                        XpPlaneDescNull, XpPlaneDescNull>;
using XpPixmapDescBgr24NoHandle = XpPixmapDesc<XpBitmapAllocator24NoHandle, XpPlaneDescBgr24,
                                               XpPlaneDescNull, XpPlaneDescNull, XpPlaneDescNull>;
using XpPixmapDescBgraHeap = XpPixmapDesc<XpDefaultAllocator, XpPlaneDesc<XpPixelBGRA, 0, 0, 0>,
                                          XpPlaneDescNull, XpPlaneDescNull, XpPlaneDescNull>;
using XpPixmapDescYCbCrHeap = XpPixmapDesc<XpDefaultAllocator, XpPlaneDesc<XpPixelYCbCr, 0, 0, 0>,
                                           XpPlaneDescNull, XpPlaneDescNull, XpPlaneDescNull>;
using XpPixmapDescYCbCr420 =
    XpPixmapDesc<XpDefaultAllocator, XpPlaneDesc<XpPixelY, 0, 0, 0>,
                 XpPlaneDesc<XpPixelCb, 0, 1, 1>, XpPlaneDesc<XpPixelCr, 0, 1, 1>, XpPlaneDescNull>;

// 24-bit BGR, rows padded to 4 bytes, with a bitmap handle id.
using XpPixmapBgr24 = XpPixmap<XpPixmapDescBgr24>;
// 32-bit BGRA with a bitmap handle id.
using XpPixmapBgra32 = XpPixmap<XpPixmapDescBgra32>;
// 24-bit BGR in bitmap layout without a handle: the usual class of decoded pictures.
using XpPixmapBgr24NoHandle = XpPixmap<XpPixmapDescBgr24NoHandle>;
// 32-bit BGRA, unpadded, plain heap.
using XpPixmapBgraHeap = XpPixmap<XpPixmapDescBgraHeap>;
// Interleaved Y, Cb, Cr, unpadded, plain heap.
using XpPixmapYCbCrHeap = XpPixmap<XpPixmapDescYCbCrHeap>;
// Planar Y, then Cb and Cr halved both ways (rounded down), one after another.
using XpPixmapYCbCr420 = XpPixmap<XpPixmapDescYCbCr420>;

extern template class XpPixmap<XpPixmapDescBgr24>;
extern template class XpPixmap<XpPixmapDescBgra32>;
extern template class XpPixmap<XpPixmapDescBgr24NoHandle>;
extern template class XpPixmap<XpPixmapDescBgraHeap>;
extern template class XpPixmap<XpPixmapDescYCbCrHeap>;
extern template class XpPixmap<XpPixmapDescYCbCr420>;
