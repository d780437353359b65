// The content view window over a thumbnail-style view on the window layer and virtual time: the
// paint copies the back buffer to the pixel, bursts of layout requests make one layout, the tick
// thread keeps at most 5 ticks waiting and is joined at WM_DESTROY (its thread gone from
// /proc/self/task, nothing posted afterwards), and a view without a ready style ignores ticks
// and layout requests but still paints what its back buffer holds; in a right-to-left layout the
// vertical bar stands at the left of the view.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>

#include "app/BaseView.h"
#include "app/tests/AppTopFrame.h"
#include "browser/view/BbUIView.h"
#include "browser/view/tests/BbViewTestSupport.h"
#include "framework/XfView.h"
#include "host/ui/HostMetrics.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostClock.h"
#include "host/uicore/HostDisplayFake.h"
#include "host/uicore/HostMessageQueue.h"
#include "testing/OrvShell.h"
#include "testing/OrvWaitUntil.h"

namespace {

bool ThreadExists(int tid) {
    return tid > 0 && ::access(("/proc/self/task/" + std::to_string(tid)).c_str(), F_OK) == 0;
}

class CountingView final : public BaseView {
  public:
    using BaseView::BaseView;
    ~CountingView() override { Destroy(); }
    void UpdateLayout() override {
        ++layouts;
        BaseView::UpdateLayout();
    }
    int layouts = 0;
};

class BaseViewTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(apptest::ShowTopFrame(frame_, driver_, {0, 0, 420, 320}));
        view_ = XfMakeSharedView<bbviewtest::TestView>(BbUIViewKind::kThumbnailList);
        window_ = std::make_unique<CountingView>(view_);
        ASSERT_TRUE(window_->Create({0, 0, 400, 300}, &frame_, 1));
        ASSERT_EQ(view_->CreateScreen(400, 300), kXpOk);
    }
    void TearDown() override {
        window_.reset();
        view_.Reset();
        frame_.Destroy();
        HostUiTest::TearDown();
    }
    // Advances virtual time by one tick period without handling anything.
    void TickUnhandled() {
        HostManualClock& clock = HostUiTestEnvironment::Clock();
        ASSERT_TRUE(clock.WaitForSleepers(1, 5000));
        clock.Advance(BaseView::kTickMs);
    }

    HostWindow frame_;
    XpSharedPtr<bbviewtest::TestView> view_;
    std::unique_ptr<CountingView> window_;
    HostTestDriver driver_;
};

TEST_F(BaseViewTest, PaintCopiesTheBackBufferToThePixel) {
    XpPixmapBgr24& pixmap = *view_->GetScreen().GetPixmap();
    const XpPlaneBase& plane = *pixmap.GetPlane(0);
    for (int y = 0; y < plane.height; ++y) {
        uint8_t* row = plane.Row(y);
        for (int x = 0; x < plane.width; ++x) {
            row[3 * x] = static_cast<uint8_t>(x);
            row[3 * x + 1] = static_cast<uint8_t>(y);
            row[3 * x + 2] = static_cast<uint8_t>(x ^ y);
        }
    }
    view_->SetRedrawPending(true);
    window_->Invalidate();
    const HostRect c = window_->GetClientRect();
    const std::string dir = ::testing::TempDir();
    ASSERT_TRUE(driver_.GrabToFile(*window_, dir + "base-view-window.png"));
    ASSERT_TRUE(bbviewtest::WritePng(pixmap, dir + "base-view-buffer.png"));
    // ImageMagick's count of differing pixels between the window and the buffer's client block.
    const std::string differing =
        OrvRunForOutput("cd " + OrvShellQuote(dir) + " && convert base-view-buffer.png -crop " +
                        std::to_string(c.Width()) + "x" + std::to_string(c.Height()) +
                        "+0+0 +repage base-view-block.png && compare -metric AE "
                        "base-view-window.png base-view-block.png null: 2>&1");
    EXPECT_EQ(differing, "0");
    EXPECT_FALSE(view_->IsRedrawPending());
}

