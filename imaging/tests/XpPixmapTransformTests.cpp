/*
 * Checks the picture operations by comparing their results with noise sources, coordinate formulas
 * or slower reference calculations. Crops, turns and sharpening are tested pixel by pixel through
 * the two comparison helpers or channel by channel, and the colour tests do the same for
 * conversion from YCbCr to BGR and for unpacking planar and packed 4:2:2 input. In-place
 * operations run on a clone, so the untouched source stays available as the expected value.
 * Refused arguments are covered too, as an error code or a null result depending on the call.
 */
#include "imaging/XpPixmapTransform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "imaging/XpPixmapBlit.h"
#include "imaging/XpPixmapYCbCr.h"
#include "imaging/tests/PixmapTestUtil.h"

namespace {

using pixmap_test::MakeNoise;
using pixmap_test::Px;

// Compares three bytes, so it suits the 24-bit classes; a fourth channel would go unnoticed.
bool SamePixel(const XpPixmapBase& a, int ax, int ay, const XpPixmapBase& b, int bx, int by) {
    return std::memcmp(Px(a, ax, ay), Px(b, bx, by), 3) == 0;
}

// Sizes are compared first, so the row loop stays inside both pictures. Each row is compared over
// width * 3 bytes, which leaves out the padding: its contents and any difference in row length do
// not count.
bool SamePicture(const XpPixmapBase& a, const XpPixmapBase& b) {
    if (a.GetWidth() != b.GetWidth() || a.GetHeight() != b.GetHeight())
        return false;
    for (int y = 0; y < a.GetHeight(); ++y)
        if (std::memcmp(Px(a, 0, y), Px(b, 0, y), static_cast<size_t>(a.GetWidth()) * 3) != 0)
            return false;
    return true;
}

// Right and bottom are exclusive. The bad rectangles reach past each of the four sides of the 9 x
// 7 picture in turn, then come one of zero width (4 to 4) and one with its edges reversed.
TEST(PixmapTransform, CropKeepsTheRectangleAndRejectsOutsideOnes) {
    auto source = MakeNoise<XpPixmapBgr24>(9, 7, 4);
    const struct {
        int l, t, r, b;
    } bad[] = {{-1, 0, 3, 3}, {0, -1, 3, 3}, {0, 0, 10, 3},
               {0, 0, 3, 8},  {4, 0, 4, 3},  {5, 5, 2, 6}};
    for (const auto& rect : bad) {
        auto pixmap = source->Clone();
        EXPECT_EQ(XpPixmapCrop(*pixmap, rect.l, rect.t, rect.r, rect.b), kXpErrGeneral);
        // A refused crop must leave the picture as it was.
        EXPECT_TRUE(SamePicture(*pixmap, *source));
    }
    auto pixmap = source->Clone();
    // Right equals the width here, which is the largest value allowed. The result is 9 - 2 = 7
    // wide and 5 - 1 = 4 high, and its pixel (0, 0) comes from (2, 1).
    ASSERT_EQ(XpPixmapCrop(*pixmap, 2, 1, 9, 5), kXpOk);
    ASSERT_EQ(pixmap->GetWidth(), 7);
    ASSERT_EQ(pixmap->GetHeight(), 4);
    EXPECT_NE(pixmap->GetBitmapHandle(), 0u);  // still the class with a handle
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 7; ++x)
            ASSERT_TRUE(SamePixel(*pixmap, x, y, *source, x + 2, y + 1));
}

