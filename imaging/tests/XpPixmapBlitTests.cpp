/*
 * Checks the pixmap drawing functions (copies, blends, mirrors, fills, box reductions and
 * stretches) against slow reference code that computes one pixel at a time. Most tests fill
 * pixmaps with seeded noise, work out the expected bytes, run the function and compare, while
 * others use small values worked out by hand. The reference code repeats the integer shifts and
 * truncations of the rules, so results must match to the bit, without a tolerance. Rectangles
 * reaching outside a pixmap check that clipping neither moves the samples nor touches other bytes.
 */
#include "imaging/XpPixmapBlit.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <vector>

#include "imaging/tests/PixmapTestUtil.h"

namespace {

using pixmap_test::MakeNoise;
using pixmap_test::Px;

// Destination corner, size and source corner of one blit. No field is limited to the pixmaps: {0,
// 0, 8, 4, -2, -1} starts left of and above the source, so its first drawn pixel is source (0, 0)
// at destination (2, 1), and {3, 2, 4, 4, 6, 4} leaves a single pixel.
struct Rect {
    int dx, dy, w, h, sx, sy;
};

// Requested rectangles against a 10 x 6 destination and a 7 x 5 source.
const Rect kRects[] = {
    {0, 0, 7, 5, 0, 0},         {-3, 0, 8, 4, 0, 0},      {0, 0, 8, 4, -2, -1},
    {5, 3, 10, 10, 0, 0},       {2, 1, 3, 2, 4, 3},       {-20, 0, 8, 4, 0, 0},
    {0, 0, 0, 3, 0, 0},         {0, 0, 3, -1, 0, 0},      {INT_MAX - 2, 0, 5, 1, 0, 0},
    {0, 0, 100, 100, -50, -50}, {-1, -1, 100, 100, 0, 0}, {3, 2, 4, 4, 6, 4},
};

using Blit = std::function<void(XpPixmapBase&, const Rect&, const XpPixmapBase&)>;
// The documented per-pixel result from destination and source bytes.
using PixelRule = std::function<void(uint8_t* d, const uint8_t* s)>;

// Pairs a blit with the rule it has to obey. The byte counts choose the pixmap kinds through
// MakeKind, and the rule changes the destination pixel in place, so it must read each old byte
// before it overwrites it.
struct BlitCase {
    const char* name;
    int dstBytes, srcBytes;
    Blit blit;
    PixelRule rule;
};

// The callers pass a product of two values from 0 to 255, so this divides by 256 and rounds down:
// 255 * 64 = 16320 gives 63.
int Floor8(int v) {
    return v >> 8;
}

std::vector<BlitCase> BlitCases() {
    // Moves d towards s by k / 2^shift. The shift rounds down for negative differences too, and k
    // = 255 with shift 8 does not quite reach s: from 0 to 255 it gives 65025 >> 8 = 254. Rules
    // that need an exact copy at 255 therefore branch before calling this.
    auto mix = [](uint8_t d, uint8_t s, int k, int shift) {
        return static_cast<uint8_t>(d + ((k * (s - d)) >> shift));
    };
    return {
        {"CopyRect", 3, 3,
         [](XpPixmapBase& d, const Rect& r, const XpPixmapBase& s) {
             XpPixmapCopyRectBGR24(d, r.dx, r.dy, r.w, r.h, s, r.sx, r.sy);
         },
         [](uint8_t* d, const uint8_t* s) { std::memcpy(d, s, 3); }},
        {"BlendBGR24", 3, 3,
         [](XpPixmapBase& d, const Rect& r, const XpPixmapBase& s) {
             // Only the low byte of the opacity counts: 0x150 acts as 0x50.
             XpPixmapBlendBGR24(d, r.dx, r.dy, r.w, r.h, s, r.sx, r.sy, 0x150);
         },
         [mix](uint8_t* d, const uint8_t* s) {
             // The weight is 80 of 256, so black under white becomes (80 * 255) >> 8 = 79.
             for (int k = 0; k < 3; ++k)
                 d[k] = mix(d[k], s[k], 0x50, 8);
         }},
        {"BgraOverBgr", 3, 4,
         [](XpPixmapBase& d, const Rect& r, const XpPixmapBase& s) {
             XpPixmapBlendBgraOverBgr(d, r.dx, r.dy, r.w, r.h, s, r.sx, r.sy);
         },
         [mix](uint8_t* d, const uint8_t* s) {
             // Opaque pixels have to be copied; the blend would turn white over black into 254.
             for (int k = 0; k < 3; ++k)
                 d[k] = s[3] == 255 ? s[k] : mix(d[k], s[k], s[3], 8);
         }},
        {"BlendWithAlpha", 3, 4,
         [](XpPixmapBase& d, const Rect& r, const XpPixmapBase& s) {
             XpPixmapBlendWithAlpha(d, r.dx, r.dy, r.w, r.h, s, r.sx, r.sy, 200);
         },
         [mix](uint8_t* d, const uint8_t* s) {
             // Alpha times opacity is a 16-bit weight, hence the shift by 16 instead of 8. There
             // is no copy branch for alpha 255, because the opacity still thins the pixel.
             for (int k = 0; k < 3; ++k)
                 d[k] = mix(d[k], s[k], s[3] * 200, 16);
         }},
        {"BgraOverBgra", 4, 4,
         [](XpPixmapBase& d, const Rect& r, const XpPixmapBase& s) {
             XpPixmapBlendBgraOverBgra(d, r.dx, r.dy, r.w, r.h, s, r.sx, r.sy);
         },
         [mix](uint8_t* d, const uint8_t* s) {
             // Alpha 0 would change nothing in the formulas below either, but 255 needs its own
             // branch: blended over a transparent pixel it would end at alpha 254.
             const int a = s[3];
             if (a == 0)
                 return;
             if (a == 255) {
                 std::memcpy(d, s, 4);
                 return;
             }
             // The colours are mixed by the source alpha alone. The destination alpha has no part
             // in it, so the colour stored in a transparent destination pixel still shows in the
             // result.
             for (int k = 0; k < 3; ++k)
                 d[k] = mix(d[k], s[k], a, 8);
             // Alpha moves towards 255 and cannot pass it: 128 under 128 gives 128 + ((127 * 128)
             // >> 8) = 191.
             d[3] = static_cast<uint8_t>(d[3] + Floor8((255 - d[3]) * a));
         }},
        {"BgraOverBgraWithAlpha", 4, 4,
         [](XpPixmapBase& d, const Rect& r, const XpPixmapBase& s) {
             XpPixmapBlendBgraOverBgraWithAlpha(d, r.dx, r.dy, r.w, r.h, s, r.sx, r.sy, 77);
         },
         [mix](uint8_t* d, const uint8_t* s) {
             // A 16-bit weight, at most 255 * 77 = 19635.
             const int k = s[3] * 77;
             // A transparent destination has no colour worth mixing, so the source colour is taken
             // whole and only the alpha carries the weight: an opaque source gives 19635 >> 8 =
             // 76. This holds for a source alpha of 0 as well, which changes the colour and leaves
             // alpha 0.
             if (d[3] == 0) {
                 std::memcpy(d, s, 3);
                 d[3] = static_cast<uint8_t>(k >> 8);
                 return;
             }
             for (int c = 0; c < 3; ++c)
                 d[c] = mix(d[c], s[c], k, 16);
             // The same approach to 255 as in the blend without opacity, with 16 bits of weight:
             // alpha 55 under an opaque source grows by (200 * 19635) >> 16 = 59 to 114.
             d[3] = static_cast<uint8_t>(d[3] + (((255 - d[3]) * k) >> 16));
         }},
        {"CopyBgrToBgra", 4, 3,
         [](XpPixmapBase& d, const Rect& r, const XpPixmapBase& s) {
             XpPixmapCopyBgrToBgra(d, r.dx, r.dy, r.w, r.h, s, r.sx, r.sy);
         },
         [](uint8_t* d, const uint8_t* s) {
             std::memcpy(d, s, 3);
             // The source has no alpha byte, so the copy has to make the pixel opaque whatever
             // alpha was there.
             d[3] = 255;
         }},
        {"BlendBgrOverBgra", 4, 3,
         [](XpPixmapBase& d, const Rect& r, const XpPixmapBase& s) {
             // The disabled look of a 24-bit button image: constant alpha 64.
             XpPixmapBlendBgrOverBgra(d, r.dx, r.dy, r.w, r.h, s, r.sx, r.sy, 0x140);
         },
         [mix](uint8_t* d, const uint8_t* s) {
             for (int k = 0; k < 3; ++k)
                 d[k] = mix(d[k], s[k], 64, 8);
             // The constant opacity takes the place of a source alpha: a transparent pixel rises
             // to 63, an opaque one stays at 255.
             d[3] = static_cast<uint8_t>(d[3] + Floor8((255 - d[3]) * 64));
         }},
    };
}

// Anything but 3 bytes gives the 32-bit kind, so callers pass 3 or 4. The caller owns the result.
std::unique_ptr<XpPixmapBase> MakeKind(int bytes, int w, int h, uint32_t seed) {
    if (bytes == 3) {
        return MakeNoise<XpPixmapBgr24NoHandle>(w, h, seed);
    }
    return MakeNoise<XpPixmapBgra32>(w, h, seed);
}

// Each blit against a pixel loop that tests every position on its own: clipping,
// skipped columns and the formulas must agree, and no byte outside the drawn area
// (row padding included) may change.
TEST(PixmapBlit, EveryBlitMatchesThePerPixelRuleWithinBothPixmaps) {
    for (const BlitCase& bc : BlitCases()) {
        for (const Rect& r : kRects) {
            SCOPED_TRACE(testing::Message()
                         << bc.name << " rect " << r.dx << "," << r.dy << " " << r.w << "x" << r.h
                         << " from " << r.sx << "," << r.sy);
            auto dst = MakeKind(bc.dstBytes, 10, 6, 1);
            auto src = MakeKind(bc.srcBytes, 7, 5, 2);
            // Some transparent and opaque source pixels and a transparent destination one.
            if (bc.srcBytes == 4) {
                // Sets the alphas that have branches of their own in the rules, since noise need
                // not contain them. The first rectangle puts source (0, 0) on destination (0, 0),
                // which tests transparent on transparent.
                Px(*src, 0, 0)[3] = 0;
                Px(*src, 1, 0)[3] = 255;
                Px(*src, 4, 3)[3] = 0;
            }
            if (bc.dstBytes == 4) {
                Px(*dst, 3, 1)[3] = 0;
                Px(*dst, 0, 0)[3] = 0;
            }
            // The copy takes the whole buffer with its padding. It has to come after the alpha
            // bytes are set and before the blit runs.
            std::vector<uint8_t> expected(dst->GetPixelMemory(),
                                          dst->GetPixelMemory() + dst->GetByteCount());
            const int rowBytes = dst->GetPlane(0)->rowBytes;
            // 64-bit counters keep the sums from overflowing: for the rectangle at INT_MAX - 2,
            // column 3 already lies beyond the int range. A zero or negative size gives no passes,
            // so nothing is expected to change.
            for (int64_t row = 0; row < r.h; ++row) {
                for (int64_t col = 0; col < r.w; ++col) {
                    const int64_t x = r.dx + col, y = r.dy + row;
                    const int64_t u = r.sx + col, v = r.sy + row;
                    // A pixel is drawn only when both its ends exist. For {-3, 0, 8, 4, 0, 0},
                    // columns 0 to 2 miss the destination and column 7 misses the 7-wide source,
                    // which leaves columns 3 to 6 at x = 0 to 3.
                    if (x < 0 || y < 0 || x >= 10 || y >= 6 || u < 0 || v < 0 || u >= 7 || v >= 5) {
                        continue;
                    }
                    bc.rule(&expected[y * rowBytes + x * bc.dstBytes],
                            Px(*src, static_cast<int>(u), static_cast<int>(v)));
                }
            }
            bc.blit(*dst, r, *src);
            EXPECT_EQ(std::vector<uint8_t>(dst->GetPixelMemory(),
                                           dst->GetPixelMemory() + dst->GetByteCount()),
                      expected);
        }
    }
}

TEST(PixmapBlit, BlitsOfTheWrongDepthOrOnEmptyPixmapsDoNothing) {
    auto bgr = MakeNoise<XpPixmapBgr24NoHandle>(4, 4, 3);
    auto bgra = MakeNoise<XpPixmapBgra32>(4, 4, 4);
    std::vector<uint8_t> before(bgra->GetPixelMemory(),
                                bgra->GetPixelMemory() + bgra->GetByteCount());
    // A 32-bit destination for a 24-bit copy, then a 24-bit source for a 32-bit blend: each call
    // has one pixmap of the wrong depth and must return before writing.
    XpPixmapCopyRectBGR24(*bgra, 0, 0, 4, 4, *bgr, 0, 0);
    XpPixmapBlendBgraOverBgra(*bgra, 0, 0, 4, 4, *bgr, 0, 0);
    // Never created, so it has no pixels. It serves once as source and once as destination; the
    // second call has only to return, as there is nothing to compare.
    XpPixmapBgr24 empty;
    XpPixmapBlendBgraOverBgra(*bgra, 0, 0, 4, 4, empty, 0, 0);
    XpPixmapCopyRectBGR24(empty, 0, 0, 4, 4, *bgr, 0, 0);
    EXPECT_EQ(
        std::vector<uint8_t>(bgra->GetPixelMemory(), bgra->GetPixelMemory() + bgra->GetByteCount()),
        before);
}

// One row of a blend table. s and d are grey levels used for all three colour channels, which
// makes channel order irrelevant here. The table for 24-bit destinations does not use opacity,
// dAlpha and expectedAlpha and leaves them 0.
struct BlendValue {
    const char* what;
    int alpha, opacity, s, d, dAlpha;
    int expected, expectedAlpha;
};

// Single-pixel values worked out by hand from the blend formulas.
TEST(PixmapBlit, BlendFormulasGiveTheWorkedValues) {
    const BlendValue overBgr[] = {
        {"half over black", 128, 0, 255, 0, 0, 127, 0},
        {"black half over white", 128, 0, 0, 255, 0, 127, 0},  // 255 + ((128 * -255) >> 8)
        {"transparent keeps", 0, 0, 200, 17, 0, 17, 0},
        {"opaque copies", 255, 0, 200, 17, 0, 200, 0},
    };
    for (const BlendValue& v : overBgr) {
        SCOPED_TRACE(v.what);
        XpPixmapBgr24 dst;
        XpPixmapBgra32 src;
        ASSERT_EQ(dst.Create(1, 1), kXpOk);
        ASSERT_EQ(src.Create(1, 1), kXpOk);
        XpPixmapFillBgr(dst, v.d, v.d, v.d);
        XpPixmapBgra32Fill(src, v.s, v.s, v.s, v.alpha);
        XpPixmapBlendBgraOverBgr(dst, 0, 0, 1, 1, src, 0, 0);
        // Checks the first and last colour channel, so a blend that stops short within the pixel
        // would show.
        EXPECT_EQ(Px(dst, 0, 0)[0], v.expected);
        EXPECT_EQ(Px(dst, 0, 0)[2], v.expected);
    }

    // Bgra over Bgra with an opacity: onto a transparent destination the colours are
    // copied even where the source is transparent.
    const BlendValue overBgra[] = {
        {"onto transparent, transparent source", 0, 255, 90, 10, 0, 90, 0},
        {"onto transparent, opaque source", 255, 255, 90, 10, 0, 90, 254},  // 65025 >> 8
        {"opaque onto opaque", 255, 255, 255, 0, 255, 253, 255},            // 255*65025 >> 16
        {"half onto half", 128, 255, 200, 100, 128, 149, 191},
    };
    for (const BlendValue& v : overBgra) {
        SCOPED_TRACE(v.what);
        XpPixmapBgra32 dst;
        XpPixmapBgra32 src;
        ASSERT_EQ(dst.Create(1, 1), kXpOk);
        ASSERT_EQ(src.Create(1, 1), kXpOk);
        XpPixmapBgra32Fill(dst, v.d, v.d, v.d, v.dAlpha);
        XpPixmapBgra32Fill(src, v.s, v.s, v.s, v.alpha);
        XpPixmapBlendBgraOverBgraWithAlpha(dst, 0, 0, 1, 1, src, 0, 0, v.opacity);
        // For half onto half the weight is 128 * 255 = 32640: the colour becomes 100 + ((32640 *
        // 100) >> 16) = 149 and the alpha 128 + ((127 * 32640) >> 16) = 191.
        EXPECT_EQ(Px(dst, 0, 0)[1], v.expected);
        EXPECT_EQ(Px(dst, 0, 0)[3], v.expectedAlpha);
    }
}

TEST(PixmapBlit, DrawWithAlphaChoosesTheBlendByOpacity) {
    struct Case {
        int opacity, expected;
    } cases[] = {{0, 0}, {255, 255}, {254, 252}};  // 254: (255 * 255 * 254) >> 16
    // At 255 the function has to use the blend without opacity, which copies opaque pixels and
    // gives 255; the formula with opacity would give only 253. At 0 it draws nothing and still
    // reports success.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        XpPixmapBgr24 dst;
        XpPixmapBgra32 src;
        ASSERT_EQ(dst.Create(2, 1), kXpOk);
        ASSERT_EQ(src.Create(2, 1), kXpOk);
        XpPixmapFillBgr(dst, 0, 0, 0);
        XpPixmapBgra32Fill(src, 255, 255, 255, 255);
        EXPECT_EQ(XpPixmapDrawWithAlpha(dst, 0, 0, 2, 1, src, 0, 0, c.opacity), kXpOk);
        EXPECT_EQ(Px(dst, 1, 0)[0], c.expected);
    }
}

