// Image lists: cells cut from strips (mirrored too), opaque BGR and masked sources, the disabled
// set at alpha x 64 / 256, a cell drawn through the canvas, and a cell drawn with an overlay as
// ImageMagick composites the same pictures.
#include "host/ui/HostImageList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <utility>
#include <vector>

#include <QImage>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

// Pixel (x, y) of a 32-bit strip: B = x, G = y, R = 200, A = (x * 7 + y) & 0xFF.
void FillStrip(XpPixmapBase& strip) {
    // The strip holds all four channels in plane 0, four bytes a pixel, hence the step of x * 4.
    const XpPlaneBase& p = *strip.GetPlane(0);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            uint8_t* px = p.Row(y) + x * 4;
            // A byte holds only x & 0xFF, so the pattern repeats after 256 columns, which is eight
            // cells of 32. Cells 0, 3 and 9, which the strip test reads, still differ: they begin
            // at blue 0, 96 and 288 & 0xFF = 32.
            px[0] = static_cast<uint8_t>(x);
            px[1] = static_cast<uint8_t>(y);
            px[2] = 200;
            // Alpha climbs by 7 a column and by 1 a row, so a shifted or flipped pixel shows here
            // as well. At (37, 3) it is 262 & 0xFF = 6.
            px[3] = static_cast<uint8_t>((x * 7 + y) & 0xFF);
        }
    }
}

// The pointer leads into the image's own memory and lives only as long as the image does. The step
// is four bytes, so a 24-bit pixmap must not be passed, and x and y are not checked.
const uint8_t* Pixel(const XpPixmapBase& image, int x, int y) {
    return image.GetPlane(0)->Row(y) + x * 4;
}

TEST(HostImageListTest, AStripGivesOneCellPerSquareMirroredOnRequest) {
    XpPixmapBgra32 strip;
    ASSERT_EQ(strip.Create(320, 32), kXpOk);
    FillStrip(strip);
    HostImageList plain(32, 32);
    HostImageList mirrored(32, 32);
    // AddStrip gives the number of cells cut, 320 / 32 = 10, where Add gives the index of the new
    // cell.
    EXPECT_EQ(plain.AddStrip(strip), 10);
    EXPECT_EQ(mirrored.AddStrip(strip, HostImageMirror::Yes), 10);
    ASSERT_EQ(plain.Count(), 10);
    for (int cell : {0, 3, 9}) {
        for (const auto& [x, y] : {std::pair{0, 0}, std::pair{31, 5}, std::pair{17, 31}}) {
            // Cell 3 at (31, 5) must equal strip column 3 * 32 + 31 = 127 in row 5.
            const uint8_t* want = Pixel(strip, cell * 32 + x, y);
            const uint8_t* got = Pixel(*plain.Image(cell), x, y);
            EXPECT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(want, want + 4));
            // Each cell is mirrored within itself and the cells keep their order: column 31 of
            // cell 3 is found at column 0 of cell 3, not in cell 6.
            const uint8_t* flipped = Pixel(*mirrored.Image(cell), 31 - x, y);
            EXPECT_EQ(std::vector<uint8_t>(flipped, flipped + 4),
                      std::vector<uint8_t>(want, want + 4));
        }
    }
    EXPECT_EQ(plain.Image(10), nullptr);
}

