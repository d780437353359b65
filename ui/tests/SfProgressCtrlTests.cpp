// The progress bar on virtual time: a show and a hide within the show delay never show it, a
// show before a pending hide keeps it shown throughout, the glide's steps and its backward move,
// the first target read from the bar, and the drawn marquee's blocks in grabbed pixels, moving
// right and wrapping at the end.
#include "ui/SfProgressCtrl.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <vector>

#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"

namespace {

class BarHost final : public HostWindow {};

class SfProgressCtrlTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        HostCreateParams p;
        p.rect = {100, 100, 340, 160};
        p.style = HostStyle::kCaption | HostStyle::kSysMenu;
        p.text = u"bar";
        ASSERT_TRUE(host_.Create(p));
        driver_.Show(host_);
    }
    bool MakeBar(bool visible, HostRect rect = {10, 10, 210, 28}) {
        HostCreateParams p;
        p.parent = &host_;
        p.rect = rect;
        p.style = HostStyle::kChild | (visible ? HostStyle::kVisible : 0);
        if (!bar_.Create(p)) {
            return false;
        }
        bar_.SetRange(0, 1000);
        return true;
    }
    int Shown() { return static_cast<HostProgressCtrl&>(bar_).GetPos(); }

    HostTestDriver driver_;
    BarHost host_;
    SfProgressCtrl bar_;
};

TEST_F(SfProgressCtrlTest, AShowWithinTheShowDelayThatIsTakenBackNeverShows) {
    ASSERT_TRUE(MakeBar(false));
    bar_.SetShowHideDelays(500, 0);
    bar_.ShowWindow(HostShow::Show);
    for (int i = 0; i < 8; ++i) {
        driver_.AdvanceTime(50);
        EXPECT_FALSE(bar_.IsVisible()) << i;
    }
    bar_.ShowWindow(HostShow::Hide);
    for (int i = 0; i < 12; ++i) {
        driver_.AdvanceTime(50);
        EXPECT_FALSE(bar_.IsVisible()) << i;
    }
    // Left alone, a show comes after the delay.
    bar_.ShowWindow(HostShow::Show);
    driver_.AdvanceTime(499);
    EXPECT_FALSE(bar_.IsVisible());
    driver_.AdvanceTime(1);
    EXPECT_TRUE(bar_.IsVisible());
}

TEST_F(SfProgressCtrlTest, AShowBeforeThePendingHideKeepsTheBarShown) {
    ASSERT_TRUE(MakeBar(true));
    bar_.SetShowHideDelays(0, 300);
    bar_.ShowWindow(HostShow::Hide);
    driver_.AdvanceTime(200);
    EXPECT_TRUE(bar_.IsVisible());
    bar_.ShowWindow(HostShow::Show);
    for (int i = 0; i < 10; ++i) {
        driver_.AdvanceTime(50);
        EXPECT_TRUE(bar_.IsVisible()) << i;
    }
    bar_.ShowWindow(HostShow::Hide);
    driver_.AdvanceTime(300);
    EXPECT_FALSE(bar_.IsVisible());
}

TEST_F(SfProgressCtrlTest, TheGlideStepsForwardAndLandsBackwardAtTheFirstTick) {
    ASSERT_TRUE(MakeBar(true));
    static_cast<HostProgressCtrl&>(bar_).SetPos(250);
    // The first previous value is the bar's own position.
    EXPECT_EQ(bar_.SetPos(500), 250);
    EXPECT_EQ(bar_.GetPos(), 500);
    EXPECT_EQ(Shown(), 250);
    // 200 ms in 5 steps of 50 every 40 ms.
    std::vector<int> seen;
    for (int i = 0; i < 6; ++i) {
        driver_.AdvanceTime(40);
        seen.push_back(Shown());
    }
    EXPECT_EQ(seen, (std::vector<int>{300, 350, 400, 450, 500, 500}));

    // The same target again starts nothing.
    EXPECT_EQ(bar_.SetPos(500), 500);
    driver_.AdvanceTime(40);
    EXPECT_EQ(Shown(), 500);

    EXPECT_EQ(bar_.SetPos(100), 500);
    EXPECT_EQ(Shown(), 500);
    driver_.AdvanceTime(40);
    EXPECT_EQ(Shown(), 100);

    // Without the glide, or hidden, the bar moves at once; clamping keeps the range.
    bar_.SetSmoothAnimation(false, 200, 5);
    EXPECT_EQ(bar_.SetPosClamped(5000), 100);
    EXPECT_EQ(Shown(), 1000);
    EXPECT_EQ(bar_.GetPos(), 1000);
}

// The columns of a row that show the highlight colour, relative to `left`.
std::vector<int> HighlightColumns(const QImage& image, int left, int width, int y) {
    const XpColorRef c = HostSysColors::Get(HostSysColor::Highlight);
    const QColor highlight(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
    std::vector<int> columns;
    for (int x = 0; x < width; ++x) {
        if (image.pixelColor(left + x, y) == highlight) {
            columns.push_back(x);
        }
    }
    return columns;
}

// The columns that five blocks at slots phase..phase+4 cover, by the drawing rule.
std::vector<int> ExpectedColumns(int phase, int width, int height) {
    const int s = (2 * height - 4) / 3 + 2;
    const int n = (width + s - 1) / s;
    std::vector<bool> on(static_cast<size_t>(width), false);
    for (int i = 0; i < 5; ++i) {
        int k = phase + i;
        if (k >= n) {
            k -= n;
        }
        for (int x = s * k + 1; x < s * k + s - 1; ++x) {
            if (x >= 0 && x < width) {
                on[static_cast<size_t>(x)] = true;
            }
        }
    }
    std::vector<int> columns;
    for (int x = 0; x < width; ++x) {
        if (on[static_cast<size_t>(x)]) {
            columns.push_back(x);
        }
    }
    return columns;
}

TEST_F(SfProgressCtrlTest, TheDrawnMarqueeSlidesInFromTheLeftAndWraps) {
    const int width = 200;
    const int height = 18;
    ASSERT_TRUE(MakeBar(true, {10, 10, 10 + width, 10 + height}));
    const int s = (2 * height - 4) / 3 + 2;  // 12
    const int n = (width + s - 1) / s;       // 17
    bar_.SetMarquee(true, 30);
    ASSERT_TRUE(bar_.IsMarqueeRunning());
    EXPECT_EQ(bar_.MarqueePhase(), -5);
    driver_.Pump();
    EXPECT_TRUE(HighlightColumns(driver_.Grab(host_), 10, width, 10 + height / 2).empty());

    struct Step {
        int ticks;  // marquee ticks before the look
        int phase;
    } const steps[] = {{3, -2}, {2, 0}, {4, 4}, {n - 6, n - 2}, {2, 0}};
    for (const Step& step : steps) {
        for (int i = 0; i < step.ticks; ++i) {
            driver_.AdvanceTime(30);
        }
        ASSERT_EQ(bar_.MarqueePhase(), step.phase);
        const QImage image = driver_.Grab(host_);
        EXPECT_EQ(HighlightColumns(image, 10, width, 10 + height / 2),
                  ExpectedColumns(step.phase, width, height))
            << "phase " << step.phase;
    }
    // Off again: the blocks stop.
    bar_.SetMarquee(false, 30);
    driver_.AdvanceTime(300);
    EXPECT_EQ(bar_.MarqueePhase(), 0);
    EXPECT_FALSE(bar_.IsMarqueeRunning());
}

}  // namespace