TEST(PixmapBlit, DrawBgrWithAlphaDrawsNothingCopiesOrBlends) {
    struct Case {
        int opacity, expected;
    } cases[] = {{0, 40}, {255, 240}, {128, 140}, {256, 40}};  // 128: 40 + ((128 * 200) >> 8)
    // The results tell the branches apart. A blend at 255 would end at 40 + ((255 * 200) >> 8) =
    // 239, so 240 proves a plain copy. 256 has a low byte of 0 and therefore draws nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacity);
        XpPixmapBgr24 dst;
        XpPixmapBgr24 src;
        ASSERT_EQ(dst.Create(2, 1), kXpOk);
        ASSERT_EQ(src.Create(2, 1), kXpOk);
        XpPixmapFillBgr(dst, 40, 40, 40);
        XpPixmapFillBgr(src, 240, 240, 240);
        EXPECT_EQ(XpPixmapDrawBgrWithAlpha(dst, 0, 0, 2, 1, src, 0, 0, c.opacity), kXpOk);
        EXPECT_EQ(Px(dst, 1, 0)[0], c.expected);
    }
}

// Each row reversed, kind and size kept; the other kind and an empty pixmap give none.
TEST(PixmapBlit, MirrorsReverseEveryRowOfTheirOwnKind) {
    struct Case {
        int bytes;
        std::function<std::unique_ptr<XpPixmapBase>(const XpPixmapBase&)> mirror;
    } cases[] = {{4, XpPixmapMirrorBgra}, {3, XpPixmapMirrorBgr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const auto src = MakeKind(c.bytes, 7, 3, 5);
        // 7 - bytes swaps 3 and 4, which gives the kind that this mirror must refuse.
        const auto other = MakeKind(7 - c.bytes, 7, 3, 5);
        const std::unique_ptr<XpPixmapBase> out = c.mirror(*src);
        ASSERT_NE(out, nullptr);
        ASSERT_EQ(out->GetWidth(), 7);
        ASSERT_EQ(out->GetHeight(), 3);
        EXPECT_EQ(out->GetPlane(0)->GetBitsPerPixel(), c.bytes * 8);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 7; ++x) {
                // With 7 columns, x takes column 6 - x and the middle column 3 stays in place.
                // Whole pixels are compared, so bytes reversed within a pixel would fail.
                EXPECT_EQ(std::memcmp(Px(*out, x, y), Px(*src, 6 - x, y), c.bytes), 0);
            }
        }
        EXPECT_EQ(c.mirror(*other), nullptr);
        XpPixmapBgr24 empty;
        EXPECT_EQ(c.mirror(empty), nullptr);
    }
}

