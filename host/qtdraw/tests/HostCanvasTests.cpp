// The canvas over pixmap memory: exact pattern, gradient and frame pixels, clipping, the
// pixmap draws (XpPixmapDrawToDC through the canvas, opacity), and a test sheet saved as PNG
// that ImageMagick reads; rounded rectangles by their edge pixels, and turned text and outlines
// checked against ImageMagick's turn of the upright ones. Expected pixels come from the
// documented formulas.
#include "host/qtdraw/HostCanvas.h"

#include <gtest/gtest.h>

#include <QImage>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/qtdraw/HostDrawTesting.h"
#include "host/qtdraw/HostPixmapImage.h"
#include "imaging/XpPixmapBlit.h"
#include "imaging/XpPixmapDraw.h"
#include "platform/XpDCheck.h"
#include "testing/OrvShell.h"

namespace {

// Paints small pixmaps through HostCanvas and compares the resulting bytes with values the tests
// compute themselves. Screen fills a new pixmap with this background, so a pixel that should have
// stayed untouched can be told from a painted one, and At and FromRef bring pixmap bytes and
// colour values into the common form Rgb. Where pixels are read back, the canvas has ended before.
// Some tests also save PNG files under TMPDIR, or /tmp without it, and run ImageMagick's command
// line tools on them, so these must be installed.
constexpr XpColorRef kBackground = 0x00D0C0B0;  // (0xB0, 0xC0, 0xD0)

// The channels are ints, not bytes, so differences and falling gradients can go negative in the
// formulas below.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

// GoogleTest prints a mismatch through this operator; without it a failure would show raw bytes.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

// Red is the lowest byte of a colour value: 0x000000FF is red and 0x00FF0000 is blue.
Rgb FromRef(XpColorRef c) {
    return {static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
            static_cast<int>((c >> 16) & 0xFF)};
}

// Reads one pixel, whose bytes lie blue first. Channel mask 15 means four bytes a pixel, anything
// else is taken as three; alpha is left out. The position isn't checked, so callers stay inside
// the pixmap.
Rgb At(const XpPixmapBase& p, int x, int y) {
    const uint8_t* px = p.GetPlane(0)->Row(y) + x * (p.GetPlane(0)->GetChannelMask() == 15 ? 4 : 3);
    return {px[2], px[1], px[0]};
}

std::unique_ptr<XpPixmapBgr24> Screen(int w, int h) {
    auto p = std::make_unique<XpPixmapBgr24>();
    // EXPECT and not ASSERT: the latter returns without a value, which a function with a result
    // can't do.
    EXPECT_EQ(p->Create(w, h), kXpOk);
    const Rgb bg = FromRef(kBackground);
    XpPixmapFillBgr(*p, static_cast<uint8_t>(bg.r), static_cast<uint8_t>(bg.g),
                    static_cast<uint8_t>(bg.b));
    return p;
}

class CanvasTest : public ::testing::Test {
  protected:
    // Runs before each test, so a test picked alone by a filter has its application too.
    void SetUp() override { HostDrawTesting::EnsureGuiApplication(); }
};

TEST_F(CanvasTest, OnlyBgrAndBgraPixmapsGetACanvasAndItPaintsTheirMemory) {
    XpPixmapYCbCrHeap ycc;
    ASSERT_EQ(ycc.Create(4, 4), kXpOk);
    // A pixmap of another layout, and below one without memory, answer null instead of a canvas
    // that can't paint.
    EXPECT_EQ(HostCanvas::ForPixmap(ycc), nullptr);
    XpPixmapBgr24 empty;
    EXPECT_EQ(HostCanvas::ForPixmap(empty), nullptr);

    XpPixmapBgra32 bgra;
    ASSERT_EQ(bgra.Create(5, 4), kXpOk);
    {
        // The inner scope ends the canvas before the pixels are read; the tests below do the same.
        auto canvas = HostCanvas::ForPixmap(bgra);
        ASSERT_NE(canvas, nullptr);
        canvas->FillRect(XpRect(0, 0, 5, 4), 0x00332211);
    }
    EXPECT_EQ(At(bgra, 4, 3), (Rgb{0x11, 0x22, 0x33}));
    // Byte 3 of pixel 4 in the last row is its alpha. The fill has to write it as opaque, although
    // the top byte of the colour value is 0.
    EXPECT_EQ(bgra.GetPlane(0)->Row(3)[4 * 4 + 3], 255);

    auto screen = Screen(7, 5);
    {
        auto canvas = HostCanvas::ForPixmap(*screen);
        ASSERT_NE(canvas, nullptr);
        // Right and bottom are exclusive, so the frame runs over x 1 to 5 and y 1 to 3.
        canvas->FrameRect(XpRect(1, 1, 6, 4), 0x000000FF);
        // The origin is added to later coordinates: the one-pixel fill at (0, 0) lands on (3, 2),
        // in the middle of the frame.
        canvas->SetOrigin(XpPoint(3, 2));
        canvas->FillRect(XpRect(0, 0, 1, 1), 0x00FF0000);
    }
    const Rgb bg = FromRef(kBackground), red{255, 0, 0};
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 7; ++x) {
            // Rows 1 and 3 are full edges; row 2 has only the two end pixels of the frame.
            const bool frame =
                (y == 1 || y == 3) ? (x >= 1 && x <= 5) : (y == 2 && (x == 1 || x == 5));
            const Rgb want = (x == 3 && y == 2) ? Rgb{0, 0, 255} : frame ? red : bg;
            EXPECT_EQ(At(*screen, x, y), want) << x << "," << y;
        }
    }
}