TEST(PixmapTransform, CropToNewClampsToThePixmap) {
    auto source = MakeNoise<XpPixmapBgr24NoHandle>(6, 5, 2);
    // Unlike the in-place crop, this one cuts the rectangle down to the picture: -4, 3, 100, 100
    // becomes 0, 3, 6, 5, so 6 x 2 remains. Its last pixel (5, 1) is then (5, 4) of the source.
    auto crop = XpPixmapCropToNew(*source, -4, 3, 100, 100);
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(crop->GetWidth(), 6);
    EXPECT_EQ(crop->GetHeight(), 2);
    EXPECT_TRUE(SamePixel(*crop, 5, 1, *source, 5, 4));
    EXPECT_EQ(XpPixmapCropToNew(*source, 7, 0, 9, 2), nullptr);  // nothing left

    auto ycc = MakeNoise<XpPixmapYCbCrHeap>(5, 4, 3);
    auto yccCrop = XpPixmapCropYCbCrToNew(*ycc, 1, 1, 4, 3);
    ASSERT_NE(yccCrop, nullptr);
    // The result must still be marked as YCbCr by its channel mask, because the bytes alone do not
    // tell it from BGR.
    EXPECT_EQ(yccCrop->GetPlaneChannelMask(0), 112);
    EXPECT_TRUE(SamePixel(*yccCrop, 0, 0, *ycc, 1, 1));
    EXPECT_TRUE(SamePixel(*yccCrop, 2, 1, *ycc, 3, 2));
}

TEST(PixmapTransform, TurnsPlaceEveryPixelWhereTheTurnSends) {
    auto source = MakeNoise<XpPixmapBgr24>(5, 3, 8);
    auto left = XpPixmapRotateLeft(*source);
    auto right = XpPixmapRotateRight(*source);
    auto half = XpPixmapRotate180(*source);
    ASSERT_TRUE(left && right && half);
    EXPECT_EQ(left->GetWidth(), 3);
    EXPECT_EQ(left->GetHeight(), 5);
    EXPECT_EQ(half->GetWidth(), 5);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // For a 5 x 3 source, the left turn sends the top right pixel (4, 0) to (0, 0), the
            // right turn sends (0, 0) to (2, 0), and the half turn sends (0, 0) to (4, 2).
            ASSERT_TRUE(SamePixel(*source, x, y, *left, y, 5 - 1 - x));
            ASSERT_TRUE(SamePixel(*source, x, y, *right, 3 - 1 - y, x));
            ASSERT_TRUE(SamePixel(*source, x, y, *half, 5 - 1 - x, 3 - 1 - y));
        }
    }
    auto back = XpPixmapRotateRight(*left);
    EXPECT_TRUE(SamePicture(*back, *source));
    XpPixmapBgr24 empty;
    EXPECT_EQ(XpPixmapRotateLeft(empty), nullptr);
    EXPECT_EQ(XpPixmapRotate180(empty), nullptr);
}

// Expected value for one channel, written for clarity rather than speed. Border pixels lack a full
// set of eight neighbours and keep their value.
int ReferenceSharpen(const XpPixmapBase& p, int x, int y, int c) {
    if (x == 0 || y == 0 || x == p.GetWidth() - 1 || y == p.GetHeight() - 1)
        return Px(p, x, y)[c];
    int neighbours = 0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i)
            if (i != 0 || j != 0)
                neighbours += Px(p, x + i, y + j)[c];
    const int centre = Px(p, x, y)[c];
    // centre + (8 * centre - neighbours) / 32, rounded toward minus infinity.
    const int v = centre + static_cast<int>(std::floor((8.0 * centre - neighbours) / 32.0));
    return std::clamp(v, 0, 255);
}

// 3 x 3 has a single inner pixel, while 2 x 5 and 7 x 2 have none and must come back unchanged.
TEST(PixmapTransform, SharpenFollowsTheThreeByThreeRule) {
    for (const auto& [w, h] :
         {std::pair{9, 6}, std::pair{3, 3}, std::pair{2, 5}, std::pair{7, 2}}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h);
        auto source = MakeNoise<XpPixmapBgr24>(w, h, 12);
        auto pixmap = source->Clone();
        ASSERT_EQ(XpPixmapSharpen(*pixmap), kXpOk);
        // The destination must already have the size of the source, but it may be of another
        // class.
        XpPixmapBgr24NoHandle into;
        ASSERT_EQ(into.Create(w, h), kXpOk);
        ASSERT_EQ(XpPixmapSharpenInto(into, *source), kXpOk);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    // The reference reads the untouched source. If the in-place version used
                    // neighbours it had already sharpened, the values would drift apart here.
                    ASSERT_EQ(Px(*pixmap, x, y)[c], ReferenceSharpen(*source, x, y, c));
                    ASSERT_EQ(Px(into, x, y)[c], Px(*pixmap, x, y)[c]);
                }
    }
}