TEST(PixmapBlit, FillsWriteEveryPixelInChannelOrderAndLeaveThePadding) {
    XpPixmapBgr24 bgr;
    ASSERT_EQ(bgr.Create(5, 2), kXpOk);  // 15 bytes of pixels in 16-byte rows
    // Marks both 16-byte rows before the fill, so that a write into the padding can be seen.
    std::memset(bgr.GetPixelMemory(), 0xEE, 32);
    // The arguments run red, green, blue, while memory holds blue, green, red. 0x103 counts by its
    // low byte, so the stored pixel is 3, 2, 1.
    XpPixmapFillBgr(bgr, 1, 2, 0x103);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 5; ++x) {
            EXPECT_EQ(Px(bgr, x, y)[0], 3);
            EXPECT_EQ(Px(bgr, x, y)[1], 2);
            EXPECT_EQ(Px(bgr, x, y)[2], 1);
        }
        // The five pixels take bytes 0 to 14, which leaves byte 15 as the only padding byte of the
        // row.
        EXPECT_EQ(bgr.GetPlane(0)->Row(y)[15], 0xEE);
    }
    XpPixmapBgra32 bgra;
    ASSERT_EQ(bgra.Create(3, 1), kXpOk);
    XpPixmapBgra32Fill(bgra, 10, 20, 30, 40);
    const uint8_t want[] = {30, 20, 10, 40};
    EXPECT_EQ(std::memcmp(Px(bgra, 2, 0), want, 4), 0);
}

