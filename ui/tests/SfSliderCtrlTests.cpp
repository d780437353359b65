// The program's sliders on the offscreen platform: presses left and right of the span, in it
// and beside the thumb's rows as one table; a range near the 32-bit limit clicked in the
// middle; the linked edit's catch at zero and its texts; the non-focus slider handing the focus
// back and keeping a drag from the program's moves; marks in the grey-text colour.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <string>
#include <vector>

#include "host/qtdraw/HostSysColor.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostTheme.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "ui/LinkSliderCtrl.h"
#include "ui/SfDirectSliderCtrl.h"
#include "ui/SfNonFocusSliderCtrl.h"

namespace {

// Writes down the scrolls it hears.
class ScrollParent final : public HostWindow {
  public:
    // Every horizontal scroll lands here in order of arrival, so a test that judges one press must
    // clear it first.
    std::vector<std::pair<HostScrollCode, int>> heard;

  protected:
    void OnHScroll(HostScrollCode code, int pos, HostWindow*) override {
        heard.emplace_back(code, pos);
    }
};

// The linked slider with its scroll handler open to the test.
class OpenLinkSlider final : public LinkSliderCtrl {
  public:
    using LinkSliderCtrl::OnReflectedScroll;
};

class SfSliderCtrlTest : public HostUiTest {
  protected:
    // The edit sits at y 150, below the sliders, which take at most the top 60 rows. It serves as
    // the focus holder and as the window linked to a slider.
    void SetUp() override {
        HostUiTest::SetUp();
        HostCreateParams p;
        p.rect = {100, 100, 500, 300};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(parent_.Create(p));
        HostCreateParams e;
        e.parent = &parent_;
        e.rect = {10, 150, 110, 175};
        e.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
        ASSERT_TRUE(edit_.Create(e));
        driver_.Show(parent_);
    }
    // Sliders local to a test body are already gone when this runs, so only the fixture's own
    // windows are left for the parent to take down.
    void TearDown() override {
        parent_.Destroy();
        HostUiTest::TearDown();
    }
    // ASSERT_TRUE needs a void function and returns only from here: after a failed Create the
    // failure is recorded, but the calling test goes on.
    void Place(HostSlider& slider, const HostRect& rect, int min, int max) {
        HostCreateParams p;
        p.parent = &parent_;
        p.rect = rect;
        p.controlId = 70;
        p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
        ASSERT_TRUE(slider.Create(p));
        slider.SetRange(min, max);
        driver_.Pump();
    }
    // Only ThumbPosition at exactly this position counts. With (ThumbPosition, 0) and (EndScroll,
    // 0) heard, the answer for 0 is 1.
    int ThumbPositionsHeard(int pos) const {
        int n = 0;
        for (const auto& [code, at] : parent_.heard) {
            n += code == HostScrollCode::ThumbPosition && at == pos ? 1 : 0;
        }
        return n;
    }

