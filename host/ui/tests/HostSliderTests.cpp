// Sliders on the offscreen platform: each scroll heard by the parent and then by the slider
// itself, the thumb and channel rectangles as the slider paints them (a fixed thumb length
// too), the slider's own painting in place of Qt's and marks after it, a press that the
// parent's pre-translation takes before the slider sees it, the keys' and the wheel's direction and
// the sides the ticks stand on.
#include <gtest/gtest.h>

#include <QImage>

#include <string>
#include <vector>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostControls.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"

namespace {

// A parent that writes down the scrolls it hears and may take presses first.
class SliderParent final : public HostWindow {
  public:
    // Both windows write here: Place points the slider's log at this vector, so the order of the
    // entries is the order of the calls across parent and slider.
    std::vector<std::string> log;
    bool takePresses = false;

  protected:
    // Which handler ran is kept as h or v and the scroll code as its number, so one line to the
    // right from 0 is written as "parent h 1 1".
    void OnHScroll(HostScrollCode code, int pos, HostWindow*) override {
        log.push_back("parent h " + std::to_string(static_cast<int>(code)) + " " +
                      std::to_string(pos));
    }
    void OnVScroll(HostScrollCode code, int pos, HostWindow*) override {
        log.push_back("parent v " + std::to_string(static_cast<int>(code)) + " " +
                      std::to_string(pos));
    }
    // Only the press is taken. The moves and the release after it still go on to the slider, which
    // then sees a drag whose start it never heard of.
    bool PreTranslateInput(HostInput& input) override {
        return takePresses && input.kind == HostInput::Kind::MouseDown;
    }
};

class ListeningSlider final : public HostSlider {
  public:
    using HostSlider::HostSlider;
    // Borrowed, not owned. OnReflectedScroll uses it unchecked, so it must be set before the
    // slider can report a scroll.
    std::vector<std::string>* log = nullptr;
    bool paintsItself = false;

  protected:
    void OnReflectedScroll(HostScrollCode code, int pos) override {
        log->push_back("slider " + std::to_string(static_cast<int>(code)) + " " +
                       std::to_string(pos));
    }
    // The result decides who paints: true leaves out Qt's slider, false lets it paint as usual.
    // The magenta covers the whole client area, thumb included, so anything Qt painted over it
    // would show.
    bool OnCustomDraw(HostCanvas& canvas) override {
        if (paintsItself) {
            const HostRect r = GetClientRect();
            canvas.FillRect(XpRect(r.left, r.top, r.right, r.bottom), 0xFF00FF);
        }
        return paintsItself;
    }
    // The square covers pixels 0 to 2 each way in the top left corner, so a test can look for it
    // at (1, 1) and has to keep other colour samples away from it.
    void OnPostPaint(HostCanvas& canvas) override {
        canvas.FillRect(XpRect(0, 0, 3, 3), 0x00FF00);  // an end mark
    }
};

class HostSliderTest : public HostUiTest {
  protected:
    // The parent is created without kVisible. Each test places its sliders first and then shows
    // the parent through the driver.
    void SetUp() override {
        HostUiTest::SetUp();
        HostCreateParams p;
        p.rect = {100, 100, 500, 400};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(parent.Create(p));
    }
    // A failed ASSERT_TRUE in here leaves only this helper, not the test that called it. The
    // rectangle is in the parent's client coordinates.
    void Place(ListeningSlider& slider, const HostRect& rect) {
        HostCreateParams p;
        p.parent = &parent;
        p.rect = rect;
        p.controlId = 60;
        p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
        ASSERT_TRUE(slider.Create(p));
        // Set before SetRange, so that the pointer is already valid should a later call lead to a
        // scroll.
        slider.log = &parent.log;
        slider.SetRange(0, 100);
    }