// The box-reduction rules written out for one channel: full blocks are means, a
// partial last column or row averages N samples of its first leftover column or row,
// and a partial corner is the first leftover sample.
int ReferenceBox(const XpPixmapBase& s, int n, int ox, int oy, int c) {
    // Whole blocks per axis. An output index equal to this count exists only if pixels are left
    // over: 37 columns at n = 16 give two whole blocks and output column 2 as the partial one. A
    // source smaller than n has no whole block on that axis.
    const int fullW = s.GetWidth() / n, fullH = s.GetHeight() / n;
    const bool partialX = ox == fullW, partialY = oy == fullH;
    if (partialX && partialY) {
        return Px(s, fullW * n, fullH * n)[c];
    }
    int sum = 0;
    // Only the first leftover column counts, even if more remain: for 37 columns at n = 16 it is
    // column 32, and 33 to 36 are ignored. The rows stay inside the source because oy is a whole
    // block here.
    if (partialX) {
        for (int k = 0; k < n; ++k)
            sum += Px(s, fullW * n, oy * n + k)[c];
        return sum / n;
    }
    if (partialY) {
        for (int k = 0; k < n; ++k)
            sum += Px(s, ox * n + k, fullH * n)[c];
        return sum / n;
    }
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x)
            sum += Px(s, ox * n + x, oy * n + y)[c];
    // The mean is truncated, not rounded to the nearest value.
    return sum / (n * n);
}

TEST(PixmapBlit, BoxReductionsFollowTheBlockAndEdgeRules) {
    using Reduce = XpResult (*)(const XpPixmapBase&, XpPixmapBase&);
    const struct {
        int n;
        Reduce reduce;
    } reductions[] = {{2, XpPixmapBoxReduce2},
                      {4, XpPixmapBoxReduce4},
                      {8, XpPixmapBoxReduce8},
                      {16, XpPixmapBoxReduce16}};
    // 64x32 divides evenly by all four factors, 17x16 leaves just one column over for each of
    // them, and 1x1 and 3x3 are smaller than the larger blocks, so there the whole result is the
    // corner pixel.
    const struct {
        int w, h;
    } sizes[] = {{3, 3}, {6, 4}, {37, 21}, {64, 32}, {5, 40}, {1, 1}, {17, 16}};
    for (const auto& r : reductions) {
        for (const auto& size : sizes) {
            SCOPED_TRACE(testing::Message() << "N " << r.n << " " << size.w << "x" << size.h);
            auto src = MakeNoise<XpPixmapBgr24>(size.w, size.h, 9);
            // Left uncreated, because the reduction itself gives the destination its size.
            XpPixmapBgr24NoHandle dst;
            ASSERT_EQ(r.reduce(*src, dst), kXpOk);
            // The size is rounded up so that leftovers get a pixel: 37 columns at n = 16 give 52 /
            // 16 = 3.
            ASSERT_EQ(dst.GetWidth(), (size.w + r.n - 1) / r.n);
            ASSERT_EQ(dst.GetHeight(), (size.h + r.n - 1) / r.n);
            for (int y = 0; y < dst.GetHeight(); ++y)
                for (int x = 0; x < dst.GetWidth(); ++x)
                    for (int c = 0; c < 3; ++c)
                        ASSERT_EQ(Px(dst, x, y)[c], ReferenceBox(*src, r.n, x, y, c))
                            << x << "," << y << " channel " << c;
        }
    }
}