TEST_F(CanvasTest, StraightLinesEndBeforeTheirLastPointAndAFocusFrameDrawnTwiceIsGone) {
    auto screen = Screen(12, 8);
    // A copy of the bytes, to show that the second focus frame restores exactly what the first one
    // changed.
    const std::vector<uint8_t> before(
        static_cast<const uint8_t*>(screen->GetPixelMemory()),
        static_cast<const uint8_t*>(screen->GetPixelMemory()) + screen->GetByteCount());
    {
        auto canvas = HostCanvas::ForPixmap(*screen);
        canvas->DrawFocusRect(XpRect(1, 1, 11, 7));
        canvas->DrawFocusRect(XpRect(1, 1, 11, 7));
    }
    EXPECT_EQ(std::memcmp(before.data(), screen->GetPixelMemory(), before.size()), 0);
    {
        auto canvas = HostCanvas::ForPixmap(*screen);
        canvas->Line(XpPoint(2, 1), XpPoint(6, 1), 0x00000000);  // x 2 to 5
        // The rule holds against the direction too: drawn upwards, the line includes its start at
        // y 6 and leaves out its end at y 2.
        canvas->Line(XpPoint(9, 6), XpPoint(9, 2), 0x00000000);  // y 6 down to 3
    }
    for (int x = 0; x < 12; ++x) {
        // Compares two truth values, so a black pixel outside the line fails just as a missing one
        // inside it does.
        EXPECT_EQ(At(*screen, x, 1) == (Rgb{0, 0, 0}), x >= 2 && x <= 5) << x;
    }
    for (int y = 0; y < 8; ++y) {
        EXPECT_EQ(At(*screen, 9, y) == (Rgb{0, 0, 0}), y >= 3 && y <= 6) << y;
    }
}

// The 0xF0 brush at every origin and a mixed pattern: set bits in the text colour.
TEST_F(CanvasTest, PatternPixelsFollowTheBrushOrigin) {
    const std::array<uint8_t, 8> stripes = {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0};
    // The stripes have equal rows and show only a horizontal shift; the rows of this pattern
    // differ, so a wrong vertical origin shows as well.
    const std::array<uint8_t, 8> mixed = {0x99, 0x81, 0x42, 0x24, 0x18, 0xFF, 0x00, 0x0F};
    const XpColorRef text = 0x00102030, back = 0x00F0E0D0;
    for (const auto* rows : {&stripes, &mixed}) {
        for (int ox = 0; ox < 8; ++ox) {
            // As 3 and 8 have no common factor, the eight passes use each vertical origin once: 0,
            // 3, 6, 1, 4, 7, 2, 5.
            const int oy = (ox * 3) % 8;
            auto screen = Screen(40, 12);
            {
                auto canvas = HostCanvas::ForPixmap(*screen);
                canvas->SetTextColor(text);
                canvas->SetBackColor(back);
                canvas->SetBackMode(HostBackMode::Transparent);  // patterns paint both colours
                canvas->FillPattern(XpRect(3, 1, 37, 11), *rows, XpPoint(ox, oy));
            }
            for (int y = 0; y < 12; ++y) {
                for (int x = 0; x < 40; ++x) {
                    Rgb want = FromRef(kBackground);
                    if (x >= 3 && x < 37 && y >= 1 && y < 11) {
                        // The second + 8 and % 8 are for pixels before the origin, where % gives a
                        // negative result: y = 1 with oy = 3 gives -2, which becomes row 6.
                        const uint8_t row = (*rows)[static_cast<size_t>(((y - oy) % 8 + 8) % 8)];
                        // The highest bit is the leftmost pixel, so x = ox reads bit 7. With x = 3
                        // and ox = 5 the distance -2 becomes 6, which reads bit 1.
                        const int bit = 7 - ((x - ox) % 8 + 8) % 8;
                        want = FromRef((row >> bit) & 1 ? text : back);
                    }
                    // ASSERT ends the test at the first wrong pixel, where EXPECT could report
                    // hundreds for one wrong origin.
                    ASSERT_EQ(At(*screen, x, y), want)
                        << "origin " << ox << ", pixel " << x << "," << y;
                }
            }
        }
    }
}

TEST_F(CanvasTest, GradientRowsFollowTheTruncatingFormula) {
    const XpColorRef top = 0x001EC80A, bottom = 0x008214FA;  // (10, 200, 30) to (250, 20, 130)
    for (int h : {1, 2, 3, 17, 100}) {
        // Two rows more than the tallest gradient, so an untouched row is left above and below it
        // even for h = 100.
        auto screen = Screen(6, 102);
        {
            auto canvas = HostCanvas::ForPixmap(*screen);
            canvas->FillGradientV(XpRect(1, 1, 5, 1 + h), top, bottom);
        }
        const Rgb t = FromRef(top), b = FromRef(bottom);
        for (int i = 0; i < h; ++i) {
            // One row has no distance to divide by and takes the top colour. Otherwise the
            // division drops the fraction towards zero, also in a falling channel: for h = 17 and
            // i = 1 green is 200 + -180 / 16 = 200 - 11 = 189, where rounding down would give 188.
            const Rgb want =
                h == 1 ? t
                       : Rgb{t.r + (b.r - t.r) * i / (h - 1), t.g + (b.g - t.g) * i / (h - 1),
                             t.b + (b.b - t.b) * i / (h - 1)};
            EXPECT_EQ(At(*screen, 1, 1 + i), want) << h << ": row " << i;
            // Columns 1 and 4 are the first and last of the rectangle, so both ends of a row are
            // checked.
            EXPECT_EQ(At(*screen, 4, 1 + i), want) << h << ": row " << i;
        }
        EXPECT_EQ(At(*screen, 0, 1), FromRef(kBackground));
        EXPECT_EQ(At(*screen, 1, 1 + h), FromRef(kBackground));
    }
}

