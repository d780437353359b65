/*
 * Takes the pixmap classes through creation, copying and release and checks the bookkeeping at
 * each stage. A successful Create fixes the size, row length and plane pointers, and for the
 * bitmap classes a header and perhaps a handle as well; Free or a failing Create must bring the
 * object back to its empty state. A table of hand-computed layouts drives one parameterised test
 * for the single-plane classes, while the planar class, the header, failures, replacement and
 * copies have tests of their own. Writes across whole blocks back up the reported byte counts.
 */
#include "imaging/XpPixmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <typeinfo>
#include <utility>

namespace {

// One row of the layout table. Rows of the 24-bit BGR classes are padded to a multiple of 4 bytes,
// so 5 pixels take 15 bytes, rounded up to 16, and 3 rows take 48. The YCbCr heap class packs its
// rows, so the same size there gives 15 and 45. The mask holds one bit per channel: 7 is 1 + 2 +
// 4, 15 adds 8 for the fourth channel, and 112 is 16 + 32 + 64.
struct LayoutCase {
    const char* name;
    std::function<std::unique_ptr<XpPixmapBase>()> make;
    int width, height;
    int rowBytes, byteCount, bitsPerPixel, channels, mask;
};

class PixmapLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(PixmapLayout, RowsAndBlockFollowTheClassLayout) {
    const LayoutCase& c = GetParam();
    auto pixmap = c.make();
    ASSERT_EQ(pixmap->Create(c.width, c.height), kXpOk);
    XpPlaneBase* plane = pixmap->GetPlane(0);
    // Stops here on null, because the checks below dereference the plane.
    ASSERT_NE(plane, nullptr);
    EXPECT_EQ(plane->data, pixmap->GetPixelMemory());
    EXPECT_EQ(plane->width, c.width);
    EXPECT_EQ(plane->height, c.height);
    EXPECT_EQ(plane->GetRowBytes(), c.rowBytes);
    EXPECT_EQ(pixmap->GetByteCount(), c.byteCount);
    EXPECT_EQ(pixmap->GetPlaneBitsPerPixel(0), c.bitsPerPixel);
    EXPECT_EQ(pixmap->GetPlaneBitsPerChannel(0), 8);
    EXPECT_EQ(pixmap->GetPlaneChannelCount(0), c.channels);
    EXPECT_EQ(pixmap->GetPlaneChannelMask(0), c.mask);
    EXPECT_EQ(pixmap->GetPlaneCount(), 1);
    // The empty planes point just past the block and report nothing.
    for (int i = 1; i < 4; ++i) {
        EXPECT_EQ(pixmap->GetPlane(i)->data, pixmap->GetPixelMemory() + c.byteCount);
        EXPECT_EQ(pixmap->GetPlane(i)->width, 0);
        EXPECT_EQ(pixmap->GetPlane(i)->GetRowBytes(), 0);
        EXPECT_EQ(pixmap->GetPlaneChannelMask(i), 0);
    }
    // Every byte of the block is writable (the sanitizer catches a short block).
    std::memset(pixmap->GetPixelMemory(), 0xA5, static_cast<size_t>(pixmap->GetByteCount()));
}

// The table holds factories rather than pixmaps: gtest needs copyable parameters, which a
// unique_ptr is not, and each test gets a fresh object this way.
template <typename T>
std::function<std::unique_ptr<XpPixmapBase>()> Make() {
    return [] { return std::make_unique<T>(); };
}

// The name becomes the test suffix, so it must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Classes, PixmapLayout,
    ::testing::Values(
        LayoutCase{"Bgr24W1", Make<XpPixmapBgr24>(), 1, 3, 4, 12, 24, 3, 7},
        LayoutCase{"Bgr24W5", Make<XpPixmapBgr24>(), 5, 3, 16, 48, 24, 3, 7},
        LayoutCase{"NoHandleW5", Make<XpPixmapBgr24NoHandle>(), 5, 2, 16, 32, 24, 3, 7},
        LayoutCase{"NoHandleW4", Make<XpPixmapBgr24NoHandle>(), 4, 1, 12, 12, 24, 3, 7},
        LayoutCase{"Bgra32W5", Make<XpPixmapBgra32>(), 5, 3, 20, 60, 32, 4, 15},
        LayoutCase{"BgraHeapW5", Make<XpPixmapBgraHeap>(), 5, 3, 20, 60, 32, 4, 15},
        LayoutCase{"YCbCrHeapW5", Make<XpPixmapYCbCrHeap>(), 5, 3, 15, 45, 24, 3, 112}),
    [](const auto& info) { return info.param.name; });

