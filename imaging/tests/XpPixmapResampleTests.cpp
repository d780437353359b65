/*
 * Compares the pixmap resamplers with slow reference versions that work on one colour channel as
 * plain integers. Channel copies a channel out of a pixmap, Reference or SincReference scales it
 * along the rows and then the columns, and the result must equal the resampler's output exactly,
 * with no tolerance. Rounding, truncation and the order of the two passes are therefore part of
 * what is tested. References for an in-place resize have to be computed before the call, because
 * it replaces the source pixels.
 */
#include "imaging/XpPixmapResample.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "imaging/XpPixmapBlit.h"
#include "imaging/tests/PixmapTestUtil.h"

namespace {

using pixmap_test::MakeNoise;
using pixmap_test::Px;

// The resampling rules, written from their definitions rather than as tables:
// an area average weighs input i by its overlap with output o, both measured on a
// line where each input is m long and each output n long (divided by the gcd),
// and divides through the 2^32 reciprocal of the output's length.
std::vector<int> AreaAverage(const std::vector<int>& in, int m) {
    const int64_t n = static_cast<int64_t>(in.size());
    const int64_t g = std::gcd(n, int64_t{m});
    // Rounded down, so it is exact only when n / g is a power of two; otherwise results can come
    // out one too low. The product below stays under 2^40, as sum is at most 255 * (n / g).
    const uint64_t reciprocal = (uint64_t{1} << 32) / static_cast<uint64_t>(n / g);
    std::vector<int> out(static_cast<size_t>(m));
    for (int64_t o = 0; o < m; ++o) {
        uint64_t sum = 0;
        for (int64_t i = 0; i < n; ++i) {
            // For 8 inputs and 3 outputs, output 0 covers 0 to 8 and the inputs cover 0 to 3, 3 to
            // 6 and 6 to 9, giving weights 3, 3 and 2. They add up to n / g = 8.
            const int64_t overlap = std::min((i + 1) * m, (o + 1) * n) - std::max(i * m, o * n);
            if (overlap > 0) {
                sum += static_cast<uint64_t>(overlap / g) * static_cast<uint64_t>(in[i]);
            }
        }
        out[o] = static_cast<int>((sum * reciprocal) >> 32);
    }
    return out;
}

// Enlarging: first and last samples line up; cubic Lagrange through k-1..k+2 where
// both neighbours exist, linear next to the ends, the last sample copied.
std::vector<int> Enlarge(const std::vector<int>& in, int m) {
    const int n = static_cast<int>(in.size());
    std::vector<int> out(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        // A single sample has no neighbour to interpolate with, so it is repeated.
        if (n == 1) {
            out[i] = in[0];
            continue;
        }
        // m - 1 can't be zero here: Axis calls this only for m > n, and n is at least 2 at this
        // point.
        const double p = static_cast<double>(i) * (n - 1) / (m - 1);
        const int k = static_cast<int>(std::floor(p));
        const double t = p - k;
        // The last output has p = n - 1 exactly; without this case the linear branch would read
        // in[n].
        if (k == n - 1) {
            out[i] = in[n - 1];
        } else if (k == 0 || k == n - 2) {
            out[i] = static_cast<int>(in[k] * (1 - t) + in[k + 1] * t + 0.5);
        } else {
            // Position counted from sample k - 1, so the four samples sit at 0, 1, 2 and 3. For 4
            // to 13, output 5 has p = 1.25 and u = 1.25, with weights of about -0.055, 0.820,
            // 0.273 and -0.039, which add up to 1.
            const double u = t + 1;
            const double basis[4] = {-(u - 1) * (u - 2) * (u - 3) / 6, u * (u - 2) * (u - 3) / 2,
                                     -u * (u - 1) * (u - 3) / 2, u * (u - 1) * (u - 2) / 6};
            int64_t sum = 0x8000;
            for (int j = 0; j < 4; ++j) {
                // The cast cuts toward zero, so adding 0.5 rounds positive weights to the nearest
                // but lifts negative ones: -3584 becomes -3583. An exact match depends on keeping
                // this.
                sum += static_cast<int64_t>(static_cast<int32_t>(basis[j] * 65536 + 0.5)) *
                       in[k - 1 + j];
            }
            // Negative weights can push the sum below 0 or above 255, so it is clamped before the
            // 16 fraction bits are dropped.
            out[i] = static_cast<int>(std::clamp<int64_t>(sum, 0, 0xFF0000) >> 16);
        }
    }
    return out;
}

std::vector<int> Axis(const std::vector<int>& in, int m) {
    const int n = static_cast<int>(in.size());
    if (m == n)
        return in;
    // The half is dropped: 3 and 4 give 3. AreaAverage would give the same, because the reciprocal
    // of 2 is exactly 2^31.
    if (m * 2 == n) {
        std::vector<int> out(static_cast<size_t>(m));
        for (int i = 0; i < m; ++i)
            out[i] = (in[2 * i] + in[2 * i + 1]) >> 1;
        return out;
    }
    return m < n ? AreaAverage(in, m) : Enlarge(in, m);
}

using Image = std::vector<std::vector<int>>;  // [y][x] of one channel

Image Channel(const XpPixmapBase& p, int c) {
    Image image(static_cast<size_t>(p.GetHeight()), std::vector<int>(p.GetWidth()));
    for (int y = 0; y < p.GetHeight(); ++y)
        for (int x = 0; x < p.GetWidth(); ++x)
            image[y][x] = Px(p, x, y)[c];
    return image;
}

Image Reference(const Image& in, int w, int h) {
    const int W = static_cast<int>(in[0].size()), H = static_cast<int>(in.size());
    Image out(static_cast<size_t>(h), std::vector<int>(static_cast<size_t>(w)));
    for (int f : {2, 3}) {
        // Exact 2:1 and 3:1 reductions in both directions divide once, over the whole block. Two
        // passes would truncate twice: the block 1, 2 over 1, 0 gives 4 >> 2 = 1, but row averages
        // 1 and 0 would give 0.
        if (w * f == W && h * f == H) {
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    int sum = 0;
                    for (int j = 0; j < f; ++j)
                        for (int i = 0; i < f; ++i)
                            sum += in[y * f + j][x * f + i];
                    out[y][x] = f == 2 ? sum >> 2 : sum / 9;
                }
            return out;
        }
    }
    // Rows are scaled first and rounded to integers before the columns; swapping the passes could
    // change the last digit.
    Image rows;
    for (const auto& row : in)
        rows.push_back(Axis(row, w));
    for (int x = 0; x < w; ++x) {
        std::vector<int> column;
        for (int y = 0; y < H; ++y)
            column.push_back(rows[y][x]);
        const std::vector<int> scaled = Axis(column, h);
        for (int y = 0; y < h; ++y)
            out[y][x] = scaled[y];
    }
    return out;
}

