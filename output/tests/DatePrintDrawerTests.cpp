// The date stamp's drawer on a white 3000 x 2000 picture (DejaVu Sans for every face, as the
// window tests' environment pins it), each stamp written as a PNG and measured by ImageMagick:
// `convert -trim info:` gives the stamp's box, its histogram the colours, `compare` the
// difference of two stamps. The defaults, the four corners under the four rotations, the
// outline (whatever the record's outline width), a picture too small for a font height, an
// invalid date, and the canvas's state as it was before.
#include "output/DatePrintDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostDrawTesting.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "imaging/XpPixmap.h"
#include "imaging/XpPixmapBlit.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

constexpr int kWidth = 3000;
constexpr int kHeight = 2000;
constexpr int kFont = 80;     // 2000 x 4000 / 100000
constexpr int kMargin = 100;  // 2000 x 5000 / 100000

// What `convert -trim info:` says of a picture: the box of what is not the background.
struct Box {
    int left = 0, top = 0, width = 0, height = 0;
    int Right() const { return left + width; }
    int Bottom() const { return top + height; }
};

class DatePrintDrawerTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
    }

    // Stamps the date on a white picture of the size and writes it as `name`.png; false when
    // the drawer said it drew nothing.
    bool Shot(const FfDatePrintSettings& settings, int rotation, const std::string& name,
              int width = kWidth, int height = kHeight,
              const XpDateTime& date = XpDateTime(2024, 2, 29, 7, 45, 0)) {
        XpPixmapBgr24 pixmap;
        EXPECT_EQ(pixmap.Create(width, height), kXpOk);
        XpPixmapFillBgr(pixmap, 255, 255, 255);
        DatePrintDrawer drawer(settings);
        drawer.SetRotation(rotation);
        bool drawn = false;
        {
            auto canvas = HostCanvas::ForPixmap(pixmap);
            const XpRect all(0, 0, width, height);
            drawn = drawer.Draw(*canvas, all, all, date);
        }
        // The rows as RGB, written in place: eighteen million appends of a character were most of
        // a shot's time in the unoptimised test build.
        std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        const size_t header = ppm.size();
        ppm.resize(header + static_cast<size_t>(width) * height * 3);
        char* out = ppm.data() + header;
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = pixmap.GetPlane(0)->Row(y);
            for (const uint8_t* end = row + static_cast<size_t>(width) * 3; row < end; row += 3) {
                *out++ = static_cast<char>(row[2]);
                *out++ = static_cast<char>(row[1]);
                *out++ = static_cast<char>(row[0]);
            }
        }
        folder_.WriteFile(name + ".ppm", ppm);
        int status = -1;
        OrvRunForOutput("convert " + Path(name + ".ppm") + " " + Path(name + ".png") + " && rm " +
                            Path(name + ".ppm"),
                        &status);
        EXPECT_EQ(status, 0) << name;
        return drawn;
    }
    std::string Path(const std::string& file) const { return OrvShellQuote(folder_.Path(file)); }

    // "name.png PNG 393x59 3000x2000+2507+1841 ...": the size and the offset of the trimmed box.
    Box Trimmed(const std::string& name) const {
        const std::string info = OrvRunForOutput("convert " + Path(name + ".png") + " -trim info:");
        Box box;
        int pageWidth = 0;
        int pageHeight = 0;
        const size_t at = info.find(" PNG ");
        EXPECT_NE(at, std::string::npos) << info;
        if (at == std::string::npos ||
            std::sscanf(info.c_str() + at, " PNG %dx%d %dx%d+%d+%d", &box.width, &box.height,
                        &pageWidth, &pageHeight, &box.left, &box.top) != 6) {
            ADD_FAILURE() << info;
        }
        return box;
    }
    // The number of pixels of exactly this colour.
    long Count(const std::string& name, int red, int green, int blue) const {
        const std::string out = OrvRunForOutput(
            "convert " + Path(name + ".png") + " -fill black +opaque 'rgb(" + std::to_string(red) +
            "," + std::to_string(green) + "," + std::to_string(blue) +
            ")' -fill white -opaque 'rgb(" + std::to_string(red) + "," + std::to_string(green) +
            "," + std::to_string(blue) + ")' -format '%[fx:mean*w*h]' info:");
        return std::lround(std::atof(out.c_str()));
    }
    // The pixels that differ by more than 10 % (ImageMagick's compare).
    long Differing(const std::string& a, const std::string& b) const {
        const std::string out = OrvRunForOutput("compare -metric AE -fuzz 10% " + Path(a + ".png") +
                                                " " + Path(b + ".png") + " null: 2>&1");
        return std::atol(out.c_str());
    }

    FfTestApplication app_;
    OrvTempFolder folder_{"stamp"};
};

