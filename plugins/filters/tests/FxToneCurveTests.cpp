// The tone-curve filter: which curves a command leaves, and pixels mapped first through the
// master curve and then through the curve of their own channel.

#include "plugins/filters/FxToneCurve.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/XpToneCurve.h"
#include "plugins/filters/tests/FxTestPictures.h"

namespace {

const std::string kIdentityPoints = "COUNT2 PT0.000000:0.000000 PT1.000000:1.000000";
const std::string kDefaultText = "TONE R" + kIdentityPoints + " G" + kIdentityPoints + " B" +
                                 kIdentityPoints + " RGB" + kIdentityPoints + ";";

// Every level in every channel: pixel x of row y has blue x, green 255 - x and red (x + 85 y).
Picture AllLevels() {
    Picture p(256, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 256; ++x) {
            p.Set(x, y, {(x + 85 * y) % 256, 255 - x, x});
        }
    }
    return p;
}

XpToneCurve Curve(const std::vector<XpToneCurve::Point>& points) {
    XpToneCurve curve;
    curve.SetPoint(0, points.front());
    curve.SetPoint(1, points.back());
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        curve.AddPoint(points[i]);
    }
    return curve;
}

TEST(FxToneCurveApply, TheDefaultFilterCopiesEveryPixel) {
    const Picture src = AllLevels();
    Picture dst(256, 3);
    FxToneCurve filter;
    EXPECT_TRUE(filter.Apply(256, 3, src.Data(), dst.Data(), kFxApplyFlags));
    EXPECT_TRUE(SamePixels(src, dst));
}

TEST(FxToneCurveApply, LevelsGoThroughTheMasterCurveThenTheirChannelsCurve) {
    FxToneCurve filter;
    ASSERT_EQ(filter.ParseParameterText("TONE RCOUNT2 PT0:1 PT1:0"
                                        " GCOUNT3 PT0:0 PT0.5:0.8 PT1:1"
                                        " BCOUNT2 PT0:0.2 PT1:0.9"
                                        " RGBCOUNT3 PT0:0.1 PT0.3:0.2 PT1:1;"),
              nullptr);
    XpToneCurve red = Curve({{0, 1}, {1, 0}});
    XpToneCurve green = Curve({{0, 0}, {0.5, 0.8}, {1, 1}});
    XpToneCurve blue = Curve({{0, 0.2}, {1, 0.9}});
    XpToneCurve master = Curve({{0, 0.1}, {0.3, 0.2}, {1, 1}});
    const unsigned char* r = red.GetTable8(256);
    const unsigned char* g = green.GetTable8(256);
    const unsigned char* b = blue.GetTable8(256);
    const unsigned char* m = master.GetTable8(256);

    const Picture src = AllLevels();
    Picture expected(256, 3);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 256; ++x) {
            const Rgb c = src.Get(x, y);
            expected.Set(x, y, {r[m[c.r]], g[m[c.g]], b[m[c.b]]});
        }
    }
    Picture dst(256, 3);
    EXPECT_TRUE(filter.Apply(256, 3, src.Data(), dst.Data(), kFxApplyFlags));
    EXPECT_TRUE(SamePixels(expected, dst));
    // Not the identity: the red channel is turned over.
    EXPECT_NE(dst.Get(0, 0).r, src.Get(0, 0).r);
}

