// The video window: frames presented on a player's thread are copied and shown at their place
// on black, the newest one winning; each presentation asks for one repaint through the queue;
// frames that do not describe pixels are ignored.
#include "host/ui/HostVideoSurface.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <thread>
#include <utility>
#include <vector>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"
#include "host/uicore/HostMessageQueue.h"

namespace {

class HostVideoSurfaceTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(top.CreateTop({0, 0, 300, 200}));
        ASSERT_TRUE(surface.Create(top, {10, 10, 110, 70}, 1005));
        driver.Show(top);
    }
    void TearDown() override {
        surface.Destroy();
        top.Destroy();
        HostUiTest::TearDown();
    }
    QRgb At(int x, int y) { return driver.Grab(surface).pixel(x, y) & 0xFFFFFF; }

    HostTestDriver driver;
    uitest::RecordingWindow top;
    HostVideoSurface surface;
};

TEST_F(HostVideoSurfaceTest, AFrameFromThePlayersThreadShowsAtItsPlaceOnBlack) {
    // Three pixels a row, rows of 12 bytes: the last three bytes are padding, never shown.
    std::vector<uint8_t> pixels = {
        0x10, 0x20, 0x30, 0x11, 0x21, 0x31, 0x12, 0x22, 0x32, 0xEE, 0xEE, 0xEE,
        0x40, 0x50, 0x60, 0x41, 0x51, 0x61, 0x42, 0x52, 0x62, 0xEE, 0xEE, 0xEE,
    };
    std::thread player([&] { surface.PresentFrame(5, 6, 3, 2, 12, pixels.data()); });
    player.join();
    EXPECT_TRUE(HostMessageQueue::Instance().IsPending(surface.Handle(), HostMsg::kInvalidate));
    driver.Pump();
    EXPECT_FALSE(HostMessageQueue::Instance().IsPending(surface.Handle(), HostMsg::kInvalidate));
    EXPECT_EQ(surface.FramesPresented(), 1u);
    // Blue, green, red in memory: 0xRRGGBB as Qt reads it.
    EXPECT_EQ(At(5, 6), 0x302010u);
    EXPECT_EQ(At(7, 6), 0x322212u);
    EXPECT_EQ(At(5, 7), 0x605040u);
    EXPECT_EQ(At(7, 7), 0x625242u);
    for (const auto& [x, y] : {std::pair{4, 6}, {8, 6}, {5, 5}, {5, 8}, {0, 0}, {99, 59}}) {
        EXPECT_EQ(At(x, y), 0u) << x << "," << y;
    }
}

TEST_F(HostVideoSurfaceTest, TheNewestFrameWinsAndBrokenFramesAreIgnored) {
    std::thread player([&] {
        std::vector<uint8_t> solid(4 * 4 * 3);
        for (int i = 1; i <= 200; ++i) {
            std::fill(solid.begin(), solid.end(), static_cast<uint8_t>(i));
            surface.PresentFrame(0, 0, 4, 4, 12, solid.data());
        }
    });
    player.join();
    driver.Pump();
    EXPECT_EQ(surface.FramesPresented(), 200u);
    EXPECT_EQ(At(3, 3), 0xC8C8C8u);

    const uint8_t few[6] = {1, 2, 3, 4, 5, 6};
    surface.PresentFrame(0, 0, 2, 1, 5, few);          // a row longer than the stride
    surface.PresentFrame(0, 0, 0, 1, 6, few);          // no width
    surface.PresentFrame(0, 0, 2, 1, 6, nullptr);      // no pixels
    surface.PresentFrame(0, 0, 20000, 1, 60000, few);  // too wide
    EXPECT_EQ(surface.FramesPresented(), 200u);
    driver.Pump();
    EXPECT_EQ(At(3, 3), 0xC8C8C8u);
    surface.ClearFrame();
    driver.Pump();
    EXPECT_EQ(At(3, 3), 0u);
}

}  // namespace