    ScrollParent parent_;
    HostEdit edit_;
    HostTestDriver driver_;
};

// Each row gets its own slider, starting at 500 with the focus in the edit. A row's x below 0 also
// marks the one case that must start a drag; a press outside the span jumps to an end without one.
TEST_F(SfSliderCtrlTest, APressSetsThePositionOverTheSpanOrIsIgnoredBesideTheThumbRows) {
    struct Case {
        const char* what;
        int x;            // -1: the span's middle
        bool aboveThumb;  // press above the thumb's rows
        int expected;     // -1: the formula's
        int notices;      // kThumbPosition notices with the position
    };
    const Case cases[] = {
        {"left of the span", 1, false, 0, 1},
        {"right of the span", 398, false, 1000, 1},
        {"in the span", -1, false, -1, 0},
        {"above the thumb's rows", 1, true, 500, 0},
    };
    for (const Case& c : cases) {
        SfDirectSliderCtrl slider(HostSlider::kNoTicks);
        Place(slider, {0, 0, 400, 60}, 0, 1000);
        // 500 differs from both ends, so a press that is ignored can be told from one that jumps
        // to 0 or 1000.
        slider.SetPos(500);
        edit_.SetFocus();
        driver_.Pump();
        parent_.heard.clear();
        const HostRect thumb = slider.GetThumbRect();
        // The last case presses at thumb.top - 1, which would fall outside the slider if the thumb
        // began at row 0.
        ASSERT_GT(thumb.top, 0) << c.what;
        // l and r are where the thumb's centre stands at the two ends of the range. The halves
        // round differently so that they add up to the whole thumb: at a width of 11, l is 5 in
        // from the left, r is 6 in from the right, and the span is the channel less 11.
        const int l = slider.GetChannelRect().left + thumb.Width() / 2;
        const int r = slider.GetChannelRect().right - (thumb.Width() + 1) / 2;
        // The 37 pixels keep the press off the exact middle, whose value would be about 500, the
        // starting position, and prove nothing. With l = 10 and r = 390, x is 237 and the expected
        // value 1000 * 227 / 380 = 597.
        const int x = c.x >= 0 ? c.x : (l + r) / 2 + 37;
        const int y = c.aboveThumb ? thumb.top - 1 : (thumb.top + thumb.bottom) / 2;
        const int expected = c.expected >= 0 ? c.expected : 1000 * (x - l) / (r - l);
        // PositionAt looks at x alone. Above the thumb's rows x is 1, left of the span, so it
        // answers 0 although the press itself leaves the slider at 500.
        EXPECT_EQ(slider.PositionAt(x), c.aboveThumb ? 0 : expected) << c.what;
        driver_.Press(slider, HostMouseButton::Left, {x, y}, HostModifiers::kLeftButton);
        EXPECT_EQ(slider.IsDragging(), c.x < 0) << c.what;
        EXPECT_EQ(slider.GetPos(), expected) << c.what;
        driver_.Release(slider, HostMouseButton::Left, {x, y});
        driver_.Pump();
        // The release must not shift what the press has set, whether or not a drag was running.
        EXPECT_EQ(slider.GetPos(), expected) << c.what;
        if (c.notices > 0) {
            EXPECT_EQ(ThumbPositionsHeard(expected), c.notices) << c.what;
        } else if (!c.aboveThumb) {
            // For the press in the span this rules out only notices for the two ends; the number
            // sent for the clicked position is not checked.
            EXPECT_EQ(ThumbPositionsHeard(0) + ThumbPositionsHeard(1000), 0) << c.what;
        }
        // An ignored press has no side effects at all: the parent hears nothing and the edit keeps
        // the focus.
        if (c.aboveThumb) {
            EXPECT_TRUE(parent_.heard.empty()) << c.what;
            EXPECT_EQ(HostWindow::GetFocus(), edit_.Handle()) << c.what;
        }
        slider.Destroy();
    }
}

TEST_F(SfSliderCtrlTest, TheThumbIsHotUnderThePointerAndThemedUntilStylesAreOff) {
    SfDirectSliderCtrl slider(HostSlider::kNoTicks);
    Place(slider, {0, 0, 400, 60}, 0, 100);
    const HostRect thumb = slider.GetThumbRect();
    const HostPoint on{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    driver_.Move(slider, on);
    EXPECT_TRUE(slider.IsThumbHot());
    // The slider is still at the start of its range, so its thumb is at the left and x = 300 is
    // well clear of it.
    driver_.Move(slider, {300, on.y});
    EXPECT_FALSE(slider.IsThumbHot());
    // The theme's look, then the layer's own once the styles are off and a setting changed.
    const QImage themed = driver_.Grab(slider);
    EXPECT_EQ(HostTheme::SetWindowTheme(slider, u"", u""), HostTheme::kOk);
    parent_.BroadcastSettingChange();
    driver_.Pump();
    const QImage classic = driver_.Grab(slider);
    // Images of different sizes are unequal anyway, so the sizes must match for the next check to
    // show a change of look.
    EXPECT_EQ(themed.size(), classic.size());
    EXPECT_NE(themed, classic);
}

// The product of range and pixel offset has to be formed in 64 bits: an offset of 2 already gives
// 4000000000, above the int limit of 2147483647.
TEST_F(SfSliderCtrlTest, ARangeNearThe32BitLimitIsSplitWithoutOverflow) {
    SfDirectSliderCtrl slider;
    Place(slider, {0, 0, 400, 60}, 0, 2000000000);
    const int l = slider.GetChannelRect().left + slider.GetThumbRect().Width() / 2;
    const int r = slider.GetChannelRect().right - (slider.GetThumbRect().Width() + 1) / 2;
    const int x = (l + r) / 2;
    EXPECT_EQ(slider.PositionAt(x), static_cast<int>(int64_t{2000000000} * (x - l) / (r - l)));
    // A check that does not lean on the formula: the middle of the span must come out near
    // 1000000000, less a little for rounding.
    EXPECT_GT(slider.PositionAt(x), 900000000);
}

TEST_F(SfSliderCtrlTest, TheLinkedEditCatchesNearZeroAndShowsEachValue) {
    OpenLinkSlider unplaced;
    EXPECT_EQ(unplaced.CatchWidth(), 0) << "no channel yet: no catch";

    OpenLinkSlider slider;
    Place(slider, {0, 0, 200, 40}, -100, 100);
    // Make the channel 50 pixels wide.
    const int extra = 200 - slider.GetChannelRect().Width();
    // What the control needs beside its channel is taken as fixed. If the channel were 176 of the
    // 200 pixels, extra would be 24 and a slider 74 wide would leave 50; the assertion below
    // confirms it.
    slider.Move({0, 0, 50 + extra, 40});
    ASSERT_EQ(slider.GetChannelRect().Width(), 50);
    // The range spans 200 units over 50 pixels. The catch is strict: the rows below pull 3 and -3
    // to 0 but leave 4 and -4 alone.
    EXPECT_EQ(slider.CatchWidth(), 4);
    slider.SetLinkedWindow(&edit_);
    struct Step {
        HostScrollCode code;
        int pos;
        std::u16string text;
        int sliderPos;
    };
    // The rows build on each other: the last two expect the -4 that the fourth leaves in both the
    // slider and the edit.
    const Step steps[] = {
        {HostScrollCode::ThumbTrack, 3, u"0", 0},   {HostScrollCode::ThumbTrack, -3, u"0", 0},
        {HostScrollCode::ThumbTrack, 4, u"4", 4},   {HostScrollCode::ThumbPosition, -4, u"-4", -4},
        {HostScrollCode::LineDown, 99, u"-4", -4},   // the slider's own position
        {HostScrollCode::EndScroll, 50, u"-4", -4},  // writes nothing
    };
    for (const Step& s : steps) {
        // The handler is called directly, with no real drag behind it, so the test moves the
        // slider itself. For the other codes it stays put, which makes the passed 99 or 50 differ
        // from the slider's own -4.
        if (s.code == HostScrollCode::ThumbTrack || s.code == HostScrollCode::ThumbPosition) {
            slider.SetPos(s.pos);
        }
        slider.OnReflectedScroll(s.code, s.pos);
        EXPECT_EQ(edit_.GetText(), s.text) << static_cast<int>(s.code) << " " << s.pos;
        EXPECT_EQ(slider.GetPos(), s.sliderPos) << static_cast<int>(s.code) << " " << s.pos;
    }
    // The marks: the span's ends and, below 0, the channel's middle.
    HostSysColors::Pin(HostSysColor::GrayText, 0x000000FF);
    // The pinned colour shows only in a new paint, so the slider is invalidated after the pin and
    // pumped before the grab.
    slider.Invalidate();
    driver_.Pump();
    const QImage grab = driver_.Grab(slider);
    const HostRect channel = slider.GetChannelRect();
    // Two rows above the thumb, because at -4 the thumb stands close to the middle and could cover
    // a mark at its own height.
    const int y = slider.GetThumbRect().top - 2;
    EXPECT_EQ(grab.pixelColor((channel.left + channel.right) / 2, y), QColor(255, 0, 0));
    // The pins are set through static calls and belong to no fixture, so they are released here
    // before another test can draw with them.
    HostSysColors::UnpinAll();
}

TEST_F(SfSliderCtrlTest, TheNonFocusSliderHandsTheFocusBackAndKeepsADrag) {
    SfNonFocusSliderCtrl slider;
    Place(slider, {0, 0, 400, 60}, 0, 100);
    // The edit must hold the focus first, so that the slider has a window to hand it back to.
    edit_.SetFocus();
    driver_.Pump();
    slider.SetFocus();
    driver_.Pump();
    EXPECT_EQ(HostWindow::GetFocus(), edit_.Handle());

    const HostRect thumb = slider.GetThumbRect();
    const HostPoint on{(thumb.left + thumb.right) / 2, (thumb.top + thumb.bottom) / 2};
    driver_.Press(slider, HostMouseButton::Left, on, HostModifiers::kLeftButton);
    driver_.Move(slider, {on.x + 60, on.y}, HostModifiers::kLeftButton);
    // Fatal, since the refusal of 90 below means something only while a drag is running.
    ASSERT_TRUE(slider.IsTracking());
    const int dragged = slider.GetPos();
    EXPECT_GT(dragged, 0);
    slider.SetPosUnlessTracking(90);
    // A move of 60 pixels in a slider 400 wide ends far below 90, so an accepted call would show.
    EXPECT_EQ(slider.GetPos(), dragged);
    driver_.Release(slider, HostMouseButton::Left, {on.x + 60, on.y});
    EXPECT_FALSE(slider.IsTracking());
    // The same call now goes through, so it was the drag that held it back.
    slider.SetPosUnlessTracking(90);
    EXPECT_EQ(slider.GetPos(), 90);
    EXPECT_EQ(HostWindow::GetFocus(), edit_.Handle());
}

}  // namespace
