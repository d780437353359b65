// The picture buttons with strips that ImageMagick draws: the four bands shown normal, pressed,
// disabled and under the pointer; the band height of a strip whose height does not divide by
// 4 and the size taken at creation; a 32-bit strip flattened as ImageMagick flattens it on the
// face colour; the check rule; loads counted across paints and colour changes; a missing strip
// that keeps the pictures; and the multi-state button stepping on clicks.
#include "ui/SfPixmapButton.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <vector>

#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "ui/SfPixmapButtonMultiState.h"
#include "ui/tests/UiBitmapFolder.h"

namespace {

// Each test draws small bitmaps under numeric ids, gives those ids to a button, creates the button
// as a child of a shown owner window and compares grabbed pixels with the colours drawn. Bands are
// flat and differently coloured, so one pixel is enough to tell which band is on screen. A
// simulated pointer drives the buttons, and pending messages are pumped before a grab so that it
// shows the latest state. Load and paint counters cover what pixels cannot show: work done more
// often than needed.
constexpr uint32_t kStrip = 9101;
constexpr uint32_t kShortStrip = 9102;
constexpr uint32_t kAlphaStrip = 9103;
constexpr uint32_t kTwoStates = 9104;
// Serves twice: Owner filters clicks by it, and the tool tip test expects it as the default string
// id.
constexpr uint32_t kButtonId = 1201;

// The owner: records the multi-state button's state at each click it hears.
class Owner final : public HostWindow {
  public:
    std::vector<int> states;
    // Not owned. While it is null, clicks are not recorded.
    SfPixmapButtonMultiState* watched = nullptr;

  protected:
    // Reads the state while the notification is being delivered, so the recorded values also show
    // whether the button steps before or after it tells its owner.
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow*) override {
        if (id == kButtonId && code == HostNotify::kClicked && watched != nullptr) {
            states.push_back(watched->GetCurrentState());
        }
    }
};

// Counts its paints.
class CountingButton final : public SfPixmapButton {
  public:
    int paints = 0;

  protected:
    // Still calls the base class, because the test that counts paints also checks a pixel of the
    // same button.
    void Paint(HostCanvas& canvas, const HostButtonDrawItem& item) override {
        ++paints;
        SfPixmapButton::Paint(canvas, item);
    }
};

class SfPixmapButtonTest : public HostUiTest {
  protected:
    // The owner must exist before Make can use it as a parent, and kStrip must be drawn before a
    // button loads it.
    void SetUp() override {
        HostUiTest::SetUp();
        HostCreateParams p;
        p.rect = {100, 100, 300, 200};
        p.style = HostStyle::kCaption | HostStyle::kSysMenu;
        ASSERT_TRUE(owner_.Create(p));
        driver_.Show(owner_);
        // Four flat bands 10 rows high: red, green, blue, yellow.
        ASSERT_TRUE(folder_.Draw(kStrip, "-size 20x10 xc:red xc:lime xc:blue xc:yellow -append"));
    }
    // Releases the colours a test has pinned, so a pinned face colour does not reach the next
    // test. Buttons are locals of the test bodies and are already gone when the owner is destroyed
    // here.
    void TearDown() override {
        owner_.Destroy();
        HostSysColors::UnpinAll();
        HostUiTest::TearDown();
    }
    // The default rectangle is 50 x 50, larger than the test pictures, so a client area of picture
    // size proves that the button resized itself.
    bool Make(SfPixmapButton& button, HostRect rect = {10, 10, 60, 60}) {
        HostCreateParams p;
        p.parent = &owner_;
        p.rect = rect;
        p.controlId = kButtonId;
        p.style = HostStyle::kChild | HostStyle::kVisible;
        return button.Create(p);
    }
    // Pumps first so that a pending repaint is in the grab. For a 20 x 10 button it reads pixel
    // (10, 5).
    QColor Centre(SfPixmapButton& button) {
        driver_.Pump();
        const QImage image = driver_.Grab(button);
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }

    uitest::UiBitmapFolder folder_;
    HostTestDriver driver_;
    Owner owner_;
};