TEST_F(CanvasTest, ClipsIntersectAndExcludeInSurfaceCoordinates) {
    auto screen = Screen(30, 20);
    XpRect box;
    {
        auto canvas = HostCanvas::ForPixmap(*screen);
        // A new canvas is clipped to its whole surface.
        EXPECT_EQ(canvas->ClipBox(), XpRect(0, 0, 30, 20));
        canvas->IntersectClip(XpRect(2, 2, 25, 18));
        // The hole lies inside the clip, so it changes which pixels are painted but not the
        // bounding box.
        canvas->ExcludeClip(XpRect(10, 5, 15, 10));
        canvas->SetOrigin(XpPoint(5, 0));  // the clip stays where it is on the surface
        // The box is answered in logical coordinates: surface x 2 to 25 less the origin 5 gives -3
        // to 20.
        box = canvas->ClipBox();
        // With the origin at (5, 0) this covers the full surface, so only the clip decides what
        // turns black.
        canvas->FillRect(XpRect(-5, 0, 25, 20), 0x00000000);
    }
    EXPECT_EQ(box, XpRect(-3, 2, 20, 18));
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            const bool inside =
                x >= 2 && x < 25 && y >= 2 && y < 18 && !(x >= 10 && x < 15 && y >= 5 && y < 10);
            const Rgb want = inside ? Rgb{0, 0, 0} : FromRef(kBackground);
            EXPECT_EQ(At(*screen, x, y), want) << x << "," << y;
        }
    }
}

TEST_F(CanvasTest, ClipRectsCoverTheClipRegionOnceInLogicalCoordinates) {
    auto screen = Screen(30, 20);
    auto canvas = HostCanvas::ForPixmap(*screen);
    EXPECT_EQ(canvas->ClipRects(), std::vector<XpRect>{XpRect(0, 0, 30, 20)});
    canvas->IntersectClip(XpRect(2, 2, 25, 18));
    canvas->ExcludeClip(XpRect(10, 5, 15, 10));
    canvas->SetOrigin(XpPoint(5, 0));
    // Counts per surface pixel how many of the rectangles cover it.
    int covered[20][30] = {};
    for (const XpRect& r : canvas->ClipRects()) {
        for (int y = r.top; y < r.bottom; ++y) {
            // Adding the origin's 5 turns the logical x back into a surface column.
            for (int x = r.left + 5; x < r.right + 5; ++x) {
                // Checked before the increment, so a rectangle beyond the surface fails the test
                // instead of writing outside the array.
                ASSERT_TRUE(x >= 0 && x < 30 && y >= 0 && y < 20) << x << "," << y;
                ++covered[y][x];
            }
        }
    }
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 30; ++x) {
            const bool inside =
                x >= 2 && x < 25 && y >= 2 && y < 18 && !(x >= 10 && x < 15 && y >= 5 && y < 10);
            // Exactly 1 inside means the rectangles neither overlap nor leave gaps; 0 elsewhere
            // means that the hole is spared.
            EXPECT_EQ(covered[y][x], inside ? 1 : 0) << x << "," << y;
        }
    }
}

// The nearest-neighbour source pixel of destination column j of a dw-wide draw of sw pixels.
int NearestSource(int sw, int dw, int j) {
    // The step has 16 fraction bits and is cut, not rounded, which can choose the pixel before the
    // exact one. For 40 pixels drawn 15 wide it is 174762; column 3 gives 524286 >> 16 = 7,
    // although 3 * 40 / 15 is 8.
    const int64_t step = int64_t{sw} * 65536 / dw;
    return static_cast<int>((j * step) >> 16);
}

TEST_F(CanvasTest, DrawToDCShrinksIntoTheCanvasThroughItsOriginAndClip) {
    auto source = std::make_unique<XpPixmapBgr24>();
    ASSERT_EQ(source->Create(40, 30), kXpOk);
    // The values differ between neighbouring columns, rows and channels, so a source position that
    // is off by one shows.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            for (int c = 0; c < 3; ++c)
                source->GetPlane(0)->Row(y)[x * 3 + c] =
                    static_cast<uint8_t>(x * 7 + y * 13 + c * 50);
    // Taken while the unique pointer still owns the pixmap. The shared pointer takes it over on
    // the next line and keeps it alive, so the reference stays good for the comparison below.
    const XpPixmapBase& src = *source;
    XpSharedPtr<XpPixmapBase> shared(source.release());
    auto screen = Screen(32, 24);
    const int dx = 2, dy = 3, dw = 15, dh = 11;
    const XpPoint origin(4, 2);
    // The picture lands at (6, 5) to (21, 16), origin plus offset. The clip starts at the same
    // corner and cuts off the last five columns and two rows.
    const XpRect clip(6, 5, 16, 14);  // surface coordinates
    {
        auto canvas = HostCanvas::ForPixmap(*screen);
        // The clip is set before the origin moves, so its numbers are surface coordinates.
        canvas->IntersectClip(clip);
        canvas->SetOrigin(origin);
        XpPixmapDrawToDC(*canvas, dx, dy, dw, dh, shared, 0, 0, 40, 30, kXpDrawNearest, 1);
    }
    for (int y = 0; y < 24; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Takes origin and offset off again to get the column and row within the drawn
            // picture.
            const int j = x - origin.x - dx, i = y - origin.y - dy;
            Rgb want = FromRef(kBackground);
            if (x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom && j >= 0 &&
                j < dw && i >= 0 && i < dh) {
                want = At(src, NearestSource(40, dw, j), NearestSource(30, dh, i));
            }
            EXPECT_EQ(At(*screen, x, y), want) << x << "," << y;
        }
    }
}

