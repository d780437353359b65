// The film roll's zoom slider against a real X server and window manager (Xvfb with openbox,
// xdotool for the pointer): a drag of the thumb that stays near the middle snaps back to 500,
// never takes the keyboard focus, and re-zooms once, no sooner than 50 ms after the drag began;
// a drag of 12 pixels leaves the middle and the strip takes the thumb's zoom.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "app/FilmRollView.h"
#include "app/FilmRollWnd.h"
#include "app/FilmRollZoom.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "testing/FfTestApplication.h"

namespace {

using x11test::Shell;

const bool kUsesWindowSystem = x11test::UseOpenbox();

class FilmRollX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        ASSERT_NE(app_.Create(), nullptr);
        HostCreateParams top;
        top.rect = {100, 100, 760, 400};
        top.style = HostStyle::kOverlapped;
        top.text = u"FilmRollX11";
        ASSERT_TRUE(dialog_.Create(top));
    }
    void TearDown() override {
        dialog_.Destroy();
        app_.Destroy();
        HostUiTest::TearDown();
    }

    FfTestApplication app_;
    HostWindow dialog_;
    HostTestDriver driver_;
};

TEST_F(FilmRollX11Test, AThumbDragNearTheMiddleSnapsBackAndReZoomsOnceAfter50Ms) {
    FilmRollWnd panel;
    ASSERT_TRUE(panel.Create({0, 0, 640, 260}, &dialog_, 7));
    driver_.Show(dialog_);
    const std::string id = std::to_string(dialog_.NativeId());
    ASSERT_TRUE(driver_.PumpUntil(
        [&] {
            return Shell("xdotool search --onlyvisible --name '^FilmRollX11$'").find(id) !=
                   std::string::npos;
        },
        60000));
    SfNonFocusSliderCtrl& slider = panel.ZoomSlider();
    ASSERT_EQ(slider.GetPos(), 500);
    ASSERT_DOUBLE_EQ(panel.Strip()->GetZoom(), 2.0);
    panel.Strip()->SetZoom(1.0);  // a commit shows as the strip's zoom back at the slider's

    const HostRect thumb = slider.GetThumbRect();
    const HostPoint centre{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    // The pointer rests on the thumb before each drag (the window manager may still move the
    // window after it first shows: the pointer goes where the thumb is now until it is hot).
    const auto press = [&] {
        for (int attempt = 0; attempt < 30 && (attempt == 0 || !slider.IsThumbHot()); ++attempt) {
            const HostPoint at = slider.ClientToScreen(centre);
            Shell("xdotool mousemove " + std::to_string(at.x) + " " + std::to_string(at.y));
            (void)driver_.PumpUntil([&] { return slider.IsThumbHot(); }, 2000);
        }
        EXPECT_TRUE(slider.IsThumbHot());
        return std::string("xdotool mousedown 1 sleep 0.1");
    };
    // 160 pixels for 0 to 1000 is about 7 positions a pixel: 12 pixels leave the 40 that snap.
    // The longest move that keeps the thumb within 30 positions of the middle.
    int near = 1;
    while (slider.PositionAt(centre.x + near + 1) - 500 < 30) {
        ++near;
    }
    // Under the X server the queue runs on real time: the re-zoom comes 50 ms after the first
    // scroll of the drag at the earliest.
    const auto start = std::chrono::steady_clock::now();
    Shell(press() + " mousemove_relative " + std::to_string(near) + " 0 sleep 0.1 mouseup 1");
    ASSERT_TRUE(driver_.PumpUntil([&] { return panel.Strip()->GetZoom() == 2.0; }, 60000))
        << near << " " << slider.GetPos() << " " << panel.Strip()->GetZoom();
    EXPECT_GE(std::chrono::steady_clock::now() - start,
              std::chrono::milliseconds(FilmRollWnd::kSliderDelayMs));
    EXPECT_FALSE(slider.IsTracking());
    EXPECT_FALSE(panel.IsSliderTimerRunning());
    EXPECT_EQ(slider.GetPos(), 500);
    EXPECT_NE(HostWindow::GetFocus(), slider.Handle());
    // Nothing more follows.
    const auto after = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    (void)driver_.PumpUntil([&] { return std::chrono::steady_clock::now() > after; }, 1000);
    EXPECT_FALSE(panel.IsSliderTimerRunning());
    EXPECT_EQ(slider.GetPos(), 500);
    EXPECT_DOUBLE_EQ(panel.Strip()->GetZoom(), 2.0);

    // 12 pixels leave the middle's 40 positions on this slider: the strip follows the thumb.
    ASSERT_GE(slider.PositionAt(centre.x + 12) - 500, FilmRollWnd::kSnapDistance);
    Shell(press() + " mousemove_relative 12 0 sleep 0.1 mouseup 1");
    ASSERT_TRUE(driver_.PumpUntil(
        [&] { return panel.Strip()->GetZoom() > 2.0 && !panel.IsSliderTimerRunning(); }, 60000));
    EXPECT_GE(slider.GetPos(), 500 + FilmRollWnd::kSnapDistance);
    EXPECT_DOUBLE_EQ(panel.Strip()->GetZoom(), FilmRollZoomForPosition(slider.GetPos()));
    panel.Destroy();
}

}  // namespace