    // Sliders are locals of the test bodies, so this parent, and the log they point into, outlives
    // them.
    SliderParent parent;
    HostTestDriver driver;
};

TEST_F(HostSliderTest, EachScrollIsHeardByTheParentThenByTheSlider) {
    ListeningSlider across;
    ListeningSlider down(HostSlider::kVertical);
    Place(across, {10, 10, 210, 40});
    Place(down, {250, 10, 280, 210});
    driver.Show(parent);
    // The keys are sent to the parent window; the focus picks which of the two sliders acts on
    // them.
    across.SetFocus();
    driver.Key(parent, HostKey::Right);
    down.SetFocus();
    driver.Key(parent, HostKey::End);
    // The whole log is compared, so a second notification for one key would fail as well. Right
    // moves the horizontal slider from 0 to 1, and End takes the vertical one to its maximum of
    // 100, heard through OnVScroll.
    EXPECT_EQ(parent.log, (std::vector<std::string>{"parent h 1 1", "slider 1 1", "parent v 7 100",
                                                    "slider 7 100"}));
}

TEST_F(HostSliderTest, TheThumbAndChannelAreWhereTheSliderPaintsThem) {
    ListeningSlider slider(HostSlider::kFixedLength);
    Place(slider, {10, 10, 210, 50});
    slider.SetThumbLength(14);
    driver.Show(parent);
    const HostRect channel = slider.GetChannelRect();
    HostRect thumb = slider.GetThumbRect();
    EXPECT_EQ(thumb.Height(), 14);
    // At the minimum the left edges of thumb and channel meet, and at the maximum the right edges
    // do. The thumb's left edge therefore travels the channel's width less the 14 pixels of the
    // thumb.
    EXPECT_EQ(thumb.left, channel.left);
    slider.SetPos(100);
    thumb = slider.GetThumbRect();
    EXPECT_EQ(thumb.right, channel.right);
    // The thumb's middle in the grab differs from the ground beside the channel.
    const QImage grab = driver.Grab(slider);
    const int y = (thumb.top + thumb.bottom) / 2;
    EXPECT_NE(grab.pixelColor((thumb.left + thumb.right) / 2, y), grab.pixelColor(2, 2));
}

TEST_F(HostSliderTest, ASliderThatPaintsItselfKeepsQtOffAndMarksComeAfter) {
    for (bool itself : {true, false}) {
        ListeningSlider slider;
        slider.paintsItself = itself;
        Place(slider, {10, 10, 210, 50});
        driver.Show(parent);
        // The paint has to be asked for and pumped through before the grab is examined.
        slider.Invalidate();
        driver.Pump();
        const QImage grab = driver.Grab(slider);
        // The mark is expected in both rounds: OnPostPaint runs even when OnCustomDraw returned
        // true and Qt's painting was left out.
        EXPECT_EQ(grab.pixelColor(1, 1), QColor(0, 255, 0)) << itself;
        const HostRect thumb = slider.GetThumbRect();
        const QColor middle =
            grab.pixelColor((thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2);
        EXPECT_EQ(middle == QColor(255, 0, 255), itself);
        // The next round places a new slider with the same rectangle and control id under the same
        // parent, so this one is taken away first.
        slider.Destroy();
    }
}

TEST_F(HostSliderTest, APressReachesThePreTranslationBeforeTheSlider) {
    ListeningSlider slider;
    Place(slider, {10, 10, 210, 50});
    driver.Show(parent);
    const HostRect thumb = slider.GetThumbRect();
    // The middle of the thumb at position 0, measured once and used in both rounds.
    const HostPoint grip{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    const HostPoint moved{grip.x + 30, grip.y};
    // The order matters. The round with the press taken leaves the position at 0, so the grip
    // still lies on the thumb in the second round. The other way round, the thumb would have moved
    // off and the position would already be above 0.
    for (bool taken : {true, false}) {
        parent.takePresses = taken;
        driver.Press(slider, HostMouseButton::Left, grip, HostModifiers::kLeftButton);
        // In the taken round this move carries a held left button but no press came before it at
        // the slider, and it must not drag the thumb.
        driver.Move(slider, moved, HostModifiers::kLeftButton);
        driver.Release(slider, HostMouseButton::Left, moved);
        EXPECT_EQ(slider.GetPos() > 0, !taken) << taken;
    }
}

TEST_F(HostSliderTest, TheKeysAndTheWheelMoveTheWayTheStyleSays) {
    struct Case {
        // With kDownIsLeft, Down, PageDown and a wheel notch toward the user lower the position,
        // and Up and PageUp raise it. Left and Right keep their direction in either style.
        uint32_t style;
        HostKey key;
        int pos;  // from 50, a line being 1
    } const cases[] = {
        {0, HostKey::Left, 49},
        {0, HostKey::Right, 51},
        {0, HostKey::Down, 51},
        {0, HostKey::Up, 49},
        {0, HostKey::PageDown, 60},  // a page being 10
        {0, HostKey::PageUp, 40},
        {HostSlider::kDownIsLeft, HostKey::Left, 49},
        {HostSlider::kDownIsLeft, HostKey::Right, 51},
        {HostSlider::kDownIsLeft, HostKey::Down, 49},
        {HostSlider::kDownIsLeft, HostKey::Up, 51},
        {HostSlider::kDownIsLeft, HostKey::PageDown, 40},
        {HostSlider::kDownIsLeft, HostKey::PageUp, 60},
        {HostSlider::kVertical | HostSlider::kDownIsLeft, HostKey::Down, 49},
        {HostSlider::kVertical, HostKey::Down, 51},
        // None: a wheel notch toward the user, three lines.
        {0, HostKey::None, 53},
        {HostSlider::kDownIsLeft, HostKey::None, 47},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.style << " key " << static_cast<int>(c.key));
        ListeningSlider slider(c.style);
        Place(slider, {10, 10, 210, 50});
        // Place has already set the range to 0 to 100. Starting in the middle leaves room for a
        // page of 10 either way, 40 or 60, without meeting an end.
        slider.SetPos(50);
        slider.SetPageSize(10);
        driver.Show(parent);
        slider.SetFocus();
        if (c.key == HostKey::None) {
            // One notch of -1 moves three lines: from 50 to 53, or to 47 with kDownIsLeft. The
            // point lies inside the slider's 200 by 40 pixels.
            driver.Wheel(slider, {100, 20}, -1);
        } else {
            driver.Key(parent, c.key);
        }
        EXPECT_EQ(slider.GetPos(), c.pos);
        slider.Destroy();
    }
}

// The pixels above and below the thumb that differ from the slider's ground.
struct TickPixels {
    // Pixels are counted, not ticks, as the test asks only whether a side has none or some.
    int above = 0;
    int below = 0;
};

TEST_F(HostSliderTest, TicksStandOnTheSidesTheStyleNames) {
    struct Case {
        // Without a flag the ticks stand below; kNoTicks wins over kBoth.
        uint32_t style;
        bool above;
        bool below;
    } const cases[] = {
        {0, false, true},
        {HostSlider::kTop, true, false},
        {HostSlider::kBoth, true, true},
        {HostSlider::kBoth | HostSlider::kNoTicks, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        ListeningSlider slider(c.style);
        Place(slider, {10, 10, 210, 60});
        // Over the range of 0 to 100 this gives a tick every 10 units, so with the thumb at the
        // start there are ticks to its right.
        slider.SetTickFrequency(10);
        driver.Show(parent);
        slider.Invalidate();
        driver.Pump();
        const QImage grab = driver.Grab(slider);
        const HostRect thumb = slider.GetThumbRect();
        // Taken from the top right corner, far from the green mark that OnPostPaint leaves at the
        // top left.
        const QColor ground = grab.pixelColor(grab.width() - 1, 0);
        TickPixels ticks;
        // Right of the thumb, so that only the ticks can differ there.
        for (int x = thumb.right + 2; x < grab.width() - 2; ++x) {
            for (int y = 0; y < grab.height(); ++y) {
                if (grab.pixelColor(x, y) != ground) {
                    // Rows from thumb.top up to, but not including, thumb.bottom count for neither
                    // side, which keeps the channel out. The last 0 only completes the expression.
                    y < thumb.top ? ++ticks.above : y >= thumb.bottom ? ++ticks.below : 0;
                }
            }
        }
        EXPECT_EQ(ticks.above > 0, c.above) << ticks.above;
        EXPECT_EQ(ticks.below > 0, c.below) << ticks.below;
        slider.Destroy();
    }
}

}  // namespace