// At 5 x 3 the luma plane takes 5 * 3 = 15 bytes without row padding. Chroma sizes are halved and
// rounded down, 5 / 2 = 2 by 3 / 2 = 1, so each chroma plane takes 2 bytes.
TEST(Pixmap, YCbCr420PlanesFollowOneAnotherWithHalvedChroma) {
    XpPixmapYCbCr420 pixmap;
    ASSERT_EQ(pixmap.Create(5, 3), kXpOk);
    EXPECT_EQ(pixmap.GetPlaneCount(), 3);
    EXPECT_EQ(pixmap.GetByteCount(), 15 + 2 + 2);
    uint8_t* base = pixmap.GetPixelMemory();
    struct Expect {
        int index, offset, width, height, rowBytes, mask;
    };
    // Each offset is the sum of the planes before it: 0, 15, 15 + 2 = 17 and 17 + 2 = 19. The last
    // one is the end of the block, where the unused fourth plane points.
    for (const Expect& e : {Expect{0, 0, 5, 3, 5, 16}, Expect{1, 15, 2, 1, 2, 32},
                            Expect{2, 17, 2, 1, 2, 64}, Expect{3, 19, 0, 0, 0, 0}}) {
        SCOPED_TRACE(e.index);
        XpPlaneBase* plane = pixmap.GetPlane(e.index);
        EXPECT_EQ(plane->data - base, e.offset);
        EXPECT_EQ(plane->width, e.width);
        EXPECT_EQ(plane->height, e.height);
        EXPECT_EQ(plane->rowBytes, e.rowBytes);
        EXPECT_EQ(pixmap.GetPlaneChannelMask(e.index), e.mask);
    }
    // The planar class has no bitmap form, so it offers neither header nor handle.
    EXPECT_EQ(pixmap.GetBitmapInfo(), nullptr);
    EXPECT_EQ(pixmap.GetBitmapHandle(), 0u);
}

TEST(Pixmap, BitmapHeaderIsTopDownAndOnlyHandleClassesHaveAHandle) {
    XpPixmapBgr24 withHandle;
    XpPixmapBgr24NoHandle noHandle;
    ASSERT_EQ(withHandle.Create(5, 3), kXpOk);
    ASSERT_EQ(noHandle.Create(5, 3), kXpOk);
    EXPECT_NE(withHandle.GetBitmapHandle(), 0u);
    EXPECT_EQ(noHandle.GetBitmapHandle(), 0u);
    for (const XpBitmapInfoHeader* h : {withHandle.GetBitmapInfo(), noHandle.GetBitmapInfo()}) {
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->biSize, 40u);
        EXPECT_EQ(h->biWidth, 5);
        // A negative height is how a bitmap header says that the first row in memory is the top
        // one.
        EXPECT_EQ(h->biHeight, -3);
        EXPECT_EQ(h->biPlanes, 1);
        EXPECT_EQ(h->biBitCount, 24);
        EXPECT_EQ(h->biCompression, 0u);
        // The image size includes the row padding: 16 bytes * 3 rows. The 32-bit case below needs
        // none, with 3 * 4 * 2 = 24.
        EXPECT_EQ(h->biSizeImage, 48u);
    }
    XpPixmapBgra32 bgra;
    ASSERT_EQ(bgra.Create(3, 2), kXpOk);
    EXPECT_EQ(bgra.GetBitmapInfo()->biBitCount, 32);
    EXPECT_EQ(bgra.GetBitmapInfo()->biSizeImage, 24u);
    EXPECT_NE(bgra.GetBitmapHandle(), withHandle.GetBitmapHandle());

    // Handles belong to one allocation.
    const XpBitmapHandle first = withHandle.GetBitmapHandle();
    // The old handle has to be saved before this call, since the getter returns 0 afterwards.
    // Creating the same size again must still give a different value.
    withHandle.Free();
    EXPECT_EQ(withHandle.GetBitmapHandle(), 0u);
    ASSERT_EQ(withHandle.Create(5, 3), kXpOk);
    EXPECT_NE(withHandle.GetBitmapHandle(), first);
}