struct SizeCase {
    int W, H, w, h;
};

// Exact 2:1 (also over rows of a few hundred pixels) and 3:1, half width with an area-averaged
// height, plain shrinking, enlarging, mixed directions, single rows and columns.
const SizeCase kSizes[] = {
    {16, 12, 8, 6},  {15, 9, 5, 3},   {20, 15, 10, 7}, {300, 4, 200, 3},
    {37, 23, 11, 5}, {7, 5, 19, 3},   {4, 3, 13, 11},  {30, 4, 11, 13},
    {1, 3, 8, 3},    {5, 1, 5, 6},    {10, 2, 19, 2},  {2, 2, 5, 5},
    {3, 3, 2, 2},    {13, 11, 13, 4}, {8, 8, 4, 3},    {302, 6, 151, 3},
};

TEST(PixmapResample, ResizeMatchesTheRulesForEveryPath) {
    for (const SizeCase& s : kSizes) {
        SCOPED_TRACE(testing::Message() << s.W << "x" << s.H << " to " << s.w << "x" << s.h);
        auto pixmap = MakeNoise<XpPixmapBgr24NoHandle>(s.W, s.H, 21);
        Image expected[3];
        for (int c = 0; c < 3; ++c)
            expected[c] = Reference(Channel(*pixmap, c), s.w, s.h);
        ASSERT_EQ(XpPixmapResize(*pixmap, s.w, s.h), kXpOk);
        ASSERT_EQ(pixmap->GetWidth(), s.w);
        ASSERT_EQ(pixmap->GetHeight(), s.h);
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(Channel(*pixmap, c), expected[c]) << "channel " << c;
    }
}

