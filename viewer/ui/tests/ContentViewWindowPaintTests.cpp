// What the painters put on the screen, read back from the window's grab by ImageMagick: a fitted
// 4000 x 3000 JPEG (cjpeg, decoded by djpeg) is black outside its display rectangle and close to
// ImageMagick's own reduction inside, at actual size the visible part is the picture's pixels
// exactly, a placeholder icon sits at its own size in a white 4:3 box, a reduced 1/8 decode covers
// the same rectangle as the full picture, and an unchanged picture is resampled once.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "viewer/ui/tests/ContentViewWindowTestSupport.h"

namespace {

using namespace content_view_test;

// Compares screen grabs of the window with pictures that ImageMagick makes from the same source. A
// test loads a PPM into both the window and the reference command, shows it, takes a grab through
// Shot, and crops or resizes with the command-line tools before measuring. Exact matches are asked
// for where pixels are copied one to one, and a small mean error where they are resampled. The
// source passes through JPEG before it is stored as PPM, so both sides start from the same decoded
// pixels and decoder differences play no part.
std::string Picture4000x3000() {
    return OrvFixtureFile("contentview-4000x3000.ppm",
                          "ffmpeg -v error -f lavfi -i testsrc2=size=4000x3000 -frames:v 1 "
                          "-f image2pipe -c:v ppm - | cjpeg -quality 90 | djpeg -pnm > %OUT%");
}

std::string TempPath(const std::string& name) {
    const char* dir = std::getenv("TMPDIR");
    // TMPDIR may be unset, and a std::string must not be built from a null pointer, hence the test
    // before the conversion.
    return std::string(dir != nullptr ? dir : "/tmp") + "/" + name;
}

// ImageMagick's crop form, width x height + left + top: the rectangle (66, 0, 732, 500) becomes
// "666x500+66+0".
std::string Geometry(const XpRect& r) {
    return std::to_string(r.GetWidth()) + "x" + std::to_string(r.GetHeight()) + "+" +
           std::to_string(r.left) + "+" + std::to_string(r.top);
}

// The largest channel value of a region of the picture (0 to 1).
double Maxima(const std::string& png, const XpRect& r) {
    // The maximum is taken over all pixels and channels, so 0 means that the whole region is
    // black. Output that does not start with a number makes stod throw, which fails the test.
    return std::stod(OrvRunTool("convert " + OrvShellWord(png) + " -crop " + Geometry(r) +
                                " +repage -format '%[fx:maxima]' info:"));
}

// The normalised result of ImageMagick's compare (MAE, AE ...) of two pictures.
double Compare(const std::string& metric, const std::string& a, const std::string& b) {
    // The metric is written to standard error, hence the redirection; "null:" discards the
    // difference image.
    const std::string out = OrvRunTool("compare -metric " + metric + " " + OrvShellWord(a) + " " +
                                       OrvShellWord(b) + " null: 2>&1");
    const size_t open = out.find('(');
    // For a result such as "1234.5 (0.0188)" the normalised number in the brackets is taken; a
    // metric printed without brackets, such as a bare pixel count, is read whole.
    return std::stod(open == std::string::npos ? out : out.substr(open + 1));
}

// Adds grabs to the window fixture. Shot invalidates the whole window and paints it at once, so
// the file shows the current state and every call forces a new paint. A failed grab is reported
// without stopping the test, because gtest's ASSERT macros cannot be used in a function that
// returns a value. Tests that compare two grabs must give them different names, or the second
// overwrites the first.
class ContentViewPaintTest : public ContentViewTest {
  protected:
    std::string Shot(const std::string& name) {
        window_.Invalidate(nullptr, true);
        window_.UpdateNow();
        const std::string png = TempPath(name);
        EXPECT_TRUE(driver_.GrabToFile(window_, png));
        return png;
    }
};

TEST_F(ContentViewPaintTest, AFittedPictureIsBlackAroundAndImageMagicksReductionInside) {
    const std::string in = Picture4000x3000();
    ASSERT_FALSE(in.empty());
    const XpSharedPtr<XpPixmapBase> pixmap = ReadPpm(in);
    ASSERT_TRUE(pixmap);
    ContentViewWindowPainter& painter = ShowStill(pixmap, 4000, 3000, kModeFit);
    const XpRect d = painter.GetDisplayRect();
    // 500 high makes 4000 x 500 / 3000 = 666 wide, leaving strips of 66 and 68 in a window 800
    // wide. The crops below are built on this rectangle, so a wrong one stops the test.
    ASSERT_EQ(d, XpRect(66, 0, 732, 500));
    const std::string shot = Shot("contentview-fitted.png");
    EXPECT_EQ(Maxima(shot, XpRect(0, 0, d.left, 500)), 0.0);
    EXPECT_EQ(Maxima(shot, XpRect(d.right, 0, 800, 500)), 0.0);
    const std::string inside = TempPath("contentview-fitted-inside.png");
    const std::string reference = TempPath("contentview-fitted-reference.png");
    OrvRunTool("convert " + OrvShellWord(shot) + " -crop " + Geometry(d) + " +repage " +
               OrvShellWord(inside));
    // The "!" forces exactly this size whatever the proportions; the two pictures must be equally
    // large to be compared.
    OrvRunTool("convert " + OrvShellWord(in) + " -resize " + std::to_string(d.GetWidth()) + "x" +
               std::to_string(d.GetHeight()) + "! " + OrvShellWord(reference));
    // Two different reductions never agree pixel for pixel, so a mean error under 3 percent is
    // accepted.
    EXPECT_LT(Compare("MAE", inside, reference), 0.03);
}

TEST_F(ContentViewPaintTest, AtActualSizeTheVisiblePartIsThePicturesPixels) {
    const std::string in = Picture4000x3000();
    const XpSharedPtr<XpPixmapBase> pixmap = ReadPpm(in);
    ASSERT_TRUE(pixmap);
    ContentViewWindowPainter& painter = ShowStill(pixmap, 4000, 3000, kModeFit);
    painter.ShowActualSize();
    // Moves away from where the switch to actual size left the view, so the match is also tested
    // at a scrolled position.
    window_.ScrollBy(-350, 120);
    const XpRect v = painter.GetVisibleRect();
    const HostRect c = window_.GetClientRect();
    const XpRect client(0, 0, c.right, c.bottom);
    // The picture is larger than the window both ways, so at actual size it must fill the whole
    // client area.
    ASSERT_EQ(painter.GetDisplayRect(), client);
    const std::string shot = Shot("contentview-actual.png");
    const std::string reference = TempPath("contentview-actual-reference.png");
    OrvRunTool(
        "convert " + OrvShellWord(in) + " -crop " +
        Geometry(XpRect(v.left, v.top, v.left + client.GetWidth(), v.top + client.GetHeight())) +
        " +repage " + OrvShellWord(reference));
    // AE counts differing pixels, so 0 means that not one differs.
    EXPECT_EQ(Compare("AE", shot, reference), 0.0);
}

TEST_F(ContentViewPaintTest, APlaceholderIconSitsAtItsSizeInAWhiteBox) {
    // The icon is flattened onto white, as its transparent parts would appear in the white box, so
    // the grab can be compared with it exactly.
    const std::string icon = OrvFixtureFile(
        "contentview-still-broken.ppm",
        "convert " +
            OrvShellWord(std::string(ORV_TEST_SOURCE_DIR) + "/resources/ui/art/still-broken.png") +
            " -background white -flatten -depth 8 ppm:%OUT%");
    const XpSharedPtr<XpPixmapBase> pixmap = ReadPpm(icon);
    ASSERT_TRUE(pixmap);
    window_.SetContentForTesting(kStill, 2, pixmap, false, 4000, 3000, 0, 0);
    window_.Relayout(true);
    const XpRect d = window_.GetPainter().GetDisplayRect();
    ASSERT_EQ(d, XpRect(67, 0, 67 + 666, 500));  // 4 x 500 / 3 wide, centred
    const std::string shot = Shot("contentview-error.png");
    const int iw = pixmap->GetWidth();
    const int ih = pixmap->GetHeight();
    // The icon is centred in the box. The halved value is rounded once and the icon's size added
    // to it, so the crop keeps exactly that size: an icon 101 wide starts at (67 + 733 - 101) / 2
    // = 349 and ends at 450.
    const XpRect at((d.left + d.right - iw) / 2, (d.top + d.bottom - ih) / 2,
                    (d.left + d.right - iw) / 2 + iw, (d.top + d.bottom - ih) / 2 + ih);
    const std::string drawn = TempPath("contentview-error-icon.png");
    OrvRunTool("convert " + OrvShellWord(shot) + " -crop " + Geometry(at) + " +repage " +
               OrvShellWord(drawn));
    EXPECT_EQ(Compare("AE", drawn, icon), 0.0);
    EXPECT_EQ(Maxima(shot, XpRect(0, 0, d.left, 500)), 0.0);
    EXPECT_EQ(Maxima(shot, XpRect(d.right, 0, 800, 500)), 0.0);
    const std::string minima = OrvRunTool("convert " + OrvShellWord(shot) + " -crop " +
                                          Geometry(XpRect(d.left, 0, at.left, 500)) +
                                          " +repage -format '%[fx:minima]' info:");
    // A minimum of 1 means that every channel of every pixel between the box's left edge and the
    // icon is white.
    EXPECT_EQ(std::stod(minima), 1.0);
}

TEST_F(ContentViewPaintTest, AReducedDecodeCoversTheSameRectangleAndAPaintIsResampledOnce) {
    const std::string in = Picture4000x3000();
    const std::string small = OrvFixtureFile(
        "contentview-500x375.ppm", "convert " + OrvShellWord(in) + " -resize 500x375! %OUT%");
    const XpSharedPtr<XpPixmapBase> full = ReadPpm(in);
    const XpSharedPtr<XpPixmapBase> reduced = ReadPpm(small);
    ASSERT_TRUE(full && reduced);
    // Kept as a copy, because the next ShowStill replaces the content this rectangle was worked
    // out for.
    const XpRect fullRect = ShowStill(full, 4000, 3000, kModeFit).GetDisplayRect();
    const std::string fullShot = Shot("contentview-full.png");
    // The pixmap is 500 x 375, an eighth of the picture, but the stated size stays 4000 x 3000;
    // the layout must follow the stated size.
    ContentViewWindowPainter& painter = ShowStill(reduced, 4000, 3000, kModeFit, true);
    EXPECT_EQ(painter.GetDisplayRect(), fullRect);
    const std::string reducedShot = Shot("contentview-reduced.png");
    EXPECT_EQ(Maxima(reducedShot, XpRect(0, 0, fullRect.left, 500)), 0.0);
    EXPECT_EQ(Maxima(reducedShot, XpRect(fullRect.right, 0, 800, 500)), 0.0);
    EXPECT_LT(Compare("MAE", fullShot, reducedShot), 0.03);
    auto& still = static_cast<ContentViewWindowPainterStill&>(painter);
    // Read after the first grab of the reduced picture, so the resampling for that paint is
    // already counted.
    const int resampled = still.ResampleCount();
    const std::string again = Shot("contentview-reduced-again.png");
    // Shot forced a second full paint, so an unchanged count shows that the earlier result was
    // used again, and the comparison below that it looks the same.
    EXPECT_EQ(still.ResampleCount(), resampled);
    EXPECT_EQ(Compare("AE", reducedShot, again), 0.0);
    // A scroll of the picture changes what is shown: resampled anew.
    painter.ShowActualSize();
    (void)Shot("contentview-reduced-actual.png");
    // Exactly one more: the new view is resampled for its first paint.
    EXPECT_EQ(still.ResampleCount(), resampled + 1);
}

}  // namespace
