// What the curve editor paints, read back from its grab by ImageMagick: a curve of three points
// matches ImageMagick's own drawing of the same Bezier segments and squares at twice the size,
// reduced and framed; the other channels' lines are lightened toward white and the current one's
// is its own colour; the selected point's square is black and the others white; the canvas is
// the background, white without one; a window one pixel wide shows only its frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "imaging/XpPixmapBlit.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "viewer/ui/tests/ToneCurveEditWndTestSupport.h"

namespace {

using CurvePoint = XpToneCurve::Point;
using tone_curve_test::ToneCurveEditTest;

// The editor's doubled drawing of a 256 x 256 window: 512 x 512 less 2 on each side.
constexpr int kInset = 2;
constexpr int kDrawn = 2 * 256 - 2 * kInset;

// Where the editor draws a curve position in its doubled picture (products truncated).
std::string Doubled(const CurvePoint& p) {
    const int x = kInset + static_cast<int>((kDrawn - 1) * p.x);
    const int y = kInset + (kDrawn - 1) - static_cast<int>((kDrawn - 1) * p.y);
    return std::to_string(x) + "," + std::to_string(y);
}

// The pixel of a picture as "r,g,b".
std::string PixelAt(const std::string& png, int x, int y) {
    const std::string p = "p{" + std::to_string(x) + "," + std::to_string(y) + "}";
    return OrvRunTool("convert " + OrvShellWord(png) + " -format '%[fx:round(255*" + p +
                      ".r)],%[fx:round(255*" + p + ".g)],%[fx:round(255*" + p + ".b)]' info:");
}

class ToneCurvePaintTest : public ToneCurveEditTest {
  protected:
    std::string Shot(HostWindow& window, const std::string& name) {
        window.Invalidate();
        window.UpdateNow();
        const std::string png = folder_.Path(name);
        EXPECT_TRUE(driver_.GrabToFile(window, png));
        return png;
    }
    void KeepOnlyRgb() {
        for (int key :
             {ToneCurveChannel::kRed, ToneCurveChannel::kGreen, ToneCurveChannel::kBlue}) {
            controller_.RemoveChannelForTesting(key);
        }
    }