TEST(PixmapResample, BgraTwinsResampleAllFourChannels) {
    for (const SizeCase& s : kSizes) {
        SCOPED_TRACE(testing::Message() << s.W << "x" << s.H << " to " << s.w << "x" << s.h);
        auto source = MakeNoise<XpPixmapBgra32>(s.W, s.H, 5);
        XpPixmapBgra32 into;
        ASSERT_EQ(into.Create(s.w, s.h), kXpOk);
        ASSERT_EQ(XpPixmapResampleIntoBgra(into, *source), kXpOk);
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(Channel(into, c), Reference(Channel(*source, c), s.w, s.h));
        // Resizing in place overwrites source, so the comparison with its original channels has to
        // come before this.
        ASSERT_EQ(XpPixmapResizeBgra(*source, s.w, s.h), kXpOk);
        for (int c = 0; c < 4; ++c)
            ASSERT_EQ(Channel(*source, c), Channel(into, c));
    }
}

TEST(PixmapResample, ResampleIntoFillsTheDestinationsSize) {
    auto source = MakeNoise<XpPixmapBgr24>(41, 29, 3);
    XpPixmapBgr24 dst;
    ASSERT_EQ(dst.Create(17, 40), kXpOk);
    ASSERT_EQ(XpPixmapResampleInto(dst, *source), kXpOk);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(Channel(dst, c), Reference(Channel(*source, c), 17, 40));

    XpPixmapBgr24 same;
    ASSERT_EQ(same.Create(41, 29), kXpOk);
    ASSERT_EQ(XpPixmapResampleInto(same, *source), kXpOk);
    EXPECT_EQ(Channel(same, 1), Channel(*source, 1));
}

// Worked values: 300 to 200 weighs (2a + b) / 3 through the reciprocal, which lands
// one below an exact third; 2 to 5 is linear with the last sample copied; 10 to 19
// reproduces input 1 at output 2 (p = 1.0, cubic weights 0, 65536, 0, 0).
TEST(PixmapResample, AxisRulesGiveTheWorkedValues) {
    struct Case {
        std::vector<int> in;
        int m;
        std::vector<int> out;
    } cases[] = {
        {{90, 30, 60}, 2, {69, 49}},  // 210 * floor(2^32 / 3) >> 32 = 69; (30 + 120) -> 49
        {{0, 200}, 5, {0, 50, 100, 150, 200}},
        {{255, 255, 255}, 2, {254, 254}},
    };
    // One row high before and after, so only the horizontal rule acts on the values.
    for (const Case& c : cases) {
        XpPixmapBgr24 p;
        ASSERT_EQ(p.Create(static_cast<int>(c.in.size()), 1), kXpOk);
        for (size_t i = 0; i < c.in.size(); ++i)
            std::memset(Px(p, i, 0), c.in[i], 3);
        ASSERT_EQ(XpPixmapResize(p, c.m, 1), kXpOk);
        EXPECT_EQ(Channel(p, 0)[0], c.out);
    }

    XpPixmapBgr24 ten;
    ASSERT_EQ(ten.Create(10, 1), kXpOk);
    // Input i holds 20 * i + 7, and 10 to 19 puts output i at p = i / 2. Output 2 is thus input 1,
    // or 27, and output 18 is input 9, or 187.
    for (int i = 0; i < 10; ++i)
        std::memset(Px(ten, i, 0), i * 20 + 7, 3);
    ASSERT_EQ(XpPixmapResize(ten, 19, 1), kXpOk);
    EXPECT_EQ(Px(ten, 2, 0)[0], 27);
    EXPECT_EQ(Px(ten, 18, 0)[0], 187);
}