TEST_F(SfPixmapButtonTest, TheFourBandsShowNormalPressedDisabledAndHover) {
    SfPixmapButton button;
    button.SetBitmapStrip(kStrip);
    ASSERT_TRUE(Make(button));
    button.UpdateImages();
    EXPECT_EQ(button.GetClientRect(), (HostRect{0, 0, 20, 10}));
    EXPECT_EQ(Centre(button), QColor(255, 0, 0));
    driver_.Move(button, {5, 5});
    EXPECT_EQ(Centre(button), QColor(255, 255, 0));
    driver_.Press(button, HostMouseButton::Left, {5, 5});
    EXPECT_EQ(Centre(button), QColor(0, 255, 0));
    driver_.Release(button, HostMouseButton::Left, {5, 5});
    // Still under the pointer after the release: the hover band.
    EXPECT_EQ(Centre(button), QColor(255, 255, 0));
    driver_.Move(button, {100, 100});
    EXPECT_EQ(Centre(button), QColor(255, 0, 0));
    button.Enable(false);
    EXPECT_EQ(Centre(button), QColor(0, 0, 255));
    // One load serves all the bands shown above; changing the look does not read the strip again.
    EXPECT_EQ(button.GetLoadCount(), 1);
}

TEST_F(SfPixmapButtonTest, AStripTenHighUsesBandsOfTwoRowsAndSizesTheButtonAtCreation) {
    // Five pieces of 2 rows make 10 rows, and 10 / 4 gives bands of 2. The white rows 8 and 9 are
    // left over and belong to no band.
    ASSERT_TRUE(folder_.Draw(kShortStrip,
                             "-size 7x2 xc:red xc:lime xc:blue xc:yellow "
                             "-size 7x2 xc:white -append"));
    SfPixmapButton button;
    button.SetBitmapStrip(kShortStrip);
    button.UpdateImages();  // before the window exists: done at creation
    ASSERT_TRUE(Make(button));
    EXPECT_EQ(button.GetClientRect(), (HostRect{0, 0, 7, 2}));
    for (int k = 0; k < SfPixmapButton::kImageCount; ++k) {
        const XpPixmapBgr24* image = button.GetImage(0, k);
        ASSERT_NE(image, nullptr) << k;
        EXPECT_EQ(image->GetHeight(), 2) << k;
    }
    // Picture index 4 is past the four bands, and state 1 does not exist on a single-state button;
    // both give null.
    EXPECT_EQ(button.GetImage(0, 4), nullptr);
    EXPECT_EQ(button.GetImage(1, 0), nullptr);
}

