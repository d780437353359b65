/*
 * Builds a pixmap as one memory block with four plane descriptors pointing into it. Create works
 * out the sizes from the compile-time descriptor, gets the block from the allocator and fills the
 * planes; Free undoes all of that, and Clone and CreateBlank go through Create on a new object. A
 * bitmap allocator is an object that remembers its block, header and id, while the heap allocator
 * has only static functions, so there pixels_ is the sole record of the block.
 */
#include "imaging/XpPixmap.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/XpMemoryPrefault.h"

namespace {

// Sizes are worked out in 64 bits; a block must fit the 32-bit byte count.
constexpr int64_t kMaxBlockBytes = std::numeric_limits<int32_t>::max();

// Counting starts at 1 because 0 means no handle. Relaxed order is enough: only the uniqueness of
// the number matters, and no other data is published through it.
XpBitmapHandle NextBitmapHandle() {
    static std::atomic<XpBitmapHandle> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

// Derives the descriptor from the pixmap size, not the plane size. For a 5 x 3 pixmap in 4:2:0 the
// Cb plane becomes 2 x 1 with 2 bytes per row; an empty plane gets zeros.
template <typename PlaneDesc>
void SetPlane(std::unique_ptr<XpPlaneBase>& slot, uint8_t* data, int width, int height) {
    auto plane = std::make_unique<XpPlane<PlaneDesc>>();
    plane->data = data;
    plane->width = static_cast<int32_t>(PlaneDesc::Width(width));
    plane->height = static_cast<int32_t>(PlaneDesc::Height(height));
    plane->rowBytes = static_cast<int32_t>(PlaneDesc::RowBytes(width));
    slot = std::move(plane);
}

template <typename PlaneDesc>
int64_t PlaneBytes(int width, int height) {
    return PlaneDesc::RowBytes(width) * PlaneDesc::Height(height);
}

}  // namespace

// --- XpBitmapAllocator ---

XpBitmapAllocator::XpBitmapAllocator(int bitCount, int withHandle) : withHandle_(withHandle) {
    header_.biBitCount = static_cast<uint16_t>(bitCount);
}

XpBitmapAllocator::~XpBitmapAllocator() {
    Free();
}

uint8_t* XpBitmapAllocator::AllocateNone(int /*bytes*/) const {
    return nullptr;
}

uint8_t* XpBitmapAllocator::Allocate(int width, int height, int /*rowBytes*/) {
    Free();
    // Widened before the sign change, because the lowest int has no positive counterpart in 32
    // bits.
    const int64_t rows = height < 0 ? -int64_t{height} : int64_t{height};
    // Rows are rounded up to whole 32-bit words: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32
    // = 4 words, so 16 bytes per row and 48 bytes for 3 rows.
    const int64_t image = ((int64_t{width} * header_.biBitCount + 31) / 32) * rows * 4;
    if (width <= 0 || rows == 0 || image > kMaxBlockBytes) {
        return nullptr;
    }
    header_.biWidth = width;
    header_.biHeight = static_cast<int32_t>(-rows);
    header_.biSizeImage = static_cast<uint32_t>(image);
    memory_ = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(image)));
    // The id is given only once memory exists, so a nonzero handle implies a live block.
    if (memory_ != nullptr && withHandle_ != 0) {
        handle_ = NextBitmapHandle();
    }
    return memory_;
}

void XpBitmapAllocator::Free() {
    // std::free accepts null, so Free may run repeatedly, as it does from Allocate and then the
    // destructor.
    std::free(memory_);
    memory_ = nullptr;
    handle_ = 0;
}

// --- XpDefaultAllocator ---

uint8_t* XpDefaultAllocator::Allocate(int64_t bytes) {
    // Zero is refused here because malloc(0) may return either null or a pointer that must not be
    // used.
    if (bytes <= 0 || bytes > kMaxBlockBytes) {
        return nullptr;
    }
    return static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
}

void XpDefaultAllocator::Free(uint8_t* memory) {
    std::free(memory);
}

// --- XpPixmapBase ---

int XpPixmapBase::GetPlaneBitsPerPixel(int index) const {
    // The result of GetPlane is used unchecked, so index must be 0..3. An unused slot of a created
    // pixmap still answers, with 8 bits per pixel and mask 0.
    return GetPlane(index)->GetBitsPerPixel();
}
int XpPixmapBase::GetPlaneBitsPerChannel(int index) const {
    return GetPlane(index)->GetBitsPerChannel();
}
int XpPixmapBase::GetPlaneChannelCount(int index) const {
    return GetPlane(index)->GetChannelCount();
}
int XpPixmapBase::GetPlaneChannelMask(int index) const {
    return GetPlane(index)->GetChannelMask();
}

// --- XpPixmap ---

template <typename Desc>
XpPixmap<Desc>::~XpPixmap() {
    Free();
}

