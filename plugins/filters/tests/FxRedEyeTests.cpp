// The red-eye filter: its parameter texts, and its repair of synthetic pictures against pixels
// worked out here from the filter's rules (region, mask, feathering, colour removal).

#include "plugins/filters/FxRedEye.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "plugins/filters/tests/FxTestPictures.h"

namespace {

constexpr Rgb kPupil{200, 30, 30};  // luma 80, like the background: no edges inside the region
constexpr Rgb kSkin{80, 80, 80};

struct Region {
    int left, top, w, h, cx, cy;
};

// The square of at most 100 x 100 pixels around a point, clipped to the picture.
Region RegionAround(const Picture& p, int px, int py) {
    const int left = std::max(px - 50, 0);
    const int top = std::max(py - 50, 0);
    const int right = std::min(px + 50, p.Width());
    const int bottom = std::min(py + 50, p.Height());
    return {left, top, right - left, bottom - top, px - left, py - top};
}

double Redness(const Rgb& c) {
    return static_cast<double>(c.r * c.r) / (c.b * c.b + c.g * c.g + 1.0);
}

// A region-sized plane of values 0..255.
using Mask = std::vector<int>;

// The mask blurred by 7-wide boxes, rows first, the end values repeated, each sum x 9362 >> 16.
Mask Feathered(const Mask& mask, int w, int h) {
    Mask rows(mask.size());
    Mask out(mask.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int d = -3; d <= 3; ++d) {
                sum += mask[y * w + std::clamp(x + d, 0, w - 1)];
            }
            rows[y * w + x] = sum * 9362 >> 16;
        }
    }
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int d = -3; d <= 3; ++d) {
                sum += rows[std::clamp(y + d, 0, h - 1) * w + x];
            }
            out[y * w + x] = sum * 9362 >> 16;
        }
    }
    return out;
}

// The colour of a pixel halved toward grey by k = (255 - m) / 255, through YCbCr in doubles.
Rgb Repaired(const Rgb& c, int m) {
    const double luma =
        c.g * 0.0023019607843137255 + c.b * 0.0004470588235294118 + c.r * 0.001172549019607843;
    const double cb =
        c.b * 0.00196078431372549 - (c.g * 0.0012990745098039216 + c.r * 0.0006617098039215687);
    const double cr =
        c.r * 0.00196078431372549 - c.g * 0.0016419137254901962 - c.b * 0.0003188705882352941;
    const double k = (255 - m) * 0.00392156862745098;
    const double cb2 = cb * k * 0.5;
    const double cr2 = cr * k * 0.5;
    auto byte = [](double v) { return static_cast<int>(v) & 0xFF; };
    return {byte((luma + 1.402 * cr2) * 255), byte((luma - 0.344136 * cb2 - 0.714136 * cr2) * 255),
            byte((luma + 1.772 * cb2) * 255)};
}

// The picture after repairing the region of `start` by the binary mask of the blob.
Picture Expected(const Picture& start, const Region& r, const Mask& blob) {
    const Mask m = Feathered(blob, r.w, r.h);
    Picture out = start;
    for (int y = 0; y < r.h; ++y) {
        for (int x = 0; x < r.w; ++x) {
            if (m[y * r.w + x] != 0) {
                out.Set(r.left + x, r.top + y,
                        Repaired(start.Get(r.left + x, r.top + y), m[y * r.w + x]));
            }
        }
    }
    return out;
}

// The disc the filter falls back to: odd radii from 1 while under 30, stopping at the first whose
// red pixels (redness above 1) are fewer than 0.7 x r^2 x 4.188789333333333.
Mask FallbackDisc(const Picture& src, const Region& r, int* radius) {
    Mask disc(static_cast<size_t>(r.w) * r.h);
    for (int rad = 1; rad < 30; rad += 2) {
        std::fill(disc.begin(), disc.end(), 0);
        int red = 0;
        for (int j = std::max(0, r.cy - rad); j <= std::min(r.h - 1, r.cy + rad); ++j) {
            const int s = static_cast<int>(
                std::sqrt(static_cast<double>(rad * rad - (j - r.cy) * (j - r.cy))) + 0.5);
            for (int i = std::max(0, r.cx - s); i <= std::min(r.w - 1, r.cx + s); ++i) {
                disc[j * r.w + i] = 255;
                red += Redness(src.Get(r.left + i, r.top + j)) > 1.0 ? 1 : 0;
            }
        }
        *radius = rad;
        if (red / (rad * rad * 4.188789333333333) < 0.7) {
            break;
        }
    }
    return disc;
}