TEST_F(SfPixmapButtonTest, A32BitStripIsFlattenedOnTheFaceColourAsImageMagickFlattensIt) {
    const XpColorRef face = 0x00305070;  // blue 0x30, green 0x50, red 0x70
    // Pinned before the button exists, so the flattening uses a known colour and not the one of
    // the machine.
    HostSysColors::Pin(HostSysColor::ButtonFace, face);
    // The shell command prints ok only if convert succeeds, so a failed drawing stops the test
    // here and not at a pixel comparison.
    const std::string png = folder_.Scratch("alpha.png");
    // Four bands 8 rows high whose alpha runs across the 16 columns.
    ASSERT_EQ(OrvRunForOutput("convert -size 16x32 gradient:white-black -rotate 90 "
                              "\\( -size 16x8 xc:red xc:lime xc:blue xc:magenta -append \\) "
                              "+swap -compose CopyOpacity -composite " +
                              OrvShellQuote(png) + " && echo ok"),
              "ok\n");
    ASSERT_TRUE(folder_.Draw(kAlphaStrip, OrvShellQuote(png), true));
    SfPixmapButton button;
    button.SetBitmapStrip(kAlphaStrip);
    ASSERT_TRUE(Make(button));
    button.UpdateImages();
    driver_.Pump();
    const QImage shown = driver_.Grab(button);
    // Band 0 is the enabled look and band 2 the disabled one, so the button is disabled only after
    // band 0 has been compared.
    for (int band : {0, 2}) {
        if (band == 2) {
            button.Enable(false);
        }
        driver_.Pump();
        const QImage grab = driver_.Grab(button);
        const std::string ref = folder_.Scratch("band" + std::to_string(band) + ".png");
        // Band 2 is cropped from row 2 * 8 = 16. Without +repage the crop would keep its place on
        // the 16 x 32 canvas, and -flatten would give back that full size. The background #705030
        // is the pinned face colour written red first.
        ASSERT_EQ(
            OrvRunForOutput("convert " + OrvShellQuote(png) + " -crop 16x8+0+" +
                            std::to_string(band * 8) + " +repage -background '#705030' -flatten " +
                            OrvShellQuote(ref) + " && echo ok"),
            "ok\n");
        const QImage expected(QString::fromStdString(ref));
        ASSERT_EQ(expected.size(), QSize(16, 8));
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 16; ++x) {
                const QColor a = grab.pixelColor(x, y);
                const QColor b = expected.pixelColor(x, y);
                // A difference of one step per channel is accepted, which leaves room for rounding
                // in the blend.
                EXPECT_LE(std::abs(a.red() - b.red()), 1) << band << " " << x << "," << y;
                EXPECT_LE(std::abs(a.green() - b.green()), 1) << band << " " << x << "," << y;
                EXPECT_LE(std::abs(a.blue() - b.blue()), 1) << band << " " << x << "," << y;
            }
        }
    }
    EXPECT_FALSE(shown.isNull());
}

TEST_F(SfPixmapButtonTest, LoadsOncePerChangeAndRepaintsOnlyForANewCheckValue) {
    CountingButton system;
    CountingButton own;
    // With a colour of its own, this button does not depend on the system face colour.
    own.SetBackgroundColor(0x00FFFFFF);
    for (CountingButton* b : {&system, &own}) {
        b->SetBitmapStrip(kStrip);
        ASSERT_TRUE(Make(*b));
    }
    driver_.Pump();
    // Forces three more paints; the load counts below must stay at 1.
    for (int i = 0; i < 3; ++i) {
        system.Invalidate();
        driver_.Pump();
    }
    EXPECT_EQ(system.GetLoadCount(), 1);
    EXPECT_EQ(own.GetLoadCount(), 1);
    // A system colour change reloads only the button on the system colour.
    owner_.BroadcastSettingChange();
    driver_.Pump();
    EXPECT_EQ(system.GetLoadCount(), 2);
    EXPECT_EQ(own.GetLoadCount(), 1);

    const int before = system.paints;
    // The pump after each call keeps the two apart. With a single pump at the end, two repaint
    // requests could merge into one paint and hide a needless second one.
    system.SetCheck(1);
    driver_.Pump();
    system.SetCheck(1);
    driver_.Pump();
    EXPECT_EQ(system.paints, before + 1);

    // A strip that does not load keeps the pictures.
    system.SetBitmapStrip(9199);
    system.Invalidate();
    driver_.Pump();
    EXPECT_EQ(driver_.Grab(system).pixelColor(5, 5), QColor(255, 0, 0));
    // The failed attempt counts too: one first load, one after the colour change, one for the
    // missing strip.
    EXPECT_EQ(system.GetLoadCount(), 3);
}