TEST(PixmapTransform, SharpenWorkedValues) {
    XpPixmapBgr24 grey;
    ASSERT_EQ(grey.Create(5, 5), kXpOk);
    // On a flat area the eight neighbours add up to 8 * 77, the correction is 0 and the value
    // stays.
    XpPixmapFillBgr(grey, 77, 77, 77);
    ASSERT_EQ(XpPixmapSharpen(grey), kXpOk);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(Px(grey, x, y)[0], 77);

    XpPixmapBgr24 dot;
    ASSERT_EQ(dot.Create(5, 5), kXpOk);
    XpPixmapFillBgr(dot, 0, 0, 0);
    std::memset(Px(dot, 2, 2), 100, 3);
    ASSERT_EQ(XpPixmapSharpen(dot), kXpOk);
    // The centre gains (8 * 100 - 0) / 32 = 25.
    EXPECT_EQ(Px(dot, 2, 2)[1], 125);
    EXPECT_EQ(Px(dot, 1, 1)[1], 0);  // -100 * 8 >> 8 = -4, clamped
    EXPECT_EQ(Px(dot, 3, 2)[1], 0);

    XpPixmapBgr24 other;
    ASSERT_EQ(other.Create(4, 5), kXpOk);
    // Sizes must match, 4 x 5 against 5 x 5 does not, and source and destination must be two
    // different pixmaps.
    EXPECT_EQ(XpPixmapSharpenInto(other, dot), kXpErrGeneral);
    EXPECT_EQ(XpPixmapSharpenInto(dot, dot), kXpErrGeneral);
}

TEST(PixmapYCbCr, ToBgrGivesTheEndsExactlyAndFollowsTheBt601Weights) {
    XpPixmapYCbCrHeap ycc;
    ASSERT_EQ(ycc.Create(256, 3), kXpOk);
    // The noise comes first, since it would overwrite the white and black pixels set below.
    pixmap_test::FillNoise(ycc, 5);
    const uint8_t white[] = {255, 128, 128}, black[] = {0, 128, 128};
    std::memcpy(Px(ycc, 0, 0), white, 3);
    std::memcpy(Px(ycc, 1, 0), black, 3);
    auto bgr = XpPixmapYCbCrToBgr24(ycc);
    ASSERT_NE(bgr, nullptr);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(Px(*bgr, 0, 0)[c], 255);
        EXPECT_EQ(Px(*bgr, 1, 0)[c], 0);
    }
    // The JFIF equations in floating point agree within the 8-bit steps of the
    // integer form.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 256; ++x) {
            const uint8_t* s = Px(ycc, x, y);
            // Chroma is centred on 127.5 here, while 128 is the neutral value above. Black
            // therefore gives 0.701 for red where the conversion gives 0, which the tolerance of
            // 1.5 absorbs.
            const double Y = s[0], Cb = s[1] - 127.5, Cr = s[2] - 127.5;
            const double rgb[3] = {Y + 1.402 * Cr, Y - 0.344136 * Cb - 0.714136 * Cr,
                                   Y + 1.772 * Cb};
            for (int c = 0; c < 3; ++c) {
                const double want = std::clamp(rgb[c], 0.0, 255.0);
                // The reference lists red first and the pixmap stores blue first, hence the index
                // 2 - c.
                ASSERT_NEAR(Px(*bgr, x, y)[2 - c], want, 1.5) << x << "," << y << " " << c;
            }
        }
    }
    XpPixmapBgr24 notYcc;
    ASSERT_EQ(notYcc.Create(2, 2), kXpOk);
    // Three bytes per pixel are not enough; a BGR source is refused.
    EXPECT_EQ(XpPixmapYCbCrToBgr24(notYcc), nullptr);
}