TEST(HostImageListTest, BgrSourcesAreOpaqueAndTheMaskColourTransparent) {
    XpPixmapBgr24 source;
    ASSERT_EQ(source.Create(4, 1), kXpOk);
    // Four pixels as B, G, R. The second is the mask colour itself; the fourth is one step of red
    // away and must stay opaque, so the match has to be exact.
    const uint8_t row[] = {10, 20, 30, 0xC0, 0xC0, 0xC0, 1, 2, 3, 0xC0, 0xC0, 0xC1};
    std::copy(std::begin(row), std::end(row), source.GetPlane(0)->Row(0));
    HostImageList list(4, 1);
    ASSERT_EQ(list.Add(source, 0, 0), 0);
    ASSERT_EQ(list.AddMasked(source, 0, 0, 0x00C0C0C0), 1);  // 0x00BBGGRR
    const int alphaPlain[] = {255, 255, 255, 255};
    const int alphaMasked[] = {255, 0, 255, 255};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(Pixel(*list.Image(0), x, 0)[3], alphaPlain[x]) << x;
        EXPECT_EQ(Pixel(*list.Image(1), x, 0)[3], alphaMasked[x]) << x;
    }
    EXPECT_EQ(Pixel(*list.Image(0), 2, 0)[0], 1);
    // A cell reaching past the source is transparent there; other pixmap kinds add nothing.
    ASSERT_EQ(list.Add(source, 2, 0), 2);
    // The cell starts at source column 2, so its columns 0 and 1 come from source columns 2 and 3,
    // and column 2 is the first one past the edge.
    EXPECT_EQ(Pixel(*list.Image(2), 1, 0)[3], 255);
    EXPECT_EQ(Pixel(*list.Image(2), 2, 0)[3], 0);
    XpPixmapYCbCrHeap other;
    ASSERT_EQ(other.Create(4, 1), kXpOk);
    EXPECT_EQ(list.Add(other, 0, 0), -1);
}

TEST(HostImageListTest, TheDisabledSetKeepsAQuarterOfTheAlpha) {
    XpPixmapBgra32 strip;
    ASSERT_EQ(strip.Create(64, 32), kXpOk);
    FillStrip(strip);
    HostImageList list(32, 32);
    list.AddStrip(strip);
    const HostImageList disabled = list.MakeDisabled();
    ASSERT_EQ(disabled.Count(), 2);
    for (int cell = 0; cell < 2; ++cell) {
        for (int x : {0, 5, 31}) {
            const uint8_t* src = Pixel(*list.Image(cell), x, 3);
            const uint8_t* dim = Pixel(*disabled.Image(cell), x, 3);
            // Integer division rounds down: cell 0 at x = 5, y = 3 has alpha 38, and 38 * 64 / 256
            // gives 9. Only alpha is scaled; blue stays, since the pixels are straight and not
            // premultiplied.
            EXPECT_EQ(dim[3], (src[3] * 64) / 256);
            EXPECT_EQ(dim[0], src[0]);
        }
    }
}

class HostImageListDrawTest : public HostUiTest {};

TEST_F(HostImageListDrawTest, ACellIsDrawnAtItsPlaceAndItsTransparentPixelsLeaveTheGround) {
    XpPixmapBgra32 source;
    ASSERT_EQ(source.Create(2, 2), kXpOk);
    const XpPlaneBase& s = *source.GetPlane(0);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 2; ++x) {
            uint8_t* px = s.Row(y) + x * 4;
            px[0] = 0;
            px[1] = 0;
            px[2] = 255;
            // The transparent pixel is red too, so a drawing that ignored alpha would leave red at
            // (4, 5) instead of the white ground.
            px[3] = (x == 1 && y == 1) ? 0 : 255;  // red, one pixel transparent
        }
    }
    HostImageList list(2, 2);
    ASSERT_EQ(list.Add(source, 0, 0), 0);
    XpPixmapBgr24 target;
    ASSERT_EQ(target.Create(8, 8), kXpOk);
    std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(target);
    ASSERT_NE(canvas, nullptr);
    canvas->FillRect(XpRect(0, 0, 8, 8), XpColorRef{0x00FFFFFF});
    // The 2 x 2 cell covers columns 3 and 4 and rows 4 and 5, which puts its pixel (1, 1) at (4,
    // 5).
    list.Draw(*canvas, 0, XpPoint(3, 4));
    // The canvas goes before the target is read, so that the checks see finished drawing.
    canvas.reset();
    auto bgr = [&target](int x, int y) {
        const uint8_t* p = target.GetPlane(0)->Row(y) + x * 3;
        return std::vector<int>{p[0], p[1], p[2]};
    };
    EXPECT_EQ(bgr(3, 4), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(bgr(4, 4), (std::vector<int>{0, 0, 255}));
    EXPECT_EQ(bgr(4, 5), (std::vector<int>{255, 255, 255}));  // the transparent pixel
    EXPECT_EQ(bgr(2, 4), (std::vector<int>{255, 255, 255}));
}

