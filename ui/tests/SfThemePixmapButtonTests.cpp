// The themed picture button as a table of looks on the classic path (an unloaded wrapper, the
// system colours pinned): alignment 2 centres the image and shows no text, a disabled button
// draws the image at opacity 128 and its text grey, the classic frame's dark edge; then a
// window whose styles are switched off turning classic at the next setting change, and a double
// click heard as a second click.
#include "ui/SfThemePixmapButton.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <memory>
#include <vector>

#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostTheme.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostResourceLibrary.h"
#include "imaging/XpPixmapBlit.h"

namespace {

constexpr uint32_t kId = 1301;
constexpr XpColorRef kFace = 0x00404040;
constexpr XpColorRef kDark = 0x00000080;  // dark shadow: dark red
constexpr XpColorRef kGrey = 0x0000FF00;  // grey text: green
constexpr XpColorRef kText = 0x00FF0000;  // button text: blue

class ClickOwner final : public HostWindow {
  public:
    int clicks = 0;

  protected:
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow*) override {
        clicks += id == kId && code == HostNotify::kClicked ? 1 : 0;
    }
};

class SfThemePixmapButtonTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        HostSysColors::Pin(HostSysColor::ButtonFace, kFace);
        HostSysColors::Pin(HostSysColor::DarkShadow, kDark);
        HostSysColors::Pin(HostSysColor::GrayText, kGrey);
        HostSysColors::Pin(HostSysColor::ButtonText, kText);
        HostCreateParams p;
        p.rect = {100, 100, 400, 300};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(owner_.Create(p));
        driver_.Show(owner_);
    }
    void TearDown() override {
        owner_.Destroy();
        HostSysColors::UnpinAll();
        HostUiTest::TearDown();
    }
    bool Make(SfThemePixmapButton& button) {
        HostCreateParams p;
        p.parent = &owner_;
        p.rect = {10, 10, 150, 50};  // 140 x 40
        p.controlId = kId;
        p.style = HostStyle::kChild | HostStyle::kVisible;
        p.text = u"Mail";
        return button.Create(p);
    }
    static std::unique_ptr<XpPixmapBase> Red() {
        auto image = std::make_unique<XpPixmapBgr24>();
        EXPECT_EQ(image->Create(10, 10), kXpOk);
        XpPixmapFillBgr(*image, 255, 0, 0);
        return image;
    }
    QImage Grab(SfThemePixmapButton& button) {
        button.Invalidate();
        driver_.Pump();
        return driver_.Grab(button);
    }
    static bool Near(const QColor& a, XpColorRef c) {
        return std::abs(a.red() - static_cast<int>(c & 0xFF)) <= 1 &&
               std::abs(a.green() - static_cast<int>((c >> 8) & 0xFF)) <= 1 &&
               std::abs(a.blue() - static_cast<int>((c >> 16) & 0xFF)) <= 1;
    }

    HostTestDriver driver_;
    ClickOwner owner_;
};

TEST_F(SfThemePixmapButtonTest, TheClassicLooksAsATable) {
    struct Case {
        const char* what;
        int alignment;
        bool disabled;
        QPoint imagePixel;  // inside the image
        QColor image;
        bool text;  // some text in the text colour of the state
    };
    // The content box is (10, 10)-(130, 30); the image 10 x 10.
    // Red at opacity 128 over the face: d + ((128 * (s - d)) >> 8) per channel.
    const int red = 64 + ((128 * (255 - 64)) >> 8);
    const int other = 64 + ((128 * (0 - 64)) >> 8);
    const Case cases[] = {
        {"centred, enabled", 2, false, {70, 20}, QColor(255, 0, 0), false},
        {"left, enabled", 0, false, {12, 20}, QColor(255, 0, 0), true},
        {"left, disabled", 0, true, {12, 20}, QColor(red, other, other), true},
    };
    for (const Case& c : cases) {
        SfThemePixmapButton button(SfUxTheme::kUnloaded);
        ASSERT_TRUE(Make(button)) << c.what;
        EXPECT_FALSE(button.IsThemed());
        button.SetPixmap(Red());
        button.SetImageAlignment(c.alignment);
        button.Enable(!c.disabled);
        const QImage grab = Grab(button);
        EXPECT_EQ(grab.pixelColor(c.imagePixel), c.image) << c.what;
        // The classic frame: the dark shadow on the outer bottom-right edge.
        EXPECT_TRUE(Near(grab.pixelColor(139, 39), kDark)) << c.what;
        int enabledInk = 0;
        int greyInk = 0;
        for (int y = 10; y < 30; ++y) {
            for (int x = 30; x < 130; ++x) {
                const QColor p = grab.pixelColor(x, y);
                if (c.alignment == 2 && (x < 65 || x >= 75 || y < 15 || y >= 25)) {
                    EXPECT_TRUE(Near(p, kFace)) << c.what << " " << x << "," << y;
                }
                enabledInk += p.blue() > 150 && p.green() < 100 ? 1 : 0;
                greyInk += p.green() > 150 && p.blue() < 100 ? 1 : 0;
            }
        }
        EXPECT_EQ(enabledInk > 0, c.text && !c.disabled) << c.what;
        EXPECT_EQ(greyInk > 0, c.text && c.disabled) << c.what;
    }
}

TEST_F(SfThemePixmapButtonTest, StylesSwitchedOffMakeTheNextPaintClassic) {
    SfThemePixmapButton button;
    ASSERT_TRUE(Make(button));
    button.SetPixmap(Red());
    EXPECT_TRUE(button.IsThemed());
    EXPECT_FALSE(Near(Grab(button).pixelColor(139, 39), kDark));
    EXPECT_EQ(HostTheme::SetWindowTheme(button, u"", u""), HostTheme::kOk);
    owner_.BroadcastSettingChange();
    EXPECT_FALSE(button.IsThemed());
    EXPECT_TRUE(Near(Grab(button).pixelColor(139, 39), kDark));
}

TEST_F(SfThemePixmapButtonTest, ADoubleClickCountsAsASecondClickAndTheTipNamesTheId) {
    SfThemePixmapButton button;
    ASSERT_TRUE(Make(button));
    const HostPoint at{20, 20};
    driver_.Press(button, HostMouseButton::Left, at, HostModifiers::kLeftButton);
    driver_.Release(button, HostMouseButton::Left, at);
    driver_.DoubleClick(button, HostMouseButton::Left, at, HostModifiers::kLeftButton);
    driver_.Release(button, HostMouseButton::Left, at);
    EXPECT_EQ(owner_.clicks, 2);
    // The tooltip names the control id's string, or the tooltip id's.
    const HostResourceLibrary& strings = HostUiTestEnvironment::App().Resources();
    EXPECT_EQ(button.GetToolTipText(), strings.String(kId));
    ASSERT_FALSE(strings.StringIds().empty());
    button.SetToolTipId(strings.StringIds().back());
    EXPECT_EQ(button.GetToolTipText(), strings.String(strings.StringIds().back()));
}

}  // namespace