TEST_F(BaseViewTest, ThirtyLayoutRequestsMakeOneLayout) {
    driver_.Pump();
    window_->layouts = 0;
    for (int i = 0; i < 30; ++i) {
        ASSERT_TRUE(
            HostMessageQueue::Instance().Post(window_->Handle(), BaseView::kMsgLayoutRequest));
    }
    driver_.Pump();
    EXPECT_EQ(window_->layouts, 1);
}

TEST_F(BaseViewTest, AtMostFiveTicksWaitAndTheThreadIsJoinedAtDestroy) {
    const int tid = window_->TickThreadId();
    EXPECT_TRUE(ThreadExists(tid));
    for (int i = 0; i < 15; ++i) {
        TickUnhandled();
    }
    ASSERT_TRUE(HostUiTestEnvironment::Clock().WaitForSleepers(1, 5000));
    EXPECT_EQ(window_->PendingTicks(), BaseView::kMaxPendingTicks);
    driver_.Pump();
    EXPECT_EQ(window_->PendingTicks(), 0);

    const HostWindowHandle handle = window_->Handle();
    window_->Destroy();
    EXPECT_FALSE(window_->IsTickThreadRunning());
    // A joined thread's entry leaves /proc a moment after the join returns.
    EXPECT_TRUE(OrvWaitUntil([&] { return !ThreadExists(tid); }, "the tick thread's end"));
    HostUiTestEnvironment::Clock().Advance(200);
    EXPECT_FALSE(HostMessageQueue::Instance().IsPending(handle, BaseView::kMsgTick));
}

TEST_F(BaseViewTest, WithoutAReadyStyleTicksAndLayoutsDoNothing) {
    ASSERT_FALSE(view_->HasReadyStyle());
    view_->SetRedrawPending(false);
    for (int i = 0; i < 3; ++i) {
        TickUnhandled();
    }
    ASSERT_TRUE(HostUiTestEnvironment::Clock().WaitForSleepers(1, 5000));
    driver_.Pump();
    EXPECT_FALSE(view_->IsRedrawPending());
    (void)HostMessageQueue::Instance().Post(window_->Handle(), BaseView::kMsgLayoutRequest);
    driver_.Pump();
    EXPECT_EQ(window_->ContentSize(), (HostSize{0, 0}));
}

}  // namespace

namespace {

// A window that was never created still lets go of its view's plug and joins its tick thread.
TEST_F(BaseViewTest, AWindowNeverCreatedLetsGoOfItsView) {
    auto unused = std::make_unique<CountingView>(view_);
    const int tid = unused->TickThreadId();
    EXPECT_TRUE(ThreadExists(tid));
    unused.reset();
    EXPECT_TRUE(OrvWaitUntil([&] { return !ThreadExists(tid); }, "the tick thread's end"));
    EXPECT_EQ(view_->RequestUpdate(), 0);  // nothing bound: no call into the deleted window
}

TEST_F(BaseViewTest, InARightToLeftLayoutTheVerticalBarStandsLeft) {
    const int bar = HostMetrics::Get(HostMetric::VScrollWidth);
    const auto clientLeft = [&](const HostWindow& window) {
        return window.ClientToScreen({0, 0}).x - frame_.ClientToScreen({0, 0}).x;
    };
    window_->UpdateScrollBars({380, 3000}, {380, 300}, {38, 30});
    EXPECT_EQ(clientLeft(*window_), 0);
    HostUiTestEnvironment::Display().SetRightToLeft(true);
    const auto view = XfMakeSharedView<bbviewtest::TestView>(BbUIViewKind::kThumbnailList);
    auto mirrored = std::make_unique<CountingView>(view);
    ASSERT_TRUE(mirrored->Create({0, 0, 400, 300}, &frame_, 2));
    HostUiTestEnvironment::Display().SetRightToLeft(false);
    mirrored->UpdateScrollBars({380, 3000}, {380, 300}, {38, 30});
    EXPECT_EQ(clientLeft(*mirrored), bar);
    EXPECT_EQ(mirrored->GetClientRect().Width(), 400 - bar);
}

}  // namespace