TEST(PixmapBlit, BoxReduceTwoOfThreeByThreeAveragesTheLeftovers) {
    XpPixmapBgr24 src;
    ASSERT_EQ(src.Create(3, 3), kXpOk);
    // 31 and 71 make the sums of the leftover pairs odd, so the halves show truncation: 91 / 2 =
    // 45 and 151 / 2 = 75.
    const int v[3][3] = {{10, 20, 31}, {40, 50, 60}, {71, 80, 90}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            std::memset(Px(src, x, y), v[y][x], 3);
    XpPixmapBgr24NoHandle dst;
    ASSERT_EQ(XpPixmapBoxReduce2(src, dst), kXpOk);
    EXPECT_EQ(Px(dst, 0, 0)[0], (10 + 20 + 40 + 50) / 4);
    EXPECT_EQ(Px(dst, 1, 0)[0], (31 + 60) / 2);
    EXPECT_EQ(Px(dst, 0, 1)[0], (71 + 80) / 2);
    EXPECT_EQ(Px(dst, 1, 1)[0], 90);

    // The reduction accepts only a 24-bit destination and must fail before it creates the wrong
    // one, which therefore stays empty.
    XpPixmapBgra32 wrong;
    EXPECT_EQ(XpPixmapBoxReduce2(src, wrong), kXpErrGeneral);
    EXPECT_TRUE(wrong.IsEmpty());
    XpPixmapBgr24 empty;
    EXPECT_EQ(XpPixmapBoxReduce4(empty, dst), kXpErrGeneral);
}

// The bilinear rule for the whole destination rectangle at (0, 0), one channel.
int ReferenceBilinear(const XpPixmapBase& s, int dw, int dh, int j, int i, int c) {
    const int sw = s.GetWidth(), sh = s.GetHeight();
    // Splits a position in 1/2048 pixel steps into an index and a fraction. The index stops at
    // size - 2 because the sum below also reads x + 1. Each axis needs at least two source pixels;
    // a size of 1 would give index -1.
    auto axis = [](int pos, int size, int& x, int& f) {
        x = pos >> 11;
        f = pos & 2047;
        if (x > size - 2) {
            x = size - 2;
            f = 2047;
        }
    };
    int x, fx, y, fy;
    // The step is truncated before it is multiplied, and that order matters for exact results: 4
    // to 9 pixels gives 8192 / 9 = 910, and column 8 sits at 8 * 910 + 5 = 7285.
    axis(j * (sw * 2048 / dw) + 5, sw, x, fx);
    axis(i * (sh * 2048 / dh) + 5, sh, y, fy);
    // The four weights always add up to 2048 * 2048 = 2^22, so the shift by 22 yields their mean
    // and an even area keeps its value.
    const int64_t sum = int64_t{Px(s, x, y)[c]} * (2048 - fx) * (2048 - fy) +
                        int64_t{Px(s, x + 1, y)[c]} * fx * (2048 - fy) +
                        int64_t{Px(s, x, y + 1)[c]} * (2048 - fx) * fy +
                        int64_t{Px(s, x + 1, y + 1)[c]} * fx * fy;
    return static_cast<int>(sum >> 22);
}

TEST(PixmapBlit, StretchBltMatchesTheBilinearRule) {
    // Enlarging, reducing, and 5x5 to 16x2, which does one on each axis. 2x2 is the smallest
    // source the reference can handle.
    const struct {
        int sw, sh, dw, dh;
    } cases[] = {{4, 3, 9, 7}, {9, 7, 4, 3}, {40, 30, 13, 11}, {5, 5, 16, 2}, {2, 2, 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh);
        auto src = MakeNoise<XpPixmapBgr24NoHandle>(c.sw, c.sh, 5);
        XpPixmapBgr24NoHandle dst;
        ASSERT_EQ(dst.Create(c.dw, c.dh), kXpOk);
        XpPixmapStretchBlt(dst, 0, 0, c.dw, c.dh, *src, 0, 0, c.sw, c.sh);
        for (int i = 0; i < c.dh; ++i)
            for (int j = 0; j < c.dw; ++j)
                for (int k = 0; k < 3; ++k)
                    ASSERT_EQ(Px(dst, j, i)[k], ReferenceBilinear(*src, c.dw, c.dh, j, i, k))
                        << j << "," << i;
    }
}

TEST(PixmapBlit, StretchBltLastColumnsUseTheLastPairWithFullFraction) {
    // Enlarging 4 to 8: column 7 has pos 7 * 1024 + 5, index 3 > 4 - 2, so it takes
    // 2047/2048 of column 3 and 1/2048 of column 2.
    XpPixmapBgr24 src;
    ASSERT_EQ(src.Create(4, 2), kXpOk);
    XpPixmapFillBgr(src, 0, 0, 0);
    // Both rows get the same value, so the vertical blend has no effect and only the column
    // weights are tested.
    std::memset(Px(src, 3, 0), 200, 3);
    std::memset(Px(src, 3, 1), 200, 3);
    XpPixmapBgr24 dst;
    ASSERT_EQ(dst.Create(8, 2), kXpOk);
    XpPixmapStretchBlt(dst, 0, 0, 8, 2, src, 0, 0, 4, 2);
    EXPECT_EQ(Px(dst, 7, 0)[0], (200 * 2047 * 2048) >> 22);
}

TEST(PixmapBlit, StretchBltEqualSizesCopyAndOnePixelSourcesRepeat) {
    auto src = MakeNoise<XpPixmapBgr24>(6, 4, 8);
    auto dst = MakeNoise<XpPixmapBgr24>(6, 4, 1);
    // Equal sizes need a path of their own: the bilinear positions start at 5, so they would mix
    // 5/2048 of the next pixel into each one.
    XpPixmapStretchBlt(*dst, 0, 0, 6, 4, *src, 0, 0, 6, 4);
    for (int y = 0; y < 4; ++y)
        EXPECT_EQ(std::memcmp(Px(*dst, 0, y), Px(*src, 0, y), 18), 0);

    // A single column has no neighbour to blend with: every row of the result is one
    // value repeated across.
    auto column = MakeNoise<XpPixmapBgr24>(1, 3, 4);
    XpPixmapBgr24 wide;
    ASSERT_EQ(wide.Create(5, 6), kXpOk);
    XpPixmapStretchBlt(wide, 0, 0, 5, 6, *column, 0, 0, 1, 3);
    for (int y = 0; y < 6; ++y)
        for (int x = 1; x < 5; ++x)
            EXPECT_EQ(std::memcmp(Px(wide, x, y), Px(wide, 0, y), 3), 0);
    // With neither a neighbouring column nor a row, the one pixel has to fill the whole rectangle;
    // the far corner of the 5 x 3 area is checked.
    auto dot = MakeNoise<XpPixmapBgr24>(1, 1, 6);
    XpPixmapStretchBlt(wide, 0, 0, 5, 3, *dot, 0, 0, 1, 1);
    EXPECT_EQ(std::memcmp(Px(wide, 4, 2), Px(*dot, 0, 0), 3), 0);
}

using Stretch = void (*)(XpPixmapBase&, int, int, int, int, const XpPixmapBase&, int, int, int,
                         int);
// Gives the nearest stretch, which takes one more argument, the signature of XpPixmapStretchBlt,
// so that both can stand in one array.
void NearestStretch(XpPixmapBase& d, int dx, int dy, int dw, int dh, const XpPixmapBase& s, int sx,
                    int sy, int sw, int sh) {
    XpPixmapStretchCopyRectBGR24(d, dx, dy, dw, dh, s, sx, sy, sw, sh, 0);
}

// Clipping draws only the visible part and never changes the values there: a stretch
// into a window of a large picture equals the same pixels of the unclipped result.
TEST(PixmapBlit, ClippedStretchesDrawTheSamePixelsAsUnclippedOnes) {
    const Stretch stretches[] = {XpPixmapStretchBlt, NearestStretch};
    auto src = MakeNoise<XpPixmapBgr24>(23, 17, 3);
    XpPixmapBgr24 full;
    for (Stretch stretch : stretches) {
        for (const auto& [dw, dh] : {std::pair{50, 40}, std::pair{11, 7}}) {
            // The same pixmap is created anew for each size. The stretch then covers all of it, so
            // its content beforehand does not matter.
            ASSERT_EQ(full.Create(dw, dh), kXpOk);
            stretch(full, 0, 0, dw, dh, *src, 0, 0, 23, 17);
            const struct {
                int ox, oy, ww, wh;
            } windows[] = {{-5, -3, 20, 15}, {10, 2, 60, 60}, {0, 0, 3, 3}, {-100, 0, 10, 10}};
            for (const auto& w : windows) {
                SCOPED_TRACE(testing::Message()
                             << dw << "x" << dh << " window " << w.ox << "," << w.oy);
                // The noise shows whether pixels outside the stretch keep their value. At 50 x 40
                // the window {10, 2, 60, 60} holds the whole picture, while for {-100, 0, 10, 10}
                // both sizes end left of the window and nothing may change.
                auto window = MakeNoise<XpPixmapBgr24>(w.ww, w.wh, 77);
                auto before = window->Clone();
                stretch(*window, w.ox, w.oy, dw, dh, *src, 0, 0, 23, 17);
                for (int y = 0; y < w.wh; ++y) {
                    for (int x = 0; x < w.ww; ++x) {
                        // Translates a window pixel to the unclipped result. At ox = -5, window
                        // column 0 is column 5 of the picture, so a stretch that restarts its
                        // sampling at the clipped edge would fail.
                        const int fx = x - w.ox, fy = y - w.oy;
                        const bool inside = fx >= 0 && fy >= 0 && fx < dw && fy < dh;
                        const uint8_t* want = inside ? Px(full, fx, fy) : Px(*before, x, y);
                        ASSERT_EQ(std::memcmp(Px(*window, x, y), want, 3), 0) << x << "," << y;
                    }
                }
            }
        }
    }
}

TEST(PixmapBlit, NearestStretchPicksSourceColumnsBySixteenBitSteps) {
    XpPixmapBgr24 src;
    ASSERT_EQ(src.Create(2, 1), kXpOk);
    std::memset(Px(src, 0, 0), 10, 3);
    std::memset(Px(src, 1, 0), 20, 3);
    XpPixmapBgr24 dst;
    ASSERT_EQ(dst.Create(5, 1), kXpOk);
    EXPECT_EQ(XpPixmapStretchCopyRectBGR24Checked(dst, 0, 0, 5, 1, src, 0, 0, 2, 1), kXpOk);
    // step 2 * 65536 / 5 = 26214: columns 0, 0, 0, 1, 1.
    const int want[] = {10, 10, 10, 20, 20};
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(Px(dst, x, 0)[1], want[x]) << x;
}

// The documented sample of destination column j (or row i) of a scaled blit, for a source of
// `size` pixels: nearest by 16.16 steps, bilinear by 11-bit positions clamped to the last pair.
int NearestIndex(int j, int s0, int sw, int dw) {
    // j counts from the left edge of the unclipped rectangle. As the step is truncated, the last
    // column cannot run past the source: 9 to 17 pixels has step 34695, and j = 16 gives 555120 >>
    // 16 = 8.
    return s0 + static_cast<int>((int64_t{j} * (int64_t{sw} * 65536 / dw)) >> 16);
}
void BilinearIndex(int j, int s0, int sw, int dw, int size, int& x, int& f) {
    // The index is clamped to the pixmap, not to the source rectangle, so a pixel just beside the
    // rectangle can be blended in. For 6 columns from s0 = 2 drawn 15 wide, j = 14 has pos 14 *
    // 819 + 5 = 11471 and index 7; its partner is column 8, although the rectangle ends at 7.
    const int pos = j * (sw * 2048 / dw) + 5;
    x = s0 + (pos >> 11);
    f = pos & 2047;
    if (x < 0) {
        x = 0;
        f = 0;
    } else if (x > size - 2) {
        x = size - 2;
        f = 2047;
    }
}

// The scaled forms against the documented sampling and compositing, pixel by pixel, for
// enlarging, reducing and equal sizes, with the destination partly outside the pixmap.
TEST(PixmapBlit, ScaledBlitsMatchTheDocumentedSamplingAndCompositing) {
    using Scaled = std::function<void(XpPixmapBase&, int, int, int, int, const XpPixmapBase&, int,
                                      int, int, int)>;
    enum Sampling { Nearest, Bilinear };
    // Nothing stands for an opacity whose low byte is 0: the destination must stay as it was.
    enum Compositing { CopyBgr, BlendBgr, CopyBgra, BlendBgra, Nothing };
    const int kO = 0x1C8;  // acts as 0xC8 = 200
    // One drawing function with a fixed opacity, and the sampling and compositing that the
    // checking loop applies to predict its result. srcBytes chooses the source kind; the
    // destination is 24-bit for all forms.
    struct Form {
        const char* name;
        int srcBytes;
        Sampling sampling;
        Compositing compositing;
        Scaled draw;
    };
    const Form forms[] = {
        {"ScaleBlendNearestBGR24", 3, Nearest, BlendBgr,
         [=](auto& d, int dx, int dy, int dw, int dh, auto& s, int sx, int sy, int sw, int sh) {
             XpPixmapScaleBlendNearestBGR24(d, dx, dy, dw, dh, s, sx, sy, sw, sh, kO);
         }},
        {"ScaleBlendBilinearBGR24", 3, Bilinear, BlendBgr,
         [=](auto& d, int dx, int dy, int dw, int dh, auto& s, int sx, int sy, int sw, int sh) {
             XpPixmapScaleBlendBilinearBGR24(d, dx, dy, dw, dh, s, sx, sy, sw, sh, kO);
         }},
        {"ScaleCopyNearestBGRA", 4, Nearest, CopyBgra,
         [](auto& d, int dx, int dy, int dw, int dh, auto& s, int sx, int sy, int sw, int sh) {
             XpPixmapScaleCopyNearestBGRA(d, dx, dy, dw, dh, s, sx, sy, sw, sh);
         }},
        {"ScaleCopyBilinearBGRA", 4, Bilinear, CopyBgra,
         [](auto& d, int dx, int dy, int dw, int dh, auto& s, int sx, int sy, int sw, int sh) {
             XpPixmapScaleCopyBilinearBGRA(d, dx, dy, dw, dh, s, sx, sy, sw, sh);
         }},
        {"ScaleBlendNearestBGRA", 4, Nearest, BlendBgra,
         [=](auto& d, int dx, int dy, int dw, int dh, auto& s, int sx, int sy, int sw, int sh) {
             XpPixmapScaleBlendNearestBGRA(d, dx, dy, dw, dh, s, sx, sy, sw, sh, kO);
         }},
        {"ScaleBlendBilinearBGRA", 4, Bilinear, BlendBgra,
         [=](auto& d, int dx, int dy, int dw, int dh, auto& s, int sx, int sy, int sw, int sh) {
             XpPixmapScaleBlendBilinearBGRA(d, dx, dy, dw, dh, s, sx, sy, sw, sh, kO);
         }},
        {"DrawScaledNearestBGR24 255", 3, Nearest, CopyBgr,
         [](auto& d, int dx, int dy, int dw, int dh, auto& s, int sx, int sy, int sw, int sh) {
             // The low byte of 0x1FF is 255, so this has to be a plain copy and not a blend at
             // 255.
             XpPixmapDrawScaledNearestBGR24(d, dx, dy, dw, dh, s, sx, sy, sw, sh, 0x1FF);
         }},
        {"DrawScaledNearestBGR24 200", 3, Nearest, BlendBgr,
         [=](auto& d, int dx, int dy, int dw, int dh, auto& s, int sx, int sy, int sw, int sh) {
             XpPixmapDrawScaledNearestBGR24(d, dx, dy, dw, dh, s, sx, sy, sw, sh, kO);
         }},
        {"DrawScaledBilinearBGR24 255", 3, Bilinear, CopyBgr,
         [](auto& d, int dx, int dy, int dw, int dh, auto& s, int sx, int sy, int sw, int sh) {
             XpPixmapDrawScaledBilinearBGR24(d, dx, dy, dw, dh, s, sx, sy, sw, sh, 255);
         }},
        {"DrawScaledBilinearBGR24 200", 3, Bilinear, BlendBgr,
         [=](auto& d, int dx, int dy, int dw, int dh, auto& s, int sx, int sy, int sw, int sh) {
             XpPixmapDrawScaledBilinearBGR24(d, dx, dy, dw, dh, s, sx, sy, sw, sh, kO);
         }},
        {"DrawScaledNearestBGRA 255", 4, Nearest, CopyBgra,
         [](auto& d, int dx, int dy, int dw, int dh, auto& s, int sx, int sy, int sw, int sh) {
             XpPixmapDrawScaledNearestBGRA(d, dx, dy, dw, dh, s, sx, sy, sw, sh, 255);
         }},
        {"DrawScaledBilinearBGRA 200", 4, Bilinear, BlendBgra,
         [=](auto& d, int dx, int dy, int dw, int dh, auto& s, int sx, int sy, int sw, int sh) {
             XpPixmapDrawScaledBilinearBGRA(d, dx, dy, dw, dh, s, sx, sy, sw, sh, kO);
         }},
        {"DrawScaledBilinearBGRA 0", 4, Bilinear, Nothing,
         [](auto& d, int dx, int dy, int dw, int dh, auto& s, int sx, int sy, int sw, int sh) {
             // The low byte of 0x100 is 0, so no pixel may change.
             XpPixmapDrawScaledBilinearBGRA(d, dx, dy, dw, dh, s, sx, sy, sw, sh, 0x100);
         }},
    };
    // Destination rectangles on a 20 x 14 pixmap from a 9 x 7 source: enlarging (partly
    // outside on the left and top), reducing, equal sizes, and a source rectangle inside.
    const struct {
        int dx, dy, dw, dh, sx, sy, sw, sh;
    } cases[] = {{-3, -2, 17, 13, 0, 0, 9, 7},
                 {2, 3, 5, 4, 0, 0, 9, 7},
                 {4, 1, 9, 7, 0, 0, 9, 7},
                 {1, 1, 15, 11, 2, 1, 6, 5},
                 {12, 8, 12, 9, 1, 1, 8, 6}};
    for (const Form& form : forms) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << form.name << " to " << c.dx << "," << c.dy << " "
                                            << c.dw << "x" << c.dh);
            auto src = MakeKind(form.srcBytes, 9, 7, 11);
            auto dst = MakeNoise<XpPixmapBgr24>(20, 14, 3);
            auto before = dst->Clone();
            form.draw(*dst, c.dx, c.dy, c.dw, c.dh, *src, c.sx, c.sy, c.sw, c.sh);
            // Equal sizes copy the source pixels directly in the bilinear forms too; the usual
            // positions would mix in 5/2048 of the neighbour.
            const bool equal = c.dw == c.sw && c.dh == c.sh;
            for (int y = 0; y < 14; ++y) {
                for (int x = 0; x < 20; ++x) {
                    // Position within the unclipped rectangle. With dx = -3, the first visible
                    // column is j = 3, and its sample must be that of j = 3.
                    const int j = x - c.dx, i = y - c.dy;
                    uint8_t want[3];
                    // Starting from the old pixel covers positions outside the rectangle and the
                    // Nothing forms without a branch.
                    std::memcpy(want, Px(*before, x, y), 3);
                    const bool inside = j >= 0 && i >= 0 && j < c.dw && i < c.dh;
                    if (inside && form.compositing != Nothing) {
                        uint8_t s[4];
                        if (equal || form.sampling == Nearest) {
                            const int sx = equal ? c.sx + j : NearestIndex(j, c.sx, c.sw, c.dw);
                            const int sy = equal ? c.sy + i : NearestIndex(i, c.sy, c.sh, c.dh);
                            // A 24-bit source leaves s[3] unset, which works because its forms use
                            // only CopyBgr and BlendBgr, and neither reads the alpha. A new 3-byte
                            // form must keep to that.
                            std::memcpy(s, Px(*src, sx, sy), form.srcBytes);
                        } else {
                            int sx, fx, sy, fy;
                            // 9 and 7 are the full source size, not that of the source rectangle,
                            // and have to match the MakeKind call above.
                            BilinearIndex(j, c.sx, c.sw, c.dw, 9, sx, fx);
                            BilinearIndex(i, c.sy, c.sh, c.dh, 7, sy, fy);
                            // Alpha is interpolated like a colour, and the colours are not
                            // weighted by it. Compositing comes after sampling, with the
                            // interpolated alpha.
                            for (int k = 0; k < form.srcBytes; ++k) {
                                const int64_t sum =
                                    int64_t{Px(*src, sx, sy)[k]} * (2048 - fx) * (2048 - fy) +
                                    int64_t{Px(*src, sx + 1, sy)[k]} * fx * (2048 - fy) +
                                    int64_t{Px(*src, sx, sy + 1)[k]} * (2048 - fx) * fy +
                                    int64_t{Px(*src, sx + 1, sy + 1)[k]} * fx * fy;
                                s[k] = static_cast<uint8_t>(sum >> 22);
                            }
                        }
                        for (int k = 0; k < 3; ++k) {
                            const int d = want[k];
                            switch (form.compositing) {
                                case CopyBgr:
                                    want[k] = s[k];
                                    break;
                                case BlendBgr:
                                    // A negative difference rounds down: 100 under 0 gives -20000
                                    // >> 8 = -79 and so 21.
                                    want[k] = static_cast<uint8_t>(d + ((200 * (s[k] - d)) >> 8));
                                    break;
                                case CopyBgra:
                                    want[k] =
                                        s[3] == 0 ? d
                                        : s[3] == 255
                                            ? s[k]
                                            : static_cast<uint8_t>(d + ((s[3] * (s[k] - d)) >> 8));
                                    break;
                                case BlendBgra:
                                    want[k] = static_cast<uint8_t>(
                                        d + (((s[3] * 200) * (s[k] - d)) >> 16));
                                    break;
                                // Not reached, since the condition above keeps Nothing out; the
                                // case completes the switch over the enum.
                                case Nothing:
                                    break;
                            }
                        }
                    }
                    ASSERT_EQ(std::memcmp(Px(*dst, x, y), want, 3), 0) << x << "," << y;
                }
            }
        }
    }
}

