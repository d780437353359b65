// The automatic correction: whole synthetic pictures against the pixels that the correction's
// rules give, worked out here step by step in single precision (statistics, class, tone curve,
// colour gain), and the pictures that would divide by zero.

#include "plugins/filters/FxAutoCorrect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/filters/tests/FxTestPictures.h"

namespace {

// Logistic curve of steepness q that passes 0.5 at x = p. The tone curve below uses it forwards
// twice and inverts it once.
float Sigma(float q, float p, float x) {
    return 1.0f / (1.0f + std::exp(-q * (x - p)));
}

// The correction of one picture, computed from its rules.
class Oracle {
  public:
    explicit Oracle(const Picture& p) {
        // Statistics over the level (G x 235 + R x 120 + B x 45) >> 8.
        std::vector<long> histogram(401, 0);
        for (int y = 0; y < p.Height(); ++y) {
            for (int x = 0; x < p.Width(); ++x) {
                const Rgb c = p.Get(x, y);
                // The weights add up to 400, so white gives 102000 >> 8 = 398 and the index stays
                // inside the 401 entries. One step is 1/400 = 0.0025 of the full range.
                ++histogram[(c.g * 235 + c.r * 120 + c.b * 45) >> 8];
            }
        }
        std::vector<long> cumulative(401);
        long sum = 0;
        for (int i = 0; i < 401; ++i) {
            sum += histogram[i];
            cumulative[i] = sum;
        }
        const long n = static_cast<long>(p.Width()) * p.Height();
        // The lowest level at which the running count reaches the given percentage of the pixels.
        // With one grey of 150 every percentile is 60000 >> 8 = 234, or 0.585.
        auto level = [&](float percent) {
            for (int i = 0; i < 401; ++i) {
                if (static_cast<float>(cumulative[i]) >= static_cast<float>(n) * 0.01f * percent) {
                    return static_cast<float>(i) * 0.0025f;
                }
            }
            return 400 * 0.0025f;
        };
        // The largest share of pixels, in percent, within one window of four levels. The
        // difference of running counts covers i + 1 to i + 4, so grey 25 (level 39) counts in the
        // window from 36. The last bright window starts at 396 and reads entry 400, the end of the
        // table.
        auto peak = [&](int from, int to) {
            long best = 0;
            for (int i = from; i <= to; i += 4) {
                best = std::max(best, cumulative[i + 4] - cumulative[i]);
            }
            return static_cast<float>(best) / static_cast<float>(n) * 100.0f;
        };
        const float p2_5 = level(2.5f), p3_5 = level(3.5f), p25 = level(25.0f), p75 = level(75.0f),
                    p85 = level(85.0f), p98 = level(98.0f), p99_5 = level(99.5f);
        const float dark = peak(8, 76), bright = peak(320, 396);

        // Class.
        t = (p98 - p3_5 >= 0.832f) ? 3 : (p98 - p3_5 >= 0.595f) ? 2 : 1;
        k = p75 >= 0.724f ? 3 : p75 >= 0.466f ? 2 : 1;
        // Class 4 is a wide range with a crowd at both ends. With 80 % of grey 25 and 20 % of grey
        // 245, P98 - P3.5 is 0.955 - 0.0975 = 0.8575, P25 is 0.0975, P85 is 0.955 and the peaks
        // are 80 and 20, so t goes from 3 to 4.
        if (t == 3 && p25 < 0.15f && p85 > 0.85f && dark > 3 && bright > 3) {
            t = 4;
        }
        // Rows are t and columns k, both counted from 1. Row 4 of each of the three tables holds
        // one value throughout, so k makes no difference there.
        const float p2s[4][3] = {
            {0.65f, 0.65f, 0.65f}, {0.6f, 0.6f, 0.6f}, {0.65f, 0.65f, 0.6f}, {0.65f, 0.65f, 0.65f}};
        const float q2s[4][3] = {
            {3, 3.7f, 7}, {4.4f, 4.4f, 3.5f}, {4.3f, 4.4f, 4.4f}, {6.7f, 6.7f, 6.7f}};
        const float fs[4][3] = {
            {1.35f, 1.26f, 1.2f}, {1.3f, 1.26f, 1.25f}, {1.3f, 1.26f, 1.2f}, {1.22f, 1.22f, 1.22f}};
        const float p2 = p2s[t - 1][k - 1], q2 = q2s[t - 1][k - 1];
        f_ = fs[t - 1][k - 1];

        // Normalising curve; a range not above 0 takes q1 = 3, p1 = 0.5 like a wide one.
        float a = p2_5, b = p99_5;
        if (a <= 0)
            a = 1e-11f;
        if (b > 1)
            b = 1;
        if (a > 0.25f)
            a = 0.25f;
        float q1 = 3, p1 = 0.5f;
        // Only a positive range may be divided by. Grey 64 gives a = b = 0.25 and keeps the
        // defaults, while grey 65 leaves a range of 0.0025 and a steepness of about 1600, almost a
        // step.
        if (!(b - a > 0.96f) && b - a > 0) {
            q1 = 4 / (b - a);
            // The middle of the range, moved by at most a tenth toward the side with more room.
            // For a = 0.25 and b = 0.585 the factor is 0.975 and p1 is about 0.407 instead of
            // 0.4175.
            p1 = ((a - (1 - b)) / (a + (1 - b)) * 0.1f + 1) * (a + (b - a) * 0.5f);
        }
        for (int i = 0; i < 1024; ++i) {
            const float x = static_cast<float>(i) / 1023;
            // Rescaled so that u runs from 0 at x = 0 to 1 at x = 1 whatever q1 and p1 are.
            const float u =
                (Sigma(q1, p1, x) - Sigma(q1, p1, 0)) / (Sigma(q1, p1, 1) - Sigma(q1, p1, 0));
            const float v = Sigma(q2, p2, 0) + (Sigma(q2, p2, 1) - Sigma(q2, p2, 0)) * u;
            // The inverse of Sigma(q2, p2, x). Since v stays between that curve's values at 0 and
            // 1, the logarithm is finite and the ends map back to about 0 and 256.
            tone_[i] = static_cast<int>(256 * (p2 + std::log(v / (1 - v)) / q2));
        }
    }