TEST_F(SfPixmapButtonTest, FourSingleBitmapsEachKeepTheirOwnSize) {
    const uint32_t first = 9111;
    const char* colours[] = {"red", "lime", "blue", "yellow"};
    for (uint32_t k = 0; k < 4; ++k) {
        ASSERT_TRUE(
            folder_.Draw(first + k, "-size " + std::to_string(8 + k) + "x6 xc:" + colours[k]));
    }
    SfPixmapButton button;
    button.SetBitmaps(first, first + 1, first + 2, first + 3);
    ASSERT_TRUE(Make(button));
    button.UpdateImages();
    // The button takes the size of the normal picture, 8 x 6, although the others are up to 11
    // wide.
    EXPECT_EQ(button.GetClientRect(), (HostRect{0, 0, 8, 6}));
    for (int k = 0; k < SfPixmapButton::kImageCount; ++k) {
        ASSERT_NE(button.GetImage(0, k), nullptr) << k;
        EXPECT_EQ(button.GetImage(0, k)->GetWidth(), 8 + k) << k;
    }
    driver_.Move(button, {2, 2});
    driver_.Press(button, HostMouseButton::Left, {2, 2}, HostModifiers::kLeftButton);
    driver_.Pump();
    EXPECT_EQ(driver_.Grab(button).pixelColor(2, 2), QColor(0, 255, 0));
    driver_.Release(button, HostMouseButton::Left, {2, 2});
    // Separate bitmaps cost one load each, where a strip costs one for all four.
    EXPECT_EQ(button.GetLoadCount(), 4);
}

TEST_F(SfPixmapButtonTest, TheToolTipTextIsTheTextOrTheStringOfTheId) {
    SfPixmapButton button;
    ASSERT_TRUE(Make(button));
    const HostResourceLibrary& strings = HostUiTestEnvironment::App().Resources();
    const std::vector<uint32_t> ids = strings.StringIds();
    // Guards the front() calls below, which are undefined on an empty vector.
    ASSERT_FALSE(ids.empty());
    // With neither text nor id set, the control id selects the string. An id set later replaces
    // it, and an explicit text wins over that id.
    EXPECT_EQ(button.GetToolTipText(), strings.String(kButtonId));
    button.SetToolTipId(ids.front());
    EXPECT_EQ(button.GetToolTipText(), strings.String(ids.front()));
    button.SetToolTipText(u"Import");
    EXPECT_EQ(button.GetToolTipText(), u"Import");
}

TEST_F(SfPixmapButtonTest, TwoClicksReturnATwoStateButtonToStateZero) {
    // State 0: red, green, blue, yellow; state 1: white, black, grey, cyan.
    ASSERT_TRUE(folder_.Draw(kTwoStates,
                             "-size 12x6 xc:red xc:lime xc:blue xc:yellow xc:white "
                             "xc:black xc:gray xc:cyan -append"));
    // The strip is 48 rows high: 2 states * 4 looks * 6 rows. Look k of state s is band s * 4 + k,
    // so state 1 under the pointer is band 1 * 4 + 3 = 7, cyan.
    SfPixmapButtonMultiState button(2);
    owner_.watched = &button;
    button.SetBitmapStrip(kTwoStates);
    button.SetBitmaps(kStrip, kStrip, kStrip, kStrip);  // ignored: strips only
    ASSERT_TRUE(Make(button));
    button.UpdateImages();
    EXPECT_EQ(button.GetClientRect(), (HostRect{0, 0, 12, 6}));
    EXPECT_EQ(Centre(button), QColor(255, 0, 0));
    driver_.Move(button, {3, 3});
    // A click made in code steps the state from 0 to 1 just as the driver's click below steps it
    // from 1 back to 0.
    button.Click();
    EXPECT_EQ(Centre(button), QColor(0, 255, 255));
    driver_.Click(button);
    // The owner hears 1 and then 0, so the state has already stepped when the notification
    // arrives.
    EXPECT_EQ(owner_.states, (std::vector<int>{1, 0}));
    // Under the pointer after the click: state 0's hover band.
    EXPECT_EQ(Centre(button), QColor(255, 255, 0));
    driver_.Move(button, {100, 100});
    // Check 1 selects state 1. The values 2 and -1 lie outside 0..1, and the state is still 1
    // after them; clamping -1 would have given 0.
    for (int check : {1, 2, -1}) {
        button.SetCheck(check);
    }
    EXPECT_EQ(button.GetCurrentState(), 1);
    EXPECT_EQ(Centre(button), QColor(255, 255, 255));
    button.SetState(5);
    EXPECT_EQ(button.GetCurrentState(), 1);
    // The owner outlives the local button, so the pointer is cleared before it would dangle.
    owner_.watched = nullptr;
}

}  // namespace