TEST_F(CanvasTest, PixmapsDrawOneToOneWithAlphaAndOpacity) {
    XpPixmapBgra32 badge;
    ASSERT_EQ(badge.Create(4, 2), kXpOk);
    const uint8_t alphas[] = {0, 64, 128, 255};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            // The colour is stored at full strength beside its alpha, not multiplied by it. The
            // pixel with alpha 0 still holds blue 200, which must not reach the screen.
            uint8_t* px = badge.GetPlane(0)->Row(y) + x * 4;
            px[0] = 200;  // blue
            px[1] = 100;
            px[2] = 0;
            px[3] = alphas[x];
        }
    }
    auto screen = Screen(10, 6);
    {
        auto canvas = HostCanvas::ForPixmap(*screen);
        canvas->DrawPixmap(XpPoint(1, 1), badge, XpRect(0, 0, 4, 1));       // opaque
        canvas->DrawPixmap(XpPoint(1, 3), badge, XpRect(0, 1, 4, 2), 128);  // half
    }
    const Rgb bg = FromRef(kBackground);
    for (int row = 0; row < 2; ++row) {
        const int opacity = row == 0 ? 255 : 128;
        // Alpha and opacity multiply. For alpha 128 at opacity 128 the factor is about 0.252, so
        // red goes from 176 towards 0 and ends at 132.
        for (int x = 0; x < 4; ++x) {
            // d + (s - d) x a x o / 255^2, as any alpha blend; Qt rounds on its way.
            const double k = alphas[x] / 255.0 * opacity / 255.0;
            const Rgb want{static_cast<int>(bg.r + (0 - bg.r) * k + 0.5),
                           static_cast<int>(bg.g + (100 - bg.g) * k + 0.5),
                           static_cast<int>(bg.b + (200 - bg.b) * k + 0.5)};
            // The two draws lie on rows 1 and 3; row 2 between them must stay background.
            const Rgb got = At(*screen, 1 + x, 1 + 2 * row);
            EXPECT_NEAR(got.r, want.r, 2) << row << "," << x;
            EXPECT_NEAR(got.g, want.g, 2) << row << "," << x;
            EXPECT_NEAR(got.b, want.b, 2) << row << "," << x;
        }
    }
    EXPECT_EQ(At(*screen, 5, 1), bg);
    EXPECT_EQ(At(*screen, 1, 2), bg);
}

// Edges by the rule of three-dimensional borders: per border, light colours on the top row (but
// its last pixel) and the left column (but its last pixel), dark ones on the bottom row and the
// right column; the outer border first, the inner one a pixel further in.
TEST_F(CanvasTest, EdgesPaintTheirBordersInTheSystemColours) {
    // Each system colour gets its own small value, so a wrong pixel tells which one was used in
    // its place. None is 0, since 0 marks a missing border in the table below.
    const XpColorRef light = 0x00010101, highlight = 0x00020202, shadow = 0x00030303,
                     dark = 0x00040404;
    // Pins are static state that outlives the test, so it must reach UnpinAll at the end. The
    // checks are EXPECT for that reason: an ASSERT that fails would return early and leave the
    // pins to later tests.
    HostSysColors::Pin(HostSysColor::Light, light);
    HostSysColors::Pin(HostSysColor::ButtonHighlight, highlight);
    HostSysColors::Pin(HostSysColor::ButtonShadow, shadow);
    HostSysColors::Pin(HostSysColor::DarkShadow, dark);
    HostSysColors::Pin(HostSysColor::ButtonFace, 0x00050505);
    const struct {
        uint32_t edges;
        XpColorRef outerLight, outerDark, innerLight, innerDark;  // 0: that border is left out
    } cases[] = {
        {HostEdge::kRaised, light, dark, highlight, shadow},
        {HostEdge::kSunken, shadow, highlight, dark, light},
        {HostEdge::kEtched, shadow, highlight, highlight, shadow},
        {HostEdge::kBump, light, dark, dark, light},
        {HostEdge::kRaisedInner, 0, 0, highlight, shadow},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edges);
        auto screen = Screen(10, 8);
        {
            auto canvas = HostCanvas::ForPixmap(*screen);
            canvas->FillRect(XpRect(1, 1, 9, 7), HostSysColor::ButtonFace);
            canvas->DrawEdge(XpRect(1, 1, 9, 7), c.edges);
        }
        // Answers the colour a border gives a pixel, or -1 when the pixel isn't on it.
        auto border = [](const XpRect& r, int x, int y, XpColorRef lightColour,
                         XpColorRef darkColour) -> int64_t {
            if (x < r.left || x >= r.right || y < r.top || y >= r.bottom) {
                return -1;
            }
            // Tested before the light edges, so the top right and bottom left corners are dark:
            // (8, 1) of the outer border lies on its top row and its right column.
            if (y == r.bottom - 1 || x == r.right - 1) {
                return darkColour;
            }
            if (y == r.top || x == r.left) {
                return lightColour;
            }
            return -1;
        };
        const bool outer = c.outerLight != 0;
        const XpRect outerRect(1, 1, 9, 7);
        // Without an outer border the inner one moves out to the full rectangle instead of leaving
        // an empty ring.
        const XpRect innerRect = outer ? XpRect(2, 2, 8, 6) : outerRect;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 10; ++x) {
                // The expected colour is looked up from outside to inside: outer border, inner
                // border, then the face colour within the rectangle and the background beyond it.
                int64_t want = outer ? border(outerRect, x, y, c.outerLight, c.outerDark) : -1;
                if (want < 0) {
                    want = border(innerRect, x, y, c.innerLight, c.innerDark);
                }
                if (want < 0) {
                    want = outerRect.Contains(XpPoint(x, y)) ? 0x00050505 : kBackground;
                }
                EXPECT_EQ(At(*screen, x, y), FromRef(static_cast<XpColorRef>(want)))
                    << x << "," << y;
            }
        }
    }
    HostSysColors::UnpinAll();
}

