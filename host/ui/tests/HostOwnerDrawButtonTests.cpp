// Owner-drawn buttons on the offscreen platform: the state bits each paint gets (hot under the
// pointer, pushed while the held button is over it, focus by the mouse without its rectangle,
// disabled), and what the parent hears from a release inside, a double click, Space and Enter.
#include <gtest/gtest.h>

#include <vector>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostControls.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"

namespace {

// Keeps the state and rectangle of each paint request for the tests to read. The fill, black while
// selected and white otherwise, is read by none of them.
class PaintedButton final : public HostButton {
  public:
    PaintedButton() : HostButton(Kind::OwnerDraw) {}
    std::vector<HostButtonDrawItem> paints;

  protected:
    void OnDrawItem(HostCanvas& canvas, const HostButtonDrawItem& item) override {
        paints.push_back(item);
        const XpRect r(item.rect.left, item.rect.top, item.rect.right, item.rect.bottom);
        canvas.FillRect(r, (item.state & HostOwnerDraw::kSelected) ? 0x000000 : 0xFFFFFF);
    }
};

class HostOwnerDrawButtonTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(parent.CreateTop({100, 100, 400, 300}));
        parent.command = [this](uint32_t, HostNotifyCode code, HostWindow*) {
            heard.push_back(code);
        };
        HostCreateParams p;
        p.parent = &parent;
        // This gives a client area of 100 x 30, so the tests' point (50, 15) is its centre and
        // (150, 15) lies 50 pixels past its right edge.
        p.rect = {20, 20, 120, 50};
        p.controlId = 50;
        p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
        ASSERT_TRUE(button.Create(p));
        driver.Show(parent);
        parent.SetFocus();  // the focus comes to the button by the mouse
        driver.Pump();
    }
    // The state of the last paint after the input.
    uint32_t Painted() {
        driver.Pump();
        // The list is not cleared between inputs, so an input that causes no repaint gives the
        // state of an earlier paint; ~0u, with every bit set, stands for no paint at all.
        return button.paints.empty() ? ~0u : button.paints.back().state;
    }

    uitest::RecordingWindow parent;
    PaintedButton button;
    std::vector<HostNotifyCode> heard;
    HostTestDriver driver;
};

TEST_F(HostOwnerDrawButtonTest, EachPaintHasTheStateTheUserLeftTheButtonIn) {
    using D = HostOwnerDraw;
    const HostPoint inside{50, 15};
    const HostPoint outside{150, 15};
    driver.Move(button, inside);
    // Hot alone: SetUp left the focus with the parent, and moving the pointer does not take it.
    EXPECT_EQ(Painted(), D::kHot);
    driver.Press(button, HostMouseButton::Left, inside);
    EXPECT_EQ(Painted(), D::kHot | D::kSelected | D::kFocus | D::kNoFocusRect);
    EXPECT_TRUE(button.GetState());
    driver.Move(button, outside, HostModifiers::kLeftButton);
    // Leaving with the mouse button held drops hot and pushed together but keeps the focus; coming
    // back pushes it again without a new press.
    EXPECT_EQ(Painted(), D::kFocus | D::kNoFocusRect) << "not pushed while the pointer is away";
    driver.Move(button, inside, HostModifiers::kLeftButton);
    EXPECT_EQ(Painted(), D::kHot | D::kSelected | D::kFocus | D::kNoFocusRect);
    driver.Release(button, HostMouseButton::Left, inside);
    EXPECT_EQ(Painted(), D::kHot | D::kFocus | D::kNoFocusRect);
    EXPECT_EQ(button.paints.back().rect, (HostRect{0, 0, 100, 30}));
    button.Enable(false);
    // From here on a single bit is compared, since hot and focus may be set as well.
    EXPECT_EQ(Painted() & D::kDisabled, D::kDisabled) << "painted when disabled too";
    button.Enable(true);
    button.SetState(true);
    EXPECT_EQ(Painted() & D::kSelected, D::kSelected);
    button.SetState(false);
    EXPECT_EQ(Painted() & D::kSelected, 0u);
    // One click for the whole test, from the release inside: neither Enable nor SetState notifies
    // the parent.
    EXPECT_EQ(heard, (std::vector<HostNotifyCode>{HostNotify::kClicked}));
}

TEST_F(HostOwnerDrawButtonTest, AReleaseInsideDoubleClickSpaceAndEnterAreHeard) {
    const HostPoint inside{50, 15};
    driver.Press(button, HostMouseButton::Left, inside);
    driver.Release(button, HostMouseButton::Left, {150, 15});  // outside: nothing
    driver.Press(button, HostMouseButton::Left, inside);
    driver.Release(button, HostMouseButton::Left, inside);
    driver.DoubleClick(button, HostMouseButton::Left, inside);
    driver.Release(button, HostMouseButton::Left, inside);
    button.SetFocus();
    // Key down and key up are sent apart so that the pushed state can be read while Space is held.
    driver.KeyPress(button, HostKey::Space);
    EXPECT_EQ(Painted() & HostOwnerDraw::kSelected, HostOwnerDraw::kSelected);
    EXPECT_EQ(Painted() & HostOwnerDraw::kNoFocusRect, 0u) << "the keys show the focus";
    driver.KeyRelease(button, HostKey::Space);
    driver.Key(button, HostKey::Return);
    // One code each for the release inside, the double click, Space and Enter fills the list: the
    // release at (150, 15) and the one that ends the double click add nothing.
    EXPECT_EQ(heard, (std::vector<HostNotifyCode>{HostNotify::kClicked, HostNotify::kDoubleClicked,
                                                  HostNotify::kClicked, HostNotify::kClicked}));
}

}  // namespace