// The ink of a line as HarfBuzz lays it out in a font file at a pixel size: where the first
// glyph's ink begins and the last one's ends, from the line's origin, and the advance.
struct Ink {
    int left = 0, right = 0, advance = 0;
};
Ink HarfBuzzInk(const std::string& fontFile, const std::string& text, int pixels) {
    // [gid=cluster+advance<x_bearing,y_bearing,width,height>|...]
    const std::string out = OrvRunForOutput("hb-shape --font-size=" + std::to_string(pixels) +
                                            " --show-extents --no-glyph-names " +
                                            OrvShellQuote(fontFile) + " " + OrvShellQuote(text));
    Ink ink;
    bool first = true;
    for (size_t at = out.find('+'); at != std::string::npos; at = out.find('+', at + 1)) {
        int advance = 0, bearing = 0, top = 0, width = 0;
        if (std::sscanf(out.c_str() + at, "+%d<%d,%d,%d", &advance, &bearing, &top, &width) != 4) {
            continue;
        }
        if (width > 0) {
            if (first) {
                ink.left = ink.advance + bearing;
                first = false;
            }
            ink.right = ink.advance + bearing + width;
        }
        ink.advance += advance;
    }
    return ink;
}

TEST_F(DatePrintDrawerTest, TheDefaultsStampTheLowerRightCornerInOrangeRed) {
    ASSERT_TRUE(Shot(FfDatePrintSettings(), kDatePrintRotationNone, "defaults"));
    const Box box = Trimmed("defaults");
    // The line's advance ends at the shrunk rectangle's right edge: the ink short of it by the
    // last glyph's side bearing. Weight 600 is DejaVu Sans Bold, the only face above 400.
    const Ink ink = HarfBuzzInk(std::string(HostDrawTesting::kFontFolder) + "/DejaVuSans-Bold.ttf",
                                "2024 2 29", kFont);
    ASSERT_GT(ink.advance, 0);
    const int inkRight = kWidth - kMargin - ink.advance + ink.right;
    EXPECT_LE(std::abs(box.Right() - inkRight), 2) << box.Right() << " " << inkRight;
    EXPECT_LE(std::abs(box.width - (ink.right - ink.left)), 3) << box.width;
    EXPECT_LE(box.Bottom(), kHeight - kMargin);
    EXPECT_LT(kHeight - kMargin - box.Bottom(), 0.3 * kFont) << box.Bottom();
    EXPECT_GE(box.height, 0.6 * kFont);
    EXPECT_LE(box.height, 1.0 * kFont);
    EXPECT_GT(box.width, 4 * box.height) << "\"2024 2 29\" in one line";
    EXPECT_GT(Count("defaults", 255, 57, 38), 1000);
}

TEST_F(DatePrintDrawerTest, EachCornerUnderEachRotationStandsAtItsReferenceCorner) {
    // [corner][rotation]: which edges of the shrunk rectangle the box touches (the reference
    // point's corner): right and bottom as flags.
    struct Edges {
        bool right, bottom;
    };
    const Edges table[4][4] = {
        {{false, false}, {true, false}, {true, true}, {false, true}},
        {{true, false}, {true, true}, {false, true}, {false, false}},
        {{false, true}, {false, false}, {true, false}, {true, true}},
        {{true, true}, {false, true}, {false, false}, {true, false}},
    };
    const int near = kFont / 4;
    for (int corner = 0; corner < 4; ++corner) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            FfDatePrintSettings settings;
            settings.arrangement = corner;
            const std::string name = "c" + std::to_string(corner) + "r" + std::to_string(rotation);
            ASSERT_TRUE(Shot(settings, rotation, name));
            const Box box = Trimmed(name);
            const Edges e = table[corner][rotation];
            const int x = e.right ? kWidth - kMargin - box.Right() : box.left - kMargin;
            const int y = e.bottom ? kHeight - kMargin - box.Bottom() : box.top - kMargin;
            EXPECT_GE(x, 0) << name;
            EXPECT_LE(x, near) << name;
            EXPECT_GE(y, 0) << name;
            EXPECT_LE(y, near) << name;
            if (rotation % 2 == 0) {
                EXPECT_GT(box.width, box.height) << name;
            } else {
                EXPECT_GT(box.height, box.width) << name;
            }
        }
    }
    // The half turn at the lower right, turned back, is the upright stamp.
    int status = -1;
    OrvRunForOutput("convert " + Path("c3r2.png") + " -rotate 180 " + Path("turned.png"), &status);
    ASSERT_EQ(status, 0);
    EXPECT_LE(Differing("turned", "c3r0"), 40);
}