    // The colour entry of row r (Cr) and column c (Cb).
    void Chroma(int row, int column, int* cb, int* cr) const {
        // The coordinates are summed step by step because the rounding of the running sum is part
        // of the result; a multiplication could differ in the last bits. Zero falls between
        // entries 127 and 128 (about -0.002 and +0.002), so y / x never divides by zero.
        const float step = 1.0f / 255;
        float y = -0.5f;
        for (int i = 0; i < row; ++i)
            y += step;
        float x = -0.5f;
        for (int i = 0; i < column; ++i)
            x += step;
        // Slope of the ramp between the radii 0.0189 and 0.0422, whose squares are the two limits
        // below. The gain therefore joins up at both ends: 0.00378 / 0.0189 = 0.2 and f_ at
        // 0.0422. Weak colours, mostly noise around grey, are damped and stronger ones amplified.
        const float big = (f_ * 0.0422f - 0.00378f) * 42.91845703125f;
        const float l = x * x + y * y;
        float m;
        if (l >= 0.0017808399f) {
            m = f_;
        } else if (l > 0.00035721f) {
            m = ((std::sqrt(l) - 0.0189f) * big + 0.00378f) / std::sqrt(l);
        } else {
            m = 0.2f;
        }
        float x2 = m * x, y2 = m * y;
        const float t0 = y / x;
        float t1 = t0;
        // Turns the hues with positive Cb and negative Cr. The slope is mapped in two straight
        // pieces that meet at -2, which becomes -1.65, while the ends -2.96321 and -0.5 stay where
        // they are, so no hue jumps at the border.
        if (-2.96321f < t0 && t0 < -0.5f && x > 0) {
            if (t0 < -2) {
                t1 = (t0 + 2.96321f) * 1.3633683f - 2.96321f;
            } else {
                t1 = (t0 + 2) * 0.76666665f - 1.65f;
            }
            // Keeps the length of the colour vector while its slope changes. The positive root is
            // right because x is above 0 here.
            x2 = std::sqrt((x2 * x2 + y2 * y2) / (t1 * t1 + 1));
            y2 = t1 * x2;
        }
        // Limits the larger component to 0.5 and lets the other follow the slope, which keeps the
        // hue: (0.52, 0.26) becomes (0.5, 0.25).
        if (-1 <= t1 && t1 <= 1) {
            if (x2 > 0.5f) {
                x2 = 0.5f;
                y2 = 0.5f * t1;
            } else if (x2 < -0.5f) {
                x2 = -0.5f;
                y2 = -0.5f * t1;
            }
        } else {
            if (y2 > 0.5f) {
                x2 = 0.5f / t1;
                y2 = 0.5f;
            } else if (y2 < -0.5f) {
                x2 = -0.5f / t1;
                y2 = -0.5f;
            }
        }
        *cb = static_cast<int>(256 * x2);
        *cr = static_cast<int>(256 * y2);
    }