TEST_F(CanvasTest, EllipsesStayInsideTheirRectangle) {
    const XpColorRef fill = 0x00204080, outline = 0x000000FF;
    auto screen = Screen(60, 40);
    {
        auto canvas = HostCanvas::ForPixmap(*screen);
        // One ellipse without an outline and one with it. Odd sizes give both a middle pixel to
        // sample.
        canvas->Ellipse(XpRect(10, 5, 41, 26), fill);            // 31 x 21, centre (25, 15)
        canvas->Ellipse(XpRect(44, 20, 55, 31), fill, outline);  // 11 x 11, centre (49, 25)
    }
    EXPECT_EQ(At(*screen, 25, 15), FromRef(fill));
    EXPECT_EQ(At(*screen, 49, 25), FromRef(fill));
    // The outline's leftmost, rightmost, top and bottom pixels on the centre lines: its colour,
    // smoothed towards the fill at most by half.
    for (const XpPoint p : {XpPoint(44, 25), XpPoint(54, 25), XpPoint(49, 20), XpPoint(49, 30)}) {
        // Adds up the channel differences to both colours; the pixel has to be nearer to the
        // outline than to the fill.
        const Rgb c = At(*screen, p.x, p.y), o = FromRef(outline), f = FromRef(fill);
        EXPECT_LT(std::abs(c.r - o.r) + std::abs(c.g - o.g) + std::abs(c.b - o.b),
                  std::abs(c.r - f.r) + std::abs(c.g - f.g) + std::abs(c.b - f.b))
            << p.x << "," << p.y;
    }
    const XpRect first(10, 5, 41, 26), second(44, 20, 55, 31);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 60; ++x) {
            // Smoothed edges may blend inside the two rectangles, but no pixel outside them may
            // change.
            const XpPoint p(x, y);
            if (!first.Contains(p) && !second.Contains(p)) {
                ASSERT_EQ(At(*screen, x, y), FromRef(kBackground)) << x << "," << y;
            }
        }
    }
    // The corners of a rectangle lie outside its ellipse.
    for (const XpPoint p : {XpPoint(10, 5), XpPoint(40, 5), XpPoint(10, 25), XpPoint(40, 25)}) {
        EXPECT_EQ(At(*screen, p.x, p.y), FromRef(kBackground)) << p.x << "," << p.y;
    }
}

// The edged numbers: a font of non-antialiased quality paints only the text colour onto the
// background; the default quality blends the glyphs' edges.
TEST_F(CanvasTest, NonAntialiasedTextHasNoBlendedPixels) {
    for (const HostFontQuality quality :
         {HostFontQuality::NonAntialiased, HostFontQuality::Default}) {
        XpPixmapBgr24 screen;
        ASSERT_EQ(screen.Create(120, 40), kXpOk);
        // White paper under text in the canvas's initial colour, which the count below expects to
        // be black.
        XpPixmapFillBgr(screen, 255, 255, 255);
        {
            auto canvas = HostCanvas::ForPixmap(screen);
            canvas->SetBackMode(HostBackMode::Transparent);
            canvas->SelectFont(HostFont(u"DejaVu Sans", -24).SetQuality(quality));
            canvas->TextOut(XpPoint(4, 4), u"8/250 s");
        }
        int ink = 0, blended = 0;
        for (int y = 0; y < 40; ++y) {
            for (int x = 0; x < 120; ++x) {
                const Rgb c = At(screen, x, y);
                // Ink is a pixel in the pure text colour; a blended one is neither black nor
                // white.
                ink += c == Rgb{0, 0, 0};
                blended += c != Rgb{0, 0, 0} && c != Rgb{255, 255, 255};
            }
        }
        // Guards the check for no blending, which an empty screen would also pass.
        EXPECT_GT(ink, 50);
        if (quality == HostFontQuality::NonAntialiased) {
            EXPECT_EQ(blended, 0);
        } else {
            EXPECT_GT(blended, 20);
        }
    }
}

// Aligned single lines: the rectangle DrawText answers is the text's extent placed by the flags,
// the ink lies inside it, and an opaque background fills it in the background colour.
TEST_F(CanvasTest, DrawTextPlacesALineByItsFlags) {
    const XpRect box(10, 5, 190, 45);
    const std::u16string text = u"Mid";
    const uint32_t single = HostTextFlags::kSingleLine;
    // Left and top are the value 0, so the first case tests them without a flag of their own.
    for (const uint32_t flags : {single, single | HostTextFlags::kRight,
                                 single | HostTextFlags::kCenter, single | HostTextFlags::kVCenter,
                                 single | HostTextFlags::kBottom | HostTextFlags::kRight}) {
        SCOPED_TRACE(flags);
        for (const HostBackMode mode : {HostBackMode::Transparent, HostBackMode::Opaque}) {
            auto screen = Screen(200, 50);
            XpPoint extent;
            HostTextResult result;
            {
                auto canvas = HostCanvas::ForPixmap(*screen);
                canvas->SelectFont(HostFont(u"DejaVu Sans", -14));
                canvas->SetTextColor(0x00000000);
                canvas->SetBackColor(0x00FFFFFF);
                canvas->SetBackMode(mode);
                // Measured on the same canvas with the same font selected, so the extent is the
                // one DrawText places.
                extent = canvas->MeasureText(text);
                result = canvas->DrawText(text, box, flags);
            }
            const int w = extent.x, h = extent.y;
            // Right alignment sets the text's end on the box's exclusive right edge. Centring
            // halves the space left over and drops an odd half pixel.
            const int left = (flags & HostTextFlags::kRight) ? box.right - w
                             : (flags & HostTextFlags::kCenter)
                                 ? box.left + (box.GetWidth() - w) / 2
                                 : box.left;
            const int top = (flags & HostTextFlags::kBottom) ? box.bottom - h
                            : (flags & HostTextFlags::kVCenter)
                                ? box.top + (box.GetHeight() - h) / 2
                                : box.top;
            EXPECT_EQ(result.rect, XpRect(left, top, left + w, top + h));
            EXPECT_EQ(result.text, text);
            int ink = 0;
            for (int y = 0; y < 50; ++y) {
                for (int x = 0; x < 200; ++x) {
                    const Rgb c = At(*screen, x, y);
                    const bool inside = result.rect.Contains(XpPoint(x, y));
                    if (!inside) {
                        // Nothing outside the answered rectangle may change, in either background
                        // mode.
                        ASSERT_EQ(c, FromRef(kBackground)) << x << "," << y;
                    } else if (mode == HostBackMode::Transparent) {
                        // The text colour blended over the background, or the background.
                        ASSERT_LE(c.r, FromRef(kBackground).r) << x << "," << y;
                        ink += c != FromRef(kBackground);
                    } else {
                        // An opaque background has painted the rectangle white, so ink is whatever
                        // isn't white.
                        ink += c != Rgb{255, 255, 255};
                    }
                }
            }
            EXPECT_GT(ink, 10);
            // No letter reaches the corner of the rectangle, so it shows what lies behind the
            // text: white when opaque, the old background when transparent.
            const Rgb corner = At(*screen, result.rect.left, result.rect.top);
            const Rgb back =
                mode == HostBackMode::Opaque ? Rgb{255, 255, 255} : FromRef(kBackground);
            EXPECT_EQ(corner, back);
        }
    }
}

