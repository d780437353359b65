// The content view window's input: dragging a zoomed picture (with the four-way cursor) by the
// cursor's movement divided by the zoom and never past the picture, a fitted picture that does
// not drag, the wheel (Ctrl: nothing, Shift: as plain, a slide show: previous and next), the close
// request of a double click and Esc, and the slide-show menu's commands passed to the viewer.
#include <gtest/gtest.h>

#include "host/ui/HostCursor.h"
#include "host/ui/HostResourceIds.h"
#include "host/uicore/HostKeys.h"
#include "host/uicore/HostMessageQueue.h"
#include "viewer/ui/tests/ContentViewWindowTestSupport.h"

namespace {

using namespace content_view_test;

// Drives the window with simulated mouse, wheel, key and menu input and checks the result in two
// places: the painter's visible rectangle and scroll position for movement, and the recorded calls
// of the viewer target for commands. Close requests are counted by a small frame window attached
// as the viewer. Tests that attach a local object to the fixture detach it again before it goes
// out of scope.
TEST_F(ContentViewTest, ADragAtZoomTwoMovesByTheCursorOverTheZoomAndStopsAtThePicture) {
    ContentViewWindowPainter& painter = ShowStill(SolidPixmap(400, 300), 4000, 3000, kModeZoom);
    painter.SetZoom(2.0);
    window_.Relayout(true);
    const XpRect before = painter.GetVisibleRect();
    driver_.Press(window_, HostMouseButton::Left, {400, 250});
    ASSERT_TRUE(window_.IsDragging());
    driver_.Move(window_, {300, 150}, HostModifiers::kLeftButton);
    const XpRect after = painter.GetVisibleRect();
    // The cursor went 100 left and 100 up, so at zoom 2 the visible part moves 100 / 2 = 50
    // picture pixels right and down.
    EXPECT_EQ(after.left - before.left, 50);
    EXPECT_EQ(after.top - before.top, 50);
    EXPECT_EQ(after.GetWidth(), before.GetWidth());
    EXPECT_EQ(HostCursor::Current().Shape(), HostCursorShape::SizeAll);
    // Far beyond the picture's bottom-right corner: the view stops at its edges.
    for (int i = 0; i < 20; ++i) {
        // One drag goes on through both loops, with no release between. The last step here is at
        // -9900, which is 10200 from the cursor's 300 and worth 5100 picture pixels at zoom 2,
        // more than the picture's 4000.
        driver_.Move(window_, {-400 - 500 * i, -400 - 500 * i}, HostModifiers::kLeftButton);
    }
    EXPECT_EQ(painter.GetVisibleRect().right, 4000);
    EXPECT_EQ(painter.GetVisibleRect().bottom, 3000);
    for (int i = 0; i < 20; ++i) {
        // The way back, from -9900 to 9500, is worth 9700 picture pixels, enough to reach the
        // opposite corner from any position.
        driver_.Move(window_, {500 * i, 500 * i}, HostModifiers::kLeftButton);
    }
    EXPECT_EQ(painter.GetVisibleRect().left, 0);
    EXPECT_EQ(painter.GetVisibleRect().top, 0);
    EXPECT_EQ(window_.GetScrollPosition(), (HostPoint{0, 0}));
    driver_.Release(window_, HostMouseButton::Left, {500, 500});
    EXPECT_FALSE(window_.IsDragging());
}

TEST_F(ContentViewTest, AFittedPictureDoesNotDrag) {
    ContentViewWindowPainter& painter = ShowStill(SolidPixmap(400, 300), 4000, 3000, kModeFit);
    const XpRect before = painter.GetVisibleRect();
    driver_.Press(window_, HostMouseButton::Left, {400, 250});
    driver_.Move(window_, {100, 100}, HostModifiers::kLeftButton);
    driver_.Release(window_, HostMouseButton::Left, {100, 100});
    EXPECT_EQ(painter.GetVisibleRect(), before);
    EXPECT_EQ(window_.GetScrollPosition(), (HostPoint{0, 0}));
    // Outside the display rectangle no drag starts at all.
    driver_.Press(window_, HostMouseButton::Left, {10, 250});
    EXPECT_FALSE(window_.IsDragging());
    driver_.Release(window_, HostMouseButton::Left, {10, 250});
}

TEST_F(ContentViewTest, TheWheelScrollsButNotWithCtrlAndStepsInASlideShow) {
    ShowStill(SolidPixmap(400, 300), 4000, 3000, kModeZoom);
    const HostPoint at{400, 250};
    const HostPoint start = window_.GetScrollPosition();
    // Ctrl comes first, while the position is still the starting one, so any scroll it caused
    // would show.
    driver_.Wheel(window_, at, -1, HostModifiers::kControl);
    EXPECT_EQ(window_.GetScrollPosition(), start);
    driver_.Wheel(window_, at, -1);
    const HostPoint plain = window_.GetScrollPosition();
    EXPECT_NE(plain, start);
    // Back to the start, so that the Shift step can be compared with the plain one: equal steps
    // from the same place must end at the same place.
    window_.ScrollToPosition(start.x, start.y);
    driver_.Wheel(window_, at, -1, HostModifiers::kShift);
    EXPECT_EQ(window_.GetScrollPosition(), plain);
    // Outside a slide show the wheel must not step through the pictures either.
    EXPECT_TRUE(target_.calls.empty());

    FfContentsViewerController controller;
    controller.SetSlideShow(true);
    target_.controller = &controller;
    window_.ScrollToPosition(start.x, start.y);
    // Wheel up is the previous picture, wheel down the next, with Shift or without. The position
    // was reset just before, so the last check also proves that none of the three turns scrolled.
    driver_.Wheel(window_, at, 1);
    driver_.Wheel(window_, at, -1);
    driver_.Wheel(window_, at, -1, HostModifiers::kShift);
    EXPECT_EQ(target_.calls, (std::vector<std::string>{"ShowPrevious", "ShowNext", "ShowNext"}));
    EXPECT_EQ(window_.GetScrollPosition(), start);
    // The controller is a local of this test while the target belongs to the fixture, so the
    // pointer must not outlive it.
    target_.controller = nullptr;
}

// Stands in for the viewer's frame and counts the close requests it receives. It answers them
// itself with 0 and does not hand them to the base class, so the frame stays open and a second
// request can be counted; other messages take the usual path.
class CloseRequestFrame final : public HostWindow {
  public:
    int requests = 0;