    Rgb Pixel(const Rgb& c) const {
        // The luma index has about ten bits: white gives 66520575 >> 16 = 1015, inside the 1024
        // entries of tone_.
        const int yi = (c.r * 77748 + c.b * 29667 + c.g * 153450) >> 16;
        // Adding 256 keeps both indices from going negative. A grey lands on column 127 and on row
        // 127 or 128, where Chroma scales by 0.2 and truncates to 0, so all three channels receive
        // the bare luma.
        const int cbi = ((c.b + 256) * 32640 - c.g * 21675 - c.r * 10965) >> 16;
        const int cri = ((c.r + 256) * 32640 - c.b * 5100 - c.g * 27285) >> 16;
        int cb = 0, cr = 0;
        Chroma(cri, cbi, &cb, &cr);
        const int luma = tone_[yi] << 16;
        auto clamp = [](int v) { return std::clamp(v, 0, 255); };
        return {clamp((luma + cr * 91881) >> 16), clamp((luma - cr * 46801 - cb * 22553) >> 16),
                clamp((luma + cb * 116129) >> 16)};
    }

    Picture Corrected(const Picture& p) const {
        Picture out(p.Width(), p.Height());
        for (int y = 0; y < p.Height(); ++y) {
            for (int x = 0; x < p.Width(); ++x) {
                out.Set(x, y, Pixel(p.Get(x, y)));
            }
        }
        return out;
    }

    // The class found by the constructor, readable so that a test can check that its picture falls
    // where it was meant to.
    int t = 0;
    int k = 0;

  private:
    int tone_[1024];
    float f_ = 0;
};

// A picture with `share` percent of its pixels in each of the given colours, in rows.
Picture Mixed(const std::vector<std::pair<Rgb, int>>& parts) {
    Picture p(20, 20);
    int index = 0;
    for (const auto& [colour, share] : parts) {
        // The picture has 400 pixels, so one percent is four of them, and the shares of a call
        // must add up to 100 to fill it exactly.
        for (int i = 0; i < share * 4; ++i, ++index) {
            p.Set(index % 20, index / 20, colour);
        }
    }
    return p;
}

// A colourful picture: red across, green down, blue falling along the diagonal.
Picture Colourful(int lowest, int range) {
    Picture p(32, 32);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Each channel spans lowest to lowest + range, so that sum must not exceed 255.
            p.Set(x, y,
                  {lowest + x * range / 31, lowest + y * range / 31,
                   lowest + range - (x + y) * range / 62});
        }
    }
    return p;
}