// The text of a point at the centre of pixel (px, py).
std::string PointText(const Picture& p, int px, int py, int repeat = 1) {
    std::string text = "REDE NUM" + std::to_string(repeat);
    for (int i = 0; i < repeat; ++i) {
        text += " PT" + std::to_string((px + 0.5) / p.Width()) + ":" +
                std::to_string((py + 0.5) / p.Height());
    }
    return text + ";";
}

Picture Repair(FxRedEye& filter, const Picture& src, bool* result) {
    Picture dst = src;  // the host hands over a copy of the picture
    *result = filter.Apply(src.Width(), src.Height(), src.Data(), dst.Data(), kFxApplyFlags);
    return dst;
}

TEST(FxRedEyeRepair, TheRoundPupilAtThePointTurnsGreyAndNothingElseChanges) {
    // Two red pupils in one region; only the clicked one is repaired, by its own outline.
    Picture src(200, 150);
    src.Fill(kSkin);
    src.FillRect(60, 50, 69, 59, kPupil);
    src.FillRect(85, 50, 94, 59, kPupil);
    FxRedEye filter;
    ASSERT_EQ(filter.ParseParameterText(PointText(src, 64, 54).c_str()), nullptr);

    bool result = false;
    const Picture dst = Repair(filter, src, &result);
    EXPECT_TRUE(result);
    const Region r = RegionAround(src, 64, 54);
    Mask blob(static_cast<size_t>(r.w) * r.h, 0);
    for (int y = 50; y < 59; ++y) {
        for (int x = 60; x < 69; ++x) {
            blob[(y - r.top) * r.w + (x - r.left)] = 255;
        }
    }
    EXPECT_TRUE(SamePixels(Expected(src, r, blob), dst));
    // The pupil itself is grey now (R, G and B within one level).
    const Rgb centre = dst.Get(64, 54);
    EXPECT_LE(std::max({centre.r, centre.g, centre.b}) - std::min({centre.r, centre.g, centre.b}),
              1);
    EXPECT_EQ(dst.Get(89, 54), kPupil);
}

