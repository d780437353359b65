// The visual-styles wrapper: an unloaded one answers every call with its fallback and never
// opens a theme; a loaded one opens "TRACKBAR" for a window, closes the first theme when opened
// twice, and turns classic when the window's styles are switched off and it is reopened.
#include "ui/SfUxTheme.h"

#include <gtest/gtest.h>

#include <memory>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "imaging/XpPixmap.h"

namespace {

class ThemeHost final : public HostWindow {};

class SfUxThemeTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        HostCreateParams p;
        p.rect = {100, 100, 300, 200};
        p.style = HostStyle::kCaption | HostStyle::kSysMenu;
        ASSERT_TRUE(window_.Create(p));
        ASSERT_EQ(pixmap_.Create(40, 20), kXpOk);
        canvas_ = HostCanvas::ForPixmap(pixmap_);
        ASSERT_NE(canvas_, nullptr);
    }
    void TearDown() override {
        // The canvas draws into pixmap_, so it goes first. The member order gives the same
        // sequence, as pixmap_ is declared before canvas_.
        canvas_.reset();
        window_.Destroy();
        HostUiTest::TearDown();
    }

    ThemeHost window_;
    XpPixmapBgr24 pixmap_;
    std::unique_ptr<HostCanvas> canvas_;
};

TEST_F(SfUxThemeTest, AnUnloadedWrapperAnswersEveryCallWithItsFallback) {
    SfUxTheme theme(SfUxTheme::kUnloaded);
    EXPECT_FALSE(theme.IsLoaded());
    EXPECT_FALSE(theme.Open(&window_, u"TRACKBAR"));
    EXPECT_FALSE(theme.IsOpen());
    EXPECT_FALSE(theme.Reopen());
    const XpRect rect{0, 0, 40, 20};
    // Odd values, so that any write by a call that should leave the rectangle alone shows in the
    // comparison after the loop.
    XpRect out{1, 2, 3, 4};
    HostCanvas& c = *canvas_;
    // Collected in one array so that the index in a failure message names the call: 0 is Close, 8
    // is SetWindowTheme, 14 is BufferedPaintUnInit. Elements of a braced list are evaluated in
    // order.
    const int32_t results[] = {
        theme.Close(),
        theme.DrawThemeBackground(c, 1, 1, rect),
        theme.DrawThemeEdge(c, 1, 1, rect, HostEdge::kSunken, 0, &out),
        theme.GetThemeBackgroundContentRect(c, 1, 1, rect, &out),
        theme.DrawThemeText(c, 1, 1, u"text", -1, 0, 0, rect),
        theme.IsThemeBackgroundPartiallyTransparent(1, 1),
        theme.DrawThemeParentBackground(window_, c, nullptr),
        theme.GetThemeTextExtent(c, 1, 1, u"text", -1, 0, nullptr, &out),
        theme.SetWindowTheme(window_, u"", u""),
        theme.EndBufferedPaint(nullptr, true),
        theme.GetBufferedPaintBits(nullptr, nullptr, nullptr),
        theme.EndBufferedAnimation(nullptr, true),
        theme.GetThemeTransitionDuration(1, 1, 2, 0, nullptr),
        SfUxTheme::BufferedPaintInit(),
        SfUxTheme::BufferedPaintUnInit(),
    };
    for (size_t i = 0; i < std::size(results); ++i) {
        EXPECT_EQ(results[i], SfUxTheme::kNotImpl) << i;
    }
    EXPECT_EQ(out, (XpRect{1, 2, 3, 4}));
    EXPECT_EQ(theme.GetThemeSysColor(HostSysColor::ButtonFace), 0u);
    // Starts as a real canvas, so the null found afterwards proves that the call cleared it.
    HostCanvas* buffered = canvas_.get();
    EXPECT_EQ(theme.BeginBufferedPaint(c, rect, 0, nullptr, &buffered), nullptr);
    EXPECT_EQ(buffered, nullptr);
    EXPECT_EQ(theme.GetBufferedPaintTargetDC(nullptr), nullptr);
    EXPECT_FALSE(theme.BufferedPaintRenderAnimation(window_, c));
    // The unloaded wrapper switched nothing off: a loaded one still opens a theme.
    SfUxTheme loaded(&window_, u"TRACKBAR");
    // The SetWindowTheme call in the table named this same window with empty strings; had it got
    // through, this open would fail.
    EXPECT_TRUE(loaded.IsOpen());
}

TEST_F(SfUxThemeTest, ALoadedWrapperOpensReopensAndFallsBackWhenStylesAreOff) {
    SfUxTheme theme;
    EXPECT_TRUE(theme.IsLoaded());
    // Being loaded does not bring buffered painting or animation; callers must ask for these
    // separately and be ready to paint directly.
    EXPECT_FALSE(theme.HasBufferedPaint());
    EXPECT_FALSE(theme.HasBufferedAnimation());
    EXPECT_TRUE(theme.Open(&window_, u"TRACKBAR"));
    // A second Open replaces the first theme.
    EXPECT_TRUE(theme.Open(&window_, u"BUTTON"));
    EXPECT_TRUE(theme.IsOpen());
    EXPECT_NE(theme.GetThemeSysColor(HostSysColor::ButtonFace), 0u);
    EXPECT_EQ(theme.DrawThemeBackground(*canvas_, 1, 1, {0, 0, 40, 20}), SfUxTheme::kOk);
    XpRect content;
    EXPECT_EQ(theme.DrawThemeEdge(*canvas_, 1, 1, {0, 0, 40, 20}, HostEdge::kSunken, 0, &content),
              SfUxTheme::kOk);
    // The sunken edge takes 2 pixels from each side of the 40 x 20 rectangle, leaving 2..38 by
    // 2..18.
    EXPECT_EQ(content, (XpRect{2, 2, 38, 18}));
    EXPECT_EQ(theme.BeginBufferedAnimation(window_, *canvas_, {0, 0, 40, 20}, 0, nullptr, nullptr,
                                           nullptr, nullptr),
              nullptr);

    // Empty names switch the window's styles off, but the wrapper notices only at Reopen, which
    // gives up the open theme and finds no new one.
    EXPECT_EQ(theme.SetWindowTheme(window_, u"", u""), SfUxTheme::kOk);
    EXPECT_FALSE(theme.Reopen());
    EXPECT_FALSE(theme.IsOpen());
    // Without an open theme a loaded wrapper answers just as an unloaded one does, so a caller
    // needs only one classic fallback.
    EXPECT_EQ(theme.DrawThemeBackground(*canvas_, 1, 1, {0, 0, 40, 20}), SfUxTheme::kNotImpl);
    EXPECT_EQ(theme.SetWindowTheme(window_, u"explorer", u""), SfUxTheme::kOk);
    // Reopen takes no arguments: the window and class from the last Open are remembered, even
    // across the failed attempt above.
    EXPECT_TRUE(theme.Reopen());
    // Closing an open theme reports kOk, where the unloaded wrapper reports kNotImpl.
    EXPECT_EQ(theme.Close(), SfUxTheme::kOk);
    EXPECT_FALSE(theme.IsOpen());
}

}  // namespace