// 46341 is the smallest side whose square passes 2147483647: it gives 2147488281, too much even at
// one byte per pixel. Sizes that are not positive return the same out-of-memory code as oversized
// ones.
TEST(Pixmap, FailedCreateLeavesAnEmptyPixmapNotTheOldOne) {
    struct Size {
        int width, height;
    };
    // Sizes whose block does not fit a 32-bit byte count, or that are not positive.
    const Size bad[] = {{100000, 100000}, {0x7FFFFFFF, 2}, {2, 0x7FFFFFFF}, {46341, 46341},
                        {0, 5},           {5, 0},          {-1, 5},         {5, -3}};
    std::unique_ptr<XpPixmapBase> pixmaps[] = {
        std::make_unique<XpPixmapBgr24>(),    std::make_unique<XpPixmapBgra32>(),
        std::make_unique<XpPixmapBgraHeap>(), std::make_unique<XpPixmapYCbCrHeap>(),
        std::make_unique<XpPixmapYCbCr420>(), std::make_unique<XpPixmapBgr24NoHandle>()};
    for (auto& pixmap : pixmaps) {
        for (const Size& s : bad) {
            // Through a reference to the base, typeid gives the class of the actual object, so the
            // trace names the failing one.
            const XpPixmapBase& object = *pixmap;
            SCOPED_TRACE(testing::Message()
                         << typeid(object).name() << " " << s.width << "x" << s.height);
            // A good picture is put back before each bad size; without it there would be no old
            // state for the failing Create to clear.
            ASSERT_EQ(pixmap->Create(4, 4), kXpOk);
            EXPECT_EQ(pixmap->Create(s.width, s.height), kXpErrOutOfMemory);
            EXPECT_TRUE(pixmap->IsEmpty());
            EXPECT_EQ(pixmap->GetWidth(), 0);
            EXPECT_EQ(pixmap->GetHeight(), 0);
            EXPECT_EQ(pixmap->GetByteCount(), 0);
            // An empty pixmap has no planes to hand out, whereas the unused planes of a created
            // one are valid objects of width 0.
            EXPECT_EQ(pixmap->GetPlane(0), nullptr);
        }
    }
}

TEST(Pixmap, CreateReplacesAndFreeEmpties) {
    XpPixmapBgr24NoHandle pixmap;
    EXPECT_TRUE(pixmap.IsEmpty());
    EXPECT_EQ(pixmap.GetPlane(0), nullptr);
    ASSERT_EQ(pixmap.Create(10, 10), kXpOk);
    // No Free comes between the two calls; Create drops the 10 x 10 block itself. The new count is
    // 2 * 3 = 6 bytes, padded to 8, times 3 rows, which gives 24.
    ASSERT_EQ(pixmap.Create(2, 3), kXpOk);
    EXPECT_EQ(pixmap.GetWidth(), 2);
    EXPECT_EQ(pixmap.GetHeight(), 3);
    EXPECT_EQ(pixmap.GetByteCount(), 24);
    EXPECT_EQ(pixmap.GetPlane(0)->width, 2);
    pixmap.Free();
    EXPECT_TRUE(pixmap.IsEmpty());
    EXPECT_EQ(pixmap.GetByteCount(), 0);
    EXPECT_EQ(pixmap.GetPlane(0), nullptr);
    EXPECT_EQ(pixmap.GetPlane(4), nullptr);
    EXPECT_EQ(pixmap.GetPlane(-1), nullptr);
}