TEST_F(DatePrintDrawerTest, TheOutlineIsARingOfThePensWidthWhateverTheRecordsWidth) {
    FfDatePrintSettings settings;
    ASSERT_TRUE(Shot(settings, kDatePrintRotationNone, "plain"));
    settings.useEdge = true;
    settings.edgeWidth = 1;
    ASSERT_TRUE(Shot(settings, kDatePrintRotationNone, "thin"));
    settings.edgeWidth = 40;
    ASSERT_TRUE(Shot(settings, kDatePrintRotationNone, "wide"));
    EXPECT_EQ(Differing("thin", "wide"), 0) << "the record's width is not used";
    const Box plain = Trimmed("plain");
    const Box ring = Trimmed("thin");
    // A pen of 80 / 10 + 1 = 9 pixels about the glyphs' edges: half of it outside.
    EXPECT_GE(ring.width - plain.width, 7) << ring.width << " " << plain.width;
    EXPECT_LE(ring.width - plain.width, 11) << ring.width << " " << plain.width;
    EXPECT_GE(ring.height - plain.height, 7);
    EXPECT_LE(ring.height - plain.height, 11);
    EXPECT_GT(Count("thin", 51, 51, 51), 1000);
    EXPECT_EQ(Count("plain", 51, 51, 51), 0);
    EXPECT_GT(Count("thin", 255, 57, 38), 500) << "the text over its outline";
}

TEST_F(DatePrintDrawerTest, ASmallPictureDrawsInTheCanvassOwnHeightAndAnInvalidDateNothing) {
    // 20 x 4000 / 100000 is 0: the canvas's font height stays.
    ASSERT_TRUE(Shot(FfDatePrintSettings(), kDatePrintRotationNone, "small", 30, 20));
    EXPECT_LT(Count("small", 255, 255, 255), 30 * 20) << "something was drawn";
    EXPECT_FALSE(
        Shot(FfDatePrintSettings(), kDatePrintRotationNone, "invalid", 300, 200, XpDateTime()));
    EXPECT_EQ(Count("invalid", 255, 255, 255), 300 * 200);
}

TEST_F(DatePrintDrawerTest, TheCanvasKeepsItsStateAndTheRecordIsCopied) {
    XpPixmapBgr24 pixmap;
    ASSERT_EQ(pixmap.Create(600, 400), kXpOk);
    auto canvas = HostCanvas::ForPixmap(pixmap);
    const HostFont font(u"DejaVu Sans", -17);
    canvas->SelectFont(font);
    canvas->SetTextColor(0x123456);
    canvas->SetBackMode(HostBackMode::Opaque);
    FfDatePrintSettings settings;
    DatePrintDrawer drawer(settings);
    settings.formatIndex = 99;  // the drawer's copy is not touched
    const XpRect all(0, 0, 600, 400);
    EXPECT_TRUE(drawer.Draw(*canvas, all, all, XpDateTime(2024, 1, 1, 0, 0, 0)));
    EXPECT_EQ(canvas->Font(), font);
    EXPECT_EQ(canvas->TextColor(), 0x123456u);
    EXPECT_EQ(canvas->BackMode(), HostBackMode::Opaque);

    // A rotation outside the four keeps the one set.
    drawer.SetRotation(kDatePrintRotationHalf);
    drawer.SetRotation(4);
    drawer.SetRotation(-1);
    EXPECT_EQ(drawer.GetRotation(), kDatePrintRotationHalf);
}

TEST(DatePrintAlignTest, AlignmentEscapementAndReferencePointOfTheTable) {
    const XpRect r(10, 20, 110, 220);
    const uint32_t left = HostTextAlign::kLeft;
    const uint32_t right = HostTextAlign::kRight;
    const uint32_t top = HostTextAlign::kTop;
    const uint32_t bottom = HostTextAlign::kBottom;
    const uint32_t align[4] = {left | top, right | top, left | bottom, right | bottom};
    const int escapement[4] = {0, -900, 1800, 900};
    const XpPoint lt(10, 20), rt(110, 20), lb(10, 220), rb(110, 220);
    const XpPoint reference[4][4] = {
        {lt, rt, rb, lb},
        {rt, rb, lb, lt},
        {lb, lt, rt, rb},
        {rb, lb, lt, rt},
    };
    for (int corner = 0; corner < 4; ++corner) {
        for (int rotation = 0; rotation < 4; ++rotation) {
            const DatePrintAlignment a = DatePrintAlign(corner, rotation, r);
            EXPECT_EQ(a.align, align[corner]) << corner << " " << rotation;
            EXPECT_EQ(a.escapement, escapement[rotation]) << corner << " " << rotation;
            EXPECT_EQ(a.reference, reference[corner][rotation]) << corner << " " << rotation;
        }
    }
}

}  // namespace
