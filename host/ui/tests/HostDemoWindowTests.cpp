// The scrolling demo window, driven in virtual time: its tick thread keeps at most five ticks
// waiting while the UI thread is busy, thirty layout requests make one layout, the painted
// client area is the back buffer pixel for pixel, and no tick is posted once it is gone.
#include "host/ui/demo/HostDemoWindow.h"

#include <gtest/gtest.h>

#include <QImage>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostClock.h"
#include "host/uicore/HostMessageQueue.h"

namespace {

constexpr uint32_t kRealWaitMs = 20000;

class HostDemoWindowTest : public HostUiTest {
  protected:
    HostTestDriver driver;
    HostManualClock& clock = HostUiTestEnvironment::Clock();

    // One period of the tick thread: it sleeps in the clock, the clock moves, it posts.
    void OneTickPeriod() {
        ASSERT_TRUE(clock.WaitForSleepers(1, kRealWaitMs));
        clock.Advance(33);
    }
};

TEST_F(HostDemoWindowTest, TheTickThreadKeepsAtMostFiveTicksWaiting) {
    HostDemoWindow window;
    ASSERT_TRUE(window.CreateTopLevel({0, 0, 640, 480}));
    driver.Show(window);
    // The thread looks for the handle every 200 ms until the window exists.
    ASSERT_TRUE(clock.WaitForSleepers(1, kRealWaitMs));
    clock.Advance(200);
    // The UI thread does not pump: twenty periods leave five ticks waiting.
    for (int i = 0; i < 20; ++i) {
        OneTickPeriod();
    }
    ASSERT_TRUE(clock.WaitForSleepers(1, kRealWaitMs));
    EXPECT_EQ(window.PendingTicks(), 5);
    const int before = window.Ticks();
    driver.Pump();
    EXPECT_EQ(window.Ticks() - before, 5);
    EXPECT_EQ(window.PendingTicks(), 0);
    // Afterwards ticks flow again, one per period.
    OneTickPeriod();
    ASSERT_TRUE(driver.PumpUntil([&] { return window.Ticks() == before + 6; }));
    window.StopTicks();
}

TEST_F(HostDemoWindowTest, ThirtyLayoutRequestsMakeOneLayout) {
    HostDemoWindow window;
    ASSERT_TRUE(window.CreateTopLevel({0, 0, 640, 480}));
    driver.Show(window);
    const int before = window.Layouts();
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(
            HostMessageQueue::Instance().Post(window.Handle(), HostDemoWindow::kMsgLayoutRequest));
    }
    driver.Pump();
    EXPECT_EQ(window.Layouts(), before + 1);
    window.StopTicks();
}

TEST_F(HostDemoWindowTest, TheGrabbedClientAreaIsTheBackBufferPixelForPixel) {
    HostDemoWindow window;
    ASSERT_TRUE(window.CreateTopLevel({0, 0, 640, 480}));
    driver.Show(window);
    driver.Wheel(window, {100, 100}, -2);  // scrolled, so that the frame is not the first one
    const QImage grab = driver.Grab(window).convertToFormat(QImage::Format_RGB888);
    const XpPixmapBgr24& buffer = window.BackBuffer();
    ASSERT_EQ(grab.width(), window.GetClientRect().Width());
    ASSERT_EQ(grab.height(), window.GetClientRect().Height());
    ASSERT_GE(buffer.GetWidth(), grab.width());
    ASSERT_GE(buffer.GetHeight(), grab.height());
    int differing = 0;
    for (int y = 0; y < grab.height(); ++y) {
        const uint8_t* g = grab.constScanLine(y);
        const uint8_t* b = buffer.GetPlane(0)->Row(y);
        for (int x = 0; x < grab.width(); ++x) {
            // RGB888 against the buffer's blue, green, red.
            if (g[3 * x] != b[3 * x + 2] || g[3 * x + 1] != b[3 * x + 1] ||
                g[3 * x + 2] != b[3 * x]) {
                ++differing;
            }
        }
    }
    EXPECT_EQ(differing, 0);
    // The mark in the corner has its colour (0x00BBGGRR).
    const QRgb mark = grab.pixel(5, 5);
    EXPECT_EQ(qRed(mark), 0x33);
    EXPECT_EQ(qGreen(mark), 0x66);
    EXPECT_EQ(qBlue(mark), 0xCC);
    window.StopTicks();
}

TEST_F(HostDemoWindowTest, NoTickReachesTheWindowOnceItIsGone) {
    HostDemoWindow window;
    ASSERT_TRUE(window.CreateTopLevel({0, 0, 320, 240}));
    const HostWindowHandle handle = window.Handle();
    ASSERT_TRUE(clock.WaitForSleepers(1, kRealWaitMs));
    clock.Advance(200);
    OneTickPeriod();
    ASSERT_TRUE(clock.WaitForSleepers(1, kRealWaitMs));
    EXPECT_TRUE(HostMessageQueue::Instance().IsPending(handle, HostDemoWindow::kMsgTick));
    window.Destroy();
    EXPECT_FALSE(HostMessageQueue::Instance().IsPending(handle, HostDemoWindow::kMsgTick));
    EXPECT_FALSE(HostMessageQueue::Instance().Post(handle, HostDemoWindow::kMsgTick));
    window.StopTicks();
}

}  // namespace