TEST(Pixmap, CloneCopiesEveryPlaneIntoTheSameClass) {
    XpPixmapYCbCr420 source;
    ASSERT_EQ(source.Create(7, 5), kXpOk);
    for (int i = 0; i < source.GetByteCount(); ++i) {
        // The factor 37 is odd, so the 35 + 6 + 6 = 47 bytes all differ and a byte copied to the
        // wrong place shows up.
        source.GetPixelMemory()[i] = static_cast<uint8_t>(i * 37 + 11);
    }
    std::unique_ptr<XpPixmapBase> copy = source.Clone();
    ASSERT_NE(copy, nullptr);
    const XpPixmapBase& object = *copy;
    EXPECT_EQ(typeid(object), typeid(XpPixmapYCbCr420));
    EXPECT_EQ(copy->GetWidth(), 7);
    EXPECT_EQ(copy->GetHeight(), 5);
    ASSERT_EQ(copy->GetByteCount(), source.GetByteCount());
    EXPECT_NE(copy->GetPixelMemory(), source.GetPixelMemory());
    EXPECT_EQ(std::memcmp(copy->GetPixelMemory(), source.GetPixelMemory(),
                          static_cast<size_t>(source.GetByteCount())),
              0);
    // Compares through the plane pointers, which in the copy must lead into its own block. Plane 2
    // starts at byte 35 + 6 = 41.
    EXPECT_EQ(copy->GetPlane(2)->data[0], source.GetPlane(2)->data[0]);

    XpPixmapBgr24 empty;
    std::unique_ptr<XpPixmapBase> emptyCopy = empty.Clone();
    ASSERT_NE(emptyCopy, nullptr);
    EXPECT_TRUE(emptyCopy->IsEmpty());
}

TEST(Pixmap, CreateBlankMakesTheSameClassAndSizeWithAllItsMemoryWritable) {
    // Small, and above the size that asks for large pages (6000 x 2000 x 3 bytes).
    for (const auto& [width, height] : {std::pair{7, 5}, std::pair{6000, 2000}}) {
        XpPixmapBgr24NoHandle source;
        ASSERT_EQ(source.Create(width, height), kXpOk);
        std::unique_ptr<XpPixmapBase> blank = source.CreateBlank();
        ASSERT_NE(blank, nullptr);
        const XpPixmapBase& object = *blank;
        EXPECT_EQ(typeid(object), typeid(XpPixmapBgr24NoHandle));
        EXPECT_EQ(blank->GetWidth(), width);
        EXPECT_EQ(blank->GetHeight(), height);
        ASSERT_EQ(blank->GetByteCount(), source.GetByteCount());
        EXPECT_NE(blank->GetPixelMemory(), source.GetPixelMemory());
        // The larger case spans 18000 * 2000 = 36000000 bytes. Filling it all and reading both
        // ends shows that the reported size is really backed by memory.
        const auto bytes = static_cast<size_t>(blank->GetByteCount());
        std::memset(blank->GetPixelMemory(), 0x5A, bytes);
        EXPECT_EQ(blank->GetPixelMemory()[0], 0x5A);
        EXPECT_EQ(blank->GetPixelMemory()[bytes - 1], 0x5A);
    }
    XpPixmapBgr24 empty;
    // Differs from Clone, which turns an empty pixmap into another empty one; callers of
    // CreateBlank must expect null here.
    EXPECT_EQ(empty.CreateBlank(), nullptr);
}

}  // namespace
