// The hue, lightness and saturation filter: its settings texts, pixels worked out by hand from
// the integer conversion, and bands that cover every row.

#include "plugins/filters/FxHls.h"

#include <string>

#include <gtest/gtest.h>

#include "plugins/filters/tests/FxTestPictures.h"

namespace {

Rgb Convert(const std::string& settings, const Rgb& in) {
    FxHls filter;
    filter.ParseParameterText(settings.c_str());
    Picture src(1, 1);
    src.Set(0, 0, in);
    Picture dst(1, 1);
    EXPECT_TRUE(filter.Apply(1, 1, src.Data(), dst.Data(), kFxApplyFlags));
    return dst.Get(0, 0);
}

TEST(FxHlsApply, PixelsFollowTheIntegerRoundTrip) {
    struct Case {
        const char* settings;
        Rgb in;
        Rgb out;
    } cases[] = {
        // No change: L 127, S 255, m2 = 510 x 127 / 255 = 254.
        {"HLS  HVAL0 LVAL0 SVAL0;", {255, 0, 0}, {254, 0, 0}},
        {"HLS  HVAL-120 LVAL0 SVAL0;", {255, 0, 0}, {0, 0, 254}},
        {"HLS  HVAL360 LVAL0 SVAL0;", {255, 0, 0}, {254, 0, 0}},
        // 2147483647 is 127 modulo 360: green m2, blue m1 + 254 x 7 x 1092 >> 16 = 29.
        {"HLS  HVAL2147483647;", {255, 0, 0}, {0, 254, 29}},
        {"HLS  HVAL127;", {255, 0, 0}, {0, 254, 29}},
        // L 150, S 25500 / 212 = 120, H 210 (blue is largest): m2 200, m1 100.
        {"HLS  HVAL0 LVAL0 SVAL0;", {100, 150, 200}, {100, 149, 200}},
        {"HLS  HVAL360 LVAL0 SVAL0;", {100, 150, 200}, {100, 149, 200}},
        {"HLS  LVAL50;", {100, 150, 200}, {210, 224, 240}},
        {"HLS  SVAL50;", {100, 150, 200}, {75, 149, 225}},
        // Dark: L 40, S 127, m2 59, m1 21; H = -1200 / 40 = -30.
        {"HLS  HVAL0;", {60, 20, 40}, {59, 21, 39}},
        // H = -1500 / 40 truncates to -37 (not -38).
        {"HLS  HVAL0;", {60, 20, 45}, {59, 21, 44}},
        // No saturation left: grey at (max + min) / 2.
        {"HLS  SVAL-100;", {100, 150, 200}, {150, 150, 150}},
        {"HLS  SVAL-100;", {60, 20, 45}, {40, 40, 40}},
        {"HLS  SVAL-100;", {255, 0, 0}, {127, 127, 127}},
        {"HLS  HVAL0;", {128, 128, 128}, {128, 128, 128}},
        {"HLS  HVAL77 SVAL60;", {9, 9, 9}, {9, 9, 9}},
        // Settings far beyond the sliders saturate instead of overflowing.
        {"HLS  LVAL2000000000;", {100, 150, 200}, {255, 255, 255}},
        {"HLS  LVAL2000000000;", {128, 128, 128}, {255, 255, 255}},
        {"HLS  LVAL-2000000000;", {100, 150, 200}, {0, 0, 0}},
        {"HLS  LVAL-2000000000;", {128, 128, 128}, {0, 0, 0}},
        {"HLS  SVAL99999999999999;", {100, 150, 200}, {45, 149, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.settings << " " << c.in);
        EXPECT_EQ(Convert(c.settings, c.in), c.out);
    }
}

TEST(FxHlsApply, EveryRowOfEveryBandIsConverted) {
    // Heights below, at and above the number of workers; the last band takes the rest.
    for (int height : {1, 2, 3, 7, 8, 61}) {
        SCOPED_TRACE(height);
        Picture src(5, height);
        src.Fill({100, 150, 200});
        Picture dst(5, height);
        dst.Fill({1, 2, 3});
        Picture expected(5, height);
        expected.Fill({100, 149, 200});
        FxHls filter;
        EXPECT_TRUE(filter.Apply(5, height, src.Data(), dst.Data(), kFxApplyFlags));
        EXPECT_TRUE(SamePixels(expected, dst));
    }
    FxHls filter;
    Picture some(2, 2);
    EXPECT_FALSE(filter.Apply(2, 2, nullptr, some.Data(), kFxApplyFlags));
    EXPECT_FALSE(filter.Apply(2, 2, some.Data(), nullptr, kFxApplyFlags));
}

TEST(FxHlsText, KeysAreTakenFromTheFirstCommandInAnyOrder) {
    struct Case {
        const char* text;
        const char* after;
        long next;
    } cases[] = {
        {"HLS  SVAL-30;", "HLS  HVAL10 LVAL20 SVAL-30;", -1},
        {"HLS  SVAL5 HVAL-7 LVAL+3;", "HLS  HVAL-7 LVAL3 SVAL5;", -1},
        {"XXXX HVAL1;", "HLS  HVAL1 LVAL20 SVAL30;", -1},  // the id is not checked
        {"HLS  HVAL1; SVAL7;", "HLS  HVAL1 LVAL20 SVAL30;", 10},
        {"HLS  LVAL99999999999;", "HLS  HVAL10 LVAL2147483647 SVAL30;", -1},
        {"HLS  HVALx;", "HLS  HVAL0 LVAL20 SVAL30;", -1},
        {"HLS  HVAL5", "HLS  HVAL10 LVAL20 SVAL30;", -1},  // no end: nothing
        {"HLS ;", "HLS  HVAL10 LVAL20 SVAL30;", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FxHls filter;
        ASSERT_EQ(filter.ParseParameterText("HLS  HVAL10 LVAL20 SVAL30;"), nullptr);
        const char* next = filter.ParseParameterText(c.text);
        EXPECT_EQ(next == nullptr ? -1 : next - c.text, c.next);
        EXPECT_STREQ(filter.GetParameterText(), c.after);
    }
    FxHls filter;
    EXPECT_STREQ(filter.GetParameterText(), "HLS  HVAL0 LVAL0 SVAL0;");
}

}  // namespace