// Draws the sheet: texts, gradient, stripes at the eight origins, an alpha pixmap at half
// opacity and a shrunk picture, inside a clip that leaves a 4-pixel border untouched.
void DrawSheet(XpPixmapBase& sheet) {
    auto canvas = HostCanvas::ForPixmap(sheet);
    // Set before any drawing, so it holds for the whole sheet.
    canvas->IntersectClip(XpRect(4, 4, 316, 236));
    canvas->SetBackMode(HostBackMode::Transparent);
    canvas->SetTextColor(0x00000000);
    canvas->SelectFont(HostFont(u"Tahoma", -12));
    canvas->TextOut(XpPoint(8, 8), u"Sheet 12 px: The quick brown fox");
    canvas->SelectFont(HostFont(u"DejaVu Sans", -18));
    canvas->DrawText(u"A long caption that must be shortened", XpRect(8, 28, 160, 52),
                     HostTextFlags::kSingleLine | HostTextFlags::kEndEllipsis);
    canvas->FillGradientV(XpRect(8, 60, 108, 100), 0x007F7F7F, 0x00666666);
    // The clear bits of the stripes take the sheet's own background, so only the set bits show.
    canvas->SetBackColor(kBackground);
    for (int o = 0; o < 8; ++o) {
        // The shift moves the full byte down by 0, 8 or 16 bits, so the bands cycle through blue,
        // green and red.
        canvas->SetTextColor(0x00FF0000 >> (o % 3 * 8));
        // Bands are 4 pixels high and 5 apart, so one untouched row separates them. The pattern's
        // origin moves one pixel to the right per band.
        canvas->FillPattern(XpRect(120, 60 + 5 * o, 300, 64 + 5 * o),
                            {0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0, 0xF0}, XpPoint(o, 0));
    }
    XpPixmapBgra32 badge;
    if (badge.Create(30, 30) != kXpOk) {
        return;
    }
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            uint8_t* px = badge.GetPlane(0)->Row(y) + x * 4;
            // Alpha climbs from 0 at the left to 232 at the right, and the opacity of the draw
            // then halves it.
            px[0] = 255, px[1] = 0, px[2] = 0, px[3] = static_cast<uint8_t>(x * 8);
        }
    canvas->DrawPixmap(XpPoint(8, 110), badge, XpRect(0, 0, 30, 30), 128);
    auto picture = std::make_unique<XpPixmapBgr24>();
    if (picture->Create(120, 90) != kXpOk) {
        return;
    }
    for (int y = 0; y < 90; ++y)
        for (int x = 0; x < 120; ++x)
            for (int c = 0; c < 3; ++c)
                picture->GetPlane(0)->Row(y)[x * 3 + c] = static_cast<uint8_t>((x + y) * (c + 1));
    XpPixmapDrawToDC(*canvas, 60, 110, 60, 45, XpSharedPtr<XpPixmapBase>(picture.release()), 0, 0,
                     120, 90, kXpDrawBoxThenBilinear, 0);
    canvas->FrameRect(XpRect(0, 0, 320, 240), 0x000000FF);  // all of it outside the clip
}

TEST_F(CanvasTest, ATestSheetSavedAsPngReadsBackInImageMagick) {
    auto sheet = Screen(320, 240);
    DrawSheet(*sheet);
    // Nothing outside the clip changed.
    for (int y = 0; y < 240; ++y) {
        for (int x = 0; x < 320; ++x) {
            // The canvas also framed the whole sheet in red, so a clip that failed would show
            // here.
            if (x < 4 || x >= 316 || y < 4 || y >= 236) {
                ASSERT_EQ(At(*sheet, x, y), FromRef(kBackground)) << x << "," << y;
            }
        }
    }
    // The gradient's rows and the stripes by their formulas.
    for (int i = 0; i < 40; ++i) {
        // The 40 rows have 39 steps between them, and the fraction is dropped: row 1 is still 127,
        // row 2 is 127 - 50 / 39 = 126 and the last one is 102.
        const int v = 0x7F + (0x66 - 0x7F) * i / 39;
        EXPECT_EQ(At(*sheet, 50, 60 + i), (Rgb{v, v, v})) << i;
    }
    for (int o = 0; o < 8; ++o) {
        const Rgb ink = FromRef(0x00FF0000 >> (o % 3 * 8));
        for (int x = 120; x < 300; ++x) {
            // x - o can't be negative here (x is at least 120, o at most 7), so a single % is
            // enough. With o = 0, x = 120 reads bit 7, which is set.
            const bool set = (0xF0 >> (7 - (x - o) % 8)) & 1;
            // Row 62 + 5 * o is the third of the band's four rows.
            EXPECT_EQ(At(*sheet, x, 62 + 5 * o), set ? ink : FromRef(kBackground)) << o << "," << x;
        }
    }
    // Text left ink inside its line.
    int inked = 0;
    // The area around the first text line; the count shows only that text was drawn, not its
    // shape.
    for (int x = 8; x < 300; ++x) {
        for (int y = 8; y < 24; ++y) {
            inked += At(*sheet, x, y) != FromRef(kBackground);
        }
    }
    EXPECT_GT(inked, 100);

    const char* temp = std::getenv("TMPDIR");
    const std::string path = std::string(temp ? temp : "/tmp") + "/host-canvas-sheet.png";
    ASSERT_TRUE(HostPixmapConstImage(*sheet).save(QString::fromStdString(path), "PNG"));
    const std::string command = "identify -format '%w %h %[channels]' '" + path + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char buffer[128] = {};
    // Reads one byte less than the buffer holds; n and not a terminator gives the length of the
    // answer.
    const size_t n = std::fread(buffer, 1, sizeof(buffer) - 1, pipe);
    // The exit status is that of the shell, so a missing or failing identify ends the test here.
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_EQ(std::string(buffer, n), "320 240 srgb");
}

