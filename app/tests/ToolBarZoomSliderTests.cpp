// The main frame's zoom bar on the real application, a contents browser in thumbnails (a zoomable
// arrangement) and the queue's virtual clock: the slider's positions and ratios both ways as the
// documented formulas give them; the slider over the bar's middle buttons, as high as its thumb
// and four pixels, centred; a drag by the pointer through the middle reading exactly 1.0; ten
// moves 20 ms apart applying at most one ratio per 50 ms without telling the bar back; and the
// browser's zoom and the cells of its view following the applied ratio.
#include "app/ToolBarZoomSlider.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/tests/AppContentsBrowser.h"
#include "app/tests/AppTopFrame.h"
#include "browser/view/BbUIObject.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostResourceLibrary.h"
#include "testing/FfTestApplication.h"

namespace zoombartest {

// The zoom bar counting what it is told.
class CountingZoomBar final : public ToolBarZoomSlider {
  public:
    void OnZoomChanged(double zoom) override {
        ++told;
        ToolBarZoomSlider::OnZoomChanged(zoom);
    }
    int told = 0;
};

// Every ratio the controller tells an observer.
class Recorder final : public IZoomObserver {
  public:
    void OnZoomChanged(double zoom) override { seen.push_back(zoom); }
    std::vector<double> seen;
};

TEST(ToolBarZoomSliderMapping, PositionsAndRatiosMapBothWays) {
    const struct {
        int position;
        double ratio;
    } forth[] = {{0, 0.5},     {250, 0.75}, {499, 0.999}, {500, 1.0},
                 {501, 1.006}, {750, 2.5},  {1000, 4.0}};
    for (const auto& c : forth) {
        EXPECT_DOUBLE_EQ(ToolBarZoomSlider::RatioOfPosition(c.position), c.ratio) << c.position;
    }
    const struct {
        double ratio;
        int position;
    } back[] = {{0.5, 0},
                {0.75, 250},
                {1.0, 500},
                {2.5, 750},
                {4.0, 1000},
                // Truncated toward zero, not rounded.
                {0.7499, 249},
                {1.0059, 500}};
    for (const auto& c : back) {
        EXPECT_EQ(ToolBarZoomSlider::PositionOfRatio(c.ratio), c.position) << c.ratio;
    }
}

class ToolBarZoomSliderTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_NE(app_.Create(), nullptr);
        contents_ = XpMakeShared<BbContentsVector>();
        for (int i = 1; i <= 12; ++i) {
            XpSharedPtr<BbContents> c = XpMakeShared<BbContentsItem>(
                XpStringT(u"item"), XpSharedPtr<BbContents>(),
                XpStringA(("/p/IMG_" + std::to_string(i) + ".JPG").c_str()).ToWide());
            c->SetContentId(i);
            contents_->push_back(c);
        }
        ASSERT_TRUE(browser_.Make(contents_));
        zoom_.SetBrowser(browser_.Browser());
        ASSERT_TRUE(apptest::ShowTopFrame(frame_, driver_, {0, 0, 600, 80}));
        const HostToolBarResource* resource =
            HostApplication::Instance()->Resources().ToolBar(kToolBarZoom);
        ASSERT_NE(resource, nullptr);
        ASSERT_TRUE(bar_.CreateBar(frame_, 0xE800));
        bar_.LoadResource(*resource);
        zoom_.AddObserver(&bar_);
        zoom_.AddObserver(&recorder_);
        ASSERT_TRUE(bar_.LoadButtonImages(238, 1, 5, 6, nullptr, 0));
        bar_.Move({0, 0, 600, bar_.PreferredHeight(600)});
        driver_.Pump();
    }
    void TearDown() override {
        zoom_.RemoveObserver(&recorder_);
        zoom_.RemoveObserver(&bar_);
        bar_.Destroy();
        frame_.Destroy();
        HostUiTest::TearDown();
    }
    // The slider's client point of a position on its span.
    HostPoint PointOf(int position) {
        SfNonFocusSliderCtrl& s = bar_.Slider();
        const HostRect thumb = s.GetThumbRect();
        const HostRect channel = s.GetChannelRect();
        const int w = thumb.Width();
        const int left = channel.left + w / 2;
        const int right = channel.right - (w + 1) / 2;
        return {left + (right - left) * position / ToolBarZoomSlider::kPositionMax,
                (thumb.top + thumb.bottom) / 2};
    }

    FfTestApplication app_;
    XpSharedPtr<BbContentsVector> contents_;
    apptest::ContentsBrowser browser_;
    ZoomController zoom_;
    HostWindow frame_;
    CountingZoomBar bar_;
    Recorder recorder_;
    HostTestDriver driver_;
};

