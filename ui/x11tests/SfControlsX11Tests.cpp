// The picture button and the clicked-position slider against a real X server and window
// manager (this program runs under Xvfb with openbox): the pointer moved and pressed by
// xdotool, the screen read by ImageMagick's `import -window root`. The button shows its hover
// band while the pointer is over it and its normal band once it has left; a click on the
// slider's channel moves the thumb there. Every wait polls against a deadline while the program
// pumps.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <functional>
#include <string>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11DrivenTest.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "ui/SfDirectSliderCtrl.h"
#include "ui/SfPixmapButton.h"
#include "ui/tests/UiBitmapFolder.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

const bool kUsesWindowSystem = x11test::UseOpenbox();

constexpr uint32_t kStrip = 9501;

class ControlsHost final : public HostWindow {};

class SfControlsX11Test : public HostX11DrivenTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        HostCreateParams p;
        p.rect = {200, 150, 800, 550};
        p.style = HostStyle::kOverlapped;
        p.text = u"SfControlsCheck";
        ASSERT_TRUE(window_.Create(p));
        window_.Show(HostShow::Normal);
        id_ = std::to_string(window_.NativeId());
        ASSERT_TRUE(Until([&] {
            return Shell("xprop -id " + id_ + " _NET_FRAME_EXTENTS").find('=') !=
                       std::string::npos &&
                   Trim(Shell("xdotool getactivewindow")) == id_;
        })) << "the window was not framed and active";
    }
    void TearDown() override {
        window_.Destroy();
        HostUiTest::TearDown();
    }
    void Place(HostWindow& control, const HostRect& rect) {
        HostCreateParams p;
        p.parent = &window_;
        p.rect = rect;
        p.controlId = 80;
        p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
        ASSERT_TRUE(control.Create(p));
        driver_.Pump();
    }
    // The screen's pixel at a client point of the control, as "#RRGGBB".
    std::string PixelAt(HostWindow& control, HostPoint point) {
        const HostPoint s = control.ClientToScreen(point);
        const std::string out = Shell("import -window root -crop 1x1+" + std::to_string(s.x) + "+" +
                                      std::to_string(s.y) + " -depth 8 txt:-");
        const size_t pixel = out.find("0,0:");
        const size_t hash = pixel != std::string::npos ? out.find('#', pixel) : pixel;
        return hash != std::string::npos ? out.substr(hash, 7) : out;
    }

    uitest::UiBitmapFolder folder_;
    ControlsHost window_;
    std::string id_;
};

TEST_F(SfControlsX11Test, APictureButtonShowsItsHoverBandUnderThePointerAndItsNormalOneAfter) {
    ASSERT_TRUE(folder_.Draw(kStrip, "-size 40x20 xc:red xc:lime xc:blue xc:yellow -append"));
    SfPixmapButton button;
    button.SetBitmapStrip(kStrip);
    Place(button, {20, 20, 60, 40});
    button.UpdateImages();
    const HostPoint middle{20, 10};
    std::string seen;
    auto shows = [&](const char* colour) {
        const bool shown = Until([&] { return (seen = PixelAt(button, middle)) == colour; });
        EXPECT_TRUE(shown) << colour << " wanted, " << seen << " shown";
        return shown;
    };
    ASSERT_TRUE(shows("#FF0000"));
    PointAt(button, middle);
    EXPECT_TRUE(shows("#FFFF00")) << "the hover band";
    PointAt(window_, {400, 300});
    EXPECT_TRUE(shows("#FF0000")) << "the normal band again";
}

TEST_F(SfControlsX11Test, AClickOnTheChannelMovesTheThumbThere) {
    SfDirectSliderCtrl slider(HostSlider::kNoTicks);
    Place(slider, {20, 100, 420, 140});
    slider.SetRange(0, 100);
    driver_.Pump();
    const HostRect thumb = slider.GetThumbRect();
    const HostRect channel = slider.GetChannelRect();
    const int y = (thumb.top + thumb.bottom) / 2;
    const HostPoint oldCentre{(thumb.left + thumb.right) / 2, y};
    const HostPoint target{channel.left + channel.Width() * 3 / 4, y};
    const HostPoint farChannel{channel.left + channel.Width() / 2, y};
    std::string before;
    ASSERT_TRUE(Until([&] { return !(before = PixelAt(slider, target)).empty(); }));
    const std::string channelLook = PixelAt(slider, farChannel);
    ASSERT_EQ(before, channelLook) << "the channel looks the same along its length";
    PointAt(slider, target);
    Xdotool("click 1");
    const int wanted = slider.PositionAt(target.x);
    EXPECT_TRUE(Until([&] { return slider.GetPos() == wanted && !slider.IsDragging(); }))
        << slider.GetPos() << " " << wanted;
    // The grab: the thumb is where the click was, the channel where the thumb was.
    std::string at;
    EXPECT_TRUE(Until([&] { return (at = PixelAt(slider, target)) != before; })) << "still " << at;
    EXPECT_TRUE(Until([&] { return PixelAt(slider, oldCentre) == channelLook; }));
}

}  // namespace