    OrvTempFolder folder_{"tonecurve-paint"};
};

TEST_F(ToneCurvePaintTest, ACurveOfThreePointsIsImageMagicksDrawingOfItsSegmentsReduced) {
    KeepOnlyRgb();
    Current().AddPoint({0.5, 0.75});
    const std::vector<CurvePoint>& bezier = Current().GetBezierPoints();
    ASSERT_EQ(bezier.size(), 7u);
    std::string draw = "-stroke black -strokewidth 2 -fill none";
    for (size_t i = 0; i + 3 < bezier.size(); i += 3) {
        draw += " -draw 'bezier " + Doubled(bezier[i]) + " " + Doubled(bezier[i + 1]) + " " +
                Doubled(bezier[i + 2]) + " " + Doubled(bezier[i + 3]) + "'";
    }
    // The control points: white squares of 12 pixels with a black edge and corners of 2.
    draw += " -strokewidth 1 -fill white";
    for (int i = 0; i < Current().GetPointCount(); ++i) {
        const CurvePoint p = *Current().GetPoint(i);
        const int x = kInset + static_cast<int>((kDrawn - 1) * p.x);
        const int y = kInset + (kDrawn - 1) - static_cast<int>((kDrawn - 1) * p.y);
        draw += " -draw 'roundrectangle " + std::to_string(x - 6) + "," + std::to_string(y - 6) +
                " " + std::to_string(x + 5) + "," + std::to_string(y + 5) + " 2,2'";
    }
    const std::string reference = folder_.Path("reference.png");
    OrvRunTool("convert -size 512x512 xc:white " + draw +
               " -resize 256x256 +antialias -fill none -stroke 'rgb(128,128,128)' -strokewidth 1 "
               "-draw 'rectangle 0,0 255,255' " +
               OrvShellWord(reference));
    const std::string shot = Shot(editor_, "three-points.png");
    const std::string out = OrvRunForOutput("compare -metric AE -fuzz 25% " + OrvShellWord(shot) +
                                            " " + OrvShellWord(reference) + " null: 2>&1");
    EXPECT_LT(std::stod(out), 0.02 * 256 * 256) << out;
}

TEST_F(ToneCurvePaintTest, OtherChannelsAreLightenedTowardWhiteAndTheCurrentOneIsItsColour) {
    // Each curve starts at x = 0.3, so its lead-in is a level line of its own height; the heights
    // put the doubled line on an even row, one row of the reduced picture.
    const struct {
        int key;
        double y;
        const char* color;
    } channels[] = {
        {ToneCurveChannel::kRgb, 0.31, "0,0,0"},
        {ToneCurveChannel::kRed, 0.5, "255,191,191"},
        {ToneCurveChannel::kGreen, 0.71, "191,255,191"},
        {ToneCurveChannel::kBlue, 0.91, "191,191,255"},
    };
    for (const auto& c : channels) {
        controller_.FindChannel(c.key)->curve.SetPoint(0, {0.3, c.y});
    }
    const std::string shot = Shot(editor_, "channels.png");
    for (const auto& c : channels) {
        const int row = kInset + (kDrawn - 1) - static_cast<int>((kDrawn - 1) * c.y);
        ASSERT_EQ(row % 2, 0) << c.y;
        for (int x : {5, 20, 40}) {
            EXPECT_EQ(PixelAt(shot, x, row / 2), c.color) << "key " << c.key << " at " << x;
        }
    }
}

TEST_F(ToneCurvePaintTest, TheSelectedPointsSquareIsBlackAndTheOthersWhite) {
    Current().AddPoint({0.5, 0.75});
    driver_.Move(editor_, At(0.5, 0.75));
    ASSERT_EQ(editor_.GetSelectedPoint(), 1);
    const std::string shot = Shot(editor_, "points.png");
    for (int i = 0; i < 3; ++i) {
        const CurvePoint p = *Current().GetPoint(i);
        const int x = (kInset + static_cast<int>((kDrawn - 1) * p.x)) / 2;
        const int y = (kInset + (kDrawn - 1) - static_cast<int>((kDrawn - 1) * p.y)) / 2;
        EXPECT_EQ(PixelAt(shot, x, y), i == 1 ? "0,0,0" : "255,255,255") << "point " << i;
    }
}

TEST_F(ToneCurvePaintTest, TheCanvasIsTheBackgroundAndWithoutOneItIsWhite) {
    const XpSharedPtr<XpPixmapBase> canvas = controller_.GetCanvas();
    ASSERT_TRUE(canvas);
    EXPECT_EQ(canvas->GetWidth(), 512);
    EXPECT_EQ(canvas->GetHeight(), 512);
    XpPixmapFillBgr(*canvas, 160, 80, 40);
    const std::string with = Shot(editor_, "with-canvas.png");
    EXPECT_EQ(PixelAt(with, 200, 30), "160,80,40");
    EXPECT_EQ(PixelAt(with, 0, 0), "128,128,128");
    EXPECT_EQ(PixelAt(with, 255, 128), "128,128,128");
    EXPECT_EQ(controller_.CreateCanvas(0, 0), kXpErrOutOfMemory);
    const std::string without = Shot(editor_, "without-canvas.png");
    EXPECT_EQ(PixelAt(without, 200, 30), "255,255,255");
    EXPECT_EQ(PixelAt(without, 128, 255), "128,128,128");
}

TEST_F(ToneCurvePaintTest, WithoutChannelsOrOnePixelWideOnlyTheBackgroundAndFrameShow) {
    for (int key : {4, 0, 1, 2}) {
        controller_.RemoveChannelForTesting(key);
    }
    const std::string empty = Shot(editor_, "no-channels.png");
    EXPECT_EQ(OrvRunTool("convert " + OrvShellWord(empty) +
                         " -crop 254x254+1+1 +repage -format '%[fx:minima]' info:"),
              "1");
    EXPECT_EQ(PixelAt(empty, 0, 200), "128,128,128");

    ToneCurveEditWnd thin(controller_);
    CreateEditor(thin, 1, 40);
    const std::string frame = Shot(thin, "thin.png");
    EXPECT_EQ(OrvRunTool("identify -format '%wx%h' " + OrvShellWord(frame)), "1x40");
    EXPECT_EQ(OrvRunTool("convert " + OrvShellWord(frame) +
                         " -format '%[fx:round(255*minima)],%[fx:round(255*maxima)]' info:"),
              "128,128");
    thin.Destroy();
}

}  // namespace