TEST(FxRedEyeRepair, WithoutARoundBlobTheDiscAroundThePointIsRepaired) {
    struct Case {
        const char* name;
        int width, height, px, py;
        int red[4];  // the red rectangle (left, top, right, bottom) on skin; all 0: all red
        int radius;  // of the disc taken; 0 when the case does not fix it
    } cases[] = {
        // Uniform red: the blob reaches the region's frame and is dropped; every disc is about
        // 0.75 red, so the discs grow to the largest.
        {"uniform red", 200, 200, 100, 100, {}, 29},
        {"near a corner", 200, 200, 5, 3, {}, 0},
        {"region narrower than 8", 6, 6, 3, 3, {}, 0},
        {"one row", 40, 1, 20, 0, {}, 0},
        // Round enough to pass, but it reaches three pixels inside the region's left edge.
        {"blob on the frame", 200, 200, 100, 100, {52, 80, 110, 120}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture src(c.width, c.height);
        if (c.red[2] == 0) {
            src.Fill(kPupil);
        } else {
            src.Fill(kSkin);
            src.FillRect(c.red[0], c.red[1], c.red[2], c.red[3], kPupil);
        }
        FxRedEye filter;
        filter.ParseParameterText(PointText(src, c.px, c.py).c_str());
        bool result = false;
        const Picture dst = Repair(filter, src, &result);
        EXPECT_TRUE(result);
        const Region r = RegionAround(src, c.px, c.py);
        int radius = 0;
        const Mask disc = FallbackDisc(src, r, &radius);
        if (c.radius != 0) {
            EXPECT_EQ(radius, c.radius);
        }
        EXPECT_TRUE(SamePixels(Expected(src, r, disc), dst));
    }
}

TEST(FxRedEyeRepair, ASecondPointFindsThePupilInTheSourceAndRepairsTheRepairedPixels) {
    Picture src(120, 120);
    src.Fill(kSkin);
    src.FillRect(40, 40, 50, 50, kPupil);
    FxRedEye filter;
    filter.ParseParameterText(PointText(src, 45, 45, 2).c_str());
    bool result = false;
    const Picture dst = Repair(filter, src, &result);
    EXPECT_TRUE(result);
    const Region r = RegionAround(src, 45, 45);
    Mask blob(static_cast<size_t>(r.w) * r.h, 0);
    for (int y = 40; y < 50; ++y) {
        for (int x = 40; x < 50; ++x) {
            blob[(y - r.top) * r.w + (x - r.left)] = 255;
        }
    }
    EXPECT_TRUE(SamePixels(Expected(Expected(src, r, blob), r, blob), dst));
}

TEST(FxRedEyeRepair, PointsOutsideThePictureChangeNothing) {
    Picture src(50, 40);
    src.Fill(kPupil);
    const std::string texts[] = {
        "REDE NUM1 PT1.0:0.5;",  // x = width is one pixel too far
        "REDE NUM1 PT0.5:1.0;",
        "REDE NUM1 PT1000000000000000000000000000000000000000000000000000:0.5;",
        "REDE NUM1 PT0.5:1" + std::string(400, '0') + ";",  // reads as infinite
        "REDE NUM2 PT2.0:0.5 PT0.5:7,5;",
        "REDE NUM0;",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        FxRedEye filter;
        filter.ParseParameterText(text.c_str());
        bool result = true;
        EXPECT_TRUE(Repair(filter, src, &result) == src);
        EXPECT_FALSE(result);
    }
    FxRedEye empty;
    bool result = true;
    EXPECT_TRUE(Repair(empty, src, &result) == src);
    EXPECT_FALSE(result);
    Picture dst = src;
    FxRedEye one;
    one.ParseParameterText("REDE NUM1 PT0.5:0.5;");
    EXPECT_FALSE(one.Apply(50, 40, nullptr, dst.Data(), kFxApplyFlags));
    EXPECT_FALSE(one.Apply(0, 40, src.Data(), dst.Data(), kFxApplyFlags));
}

TEST(FxRedEyeText, CommandsReplaceTheListOnlyWhenEveryPointReads) {
    const char* kOld = "REDE NUM1 PT0.100:0.200:5.00;";
    struct Case {
        std::string text;
        const char* list;  // the text afterwards; null: the old list is kept
        long next;         // offset that ParseParameterText answers; -1 for null
    } cases[] = {
        {"REDE NUM1 PT0.5:0.25;", "REDE NUM1 PT0.500:0.250:3.00;", -1},
        {"REDE NUM2 PT0.1234:0.2:4.5 PT0.3:0.4;",
         "REDE NUM2 PT0.123:0.200:4.50 PT0.300:0.400:3.00;", -1},
        {"REDE NUM1 PT0,5:0,25:1,5;", "REDE NUM1 PT0.500:0.250:1.50;", -1},
        {"REDE NUM1 PT.5:;", "REDE NUM1 PT0.500:0.000:3.00;", -1},
        {"REDE NUM0;", "REDE NUM0;", -1},
        {"REDE NUM1 PT0.5:0.5;AUTO;", "REDE NUM1 PT0.500:0.500:3.00;", 19},
        {"REDE NUM2 PT0.5:0.5;", nullptr, -1},  // announces two, holds one
        {"REDE NUM2 PT0.5:0.5; PT0.6:0.6;", nullptr, 19},
        {"REDE NUM1 PT-0.5:0.5;", nullptr, -1},  // a sign
        {"REDE NUM1 PT0.5:+0.5;", nullptr, -1},
        {"REDE NUM1 PT1e-1:0.5;", nullptr, -1},  // an exponent
        {"REDE NUM1 PTnan:0.5;", nullptr, -1},
        {"REDE NUM1 PT0.5:inf;", nullptr, -1},
        {"REDE NUM1 PT0.5;", nullptr, -1},       // no ":"
        {"REDE NUM1 PT0.5/0.5;", nullptr, -1},   // a wrong separator
        {"REDE NUM1 PT0.5:0.5x;", nullptr, -1},  // a wrong character after y
        {"REDE NUM1 P0.5:0.5;", nullptr, -1},
        {"REDE NUM-1;", nullptr, -1},
        {"REDE NUM99999999999 PT0.5:0.5;", nullptr, -1},
        {"REDE NUM2147483647" + std::string(1000, ' ') + ";", nullptr, -1},
        {"REDE NUM1 PT0.5:0.5", nullptr, -1},  // no end
        {"REDE PT0.5:0.5;", nullptr, -1},      // no " NUM"
        {"TONE NUM1 PT0.5:0.5;", nullptr, -1},
        {"RED;", nullptr, -1},
        {";REDE NUM0;", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        FxRedEye filter;
        ASSERT_EQ(filter.ParseParameterText(kOld), nullptr);
        const char* next = filter.ParseParameterText(c.text.c_str());
        EXPECT_EQ(next == nullptr ? -1 : next - c.text.c_str(), c.next);
        EXPECT_STREQ(filter.GetParameterText(), c.list != nullptr ? c.list : kOld);
    }
    FxRedEye filter;
    EXPECT_EQ(filter.ParseParameterText(nullptr), nullptr);
    EXPECT_STREQ(filter.GetParameterText(), "REDE NUM0;");
}

}  // namespace
