// The tone-curve tool's histograms: counted over the viewer's displayed part of a picture that
// ImageMagick made, drawn as blended columns and outlines over a white canvas with a dotted grey
// grid at the quarters, the current channel last and strongest; a picture update of the viewer
// recounts them on the bus's thread and asks the window to redraw through the plug.
#include <array>
#include <atomic>
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "imaging/XpPixmap.h"
#include "testing/OrvShell.h"
#include "testing/OrvWaitUntil.h"
#include "viewer/FfViewEditToneCurve.h"
#include "viewer/tests/FfContentsViewerControllerTestSupport.h"

namespace {

using viewer_test::ViewerControllerTest;

struct Rgb {
    int r, g, b;
    bool operator==(const Rgb&) const = default;
};

Rgb At(const XpPixmapBase& canvas, int x, int y) {
    const uint8_t* p = canvas.GetPlane(0)->Row(y) + 3 * x;
    return Rgb{p[2], p[1], p[0]};
}

// ImageMagick's picture of the size and colour, as the viewer's 24-bit picture.
XpSharedPtr<XpPixmapBase> Picture(int width, int height, const std::string& color) {
    const std::string bytes =
        OrvRunForOutput("convert -size " + std::to_string(width) + "x" + std::to_string(height) +
                        " xc:" + OrvShellWord(color) + " -depth 8 bgr:-");
    auto pixmap = XpMakeShared<XpPixmapBgr24NoHandle>();
    EXPECT_EQ(pixmap->Create(width, height), kXpOk);
    EXPECT_EQ(bytes.size(), static_cast<size_t>(width * height * 3));
    for (int y = 0; y < height && bytes.size() == static_cast<size_t>(width * height * 3); ++y) {
        std::memcpy(pixmap->GetPlane(0)->Row(y), bytes.data() + static_cast<size_t>(y) * width * 3,
                    static_cast<size_t>(width) * 3);
    }
    return XpSharedPtr<XpPixmapBase>(pixmap);
}

class FfViewEditToneCurveHistogramTest : public ViewerControllerTest {
  protected:
    // The viewer shows the picture whole.
    void Show(const XpSharedPtr<XpPixmapBase>& picture) {
        controller_->GetKeeperForTesting().SetBase(picture);
        controller_->GetKeeperForTesting().SetImageRect(
            FfRect(0, 0, picture->GetWidth(), picture->GetHeight()));
    }
    // A canvas of 258 x 100: 256 columns, one per bin, at x = bin + 1.
    static constexpr int kWidth = 258;
    static constexpr int kHeight = 100;
};

TEST_F(FfViewEditToneCurveHistogramTest, OneColourGivesOneFullHeightColumnPerChannel) {
    Show(Picture(64, 64, "rgb(200,100,50)"));
    FfViewEditToneCurve tool(controller_.get());
    EXPECT_EQ(tool.GetDrawFlags(), 7);
    ASSERT_EQ(tool.CreateHistogramImage(kWidth, kHeight), kXpOk);
    tool.UpdateHistograms();
    const struct {
        int key;
        int bin;
    } cases[] = {{ToneCurveChannel::kRed, 200},
                 {ToneCurveChannel::kGreen, 100},
                 {ToneCurveChannel::kBlue, 50},
                 {ToneCurveChannel::kRgb, (200 + 100 + 50) / 3}};
    const XpSharedPtr<XpPixmapBase> canvas = tool.GetHistogramImage();
    for (const auto& c : cases) {
        const XpHistogram& histogram = tool.FindChannel(c.key)->histogram;
        EXPECT_EQ(histogram.GetBin(c.bin), 64u * 64u) << c.key;
        EXPECT_EQ(histogram.Sum(0, 256), 64 * 64) << c.key;
        // 4096 counts stand above the scale 32 x 64 - 1: the column reaches the top.
        for (int y : {0, kHeight / 2, kHeight - 1}) {
            EXPECT_NE(At(*canvas, c.bin + 1, y), (Rgb{255, 255, 255})) << c.key << " " << y;
        }
    }
    // A bin no channel has stays white away from the grid.
    EXPECT_EQ(At(*canvas, 31, 10), (Rgb{255, 255, 255}));
}

TEST_F(FfViewEditToneCurveHistogramTest, TheGridIsDottedGreyAtTheQuarters) {
    FfViewEditToneCurve tool(controller_.get());
    ASSERT_EQ(tool.CreateHistogramImage(kWidth, kHeight), kXpOk);
    // No picture: the canvas stays as it was made.
    tool.UpdateHistograms();
    EXPECT_EQ(At(*tool.GetHistogramImage(), (kWidth - 2) / 4 + 1, 3), (Rgb{255, 255, 255}));
    // A picture none of which is displayed: white with its grid.
    Show(Picture(64, 64, "rgb(200,100,50)"));
    controller_->GetKeeperForTesting().SetTrimming(FfRect(100, 100, 120, 120), 0, true);
    tool.UpdateHistograms();
    const XpSharedPtr<XpPixmapBase> canvas = tool.GetHistogramImage();
    const Rgb grey{200, 200, 200};
    const Rgb white{255, 255, 255};
    const auto dotted = [](int step) { return step >= 3 && (step - 3) % 8 < 4; };
    for (int k = 1; k <= 3; ++k) {
        const int x = (kWidth - 2) * k / 4 + 1;
        const int y = kHeight * k / 4;
        for (int step = 0; step < 40; ++step) {
            EXPECT_EQ(At(*canvas, x, step), dotted(step) ? grey : white) << x << " " << step;
            EXPECT_EQ(At(*canvas, step, y), dotted(step) ? grey : white) << y << " " << step;
        }
    }
    EXPECT_EQ(At(*canvas, 10, 10), white);
    EXPECT_EQ(At(*canvas, kWidth - 1, kHeight - 1), white);
}

TEST_F(FfViewEditToneCurveHistogramTest, TheCurrentChannelIsDrawnLastAtAlpha64) {
    Show(Picture(64, 64, "rgb(200,100,50)"));
    FfViewEditToneCurve tool(controller_.get());
    tool.SetDrawFlags(FfViewEditToneCurve::kDrawFilled);
    ASSERT_EQ(tool.CreateHistogramImage(kWidth, kHeight), kXpOk);
    tool.UpdateHistograms();
    // Each byte c moves toward t by (alpha x (t - c)) >> 8.
    const auto blend = [](int c, int t, int alpha) { return c + ((alpha * (t - c)) >> 8); };
    const auto toward = [&](Rgb from, Rgb to, int alpha) {
        return Rgb{blend(from.r, to.r, alpha), blend(from.g, to.g, alpha),
                   blend(from.b, to.b, alpha)};
    };
    const Rgb white{255, 255, 255};
    const Rgb red{255, 0, 0};
    EXPECT_EQ(At(*tool.GetHistogramImage(), 201, 50), toward(white, red, 32));
    EXPECT_FALSE(tool.SelectChannel(ToneCurveChannel::kRgb)) << "already the current one";
    EXPECT_FALSE(tool.SelectChannel(7));
    ASSERT_TRUE(tool.SelectChannel(ToneCurveChannel::kRed));
    EXPECT_EQ(tool.GetCurrentCurve()->key, ToneCurveChannel::kRed);
    EXPECT_EQ(tool.GetChannelAt(1)->key, ToneCurveChannel::kRgb);
    tool.DrawAllHistograms();
    EXPECT_EQ(At(*tool.GetHistogramImage(), 201, 50), toward(white, red, 64));
    // The luminance column in black at 32 below the current red one.
    EXPECT_EQ(At(*tool.GetHistogramImage(), 117, 50), toward(white, Rgb{0, 0, 0}, 32));
}

TEST_F(FfViewEditToneCurveHistogramTest, OnlyTheDisplayedPartIsCounted) {
    Show(Picture(64, 64, "rgb(200,100,50)"));
    controller_->GetKeeperForTesting().SetTrimming(FfRect(-10, 0, 16, 8), 0, true);
    FfViewEditToneCurve tool(controller_.get());
    tool.UpdateHistograms();
    EXPECT_EQ(tool.FindChannel(ToneCurveChannel::kRed)->histogram.GetBin(200), 16u * 8u);
}

// The window's plug hears each picture update that succeeded; others leave it alone.
TEST_F(FfViewEditToneCurveHistogramTest, APictureUpdateOfTheViewerRecountsAndAsksForARedraw) {
    Show(Picture(64, 64, "rgb(200,100,50)"));
    XpSharedPtr<FfViewEditToneCurve> tool =
        XfMakeSharedView<FfViewEditToneCurve>(controller_.get());
    ASSERT_EQ(tool->CreateHistogramImage(kWidth, kHeight), kXpOk);
    static std::atomic<int> redraws{0};
    redraws = 0;
    tool->SetCallbacks(
        nullptr,
        [](void*) -> int32_t {
            ++redraws;
            return 0;
        },
        nullptr);
    ASSERT_TRUE(controller_->GetNotifier()->NotifyResult(kDecodeCompletePhotoBroken));
    ASSERT_TRUE(controller_->GetNotifier()->NotifyResult(kDecodeCompleteShown));
    EXPECT_TRUE(OrvWaitUntil([] { return redraws.load() >= 1; }, "the redraw request"));
    EXPECT_EQ(redraws.load(), 1);
    EXPECT_EQ(tool->FindChannel(ToneCurveChannel::kBlue)->histogram.GetBin(50), 64u * 64u);
    tool->SetCallbacks(nullptr, nullptr, nullptr);
}

}  // namespace
