// The tips' panel against a real X server with xcompmgr as the compositing manager: the panel
// is translucent, so its background pixels, read back from the root window by ImageMagick,
// are the window beneath darkened to half, while its frame stays white.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/ToolTipPanel.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/HostPopupWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "platform/XpChildProcess.h"

namespace tooltippanelx11test {

using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

const bool kUsesWindowSystem = x11test::UseOpenbox();

// The -1 values remain when no pixel could be read, which keeps a failed grab apart from black,
// 0,0,0.
struct Rgb {
    int r = -1, g = -1, b = -1;
};

// The root window's pixel, as ImageMagick reads it.
Rgb RootPixel(HostPoint at) {
    const std::string text = Shell("import -window root -crop 1x1+" + std::to_string(at.x) + "+" +
                                   std::to_string(at.y) + " -depth 8 txt:-");
    Rgb p;
    // The search starts at the first line break to pass over the header line of the txt: output.
    // Without a line break both finds give npos and the pixel stays at -1.
    const size_t open = text.find('(', text.find('\n'));
    if (open != std::string::npos) {
        (void)std::sscanf(text.c_str() + open, "(%d,%d,%d", &p.r, &p.g, &p.b);
    }
    return p;
}

class ToolTipPanelX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        HostMetrics::OverrideToolTipEffects(true, false);
    }
    // The overrides are set through static calls and belong to no object, so they would last into
    // later tests if not cleared here.
    void TearDown() override {
        HostMetrics::ClearOverrides();
        HostUiTest::TearDown();
    }
    HostTestDriver driver_;
};

TEST_F(ToolTipPanelX11Test, WithACompositorTheBackgroundBlendsWithTheWindowBelow) {
    HostWindow frame;
    HostCreateParams top;
    top.rect = {100, 100, 500, 400};
    top.style = HostStyle::kOverlapped;
    top.text = u"ToolTipPanelX11";
    ASSERT_TRUE(frame.Create(top));
    driver_.Show(frame);
    const HostPoint origin = frame.ClientToScreen({40, 40});
    ASSERT_TRUE(driver_.PumpUntil(
        [&] { return Shell("xdotool search --onlyvisible --name '^ToolTipPanelX11$'") != ""; },
        60000));
    const std::string path = Trim(Shell("command -v xcompmgr"));
    ASSERT_FALSE(path.empty());
    XpChildProcess compositor;
    ASSERT_EQ(compositor.Start(XpFromUtf8(path), {}), kXpOk);
    // Start returns before xcompmgr has taken over the screen, so the test waits here before it
    // creates the panel and asks whether it is layered.
    ASSERT_TRUE(PollUntil([] { return HostPopupWindow::IsCompositing(); }));

    ToolTipPanel panel(1.0);
    ASSERT_TRUE(panel.CreatePanel());
    ASSERT_TRUE(panel.IsLayered());
    const HostSize size = panel.SetText(u"File name\tIMG_0001.JPG\nFolder\t/photos\n");
    // Three pixels in from the bottom right corner, clear of the frame and the text: with the
    // origin at (140, 140) and a panel of 200 by 50 this is (337, 187).
    const HostPoint back{origin.x + size.cx - 3, origin.y + size.cy - 3};
    driver_.Pump();
    // Must be read before the panel is shown, as it is the baseline for the blend. The minimum of
    // 64 puts the expected half at 32 or more, so plain black cannot pass within the tolerance of
    // 3.
    const Rgb under = RootPixel(back);
    ASSERT_GE(under.r, 64) << "the frame's client area is too dark to see the blend";
    panel.Move({origin.x, origin.y, origin.x + size.cx, origin.y + size.cy});
    (void)panel.ShowPanel(HostShow::NoActivate);
    Rgb seen;
    // The compositor paints some time after the show, hence the polling. With 240 beneath, half is
    // 120 and a channel from 117 to 123 passes.
    EXPECT_TRUE(driver_.PumpUntil(
        [&] {
            seen = RootPixel(back);
            return seen.r >= 0 && std::abs(seen.r - under.r / 2) <= 3 &&
                   std::abs(seen.g - under.g / 2) <= 3 && std::abs(seen.b - under.b / 2) <= 3;
        },
        30000))
        << "under (" << under.r << "," << under.g << "," << under.b << "), seen (" << seen.r << ","
        << seen.g << "," << seen.b << ")";
    // The origin is the panel's top left corner, on its frame. A channel is at most 255, so the
    // sum reaches 765 only for pure white.
    const Rgb edge = RootPixel(origin);
    EXPECT_EQ(edge.r + edge.g + edge.b, 3 * 255);
    panel.ShowPanel(HostShow::Hide);
    compositor.Kill();
    // Waits until the compositor is really gone, so that a later test does not start with
    // compositing still on.
    EXPECT_TRUE(PollUntil([] { return !HostPopupWindow::IsCompositing(); }));
}

}  // namespace tooltippanelx11test
