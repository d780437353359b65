// What controls tell their parent, in order, on the offscreen platform: the focus coming to and
// leaving an edit and an edit combo, a combo's list opened, chosen from with Enter and closed,
// the focus handed from an edit to a slider (the slider knows where it came from), and a
// window that paints nothing while its redraw is off.
#include <gtest/gtest.h>

#include <vector>

#include "host/ui/HostControls.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"

namespace {

struct Notice {
    uint32_t id;
    HostNotifyCode code;
    bool operator==(const Notice&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Notice& n) {
    return os << "{" << n.id << ", " << n.code << "}";
}

// A slider that notes the window the focus came from.
class FocusTakingSlider final : public HostSlider {
  public:
    HostWindowHandle cameFrom;

  protected:
    void OnSetFocus() override { cameFrom = GetPreviousFocus(); }
};

class HostControlNoticesTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(parent.CreateTop({100, 100, 500, 400}));
        parent.command = [this](uint32_t id, HostNotifyCode code, HostWindow*) {
            heard.push_back({id, code});
        };
    }
    template <class T>
    void Place(T& control, const HostRect& rect, uint32_t id) {
        HostCreateParams p;
        p.parent = &parent;
        p.rect = rect;
        p.controlId = id;
        p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
        ASSERT_TRUE(control.Create(p));
    }

    uitest::RecordingWindow parent;
    std::vector<Notice> heard;
    HostTestDriver driver;
};

TEST_F(HostControlNoticesTest, FocusComingAndGoingIsHeardFromEditsAndEditCombos) {
    HostEdit edit;
    HostComboBox combo(HostComboBox::Kind::Edit);
    HostButton button;
    Place(edit, {10, 10, 200, 32}, 10);
    Place(combo, {10, 40, 200, 62}, 11);
    Place(button, {10, 70, 100, 93}, 12);
    driver.Show(parent);
    button.SetFocus();
    driver.Pump();
    heard.clear();
    edit.SetFocus();
    driver.Pump();
    combo.SetFocus();
    driver.Pump();
    button.SetFocus();
    driver.Pump();
    const std::vector<Notice> expected = {
        {10, HostNotify::kSetFocus},
        {10, HostNotify::kKillFocus},
        {11, HostNotify::kComboSetFocus},
        {11, HostNotify::kComboKillFocus},
    };
    EXPECT_EQ(heard, expected);
}

TEST_F(HostControlNoticesTest, AComboListOpenedAndChosenFromWithEnterTellsEachStep) {
    HostComboBox combo(HostComboBox::Kind::List);
    Place(combo, {10, 40, 200, 62}, 11);
    for (const char16_t* text : {u"Day", u"Month", u"Year"}) {
        combo.AddString(text);
    }
    combo.SetCurSel(0);
    driver.Show(parent);
    combo.SetFocus();
    driver.Pump();
    heard.clear();
    driver.Key(parent, HostKey::Down, HostModifiers(HostModifiers::kAlt));
    driver.Pump();
    ASSERT_TRUE(combo.IsDroppedDown());
    driver.Key(parent, HostKey::Down);
    driver.Key(parent, HostKey::Return);
    driver.Pump();
    EXPECT_FALSE(combo.IsDroppedDown());
    EXPECT_EQ(combo.GetCurSel(), 1);
    // The list's own focus never reaches the parent as the combo's.
    const std::vector<Notice> expected = {
        {11, HostNotify::kDropDown},
        {11, HostNotify::kCloseUp},
        {11, HostNotify::kSelEndOk},
        {11, HostNotify::kSelChange},
    };
    EXPECT_EQ(heard, expected);
}

TEST_F(HostControlNoticesTest, TabFromAnEditToASliderNamesTheEditAsThePreviousFocus) {
    HostEdit edit;
    FocusTakingSlider slider;
    Place(edit, {10, 10, 200, 32}, 10);
    Place(slider, {10, 40, 200, 62}, 13);
    driver.Show(parent);
    edit.SetFocus();
    driver.Pump();
    driver.Key(parent, HostKey::Tab);
    driver.Pump();
    EXPECT_EQ(HostWindow::GetFocus(), slider.Handle());
    EXPECT_EQ(slider.cameFrom, edit.Handle());
}

TEST_F(HostControlNoticesTest, NothingPaintsWhileRedrawIsOffThenTheWindowPaintsOnce) {
    uitest::RecordingWindow view;
    ASSERT_TRUE(view.CreateChild(parent, {0, 0, 200, 200}, 20));
    driver.Show(parent);
    view.SetRedraw(false);
    const int before = view.paints;
    for (int i = 0; i < 3; ++i) {
        view.Invalidate();
        driver.Pump();
    }
    EXPECT_EQ(view.paints, before);
    view.SetRedraw(true);
    driver.Pump();
    EXPECT_EQ(view.paints, before + 1);
}

}  // namespace