TEST_F(CanvasTest, AWorkerThreadDrawsTheSameSheet) {
    auto here = Screen(320, 240);
    DrawSheet(*here);
    auto there = Screen(320, 240);
    // launch::async forces a thread of its own, where the default could run the call on this one.
    // get() waits, so the pixmap outlives the drawing, and passes on an exception.
    std::async(std::launch::async, [&] { DrawSheet(*there); }).get();
    EXPECT_EQ(std::memcmp(here->GetPixelMemory(), there->GetPixelMemory(),
                          static_cast<size_t>(here->GetByteCount())),
              0);
}

// A canvas belongs to the thread that paints with it: a second thread stops a debug build,
// unless the canvas was handed over by detaching it.
TEST_F(CanvasTest, ASecondThreadPaintingWithACanvasStopsADebugBuild) {
    if (!XP_DCHECK_IS_ON) {
        GTEST_SKIP() << "debug checks are off in this build";
    }
    // Runs the death test in a newly started process instead of a plain fork, which is unreliable
    // once a process has several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto screen = Screen(8, 8);
    auto canvas = HostCanvas::ForPixmap(*screen);
    canvas->FillRect(XpRect(0, 0, 2, 2), 0x00000000);
    // The statement runs in the child process, so this fill never reaches the parent's pixmap; the
    // last check finds (5, 5) still in the background colour.
    EXPECT_DEATH(std::thread([&] { canvas->FillRect(XpRect(0, 0, 8, 8), 0); }).join(),
                 "XP_DCHECK failed: .*CalledOnValidThread");
    // Measuring changes no pixel but is held to the same thread rule.
    EXPECT_DEATH(std::thread([&] { (void)canvas->MeasureText(u"x"); }).join(),
                 "XP_DCHECK failed: .*CalledOnValidThread");
    // After this the next thread may paint. It is joined before the canvas is released, so the two
    // never use it at once.
    canvas->DetachFromThread();
    std::thread([&] { canvas->FillRect(XpRect(2, 2, 4, 4), 0x000000FF); }).join();
    canvas.reset();
    EXPECT_EQ(At(*screen, 0, 0), (Rgb{0, 0, 0}));
    EXPECT_EQ(At(*screen, 3, 3), (Rgb{255, 0, 0}));
    EXPECT_EQ(At(*screen, 5, 5), FromRef(kBackground));
}

// Runs a shell command; what it printed on its standard error and output.
std::string RunTool(const std::string& command) {
    // The redirection matters: ImageMagick's compare prints its count on the standard error.
    return OrvRunForOutput(command + " 2>&1");
}

TEST_F(CanvasTest, ARoundRectKeepsItsCornersAndDrawsItsEdgeWidthPixelsWide) {
    const XpColorRef fill = 0x0000C000;
    const XpColorRef outline = 0x000000FF;
    // Width 0 means no edge at all: the loop below then checks one pixel per side and expects the
    // fill there.
    for (const int width : {0, 1, 3}) {
        SCOPED_TRACE(width);
        auto screen = Screen(130, 90);
        {
            std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(*screen);
            canvas->RoundRect(XpRect(10, 10, 110, 70), 12, fill, outline, width);
        }
        const Rgb bg = FromRef(kBackground);
        // The last pixels of the rectangle are 109 and 69, one before its exclusive edges. The
        // rounding has to leave all four corners untouched.
        for (const auto& [x, y] : {std::pair{10, 10}, {109, 10}, {10, 69}, {109, 69}}) {
            EXPECT_EQ(At(*screen, x, y), bg) << "corner " << x << "," << y;
        }
        // Across the middle of each side: outside, `width` edge pixels, then the fill.
        for (int i = 0; i < width + 1; ++i) {
            // For width 3, steps 0 to 2 inwards are outline and step 3 is already fill, so an edge
            // too thin or too thick fails.
            const Rgb expected = i < width ? FromRef(outline) : FromRef(fill);
            EXPECT_EQ(At(*screen, 10 + i, 40), expected) << "left " << i;
            EXPECT_EQ(At(*screen, 109 - i, 40), expected) << "right " << i;
            EXPECT_EQ(At(*screen, 60, 10 + i), expected) << "top " << i;
            EXPECT_EQ(At(*screen, 60, 69 - i), expected) << "bottom " << i;
        }
        // One pixel beyond each side stays background: the edge is drawn inside the rectangle, not
        // centred on its border.
        EXPECT_EQ(At(*screen, 9, 40), bg);
        EXPECT_EQ(At(*screen, 110, 40), bg);
        EXPECT_EQ(At(*screen, 60, 9), bg);
        EXPECT_EQ(At(*screen, 60, 70), bg);
    }
}