// A PNG read into a 32-bit pixmap (straight alpha).
bool ReadPng(const std::string& path, XpPixmapBgra32& out) {
    // A file that cannot be read gives a null image, and converting that gives null again, so one
    // check after the conversion catches both.
    const QImage image =
        QImage(QString::fromStdString(path)).convertToFormat(QImage::Format_ARGB32);
    if (image.isNull() || out.Create(image.width(), image.height()) != kXpOk) {
        return false;
    }
    // Copied row by row, because the two pictures may pad their rows differently.
    for (int y = 0; y < image.height(); ++y) {
        std::copy_n(image.constScanLine(y), image.width() * 4, out.GetPlane(0)->Row(y));
    }
    return true;
}

// The overlay has no half-transparent pixels, so no blending has to be rounded and the two results
// can be required to agree in every pixel.
TEST_F(HostImageListDrawTest, ACellWithItsOverlayIsWhatImageMagickCompositesOfTheTwo) {
    OrvTempFolder dir("imagelist");
    // An opaque cell and an overlay whose alpha is all or nothing (a corner arrow).
    ASSERT_EQ(
        OrvRunTool(
            "cd " + OrvShellQuote(dir.Path()) +
            " && convert -size 16x16 gradient:navy-orange PNG32:cell.png"
            " && convert -size 16x16 xc:none -fill lime +antialias -draw 'polygon 0,15 0,8 7,15'"
            " PNG32:overlay.png"
            " && composite overlay.png cell.png PNG24:expected.png && echo ok"),
        "ok");
    XpPixmapBgra32 cell;
    XpPixmapBgra32 mark;
    ASSERT_TRUE(ReadPng(dir.Path("cell.png"), cell));
    ASSERT_TRUE(ReadPng(dir.Path("overlay.png"), mark));
    HostImageList list(16, 16);
    ASSERT_EQ(list.Add(cell, 0, 0), 0);
    ASSERT_EQ(list.Add(mark, 0, 0), 1);
    // Overlay numbers 0 and 16 are both refused, although cell 1 exists.
    EXPECT_FALSE(list.SetOverlayImage(1, 0));
    EXPECT_FALSE(list.SetOverlayImage(1, 16));
    ASSERT_TRUE(list.SetOverlayImage(1, 2));
    EXPECT_EQ(list.GetOverlayImage(2), 1);
    EXPECT_EQ(list.GetOverlayImage(1), -1);

    XpPixmapBgr24 target;
    ASSERT_EQ(target.Create(16, 16), kXpOk);
    std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(target);
    ASSERT_NE(canvas, nullptr);
    // The last argument is the overlay number 2 registered above, not the index of the overlay's
    // cell, which is 1.
    list.Draw(*canvas, 0, XpPoint(0, 0), 255, 2);
    canvas.reset();
    // This QImage only wraps the target's memory, so the target must outlive it, and it needs the
    // real row length in case rows are padded beyond 16 * 3 = 48 bytes.
    const QImage drawn(target.GetPlane(0)->Row(0), 16, 16, target.GetPlane(0)->rowBytes,
                       QImage::Format_BGR888);
    ASSERT_TRUE(drawn.save(QString::fromStdString(dir.Path("drawn.png"))));
    // AE is the number of differing pixels. ImageMagick prints it on the error stream, hence the
    // redirection.
    EXPECT_EQ(OrvRunTool("compare -metric AE " + OrvShellQuote(dir.Path("drawn.png")) + " " +
                         OrvShellQuote(dir.Path("expected.png")) + " null: 2>&1"),
              "0");
}

}  // namespace