TEST(PixmapResample, SameSizeAndBadArguments) {
    auto pixmap = MakeNoise<XpPixmapBgr24NoHandle>(6, 4, 1);
    uint8_t* memory = pixmap->GetPixelMemory();
    EXPECT_EQ(XpPixmapResize(*pixmap, 6, 4), kXpOk);
    // A resize to the same size must leave the pixel buffer where it is.
    EXPECT_EQ(pixmap->GetPixelMemory(), memory);

    const struct { int w, h; } bad[] = {{0, 4}, {4, 0}, {-2, 3}};
    for (const auto& b : bad)
        EXPECT_EQ(XpPixmapResize(*pixmap, b.w, b.h), kXpErrGeneral);
    XpPixmapBgr24 empty;
    EXPECT_EQ(XpPixmapResize(empty, 3, 3), kXpErrGeneral);
    XpPixmapBgra32 bgra;
    ASSERT_EQ(bgra.Create(4, 4), kXpOk);
    EXPECT_EQ(XpPixmapResize(bgra, 2, 2), kXpErrGeneral);  // a 3-byte operation
    EXPECT_EQ(XpPixmapResampleInto(empty, *pixmap), kXpErrGeneral);
    EXPECT_EQ(XpPixmapResampleInto(*pixmap, empty), kXpErrGeneral);
    EXPECT_EQ(pixmap->GetWidth(), 6);
}

TEST(PixmapResample, ResizeKeepsThePixmapClassAndItsRowPadding) {
    auto pixmap = MakeNoise<XpPixmapBgr24>(10, 10, 1);
    ASSERT_EQ(XpPixmapResize(*pixmap, 5, 3), kXpOk);
    EXPECT_NE(pixmap->GetBitmapHandle(), 0u);
    // Five pixels take 15 bytes, padded to a multiple of four. The negative height below marks a
    // top-down bitmap.
    EXPECT_EQ(pixmap->GetPlane(0)->rowBytes, 16);
    EXPECT_EQ(pixmap->GetBitmapInfo()->biHeight, -3);
}

// The windowed sinc written per output sample from its definition.
double Sinc3(double x) {
    const double pi = 3.14159265358979323846;
    // At zero the formula below would divide zero by zero; its limit there is 1.
    if (std::fabs(x) < 2.220446e-16)
        return 1;
    if (std::fabs(x) >= 3)
        return 0;
    return std::sin(pi * x / 3) * std::sin(pi * x) / (pi * pi * x * x / 3);
}

std::vector<int> SincAxis(const std::vector<int>& in, int m, bool shrinking) {
    const int n = static_cast<int>(in.size());
    std::vector<int> out(static_cast<size_t>(m));
    for (int i = 0; i < m; ++i) {
        std::vector<std::pair<int, double>> taps;
        if (shrinking) {
            // When shrinking, the window of three units to each side is stretched by n / m, so it
            // takes 6 * n / m inputs, rounded up. For 40 to 13 that is 19, and output 0 starts at
            // floor(-7.69 + 0.5) = -8.
            const int count = (m + 6 * n - 1) / m;
            const int first = static_cast<int>(std::floor((i - 2.5) * n / m + 0.5));
            for (int j = 0; j < count; ++j)
                taps.push_back({first + j, Sinc3((first + j + 0.5) * m / n - (i + 0.5))});
        } else {
            // When enlarging, the window keeps its width of six inputs around the output's centre,
            // measured in input positions.
            const double c = (i + 0.5) * n / m;
            const int first = static_cast<int>(std::floor(c - 2.5));
            for (int j = 0; j < 6; ++j)
                taps.push_back({first + j, Sinc3(first + j + 0.5 - c)});
        }
        double total = 0;
        for (const auto& t : taps)
            total += t.second;
        int64_t sum = 0x8000;
        // Taps beyond either end reuse the edge sample. Dividing by total makes the weights add up
        // to 1 before they are cut to 16 fraction bits.
        for (const auto& t : taps)
            sum += static_cast<int64_t>(static_cast<int32_t>(t.second / total * 65536)) *
                   in[std::clamp(t.first, 0, n - 1)];
        out[i] = sum <= 0xFFFF ? 0 : (sum >= 0xFF0000 ? 255 : static_cast<int>(sum >> 16));
    }
    return out;
}