TEST(PixmapYCbCr, PlanarToInterleavedSharesEachChromaSampleAndCoversOddEdges) {
    XpPixmapYCbCr420 planar;
    ASSERT_EQ(planar.Create(5, 3), kXpOk);  // chroma 2 x 1
    // Each byte holds its own offset, so a wrong sample reveals where it was read. Pixel (4, 2)
    // must get 14 from luma, 16 from Cb and 18 from Cr.
    for (int i = 0; i < planar.GetByteCount(); ++i)
        planar.GetPixelMemory()[i] = static_cast<uint8_t>(i);
    auto ycc = XpPixmapYCbCr420ToYCbCr(planar);
    ASSERT_NE(ycc, nullptr);
    const XpPlaneBase& cb = *planar.GetPlane(1);
    const XpPlaneBase& cr = *planar.GetPlane(2);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 5; ++x) {
            // Column 4 would ask for chroma column 2, which does not exist, so it reuses column 1.
            // In the same way row 2 falls back on the single chroma row.
            const int cx = std::min(x / 2, 1), cy = 0;
            EXPECT_EQ(Px(*ycc, x, y)[0], planar.GetPlane(0)->Row(y)[x]);
            EXPECT_EQ(Px(*ycc, x, y)[1], cb.Row(cy)[cx]);
            EXPECT_EQ(Px(*ycc, x, y)[2], cr.Row(cy)[cx]);
        }
    }
    XpPixmapYCbCr420 thin;  // 1 x 1: no chroma sample at all
    ASSERT_EQ(thin.Create(1, 1), kXpOk);
    thin.GetPixelMemory()[0] = 9;
    auto neutral = XpPixmapYCbCr420ToYCbCr(thin);
    ASSERT_NE(neutral, nullptr);
    EXPECT_EQ(Px(*neutral, 0, 0)[0], 9);
    // With 1 / 2 = 0 there is no chroma to read, and the neutral value stands in, so the pixel
    // stays grey.
    EXPECT_EQ(Px(*neutral, 0, 0)[1], 128);
}

TEST(PixmapYCbCr, PackedFourTwoTwoSplitsIntoPlanes) {
    const int w = 4, h = 4, stride = 10;  // two padding bytes per row
    std::vector<uint8_t> packed(static_cast<size_t>(stride * h));
    for (size_t i = 0; i < packed.size(); ++i)
        packed[i] = static_cast<uint8_t>(i * 3 + 1);
    auto planar = XpPixmapFromPackedYCbCr422(packed.data(), w, h, stride);
    ASSERT_NE(planar, nullptr);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            EXPECT_EQ(planar->GetPlane(0)->Row(y)[x], packed[y * stride + 2 * x]);
    // Luma sits at the even bytes, Cb at 1 + 4k and Cr at 3 + 4k. To halve the rows, Cb is taken
    // from the even ones and Cr from the odd ones: Cb (1, 1) is byte 20 + 5 = 25 and Cr (1, 1) is
    // byte 30 + 7 = 37.
    for (int i = 0; i < 2; ++i) {
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(planar->GetPlane(1)->Row(i)[k], packed[2 * i * stride + 1 + 4 * k]);
            EXPECT_EQ(planar->GetPlane(2)->Row(i)[k], packed[(2 * i + 1) * stride + 3 + 4 * k]);
        }
    }
    // A stride of 0 means rows without padding, so row 1 starts at byte 8. A stride of 6 is
    // shorter than the 8 bytes a row needs and is refused, as is null data.
    auto dense = XpPixmapFromPackedYCbCr422(packed.data(), 4, 2, 0);  // rows of width * 2
    ASSERT_NE(dense, nullptr);
    EXPECT_EQ(dense->GetPlane(0)->Row(1)[0], packed[8]);
    EXPECT_EQ(XpPixmapFromPackedYCbCr422(packed.data(), 4, 2, 6), nullptr);
    EXPECT_EQ(XpPixmapFromPackedYCbCr422(nullptr, 4, 2, 0), nullptr);
}

}  // namespace