  protected:
    intptr_t OnMessage(HostMessage& message) override {
        if (message.id == kMsgContentViewCloseRequest) {
            ++requests;
            return 0;
        }
        return HostWindow::OnMessage(message);
    }
};

TEST_F(ContentViewTest, ADoubleClickAndEscAskTheViewerToCloseAlsoOutsideASlideShow) {
    CloseRequestFrame viewer;
    HostCreateParams p;
    p.rect = {0, 0, 100, 100};
    p.style = HostStyle::kOverlapped;
    ASSERT_TRUE(viewer.Create(p));
    window_.AttachViewer(&viewer, &target_);
    driver_.DoubleClick(window_, HostMouseButton::Left, {50, 50});
    // Messages are pumped until the count is reached, since the request need not have arrived when
    // the driver's call returns.
    ASSERT_TRUE(driver_.PumpUntil([&] { return viewer.requests == 1; }));
    window_.SetFocus();
    driver_.Key(window_, HostKey::Escape);
    ASSERT_TRUE(driver_.PumpUntil([&] { return viewer.requests == 2; }));
    driver_.Key(window_, HostKey::Return);
    // Nothing is expected here, so there is no condition to wait for: the queue is pumped once and
    // the count must still be 2.
    driver_.Pump();
    EXPECT_EQ(viewer.requests, 2);
    // The local frame is about to be destroyed, so the window is first attached to the fixture's
    // own frame again.
    window_.AttachViewer(&frame_, &target_);
    viewer.Destroy();
}

TEST_F(ContentViewTest, TheSlideShowMenusCommandsGoToTheViewer) {
    const uint32_t commands[] = {kCmdSlideShowPlay, kCmdSlideShowPause,       kCmdSlideShowPrevious,
                                 kCmdSlideShowNext, kCmdSlideShowFitToWindow, kCmdSlideShowEnd};
    for (uint32_t id : commands) {
        (void)HostMessageQueue::Instance().Send(window_.Handle(), HostMsg::kCommand,
                                                id | (HostNotify::kMenu << 16));
    }
    // Six commands give five calls: play and pause both arrive as TogglePlay, and fitting to the
    // window makes no call to the target.
    EXPECT_EQ(target_.calls, (std::vector<std::string>{"TogglePlay", "TogglePlay", "ShowPrevious",
                                                       "ShowNext", "EndSlideShow"}));
    // Without a viewer nothing is passed on.
    target_.calls.clear();
    // The target is still there to record, so an empty list shows that the window passed nothing
    // on after being detached.
    window_.AttachViewer(nullptr, nullptr);
    (void)HostMessageQueue::Instance().Send(window_.Handle(), HostMsg::kCommand,
                                            kCmdSlideShowNext | (HostNotify::kMenu << 16));
    EXPECT_TRUE(target_.calls.empty());
}

}  // namespace