// With byDirection set, an unchanged axis is copied and an enlarged one uses the six-input window,
// as the in-place resize does. Without it both axes use the shrinking formula, even when they
// grow, as XpPixmapResampleLanczosInto does; 7 to 19 then takes only 3 taps.
Image SincReference(const Image& in, int w, int h, bool byDirection) {
    const int W = static_cast<int>(in[0].size()), H = static_cast<int>(in.size());
    Image rows;
    for (const auto& row : in)
        rows.push_back(byDirection && w == W ? row : SincAxis(row, w, !byDirection || w <= W));
    Image out(static_cast<size_t>(h), std::vector<int>(static_cast<size_t>(w)));
    for (int x = 0; x < w; ++x) {
        std::vector<int> column;
        for (int y = 0; y < H; ++y)
            column.push_back(rows[y][x]);
        const std::vector<int> scaled =
            byDirection && h == H ? column : SincAxis(column, h, !byDirection || h <= H);
        for (int y = 0; y < h; ++y)
            out[y][x] = scaled[y];
    }
    return out;
}

TEST(PixmapResample, LanczosFollowsTheWindowedSinc) {
    const SizeCase sizes[] = {
        {40, 30, 13, 11}, {7, 5, 19, 12}, {20, 9, 20, 4}, {9, 9, 30, 9}, {3, 2, 8, 5}};
    for (const SizeCase& s : sizes) {
        SCOPED_TRACE(testing::Message() << s.W << "x" << s.H << " to " << s.w << "x" << s.h);
        auto pixmap = MakeNoise<XpPixmapBgr24NoHandle>(s.W, s.H, 31);
        XpPixmapBgr24 into;
        ASSERT_EQ(into.Create(s.w, s.h), kXpOk);
        ASSERT_EQ(XpPixmapResampleLanczosInto(into, *pixmap), kXpOk);
        // Both references are taken now, while pixmap still holds the source.
        Image inPlace[3], intoWant[3];
        for (int c = 0; c < 3; ++c) {
            inPlace[c] = SincReference(Channel(*pixmap, c), s.w, s.h, true);
            intoWant[c] = SincReference(Channel(*pixmap, c), s.w, s.h, false);
        }
        ASSERT_EQ(XpPixmapResizeLanczos(*pixmap, s.w, s.h), kXpOk);
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(Channel(*pixmap, c), inPlace[c]);
            EXPECT_EQ(Channel(into, c), intoWant[c]);
        }
    }
    // Truncated weights still keep a flat picture flat, white included.
    for (int level : {0, 200, 255}) {
        XpPixmapBgr24 flat;
        ASSERT_EQ(flat.Create(33, 17), kXpOk);
        XpPixmapFillBgr(flat, level, level, level);
        // 33 to 10 uses 20 taps, each weight off by less than one unit after truncation. At level
        // 255 the sum drifts by less than 20 * 255 = 5100, well within the rounding half of 32768.
        ASSERT_EQ(XpPixmapResizeLanczos(flat, 10, 40), kXpOk);
        for (const auto& row : Channel(flat, 1))
            for (int v : row)
                ASSERT_EQ(v, level);
    }
    XpPixmapBgr24 empty;
    EXPECT_EQ(XpPixmapResizeLanczos(empty, 3, 3), kXpErrGeneral);
}

}  // namespace
