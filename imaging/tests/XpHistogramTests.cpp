/*
 * Checks 256-bin brightness histograms and 16-bit gamma tables against figures worked by hand.
 * Small pictures are filled pixel by pixel, counted into a histogram, and the bins compared with
 * the weighted sums of their colours. Further tests take a histogram through range sums, its byte
 * form, a memory stream and a drawn bar picture. The gamma tables are checked at a few entries and
 * then sampled against curves that LittleCMS builds.
 */
#include "imaging/XpHistogram.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <cstring>

#include "imaging/XpGammaTables.h"
#include "imaging/XpPixmapBlit.h"
#include "imaging/tests/PixmapTestUtil.h"
#include "platform/XpMemoryFile.h"

namespace {

using pixmap_test::Px;

TEST(Histogram, CountsTheLumaOfEveryPixel) {
    XpPixmapBgr24 picture;
    ASSERT_EQ(picture.Create(7, 3), kXpOk);
    XpPixmapFillBgr(picture, 255, 255, 255);
    XpHistogram histogram;
    histogram.SetBin(3, 99);  // cleared first
    ASSERT_EQ(XpHistogramFromPixmap(picture, &histogram), kXpOk);
    EXPECT_EQ(histogram.GetBin(254), 21u);  // white: 255 * 1023 >> 10
    EXPECT_EQ(histogram.GetBin(255), 0u);
    EXPECT_EQ(histogram.GetBin(3), 0u);
    EXPECT_EQ(histogram.Sum(0, 256), 21);

    // Pure red, green and blue fall on 306, 600 and 117 thousandths-of-1024.
    const struct {
        int r, g, b, bin;
    } pixels[] = {{255, 0, 0, 76}, {0, 255, 0, 149}, {0, 0, 255, 29}, {0, 0, 0, 0}};
    // Bytes go in as blue, green, red. Red lands on 255 * 306 >> 10 = 76, green on 255 * 600 >> 10
    // = 149 and blue on 255 * 117 >> 10 = 29, so swapped channels would show up in the wrong bins.
    for (int i = 0; i < 4; ++i) {
        uint8_t* p = Px(picture, i, 0);
        p[0] = static_cast<uint8_t>(pixels[i].b);
        p[1] = static_cast<uint8_t>(pixels[i].g);
        p[2] = static_cast<uint8_t>(pixels[i].r);
    }
    ASSERT_EQ(XpHistogramFromPixmap(picture, &histogram), kXpOk);
    for (const auto& p : pixels)
        EXPECT_EQ(histogram.GetBin(p.bin), 1u) << p.bin;
    // 21 - 4 = 17 white pixels remain; a second count that added to the first would give 38.
    EXPECT_EQ(histogram.GetBin(254), 17u);
}

TEST(Histogram, ArgumentsAreCheckedInOrder) {
    XpPixmapBgr24 empty;
    XpHistogram histogram;
    histogram.SetBin(1, 5);
    EXPECT_EQ(XpHistogramFromPixmap(empty, &histogram), kXpErrGeneral);
    // Both arguments are bad here and the picture's error wins, so the picture is checked before
    // the histogram pointer.
    EXPECT_EQ(XpHistogramFromPixmap(empty, nullptr), kXpErrGeneral);
    EXPECT_EQ(histogram.GetBin(1), 5u);
    XpPixmapBgr24 picture;
    ASSERT_EQ(picture.Create(1, 1), kXpOk);
    EXPECT_EQ(XpHistogramFromPixmap(picture, nullptr), kXpErrNoHistogram);
}

TEST(Histogram, RangesSumsAndStoredForm) {
    XpHistogram h;
    for (int i = 0; i < 256; ++i)
        h.SetBin(i, static_cast<uint32_t>(i));
    // Read as a signed 32-bit number this would be -16, so it catches a signed maximum or sum.
    h.SetBin(100, 0xFFFFFFF0u);
    EXPECT_EQ(h.Sum(10, 10), 0);
    EXPECT_EQ(h.Sum(20, 10), 0);
    EXPECT_EQ(h.GetMaxCount(10, 10), 0u);
    EXPECT_EQ(h.Sum(0, 4), 0 + 1 + 2 + 3);
    EXPECT_EQ(h.GetMaxCount(0, 256), 0xFFFFFFF0u);  // unsigned comparison
    EXPECT_EQ(h.GetMaxCount(101, 1000), 255u);      // end held to the last bin
    // The end is exclusive, so bins 99, 100 and 101 count. The total, 4294967480, no longer fits
    // in 32 bits, which is why the sum has to be 64-bit.
    EXPECT_EQ(h.Sum(99, 102), 99 + int64_t{0xFFFFFFF0u} + 101);

    XpHistogram twice(h);
    twice.Add(h);
    EXPECT_EQ(twice.GetBin(7), 14u);

    h.SetBin(1, 0x01020304u);
    const auto bytes = h.ToBytes();
    EXPECT_EQ(bytes.size(), 1024u);
    // Bins are stored low byte first, four bytes each, so bin 1 starts at byte 4 and the whole
    // form takes 256 * 4 = 1024 bytes.
    const uint8_t le[] = {4, 3, 2, 1};
    EXPECT_EQ(std::memcmp(&bytes[4], le, 4), 0);
    XpHistogram back;
    back.FromBytes(bytes.data());
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ(back.GetBin(i), h.GetBin(i));
    back.Clear();
    EXPECT_EQ(back.Sum(0, 256), 0);

    // Through a stream: the disk cache keeps four in a row.
    XpMemoryFile stream;
    ASSERT_EQ(stream.Open(kXpFileReadWrite), kXpOk);
    ASSERT_EQ(back.Write(stream), kXpOk);
    ASSERT_EQ(h.Write(stream), kXpOk);
    EXPECT_EQ(stream.GetSize(), 2048);
    // The cleared histogram was written first, so byte 1024 is where the second one, h, begins.
    ASSERT_EQ(stream.Seek(1024, kXpSeekBegin), kXpOk);
    XpHistogram read;
    ASSERT_EQ(read.Read(stream), kXpOk);
    EXPECT_EQ(read.GetBin(1), 0x01020304u);
    EXPECT_EQ(read.GetBin(100), 0xFFFFFFF0u);
    ASSERT_EQ(stream.Seek(1500, kXpSeekBegin), kXpOk);
    EXPECT_NE(read.Read(stream), kXpOk);  // only 548 bytes left
    // The failed read left the values of the earlier read in place.
    EXPECT_EQ(read.GetBin(1), 0x01020304u);
}

// Bars from the worked formula: with bins 0..254 summing to 12, the scale is
// int(sqrt(12)) * 3 = 9, and a bin of m leaves H - m (H - 1) / 9 - 1 white rows.
TEST(Histogram, DrawMakesBarsScaledByTheRootOfTheTotal) {
    XpHistogram h;
    h.SetBin(0, 9);
    h.SetBin(5, 3);
    h.SetBin(255, 1000);  // not counted and never drawn
    auto bars = XpHistogramDraw(h, 256, 10);
    ASSERT_NE(bars, nullptr);
    // Counts the white rows from row 0 down and checks that the rest of the column is solid bar
    // colour. At width 256 each column shows one bin.
    auto whiteRows = [&bars](int column) {
        int rows = 0;
        while (rows < 10 && Px(*bars, column, rows)[0] == 255)
            ++rows;
        for (int y = rows; y < 10; ++y)
            EXPECT_EQ(Px(*bars, column, y)[1], 154);
        return rows;
    };
    EXPECT_EQ(whiteRows(0), 0);
    // A bin of 3 gives 10 - 3 * 9 / 9 - 1 = 6. An empty bin gives 10 - 0 - 1 = 9, so even it keeps
    // one row of bar.
    EXPECT_EQ(whiteRows(5), 6);
    EXPECT_EQ(whiteRows(6), 9);
    EXPECT_EQ(whiteRows(255), 9);

    // A bin that makes m * (H - 1) pass 32 bits still gives a full bar.
    XpHistogram big;
    // The two bins total 0xFFFFFFFF, so the scale is 65535 * 3 = 196605, while m * (H - 1) is
    // 0x80000000 * 199, about 4.3e11.
    big.SetBin(10, 0x80000000u);
    big.SetBin(200, 0x7FFFFFFFu);
    auto tall = XpHistogramDraw(big, 256, 200);
    ASSERT_NE(tall, nullptr);
    EXPECT_EQ(Px(*tall, 10, 0)[0], 154);

    auto one = XpHistogramDraw(h, 1, 4);
    ASSERT_NE(one, nullptr);
    // The single column is not bin 0's bar: a count of 9 would leave 4 - 9 * 3 / 9 - 1 = 0 white
    // rows.
    EXPECT_EQ(Px(*one, 0, 2)[0], 255);
    EXPECT_EQ(XpHistogramDraw(h, 0, 4), nullptr);
}

TEST(GammaTables, WorkedEntries) {
    const uint16_t* t0 = XpGammaTable(kXpGammaAdobeToLinear);
    const uint16_t* t2 = XpGammaTable(kXpGammaSrgbToLinear);
    const uint16_t* t3 = XpGammaTable(kXpGammaLinearToSrgb);
    EXPECT_EQ(t0[0], 0);
    EXPECT_EQ(t0[65535], 65535);
    // The sRGB curve is a straight line near black. Its limit, 0.04045 * 65535 = 2650.9, makes
    // 2650 the last entry on the line; in the inverse table 205 is the last one and 206 the first
    // on the power curve.
    EXPECT_EQ(t2[2650], 205);  // 2650 / 12.92 = 205.1
    EXPECT_EQ(t3[205], 2649);  // 205 * 12.92 = 2648.6
    EXPECT_EQ(t3[206], std::lround((1.055 * std::pow(206 / 65535.0, 1 / 2.4) - 0.055) * 65535));
    EXPECT_EQ(XpGammaTable(kXpGammaLinearToAdobe)[65535], 65535);
}

// The same curves built by LittleCMS: the gammas 563/256 and 256/563, and the sRGB
// parametric curve (type 4) and its inverse, agree with the tables within one step.
TEST(GammaTables, AgreeWithLittleCms) {
    const double srgb[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* adobe = cmsBuildGamma(nullptr, 2.19921875);
    cmsToneCurve* srgbCurve = cmsBuildParametricToneCurve(nullptr, 4, srgb);
    cmsToneCurve* adobeInverse = cmsBuildGamma(nullptr, 256.0 / 563);
    cmsToneCurve* srgbInverse = cmsReverseToneCurve(srgbCurve);
    ASSERT_TRUE(adobe && srgbCurve && adobeInverse && srgbInverse);
    // Listed in the order of the table numbers, because the loop uses t for both the curve and the
    // table.
    const cmsToneCurve* curves[4] = {adobe, adobeInverse, srgbCurve, srgbInverse};
    for (int t = 0; t < 4; ++t) {
        const uint16_t* table = XpGammaTable(t);
        int worst = 0;
        // A step of 7 samples 9363 entries spread over the range, the last being 65534.
        for (int i = 0; i < 65536; i += 7) {
            const int lcms = static_cast<int>(std::lround(
                cmsEvalToneCurveFloat(curves[t], static_cast<cmsFloat32Number>(i / 65535.0)) *
                65535));
            worst = std::max(worst, std::abs(lcms - table[i]));
        }
        EXPECT_LE(worst, 1) << "table " << t;
    }
    for (cmsToneCurve* c : {adobe, srgbCurve, adobeInverse, srgbInverse})
        cmsFreeToneCurve(c);
}

}  // namespace