TEST(FxAutoCorrectApply, PicturesOfEveryClassAreCorrectedByTheirRules) {
    struct Case {
        const char* name;
        Picture picture;
        int t, k;  // the class the picture is made to fall into
    } cases[] = {
        {"colourful, full range", Colourful(0, 255), 2, 2},
        {"colourful, dark", Colourful(10, 90), 1, 1},
        {"colourful, middle", Colourful(60, 160), 1, 2},
        {"colourful, bright", Colourful(150, 105), 1, 3},
        {"one grey above a quarter", Mixed({{{150, 150, 150}, 100}}), 1, 2},
        {"shadows with a few lights",
         Mixed({{{0, 0, 0}, 10}, {{70, 60, 50}, 80}, {{200, 180, 170}, 10}}), 2, 1},
        {"lights with a few shadows", Mixed({{{60, 60, 60}, 5}, {{240, 240, 240}, 95}}), 2, 3},
        {"black and white", Mixed({{{0, 0, 0}, 78}, {{250, 30, 60}, 5}, {{255, 255, 255}, 17}}), 3,
         1},
        {"full range, middle heavy",
         Mixed({{{0, 0, 0}, 10},
                {{100, 100, 100}, 40},
                {{180, 140, 120}, 40},
                {{255, 255, 255}, 10}}),
         3, 2},
        {"bright with a shadow", Mixed({{{5, 5, 5}, 10}, {{250, 240, 200}, 90}}), 3, 3},
        {"dark and bright peaks, dark heavy", Mixed({{{25, 25, 25}, 80}, {{245, 245, 245}, 20}}), 4,
         1},
        {"dark and bright peaks",
         Mixed({{{25, 25, 25}, 40},
                {{128, 128, 128}, 10},
                {{200, 40, 40}, 10},
                {{245, 245, 245}, 40}}),
         4, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Oracle oracle(c.picture);
        // Checked first, so that a picture drifting into another class stops the test instead of
        // leaving its own class untested.
        ASSERT_EQ(oracle.t, c.t);
        ASSERT_EQ(oracle.k, c.k);
        Picture dst(c.picture.Width(), c.picture.Height());
        FxAutoCorrect filter;
        EXPECT_TRUE(filter.Apply(c.picture.Width(), c.picture.Height(), c.picture.Data(),
                                 dst.Data(), kFxApplyFlags));
        EXPECT_TRUE(SamePixels(oracle.Corrected(c.picture), dst));
    }
}

TEST(FxAutoCorrectApply, UniformPicturesStayUniformWithoutDividingByZero) {
    // Dark uniform pictures have no range to stretch (P99.5 not above P2.5).
    for (int level : {0, 1, 20, 60, 64, 65, 128, 254, 255}) {
        SCOPED_TRACE(level);
        Picture src(7, 5);
        src.Fill({level, level, level});
        Picture dst(7, 5);
        FxAutoCorrect filter;
        EXPECT_TRUE(filter.Apply(7, 5, src.Data(), dst.Data(), kFxApplyFlags));
        const Rgb out = dst.Get(3, 2);
        EXPECT_EQ(out.r, out.g);
        EXPECT_EQ(out.g, out.b);
        Picture expected(7, 5);
        expected.Fill(out);
        EXPECT_TRUE(SamePixels(expected, dst));
        EXPECT_TRUE(SamePixels(Oracle(src).Corrected(src), dst));
        if (level <= 1) {
            EXPECT_LE(out.r, 2);  // black stays black
        }
    }
}

TEST(FxAutoCorrectApply, TinyAndEmptyPictures) {
    FxAutoCorrect filter;
    Picture one(1, 1);
    one.Set(0, 0, {200, 100, 50});
    Picture dst(1, 1);
    EXPECT_TRUE(filter.Apply(1, 1, one.Data(), dst.Data(), kFxApplyFlags));
    EXPECT_EQ(dst.Get(0, 0), Oracle(one).Pixel({200, 100, 50}));

    Picture untouched(4, 4);
    untouched.Fill({9, 8, 7});
    // Widths and heights of zero or below must be refused before anything is written to the
    // destination.
    const Picture before = untouched;
    EXPECT_FALSE(filter.Apply(0, 4, one.Data(), untouched.Data(), kFxApplyFlags));
    EXPECT_FALSE(filter.Apply(4, 0, one.Data(), untouched.Data(), kFxApplyFlags));
    EXPECT_FALSE(filter.Apply(-3, 4, one.Data(), untouched.Data(), kFxApplyFlags));
    EXPECT_TRUE(untouched == before);
}

TEST(FxAutoCorrectApply, NeutralGreysStayGrey) {
    Picture src(64, 4);
    for (int x = 0; x < 64; ++x) {
        for (int y = 0; y < 4; ++y) {
            // The 256 pixels hold each level from 0 to 255 once.
            const int v = x * 4 + y;
            src.Set(x, y, {v, v, v});
        }
    }
    Picture dst(64, 4);
    FxAutoCorrect filter;
    ASSERT_TRUE(filter.Apply(64, 4, src.Data(), dst.Data(), kFxApplyFlags));
    for (int x = 0; x < 64; ++x) {
        for (int y = 0; y < 4; ++y) {
            const Rgb c = dst.Get(x, y);
            EXPECT_TRUE(c.r == c.g && c.g == c.b) << x << "," << y << " " << c;
        }
    }
    // The tone curve keeps the order of the levels.
    for (int x = 1; x < 64; ++x) {
        // Compares neighbouring levels across two columns, 4x - 1 with 4x.
        EXPECT_LE(dst.Get(x - 1, 3).r, dst.Get(x, 0).r);
    }
}

}  // namespace