// The worked values of the compositing rules and the edges of the sampling.
TEST(PixmapBlit, ScaledBlitsGiveTheWorkedValues) {
    XpPixmapBgr24 dst;
    ASSERT_EQ(dst.Create(8, 2), kXpOk);
    XpPixmapBgr24 white;
    ASSERT_EQ(white.Create(4, 2), kXpOk);
    XpPixmapFillBgr(white, 255, 255, 255);
    // Opacity 128 over 0 with 255 gives 127.
    XpPixmapFillBgr(dst, 0, 0, 0);
    XpPixmapDrawScaledNearestBGR24(dst, 0, 0, 8, 2, white, 0, 0, 4, 2, 128);
    EXPECT_EQ(Px(dst, 5, 1)[2], 127);

    // Alpha 255 at opacity 200: a change of 255 becomes 198; alpha 0 leaves the pixel at 255
    // and at 200.
    XpPixmapBgraHeap bgra;
    ASSERT_EQ(bgra.Create(4, 2), kXpOk);
    XpPixmapBgra32Fill(bgra, 255, 255, 255, 255);
    // One transparent pixel in an otherwise opaque white source. Drawn from 4 to 8 columns it
    // lands on columns 0 and 1 of row 0, the two checked for staying black.
    std::memset(Px(bgra, 0, 0), 0, 4);
    for (int opacity : {200, 255}) {
        XpPixmapFillBgr(dst, 0, 0, 0);
        XpPixmapDrawScaledNearestBGRA(dst, 0, 0, 8, 2, bgra, 0, 0, 4, 2, opacity);
        // At 200 the weight is 255 * 200 = 51000, and (51000 * 255) >> 16 = 198. At 255 the opaque
        // pixel is copied.
        EXPECT_EQ(Px(dst, 7, 1)[0], opacity == 200 ? 198 : 255) << opacity;
        EXPECT_EQ(Px(dst, 0, 0)[0], 0) << opacity;
        EXPECT_EQ(Px(dst, 1, 0)[0], 0) << opacity;
    }

    // Nearest: a 4-wide source drawn 8 wide repeats every column twice, and a rectangle from
    // x = -3 draws from its fourth column on with the same samples.
    XpPixmapBgr24 ramp;
    ASSERT_EQ(ramp.Create(4, 1), kXpOk);
    for (int x = 0; x < 4; ++x)
        std::memset(Px(ramp, x, 0), 10 * (x + 1), 3);
    XpPixmapFillBgr(dst, 0, 0, 0);
    XpPixmapDrawScaledNearestBGR24(dst, 0, 0, 8, 1, ramp, 0, 0, 4, 1, 255);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(Px(dst, x, 0)[0], 10 * (x / 2 + 1)) << x;
    XpPixmapFillBgr(dst, 0, 0, 0);
    // The five visible columns are j = 3 to 7. Column 0 therefore shows ramp value 20, blended at
    // 100 over black to 2000 >> 8 = 7, and column 4 shows 40 as 15.
    XpPixmapDrawScaledNearestBGR24(dst, -3, 0, 8, 1, ramp, 0, 0, 4, 1, 100);
    for (int x = 0; x < 5; ++x)
        EXPECT_EQ(Px(dst, x, 0)[0], (100 * 10 * ((x + 3) / 2 + 1)) >> 8) << x;

    // Bilinear from a heap source without row padding: the last columns weigh the last pair
    // 1:2047 and read nothing past the last pixel (the sanitizer build checks the reads).
    XpPixmapBgraHeap edge;
    ASSERT_EQ(edge.Create(3, 1), kXpOk);
    XpPixmapBgra32Fill(edge, 0, 0, 0, 255);
    std::memset(Px(edge, 2, 0), 255, 4);
    XpPixmapFillBgr(dst, 0, 0, 0);
    // 3 to 8 columns has step 768, so column 7 sits at 5381 with index 2, which is clamped to the
    // pair 1 and 2 with fraction 2047. All alphas are 255, so the sampled colour is copied without
    // a further blend.
    XpPixmapDrawScaledBilinearBGRA(dst, 0, 0, 8, 1, edge, 0, 0, 3, 1, 255);
    EXPECT_EQ(Px(dst, 7, 0)[1], (255 * 2047 * 2048) >> 22);
}

TEST(PixmapBlit, FillRectWritesTheColourClippedToThePixmap) {
    auto dst = MakeNoise<XpPixmapBgr24>(6, 4, 9);
    auto before = dst->Clone();
    // Clipping leaves columns 0 to 2 and rows 1 to 3, the area that the inside test below
    // describes.
    XpPixmapFillRectBGR24(*dst, -2, 1, 5, 10, 10, 20, 30);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool inside = x < 3 && y >= 1;
            const uint8_t blueGreenRed[3] = {30, 20, 10};
            EXPECT_EQ(std::memcmp(Px(*dst, x, y), inside ? blueGreenRed : Px(*before, x, y), 3), 0)
                << x << "," << y;
        }
    }
    XpPixmapFillRectBGR24(*dst, 0, 0, 0, 4, 1, 2, 3);
    // The right edge, INT_MAX - 1 + 10, does not fit an int. A clip that let it wrap could draw
    // inside the pixmap, so a last-column pixel left alone by the first fill is checked.
    XpPixmapFillRectBGR24(*dst, INT_MAX - 1, 0, 10, 4, 1, 2, 3);
    EXPECT_EQ(Px(*dst, 5, 0)[0], Px(*before, 5, 0)[0]);
}

}  // namespace