template <typename Desc>
XpResult XpPixmap<Desc>::Create(int width, int height) {
    using A = typename Desc::Allocator;
    // Free also clears the size fields, so each failure return below leaves a consistent empty
    // pixmap.
    Free();
    if (width <= 0 || height <= 0) {
        return kXpErrOutOfMemory;
    }
    uint8_t* memory = nullptr;
    int64_t total = 0;
    int64_t offset1 = 0;
    int64_t offset2 = 0;
    if constexpr (A::kBitmapLayout) {
        // This padding must agree with XpBitmapAllocator::Allocate, which sizes the block itself.
        // For 5 BGR pixels both give 16 bytes: (15 + 3) & ~3 here, 4 words there.
        const int64_t rowBytes = Desc::Plane0::RowBytes(width);
        total = rowBytes * height;
        if (total > kMaxBlockBytes) {
            return kXpErrOutOfMemory;
        }
        memory = allocator_.AllocateNone(static_cast<int>(total));
        if (memory == nullptr) {
            memory = allocator_.Allocate(width, height, static_cast<int>(rowBytes));
        }
        offset1 = offset2 = total;
    } else {
        const int64_t bytes0 = PlaneBytes<typename Desc::Plane0>(width, height);
        const int64_t bytes1 = PlaneBytes<typename Desc::Plane1>(width, height);
        const int64_t bytes2 = PlaneBytes<typename Desc::Plane2>(width, height);
        const int64_t bytes3 = PlaneBytes<typename Desc::Plane3>(width, height);
        // The upper limit is tested in XpDefaultAllocator::Allocate, so a total that passes also
        // fits the 32-bit byteCount_ below. A 5 x 3 pixmap in 4:2:0 needs 15 + 2 + 2 = 19 bytes,
        // with Cb at offset 15 and Cr at 17.
        total = bytes0 + bytes1 + bytes2 + bytes3;
        offset1 = bytes0;
        offset2 = bytes0 + bytes1;
        memory = A::Allocate(total);
    }
    if (memory == nullptr) {
        return kXpErrOutOfMemory;
    }
    // Planes lie one after another; empty planes point just past the block.
    SetPlane<typename Desc::Plane0>(planes_[0], memory, width, height);
    SetPlane<typename Desc::Plane1>(planes_[1], memory + (Desc::Plane1::kEmpty ? total : offset1),
                                    width, height);
    SetPlane<typename Desc::Plane2>(planes_[2], memory + (Desc::Plane2::kEmpty ? total : offset2),
                                    width, height);
    SetPlane<typename Desc::Plane3>(planes_[3], memory + total, width, height);
    pixels_ = memory;
    width_ = width;
    byteCount_ = static_cast<int32_t>(total);
    height_ = height;
    return kXpOk;
}

template <typename Desc>
void XpPixmap<Desc>::Free() {
    using A = typename Desc::Allocator;
    if constexpr (A::kBitmapLayout) {
        allocator_.Free();
    } else {
        A::Free(pixels_);
    }
    // Only the descriptors are deleted here, as planes own no pixels. Plane pointers handed out by
    // GetPlane dangle from now on.
    for (auto& plane : planes_) {
        plane.reset();
    }
    pixels_ = nullptr;
    byteCount_ = 0;
    width_ = 0;
    height_ = 0;
}

template <typename Desc>
std::unique_ptr<XpPixmapBase> XpPixmap<Desc>::Clone() const {
    auto copy = std::make_unique<XpPixmap<Desc>>();
    if (IsEmpty()) {
        return copy;
    }
    if (copy->Create(width_, height_) != kXpOk) {
        return nullptr;
    }
    // One copy covers all planes and row padding, because the same descriptor and size give the
    // same layout.
    std::memcpy(copy->pixels_, pixels_, static_cast<size_t>(byteCount_));
    return copy;
}

template <typename Desc>
std::unique_ptr<XpPixmapBase> XpPixmap<Desc>::CreateBlank() const {
    auto blank = std::make_unique<XpPixmap<Desc>>();
    if (IsEmpty() || blank->Create(width_, height_) != kXpOk) {
        return nullptr;
    }
    XpPrefaultMemory(blank->pixels_, static_cast<size_t>(blank->byteCount_));
    return blank;
}

template <typename Desc>
int XpPixmap<Desc>::GetPlaneCount() const {
    // Counted from the descriptor alone, so an empty pixmap reports its planes too: 1 for BGR, 3
    // for 4:2:0.
    return (Desc::Plane0::kEmpty ? 0 : 1) + (Desc::Plane1::kEmpty ? 0 : 1) +
           (Desc::Plane2::kEmpty ? 0 : 1) + (Desc::Plane3::kEmpty ? 0 : 1);
}

template <typename Desc>
XpPlaneBase* XpPixmap<Desc>::GetPlane(int index) const {
    if (index < 0 || index > 3) {
        return nullptr;
    }
    return planes_[index].get();
}

template <typename Desc>
XpBitmapHandle XpPixmap<Desc>::GetBitmapHandle() const {
    if constexpr (Desc::Allocator::kBitmapLayout) {
        return allocator_.GetBitmapHandle();
    } else {
        return 0;
    }
}

template <typename Desc>
const XpBitmapInfoHeader* XpPixmap<Desc>::GetBitmapInfo() const {
    if constexpr (Desc::Allocator::kBitmapLayout) {
        return allocator_.GetBitmapInfo();
    } else {
        return nullptr;
    }
}

// The templates are defined in this file and declared extern in the header. A new descriptor used
// elsewhere needs an instantiation here, or its users will not link.
template class XpPixmap<XpPixmapDescBgr24>;
template class XpPixmap<XpPixmapDescBgra32>;
template class XpPixmap<XpPixmapDescBgr24NoHandle>;
template class XpPixmap<XpPixmapDescBgraHeap>;
template class XpPixmap<XpPixmapDescYCbCrHeap>;
template class XpPixmap<XpPixmapDescYCbCr420>;
