// Frames offscreen (no window manager: no margins): a style change keeps the window's handle,
// children, visibility and client size and answers false for a child; the outer rectangle of
// a client rectangle estimated from the metrics; a resize from the window system reaches
// OnSizing with the sides that moved, and the handler's rectangle is applied at once; the
// active window.
#include <gtest/gtest.h>

#include <QWidget>
#include <QWindow>

#include <vector>

#include "host/ui/HostMetrics.h"
#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"

namespace {

using uitest::RecordingWindow;

class HostWindowFrameTest : public HostUiTest {
  protected:
    HostTestDriver driver;
};

// Keeps its outer width at 100 pixels or more, as the sides that moved allow.
class AtLeast100 final : public RecordingWindow {
  public:
    std::vector<uint32_t> edges;
    std::vector<int> sizes;  // the client widths OnSize saw

  protected:
    void OnSizing(uint32_t moved, HostRect& rect) override {
        edges.push_back(moved);
        if (rect.Width() < 100) {
            if (moved & HostSizingEdge::kLeft) {
                rect.left = rect.right - 100;
            } else {
                rect.right = rect.left + 100;
            }
        }
    }
    void OnSize(HostSizeKind, int cx, int) override { sizes.push_back(cx); }
};

TEST_F(HostWindowFrameTest, AStyleChangeKeepsTheWindowAndItsClientSize) {
    RecordingWindow frame;
    ASSERT_TRUE(frame.CreateTop({100, 100, 500, 400}));
    RecordingWindow child;
    ASSERT_TRUE(child.CreateChild(frame, {0, 0, 50, 50}, 7));
    driver.Show(frame);
    const HostWindowHandle handle = frame.Handle();
    const HostRect client = frame.GetClientRect();
    const uint32_t frameBits = HostStyle::kCaption | HostStyle::kSysMenu | HostStyle::kResizable |
                               HostStyle::kMinimizeBox | HostStyle::kMaximizeBox;
    ASSERT_TRUE(frame.ModifyStyle(frameBits, HostStyle::kPopup));
    driver.Pump();
    EXPECT_EQ(frame.GetStyle() & (frameBits | HostStyle::kPopup), HostStyle::kPopup);
    EXPECT_EQ(frame.Handle(), handle);
    EXPECT_TRUE(frame.IsVisible());
    EXPECT_EQ(frame.GetClientRect(), client);
    EXPECT_EQ(frame.GetDlgItem(7), &child);
    EXPECT_TRUE(frame.OuterWidget()->windowFlags() & Qt::FramelessWindowHint);
    // The popup is sized freely, as full screen wants.
    frame.Move({0, 0, 1920, 1080});
    EXPECT_EQ(frame.GetWindowRect(), (HostRect{0, 0, 1920, 1080}));

    ASSERT_TRUE(frame.ModifyStyle(HostStyle::kPopup, frameBits));
    driver.Pump();
    EXPECT_EQ(frame.GetStyle() & (frameBits | HostStyle::kPopup), frameBits);
    EXPECT_FALSE(frame.OuterWidget()->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(frame.IsVisible());
    // Style bits that are not the frame's stay.
    ASSERT_TRUE(frame.ModifyStyle(HostStyle::kChild, 0));
    EXPECT_FALSE(frame.GetStyle() & HostStyle::kChild);
    EXPECT_FALSE(child.ModifyStyle(HostStyle::kCaption, 0));
    frame.Destroy();
}

TEST_F(HostWindowFrameTest, WithoutReportedMarginsTheOuterRectangleIsEstimatedFromTheMetrics) {
    HostMetrics::Override(HostMetric::CaptionHeight, 20);
    HostMetrics::Override(HostMetric::FrameWidth, 4);
    HostMetrics::Override(HostMetric::BorderWidth, 1);
    const HostRect client{100, 100, 400, 300};
    // A kind of frame no window of this program has shown (offscreen windows report theirs).
    EXPECT_EQ(HostWindow::AdjustWindowRect(client, HostStyle::kResizable | HostStyle::kToolWindow),
              (HostRect{96, 96, 404, 304}));
    EXPECT_EQ(HostWindow::AdjustWindowRect(client, HostStyle::kPopup), client);
    HostMetrics::ClearOverrides();
}

TEST_F(HostWindowFrameTest, ReportedMarginsGiveTheOuterRectangleOfAShownFrame) {
    RecordingWindow window;
    ASSERT_TRUE(window.CreateTop({100, 100, 500, 400}));
    driver.Show(window);
    const HostRect outer = window.GetWindowRect();
    const HostPoint origin = window.ClientToScreen({0, 0});
    const HostRect client = window.GetClientRect();
    EXPECT_EQ(HostWindow::AdjustWindowRect(
                  {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom},
                  HostStyle::kOverlapped),
              outer);
}

TEST_F(HostWindowFrameTest, AResizeFromTheWindowSystemGoesThroughOnSizing) {
    AtLeast100 window;
    ASSERT_TRUE(window.CreateTop({100, 100, 400, 300}));
    driver.Show(window);
    window.sizes.clear();
    // The program's own resizes are not the user's.
    window.Move({100, 100, 300, 300});
    driver.Pump();
    EXPECT_TRUE(window.edges.empty());
    // The window system narrows it from the right: the rule widens it again before OnSize.
    window.OuterWidget()->windowHandle()->resize(80, 300);
    EXPECT_TRUE(driver.PumpUntil([&] { return !window.edges.empty(); }));
    driver.Pump();
    ASSERT_FALSE(window.edges.empty());
    EXPECT_TRUE(window.edges.front() & HostSizingEdge::kRight);
    EXPECT_FALSE(window.edges.front() & HostSizingEdge::kLeft);
    const int frame = window.GetWindowRect().Width() - window.GetClientRect().Width();
    EXPECT_EQ(window.GetWindowRect().Width(), 100);
    ASSERT_FALSE(window.sizes.empty());
    EXPECT_EQ(window.sizes.back(), 100 - frame);
    for (const int cx : window.sizes) {
        EXPECT_GE(cx, 100 - frame) << "OnSize saw the size before the rule";
    }
    window.Destroy();
}

TEST_F(HostWindowFrameTest, TheActiveWindowIsTheOneActivated) {
    RecordingWindow first;
    RecordingWindow second;
    ASSERT_TRUE(first.CreateTop({0, 0, 200, 200}));
    ASSERT_TRUE(second.CreateTop({300, 0, 500, 200}));
    driver.Show(first);
    driver.Show(second);
    driver.Activate(first);
    EXPECT_EQ(HostWindow::GetActiveWindow(), &first);
    driver.Activate(second);
    EXPECT_EQ(HostWindow::GetActiveWindow(), &second);
}

}  // namespace
