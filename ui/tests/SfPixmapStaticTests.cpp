// The picture control with bitmaps that ImageMagick draws: frame 2 of a strip of four shown
// centred as the strip's third quarter and an index past the frames ignored, a 32-bit bitmap's
// transparent part showing the background colour that changes at once, a template's bitmap
// control shown without any call, a bitmap that does not load keeping the picture, and the
// same pixels printed into another canvas.
#include "ui/SfPixmapStatic.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <memory>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "ui/tests/UiBitmapFolder.h"

namespace {

constexpr uint32_t kQuarters = 9301;
constexpr uint32_t kHalfClear = 9302;

class StaticHost final : public HostWindow {};

class SfPixmapStaticTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(folder_.Draw(kQuarters, "-size 10x8 xc:red xc:lime xc:blue xc:yellow +append"));
        HostCreateParams p;
        p.rect = {100, 100, 300, 200};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(host_.Create(p));
        driver_.Show(host_);
    }
    void TearDown() override {
        host_.Destroy();
        HostUiTest::TearDown();
    }
    bool Make(SfPixmapStatic& control, std::u16string text = u"") {
        HostCreateParams p;
        p.parent = &host_;
        p.rect = {10, 10, 40, 30};  // 30 x 20
        p.style = HostStyle::kChild | HostStyle::kVisible;
        p.text = std::move(text);
        return control.Create(p);
    }
    QImage Grab(SfPixmapStatic& control) {
        driver_.Pump();
        return driver_.Grab(control);
    }

    uitest::UiBitmapFolder folder_;
    HostTestDriver driver_;
    StaticHost host_;
};

TEST_F(SfPixmapStaticTest, FrameTwoOfFourIsTheThirdQuarterCentredAndFrameFourIsIgnored) {
    SfPixmapStatic control;
    ASSERT_TRUE(Make(control));
    control.SetBackgroundColor(0x00FFFFFF);
    ASSERT_TRUE(control.LoadBitmap(kQuarters, 1, 4));
    EXPECT_EQ(control.GetFrameCount(), 4);
    control.SetFrame(2);
    control.SetFrame(4);
    EXPECT_EQ(control.GetFrame(), 2);
    QImage grab = Grab(control);
    // The 10 x 8 frame centred in 30 x 20: columns 10..19, rows 6..13.
    EXPECT_EQ(grab.pixelColor(15, 10), QColor(0, 0, 255));
    EXPECT_EQ(grab.pixelColor(10, 6), QColor(0, 0, 255));
    EXPECT_EQ(grab.pixelColor(19, 13), QColor(0, 0, 255));
    for (const QPoint p : {QPoint(9, 10), QPoint(20, 10), QPoint(15, 5), QPoint(15, 14)}) {
        EXPECT_EQ(grab.pixelColor(p), QColor(255, 255, 255)) << p.x() << "," << p.y();
    }
    // A bitmap that does not load keeps the picture.
    EXPECT_FALSE(control.LoadBitmap(9399, 1, 1));
    EXPECT_EQ(Grab(control).pixelColor(15, 10), QColor(0, 0, 255));
    // Printed into another canvas: the same pixels.
    XpPixmapBgr24 printed;
    ASSERT_EQ(printed.Create(30, 20), kXpOk);
    control.PrintClient(*HostCanvas::ForPixmap(printed));
    const uint8_t* centre = printed.GetPlane(0)->Row(10) + 3 * 15;
    EXPECT_EQ(centre[0], 255);  // blue
    EXPECT_EQ(centre[2], 0);
}

TEST_F(SfPixmapStaticTest, ATransparentPartShowsTheBackgroundColourWhichChangesAtOnce) {
    // Left half opaque red, right half transparent.
    const std::string png = folder_.Scratch("half.png");
    ASSERT_EQ(OrvRunForOutput("convert -size 5x8 xc:red -size 5x8 xc:none +append " +
                              OrvShellQuote(png) + " && echo ok"),
              "ok\n");
    ASSERT_TRUE(folder_.Draw(kHalfClear, OrvShellQuote(png), true));
    SfPixmapStatic control;
    ASSERT_TRUE(Make(control));
    control.SetBackgroundColor(0x0000FF00);
    ASSERT_TRUE(control.LoadBitmap(kHalfClear, 1, 1));
    QImage grab = Grab(control);
    EXPECT_EQ(grab.pixelColor(11, 10), QColor(255, 0, 0));
    EXPECT_EQ(grab.pixelColor(17, 10), QColor(0, 255, 0));
    control.SetBackgroundColor(0x00FF0000);
    grab = Grab(control);
    EXPECT_EQ(grab.pixelColor(17, 10), QColor(0, 0, 255));
    EXPECT_EQ(grab.pixelColor(1, 1), QColor(0, 0, 255));
}

TEST_F(SfPixmapStaticTest, ATemplatesBitmapControlShowsItsBitmapAndTakesItsSize) {
    SfPixmapStatic control;
    control.SizeToImage();  // before the window exists: done at creation
    ASSERT_TRUE(Make(control, u"9301"));
    ASSERT_NE(control.GetDisplayImage(), nullptr);
    EXPECT_EQ(control.GetClientRect(), (HostRect{0, 0, 40, 8}));
    EXPECT_EQ(Grab(control).pixelColor(25, 4), QColor(0, 0, 255));
}

}  // namespace