TEST(FxToneCurveText, CommandsSetAllFourCurvesOrNone) {
    // A master curve that differs from the identity, to see whether a command keeps it.
    const char* kBefore =
        "TONE RCOUNT2 PT0:0 PT1:1 GCOUNT2 PT0:0 PT1:1 BCOUNT2 PT0:0 PT1:1"
        " RGBCOUNT3 PT0:0 PT0.5:0.25 PT1:1;";
    const std::string kBeforeText = "TONE R" + kIdentityPoints + " G" + kIdentityPoints + " B" +
                                    kIdentityPoints +
                                    " RGBCOUNT3 PT0.000000:0.000000 PT0.500000:0.250000"
                                    " PT1.000000:1.000000;";
    struct Case {
        std::string text;
        std::string after;  // empty: the curves before are kept
        long next;
    } cases[] = {
        // Without an RGB group the master curve becomes the identity.
        {"TONE RCOUNT2 PT0:1 PT1:0 GCOUNT0 BCOUNT0;",
         "TONE RCOUNT2 PT0.000000:1.000000 PT1.000000:0.000000 G" + kIdentityPoints + " B" +
             kIdentityPoints + " RGB" + kIdentityPoints + ";",
         -1},
        // One point replaces only the first default point.
        {"TONE RCOUNT1 PT0.2:0.3 GCOUNT0 BCOUNT0 RGBCOUNT0;",
         "TONE RCOUNT2 PT0.200000:0.300000 PT1.000000:1.000000 G" + kIdentityPoints + " B" +
             kIdentityPoints + " RGB" + kIdentityPoints + ";",
         -1},
        // Groups in any order; the points of a group are read up to its count.
        {"TONE BCOUNT2 PT0,1:0,2 PT0,9:0,8 RGBCOUNT-4 GCOUNT0 RCOUNT0;",
         "TONE R" + kIdentityPoints + " G" + kIdentityPoints +
             " BCOUNT2 PT0.100000:0.200000 PT0.900000:0.800000 RGB" + kIdentityPoints + ";",
         -1},
        {"TONE RCOUNT0 GCOUNT0 BCOUNT0;TONE;", kDefaultText, 28},
        {"TONE RCOUNT0 GCOUNT0; BCOUNT0;", "", 20},             // B stands after the end
        {"TONE RCOUNT0 BCOUNT0;", "", -1},                      // G missing
        {"TONE RCOUNT3 PT0:0 PT1:1 GCOUNT0 BCOUNT0;", "", -1},  // a point short
        {"TONE RCOUNT2 PT0:0 PT1:1 GCOUNT0 BCOUNT2 PT0:0; PT1:1;", "", 46},
        {"TONE RCOUNT2 PT0:0 PTnan:1 GCOUNT0 BCOUNT0;", "", -1},
        {"TONE RCOUNT2 PT0:0 PT1:inf GCOUNT0 BCOUNT0;", "", -1},
        {"TONE RCOUNT2 PT0:0 PT1 GCOUNT0 BCOUNT0;", "", -1},
        {"TONE RCOUNT2147483647 PT0:0 PT1:1 GCOUNT0 BCOUNT0;", "", -1},
        {"TONE RCOUNT1 PT0:0 GCOUNT0 BCOUNT0", "", -1},  // no end
        {"TONF RCOUNT0 GCOUNT0 BCOUNT0;", "", -1},
        {"", "", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FxToneCurve filter;
        ASSERT_EQ(filter.ParseParameterText(kBefore), nullptr);
        ASSERT_EQ(filter.GetParameterText(), kBeforeText);
        const char* next = filter.ParseParameterText(c.text.c_str());
        EXPECT_EQ(next == nullptr ? -1 : next - c.text.c_str(), c.next);
        EXPECT_EQ(filter.GetParameterText(), c.after.empty() ? kBeforeText : c.after);
    }
    FxToneCurve filter;
    EXPECT_EQ(filter.ParseParameterText(nullptr), nullptr);
    EXPECT_EQ(filter.GetParameterText(), kDefaultText);
}

TEST(FxToneCurveText, AWrittenTextReadsBackToTheSameCurves) {
    FxToneCurve filter;
    filter.ParseParameterText(
        "TONE RCOUNT4 PT0:0.1 PT0.25:0.5 PT0.6:0.55 PT1:0.95"
        " GCOUNT2 PT0.1:0 PT0.9:1 BCOUNT3 PT0:0 PT0.123456789:0.5 PT1:1"
        " RGBCOUNT2 PT0:0.05 PT1:1;");
    const std::string written = filter.GetParameterText();
    FxToneCurve copy;
    EXPECT_EQ(copy.ParseParameterText(written.c_str()), nullptr);
    EXPECT_EQ(copy.GetParameterText(), written);
    EXPECT_NE(written.find(" BCOUNT3 PT0.000000:0.000000 PT0.123457:0.500000 "), std::string::npos);
}

}  // namespace