TEST_F(ToolBarZoomSliderTest, TheSliderCoversTheMiddleButtonsCentredAndFollowsTheController) {
    SfNonFocusSliderCtrl& slider = bar_.Slider();
    ASSERT_TRUE(slider.IsCreated());
    EXPECT_EQ(slider.GetControlId(), ToolBarZoomSlider::kIdSlider);
    EXPECT_EQ(slider.GetRangeMin(), 0);
    EXPECT_EQ(slider.GetRangeMax(), 1000);
    const HostRect first = bar_.GetItemRect(1);
    const HostRect last = bar_.GetItemRect(3);
    const HostRect r = slider.GetWindowRect();
    const HostPoint at = bar_.ScreenToClient({r.left, r.top});
    EXPECT_EQ(at.x, first.left);
    EXPECT_EQ(at.x + r.Width(), last.right);
    EXPECT_EQ(r.Height(), slider.GetThumbRect().Height() + 4);
    EXPECT_EQ(at.y, first.top + (first.Height() - r.Height()) / 2);
    // Zoom out and in stay outside it.
    EXPECT_LE(bar_.GetItemRect(0).right, at.x);
    EXPECT_GE(bar_.GetItemRect(4).left, at.x + r.Width());

    // The controller's changes reach the slider; the thumbnails are zoomable, the folder list
    // of another arrangement would not be.
    zoom_.SetZoom(2.5, nullptr, false);
    driver_.Pump();
    EXPECT_EQ(slider.GetPos(), 750);
    EXPECT_TRUE(slider.IsEnabled());
    zoom_.SetBrowser(XpSharedPtr<BbBrowser>());
    bar_.SyncWithZoomController();
    EXPECT_FALSE(slider.IsEnabled());
}

TEST_F(ToolBarZoomSliderTest, ADragThroughTheMiddleReadsOneAndAppliesAtMostEvery50Ms) {
    SfNonFocusSliderCtrl& slider = bar_.Slider();
    zoom_.SetZoom(0.5, nullptr, true);
    driver_.Pump();
    ASSERT_EQ(slider.GetPos(), 0);
    const int toldBefore = bar_.told;
    recorder_.seen.clear();

    // Press on the thumb, then ten moves 20 ms apart from 480 to 520.
    driver_.Press(slider, HostMouseButton::Left, PointOf(0), HostModifiers::kLeftButton);
    for (int i = 0; i < 10; ++i) {
        const int position = 480 + i * 40 / 9;
        driver_.Move(slider, PointOf(position), HostModifiers::kLeftButton);
        EXPECT_EQ(slider.GetPos(), 500) << position;
        driver_.AdvanceTime(20);
    }
    driver_.AdvanceTime(ToolBarZoomSlider::kApplyDelayMs);
    EXPECT_FALSE(bar_.IsApplyPending());
    // 200 ms of moves: at most one ratio per 50 ms, all of them exactly 1.0.
    ASSERT_FALSE(recorder_.seen.empty());
    EXPECT_LE(recorder_.seen.size(), 5u);
    for (const double ratio : recorder_.seen) {
        EXPECT_EQ(ratio, 1.0);
    }
    EXPECT_EQ(bar_.told, toldBefore) << "the bar is not told its own change";
    EXPECT_EQ(zoom_.GetZoom(), 1.0);
    EXPECT_EQ(browser_.Browser()->GetZoom(), 1.0);

    // Out of the catch the ratio follows the thumb; the cells of the browser's view grow.
    const XpSharedPtr<BbUIView> view = browser_.Browser()->GetView();
    const auto cellWidth = [&] {
        XpRect content;
        XpRect scroll;
        const XpRect window(0, 0, 800, 600);
        view->Arrange(window, window, content, scroll, nullptr);
        const XpSharedPtr<BbUIObject> cell = view->FindContentsObject((*contents_)[0]);
        return cell ? cell->GetRect().GetWidth() : -1;
    };
    const int normal = cellWidth();
    driver_.Move(slider, PointOf(750), HostModifiers::kLeftButton);
    driver_.Release(slider, HostMouseButton::Left, PointOf(750));
    driver_.AdvanceTime(ToolBarZoomSlider::kApplyDelayMs);
    const double applied = ToolBarZoomSlider::RatioOfPosition(slider.GetPos());
    EXPECT_GT(applied, 2.0);
    EXPECT_EQ(zoom_.GetZoom(), applied);
    EXPECT_EQ(browser_.Browser()->GetZoom(), applied);
    EXPECT_GT(cellWidth(), normal * 2);
    EXPECT_EQ(bar_.told, toldBefore);
}

TEST_F(ToolBarZoomSliderTest, ThePendingTimerStopsWithTheBar) {
    SfNonFocusSliderCtrl& slider = bar_.Slider();
    recorder_.seen.clear();
    driver_.Press(slider, HostMouseButton::Left, PointOf(800), HostModifiers::kLeftButton);
    driver_.Release(slider, HostMouseButton::Left, PointOf(800));
    EXPECT_TRUE(bar_.IsApplyPending());
    bar_.Destroy();
    EXPECT_FALSE(bar_.IsApplyPending());
    driver_.AdvanceTime(ToolBarZoomSlider::kApplyDelayMs * 2);
    EXPECT_TRUE(recorder_.seen.empty());
    EXPECT_EQ(zoom_.GetZoom(), 1.0);
}

}  // namespace zoombartest
