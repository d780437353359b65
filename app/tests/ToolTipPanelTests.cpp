// The tips' panel, offscreen on virtual time: the translucent panel's pixels (background black
// at alpha 128, the frame white and opaque, the text as opaque as it is bright), the opaque
// panel without a compositing manager, showing and hiding at once without fading and in eight
// steps with it, the hide and show requests during a fade, the lines that count, and the
// calendar's font at twice the status font.
#include "app/ToolTipPanel.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>

#include "host/ui/HostMetrics.h"
#include "host/ui/HostPopupWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"

namespace tooltippaneltest {

// The fields stand in the byte order of a BGRA row, and At fills them by position, so reordering
// them would swap channels without a compile error.
struct Pixel {
    uint8_t b, g, r, a;
};

// Four bytes a pixel, counted from the start of the row. Nothing here checks the range, so callers
// keep x and y inside the pixmap.
Pixel At(const XpPixmapBgra32& pixmap, int x, int y) {
    const uint8_t* p = pixmap.GetPlane(0)->Row(y) + 4 * x;
    return {p[0], p[1], p[2], p[3]};
}

class ToolTipPanelTest : public HostUiTest {
  protected:
    // Fixes both conditions for a fade, a compositor and the fading effect, whatever the machine
    // offers. Tests that want one of them off override it again before they create the panel.
    void SetUp() override {
        HostUiTest::SetUp();
        HostPopupWindow::OverrideCompositingForTesting(true);
        HostMetrics::OverrideToolTipEffects(true, true);
    }
    // The overrides are static and outlast the test object, so they are cleared here; otherwise
    // the next test in the process would inherit them.
    void TearDown() override {
        HostPopupWindow::ClearCompositingOverride();
        HostMetrics::ClearOverrides();
        HostUiTest::TearDown();
    }
    // Advances virtual time by `ms` `steps` times.
    void Steps(int steps, uint32_t ms) {
        // Separate advances, not one of steps * ms, so that the alpha can be checked against a
        // known number of timer ticks.
        for (int i = 0; i < steps; ++i) {
            driver_.AdvanceTime(ms);
        }
    }
    HostTestDriver driver_;
};

TEST_F(ToolTipPanelTest, TheTranslucentPanelIsBlackAtHalfAlphaWithAnOpaqueFrameAndText) {
    ToolTipPanel panel(1.0);
    ASSERT_TRUE(panel.CreatePanel());
    ASSERT_TRUE(panel.IsLayered());
    const HostSize size = panel.SetText(u"File name\tIMG_0001.JPG\nFolder\t/photos\n");
    const XpPixmapBgra32& pixmap = panel.GetPixmap();
    ASSERT_FALSE(pixmap.IsEmpty());
    ASSERT_EQ(pixmap.GetWidth(), size.cx);
    ASSERT_EQ(pixmap.GetHeight(), size.cy);
    // 32 is the room the panel adds beside its two columns, and the 4 below is what it adds to the
    // height. The factor 2 there is the number of lines in this text.
    EXPECT_EQ(size.cx, panel.GetLabelWidth() + panel.GetValueWidth() + 32);
    EXPECT_EQ(size.cy, 2 * panel.GetLineHeight() + 4);
    // Two opposite corners and the middle of the top edge stand for the whole frame.
    for (const auto& [x, y] : {std::pair{0, 0}, {size.cx - 1, size.cy - 1}, {size.cx / 2, 0}}) {
        const Pixel p = At(pixmap, x, y);
        EXPECT_EQ((std::array<int, 4>{p.b, p.g, p.r, p.a}),
                  (std::array<int, 4>{255, 255, 255, 255}))
            << x << "," << y;
    }
    // One pixel in from the corner is already background, so the frame is one pixel thick.
    const Pixel back = At(pixmap, size.cx - 2, size.cy - 2);
    EXPECT_EQ((std::array<int, 4>{back.b, back.g, back.r, back.a}),
              (std::array<int, 4>{0, 0, 0, 128}));
    int text = 0;
    int opaque = 0;
    // Starts and stops one pixel inside the edges, because the white frame would otherwise be
    // counted as text.
    for (int y = 1; y < size.cy - 1; ++y) {
        for (int x = 1; x < size.cx - 1; ++x) {
            const Pixel p = At(pixmap, x, y);
            if (p.b == 0 && p.g == 0 && p.r == 0) {
                EXPECT_EQ(p.a, 128);
                continue;
            }
            ++text;
            opaque += p.a == 255;
            // The weights add up to 255, so white gives 255 * 255 = 65025, and 65025 >> 9 is 127:
            // alpha 128 + 127 = 255. A grey of 128 gives 32640 >> 9 = 63, alpha 191. Lowering a
            // single channel of white by one already gives 126, so pure white alone becomes
            // opaque.
            const uint32_t s = 170u * p.g + 40u * p.r + 45u * p.b;
            ASSERT_EQ(p.a, 128 + (s >> 9)) << x << "," << y;
        }
    }
    // Without these two counts the loop would also pass on a panel where no text was drawn.
    EXPECT_GT(text, 50);
    EXPECT_GT(opaque, 0);
}

TEST_F(ToolTipPanelTest, WithoutACompositorThePanelIsOpaqueOnBlackAndShowsAtOnce) {
    // Has to come before CreatePanel, since the panel is already expected to know that it is not
    // layered right after it.
    HostPopupWindow::OverrideCompositingForTesting(false);
    ToolTipPanel panel(1.0);
    ASSERT_TRUE(panel.CreatePanel());
    EXPECT_FALSE(panel.IsLayered());
    const HostSize size = panel.SetText(u"Folder\t/photos\n");
    const Pixel back = At(panel.GetPixmap(), size.cx - 2, size.cy - 2);
    EXPECT_EQ((std::array<int, 4>{back.b, back.g, back.r, back.a}),
              (std::array<int, 4>{0, 0, 0, 255}));
    const Pixel frame = At(panel.GetPixmap(), 0, 0);
    EXPECT_EQ(frame.a, 255);
    EXPECT_EQ(frame.g, 255);
    // 0 is the answer for a panel shown without a fade; the fading test gets 1. The fixture leaves
    // fading on, so the missing compositor alone prevents it here.
    EXPECT_EQ(panel.ShowPanel(HostShow::NoActivate), 0);
    EXPECT_TRUE(panel.IsVisible());
    EXPECT_EQ(panel.GetFadeTimer(), 0u);
    panel.ShowPanel(HostShow::Hide);
    EXPECT_FALSE(panel.IsVisible());
}

TEST_F(ToolTipPanelTest, WithFadingOffThePanelShowsAtFullOpacityAndHidesAtOnce) {
    HostMetrics::OverrideToolTipEffects(true, false);
    ToolTipPanel panel(1.0);
    ASSERT_TRUE(panel.CreatePanel());
    (void)panel.SetText(u"Folder\t/photos\n");
    // The panel is layered in this test, so the alpha matters: it is already full before the first
    // show, where the fading panel starts from 0.
    EXPECT_EQ(panel.GetAlpha(), 255);
    (void)panel.ShowPanel(HostShow::NoActivate);
    EXPECT_TRUE(panel.IsVisible());
    EXPECT_EQ(panel.GetOpacity(), 255);
    EXPECT_EQ(panel.GetFadeTimer(), 0u);
    (void)panel.ShowPanel(HostShow::Hide);
    EXPECT_FALSE(panel.IsVisible());
}

TEST_F(ToolTipPanelTest, FadesInInEightStepsOf20MsAndOutInEightOf12) {
    ToolTipPanel panel(1.0);
    ASSERT_TRUE(panel.CreatePanel());
    (void)panel.SetText(u"Folder\t/photos\n");
    EXPECT_EQ(panel.GetAlpha(), 0);
    EXPECT_EQ(panel.ShowPanel(HostShow::NoActivate), 1);
    EXPECT_TRUE(panel.IsVisible());
    EXPECT_EQ(panel.GetFadeTimer(), ToolTipPanel::kFadeInTimer);
    // Each step adds 32, so seven reach 224. The eighth would make 256 and is held at 255, which
    // also stops the timer.
    Steps(7, ToolTipPanel::kFadeInMs);
    EXPECT_EQ(panel.GetAlpha(), 7 * 32);
    EXPECT_EQ(panel.GetOpacity(), 7 * 32);
    Steps(1, ToolTipPanel::kFadeInMs);
    EXPECT_EQ(panel.GetAlpha(), 255);
    EXPECT_EQ(panel.GetOpacity(), 255);
    EXPECT_EQ(panel.GetFadeTimer(), 0u);

    EXPECT_EQ(panel.ShowPanel(HostShow::Hide), 1);
    // A hide with fading is just a request: the window stays visible until the alpha has run down
    // to 0.
    EXPECT_TRUE(panel.IsVisible());
    EXPECT_EQ(panel.GetFadeTimer(), ToolTipPanel::kFadeOutTimer);
    // Seven steps down leave 255 - 224 = 31. The eighth would go below zero, so it ends at 0, and
    // the window is hidden with that same step.
    Steps(7, ToolTipPanel::kFadeOutMs);
    EXPECT_EQ(panel.GetAlpha(), 255 - 7 * 32);
    EXPECT_TRUE(panel.IsVisible());
    Steps(1, ToolTipPanel::kFadeOutMs);
    EXPECT_EQ(panel.GetAlpha(), 0);
    EXPECT_FALSE(panel.IsVisible());
    EXPECT_EQ(panel.GetFadeTimer(), 0u);
}

TEST_F(ToolTipPanelTest, ASecondHideGoesOnAndAShowFadesInFromTheAlphaReached) {
    ToolTipPanel panel(1.0);
    ASSERT_TRUE(panel.CreatePanel());
    (void)panel.SetText(u"Folder\t/photos\n");
    (void)panel.ShowPanel(HostShow::NoActivate);
    Steps(8, ToolTipPanel::kFadeInMs);
    ASSERT_EQ(panel.GetAlpha(), 255);

    (void)panel.ShowPanel(HostShow::Hide);
    Steps(1, ToolTipPanel::kFadeOutMs);
    (void)panel.ShowPanel(HostShow::Hide);
    // The second hide was asked for between two ticks, and by itself it moves the alpha neither up
    // nor down.
    EXPECT_EQ(panel.GetAlpha(), 255 - 32);
    Steps(2, ToolTipPanel::kFadeOutMs);
    EXPECT_EQ(panel.GetAlpha(), 255 - 3 * 32);  // not restarted by the second request

    (void)panel.ShowPanel(HostShow::NoActivate);
    EXPECT_EQ(panel.GetFadeTimer(), ToolTipPanel::kFadeInTimer);
    // The show request swaps the timer and leaves the alpha at 159, so the panel does not flash.
    // From there two steps give 223 and the third lands exactly on 255.
    EXPECT_EQ(panel.GetAlpha(), 255 - 3 * 32);
    Steps(2, ToolTipPanel::kFadeInMs);
    EXPECT_EQ(panel.GetAlpha(), 255 - 32);
    Steps(1, ToolTipPanel::kFadeInMs);
    EXPECT_EQ(panel.GetAlpha(), 255);
    EXPECT_EQ(panel.GetFadeTimer(), 0u);
    EXPECT_TRUE(panel.IsVisible());
}

TEST_F(ToolTipPanelTest, OnlyLinesEndedByALineFeedWithALabelShow) {
    ToolTipPanel panel(1.0);
    ASSERT_TRUE(panel.CreatePanel());
    struct Case {
        const char16_t* what;
        const char16_t* text;
        // Both texts are measured by the same panel, so equal sizes mean the extra characters
        // added neither a line nor any width.
        const char16_t* same;  // the text that measures alike
    } const cases[] = {
        {u"a last line without line feed", u"Folder\t/photos\nDate\t2007", u"Folder\t/photos\n"},
        {u"empty lines", u"\nFolder\t/photos\n\n", u"Folder\t/photos\n"},
    };
    for (const Case& c : cases) {
        const HostSize a = panel.SetText(c.text);
        const HostSize b = panel.SetText(c.same);
        EXPECT_EQ(a, b) << XpToUtf8(c.what);
    }
    (void)panel.SetText(u"\tone\n\ttwo\n");
    // Both lines start with the tab, so neither has a label. Neither counts, and with nothing to
    // draw there is no pixmap, not even an empty frame.
    EXPECT_EQ(panel.GetLabelWidth(), 0);
    EXPECT_TRUE(panel.GetPixmap().IsEmpty());
}

TEST_F(ToolTipPanelTest, TheCalendarPanelsFontIsTwiceTheStatusFont) {
    const HostFont status = HostFonts::Stock(HostStockFont::Status);
    // The constructor's factor scales the height and leaves the face alone. The font is ready
    // without CreatePanel, so no window is needed here.
    EXPECT_EQ(ToolTipPanel(2.0).GetFont().Height(), 2 * status.Height());
    EXPECT_EQ(ToolTipPanel(1.0).GetFont().Height(), status.Height());
    EXPECT_EQ(ToolTipPanel(2.0).GetFont().Face(), status.Face());
}

}  // namespace tooltippaneltest