TEST_F(CanvasTest, ATallBezierIsOneUnbrokenLineAsImageMagickDrawsIt) {
    // Two segments, 380 rows tall: the canvas strokes it in short stretches.
    const std::vector<XpPoint> points = {{20, 10},   {180, 60}, {-60, 160}, {100, 200},
                                         {260, 240}, {20, 340}, {150, 390}};
    const XpColorRef red = 0x000000FF;
    auto screen = Screen(200, 400);
    // The canvas is a temporary and ends with this statement, before the rows are read.
    HostCanvas::ForPixmap(*screen)->Bezier(points, red, 2);
    // Every row from end to end holds some of the line.
    for (int y = 11; y < 389; ++y) {
        bool found = false;
        for (int x = 0; x < 200 && !found; ++x) {
            // Looks for the pure colour, so a row with nothing but blended pixels would count as a
            // gap.
            found = At(*screen, x, y) == FromRef(red);
        }
        ASSERT_TRUE(found) << "row " << y;
    }
    const char* temp = std::getenv("TMPDIR");
    const std::string drawn = std::string(temp ? temp : "/tmp") + "/canvas-bezier.png";
    const std::string reference = std::string(temp ? temp : "/tmp") + "/canvas-bezier-im.png";
    ASSERT_TRUE(HostPixmapConstImage(*screen).save(QString::fromStdString(drawn), "PNG"));
    const Rgb bg = FromRef(kBackground);
    std::string draw;
    // A segment takes four points and shares its last with the next one's first. With seven points
    // i is 0 and 3, so point 3 ends one curve and starts the other.
    for (size_t i = 0; i + 3 < points.size(); i += 3) {
        draw += " -draw 'bezier";
        for (size_t k = i; k < i + 4; ++k) {
            draw += " " + std::to_string(points[k].x) + "," + std::to_string(points[k].y);
        }
        draw += "'";
    }
    // The reference gets the same size, background, colour and stroke width, with smoothing off,
    // so only the path of the line can differ.
    RunTool("convert -size 200x400 'xc:rgb(" + std::to_string(bg.r) + "," + std::to_string(bg.g) +
            "," + std::to_string(bg.b) + ")' +antialias -stroke red -strokewidth 2 -fill none" +
            draw + " " + reference);
    // AE counts the pixels that differ, and null: throws the difference picture away. If the tool
    // prints an error instead of a number, stod throws and the test fails.
    const std::string out = RunTool("compare -metric AE " + drawn + " " + reference + " null:");
    // The two place the line's edge pixels by half a pixel apart (about 440 of the line's 1050
    // pixels); a line moved or broken differs in most of them.
    EXPECT_LT(std::stod(out), 600) << out;
}

TEST_F(CanvasTest, TurnedTextIsTheUprightTextTurnedByImageMagick) {
    const char* temp = std::getenv("TMPDIR");
    const std::string folder = std::string(temp ? temp : "/tmp");
    constexpr int kW = 140;
    constexpr int kH = 60;
    // The text is centred on this point, with its baseline running through it.
    const XpPoint reference(70, 34);
    const HostFont font(u"DejaVu Sans", -17);
    // Draws the line (text or outline) turned on a canvas of the turned size.
    auto draw = [&](bool outline, int turns, const XpPoint& at) {
        // An odd number of quarter turns swaps width and height. -1 % 2 is -1, which also counts
        // as true, so the turn backwards swaps them too.
        auto screen = Screen(turns % 2 ? kH : kW, turns % 2 ? kW : kH);
        std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(*screen);
        canvas->SelectFont(font);
        canvas->SetTextColor(0x00200080);
        canvas->SetBackMode(HostBackMode::Transparent);
        const uint32_t align = HostTextAlign::kCenter | HostTextAlign::kBaseline;
        if (outline) {
            canvas->StrokeAndFillTextPath(at, u"Turned 42", align, turns, 0x00FFFFFF, 3);
        } else {
            canvas->DrawTextTurned(at, u"Turned 42", align, turns);
        }
        // Ends the canvas before the pixmap is handed to the caller, who reads and saves it.
        canvas.reset();
        return screen;
    };
    // Turns count counter-clockwise and ImageMagick's degrees clockwise, so 1 goes with 270, and 3
    // and -1 are the same turn. The point (70, 34) moves with the picture: to (34, 70), (70, 26)
    // and (26, 70). The sums use kW - x and not kW - 1 - x because it is a position on the pixel
    // grid, not a pixel.
    const struct {
        int turns;
        const char* rotate;  // ImageMagick's clockwise degrees
        XpPoint at;          // where the reference point goes
    } cases[] = {
        {1, "270", XpPoint(reference.y, kW - reference.x)},
        {2, "180", XpPoint(kW - reference.x, kH - reference.y)},
        {3, "90", XpPoint(kH - reference.y, reference.x)},
        {-1, "90", XpPoint(kH - reference.y, reference.x)},
    };
    for (const bool outline : {false, true}) {
        // Made by the same function with no turn, so the comparison tests the turning alone and
        // not the font's shapes.
        auto upright = draw(outline, 0, reference);
        const std::string uprightPath = folder + "/turned-upright.png";
        ASSERT_TRUE(HostPixmapConstImage(*upright).save(QString::fromStdString(uprightPath)));
        int inked = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                inked += At(*upright, x, y) != FromRef(kBackground);
            }
        }
        // Without ink, two empty pictures would match in every case below.
        EXPECT_GT(inked, 50);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(outline ? "outline " : "text ") + std::to_string(c.turns));
            auto turned = draw(outline, c.turns, c.at);
            const std::string turnedPath = folder + "/turned-ours.png";
            const std::string theirs = folder + "/turned-theirs.png";
            ASSERT_TRUE(HostPixmapConstImage(*turned).save(QString::fromStdString(turnedPath)));
            RunTool("convert '" + uprightPath + "' -rotate " + c.rotate + " '" + theirs + "'");
            // Unlike the Bezier line, no difference is allowed: quarter turns only move pixels, so
            // even the smoothed edges have to match. An error message in place of the count fails
            // as well.
            EXPECT_EQ(RunTool("compare -metric AE '" + theirs + "' '" + turnedPath + "' null:"),
                      "0");
        }
    }
}

}  // namespace
