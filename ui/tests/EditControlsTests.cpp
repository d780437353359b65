// The edit controls in a window of their own, typed into as a user would (the real application
// behind the search box's filter): the numeric field's character filter and its correction on
// leaving, with a spin control and a slider kept in step; the in-place edit's commit and cancel
// messages; the search box's clear button, pending text and search fields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "framework/FfApplication.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostMessageQueue.h"
#include "testing/FfTestApplication.h"
#include "ui/InplaceEdit.h"
#include "ui/LinkSliderCtrl.h"
#include "ui/NumericEdit.h"
#include "ui/StringSearchEdit.h"

namespace editcontrols {

// Letter keys are numbered by their capitals, so 'b' becomes 'B', while a digit's character code
// is passed on as its key. The minus is picked out first because it has a key of its own. Other
// characters are cast unchecked, so test strings keep to lower-case letters, digits and '-'.
constexpr HostKey KeyOf(char c) {
    return c == '-'               ? HostKey::OemMinus
           : c >= 'a' && c <= 'z' ? static_cast<HostKey>(c - 'a' + 'A')
                                  : static_cast<HostKey>(c);
}

// The window the controls stand in: it counts the change notices of each control and the
// private messages it is posted.
class Parent final : public HostWindow {
  public:
    // Destroys the window while this class's overrides and vectors still exist; in a base
    // destructor virtual calls would no longer reach them. After TearDown this is a second
    // Destroy.
    ~Parent() override { Destroy(); }
    std::vector<uint32_t> changes;   // control ids, one per kChange
    std::vector<uint32_t> messages;  // the private messages, in order

  protected:
    // Other notification codes are dropped, so a test can compare the whole vector with the
    // changes it expects.
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow*) override {
        if (code == HostNotify::kChange) {
            changes.push_back(id);
        }
    }
    // Private messages end here with 0; everything below App(0) has to go on to the base class for
    // the window to work.
    intptr_t OnMessage(HostMessage& m) override {
        if (m.id >= HostMsg::App(0)) {
            messages.push_back(m.id);
            return 0;
        }
        return HostWindow::OnMessage(m);
    }
};

// Controls under test are locals of the test bodies, so they are gone before TearDown destroys
// their parent.
class EditControlsTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        // The application comes before any window because the search box tests take their filter
        // manager from it.
        ASSERT_NE(app_.Create(), nullptr);
        HostCreateParams p;
        p.rect = {100, 100, 500, 300};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(parent_.Create(p));
        // A plain edit placed below the tested controls, there to take the focus away from them.
        ASSERT_TRUE(MakeChild(other_, {10, 150, 110, 174}, 99));
        driver_.Show(parent_);
    }
    // Undoes SetUp in reverse: the window first, then the application, then the base environment.
    void TearDown() override {
        parent_.Destroy();
        app_.Destroy();
        HostUiTest::TearDown();
    }
    // A visible child of the window, reached by Tab.
    bool MakeChild(HostWindow& child, const HostRect& rect, uint32_t id) {
        HostCreateParams p;
        p.parent = &parent_;
        p.rect = rect;
        p.controlId = id;
        p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
        return child.Create(p);
    }
    // Sends key presses, so the text goes through the control's own character handling, which
    // SetText would not exercise. The first pump settles the focus change before any key arrives;
    // the last delivers what the keys posted.
    void Type(HostWindow& edit, const std::string& keys) {
        edit.SetFocus();
        driver_.Pump();
        for (char c : keys) {
            driver_.Key(edit, KeyOf(c));
        }
        driver_.Pump();
    }
    // Losing the focus is what triggers correction or commit; the pump delivers the resulting
    // messages before the caller checks them.
    void LeaveFor(HostWindow& next) {
        next.SetFocus();
        driver_.Pump();
    }

    FfTestApplication app_;
    Parent parent_;
    HostEdit other_;
    HostTestDriver driver_;
};

TEST(NumericEditFilter, DigitsSignsAndLimits) {
    // Equal start and end mean a bare caret, otherwise a selection the character would replace.
    // With "-1234" and the caret at 5 the sign is not counted, but four digits already fill the
    // limit, so '5' is refused.
    struct Case {
        char16_t ch;
        const char16_t* text;
        int start;
        int end;
        int minimum;
        bool accepted;
    } const cases[] = {
        {u'5', u"", 0, 0, 0, true},
        {u'5', u"1234", 4, 4, 0, false},    // a fifth digit
        {u'5', u"1234", 0, 4, 0, true},     // replaces the selection
        {u'5', u"-123", 4, 4, -100, true},  // the sign makes room for one more
        {u'5', u"-1234", 5, 5, -100, false},
        {u'5', u"-12", 0, 0, -100, false},  // no digit before the sign
        {u'-', u"", 0, 0, 0, false},        // the minimum allows no sign
        {u'-', u"12", 0, 0, -100, true},
        {u'-', u"12", 1, 1, -100, false},   // only at the start
        {u'-', u"-12", 0, 0, -100, false},  // only once
        {u'-', u"-12", 0, 1, -100, true},   // over the old sign
        {u'a', u"", 0, 0, -100, false},
        {u'\b', u"1234", 4, 4, 0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(NumericEdit::AcceptsChar(c.ch, c.text, c.start, c.end,
                                           NumericEdit::kDefaultMaxDigits, c.minimum),
                  c.accepted)
            << static_cast<char>(c.ch) << " into \"" << std::string(c.text, c.text + 0) << "\" at "
            << c.start << ".." << c.end << " with minimum " << c.minimum;
    }
}

TEST_F(EditControlsTest, TypedTextPassesTheFilterAndIsCorrectedOnLeaving) {
    // The shown text and the value may differ while the field has the focus: "150" in 0..100 stays
    // on screen while the value is already 100, and leaving rewrites the text. "12345" loses its
    // last digit to the digit limit, although 99999 would allow it.
    struct Case {
        int minimum;
        int maximum;
        const char* typed;
        const char16_t* shown;
        int value;
        const char16_t* afterLeaving;
    } const cases[] = {
        {0, 100, "-5", u"5", 5, u"5"},
        {-100, 100, "-5-", u"-5", -5, u"-5"},
        {-100, 100, "5-", u"5", 5, u"5"},
        {0, 99999, "12345", u"1234", 1234, u"1234"},
        {-9999, 0, "-1234", u"-1234", -1234, u"-1234"},
        {0, 100, "150", u"150", 100, u"100"},
        {0, 100, "a7", u"7", 7, u"7"},
    };
    // Incremented before use, so the fields get 41 to 47 and a notice can be tied to its own
    // field.
    uint32_t id = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        NumericEdit edit;
        ASSERT_TRUE(edit.Create({10, 10, 110, 34}, &parent_, ++id));
        edit.SetRange(c.minimum, c.maximum);
        Type(edit, c.typed);
        EXPECT_EQ(edit.GetText(), c.shown);
        EXPECT_EQ(edit.GetValue(), c.value);
        // Drops the notices from typing, leaving only those caused by leaving.
        parent_.changes.clear();
        LeaveFor(other_);
        EXPECT_EQ(edit.GetText(), c.afterLeaving);
        // The conversion to a string makes this compare contents, not pointers. Only the "150" row
        // is corrected.
        const bool corrected = std::u16string(c.shown) != c.afterLeaving;
        EXPECT_EQ(parent_.changes, corrected ? std::vector<uint32_t>{id} : std::vector<uint32_t>{})
            << "one change notice for a correction";
    }
}

TEST_F(EditControlsTest, AnEmptyFieldTakesTheDefaultAndTheBuddiesFollow) {
    NumericEdit edit;
    ASSERT_TRUE(edit.Create({10, 10, 110, 34}, &parent_, 41));
    edit.SetDefaultValue(25);
    edit.SetValue(60);
    edit.SetFocus();
    driver_.Pump();
    // Empties the field without keys; leaving must then yield the default 25, not the earlier 60.
    edit.SetText(u"");
    LeaveFor(other_);
    EXPECT_EQ(edit.GetText(), u"25");
    EXPECT_EQ(edit.GetValue(), 25);

    LinkSliderCtrl slider;
    ASSERT_TRUE(MakeChild(slider, {10, 50, 210, 80}, 42));
    edit.AttachSliderById(42);
    // Set after attaching, so the range has to be passed on to the slider already linked.
    edit.SetRange(-50, 50);
    EXPECT_EQ(slider.GetRangeMin(), -50);
    EXPECT_EQ(slider.GetRangeMax(), 50);
    // Removes the 25 first, because a sign is accepted only at the start of the text.
    edit.SetText(u"");
    Type(edit, "-3");
    EXPECT_EQ(slider.GetPos(), -3);
    EXPECT_EQ(edit.GetValue(), -3);

    NumericEdit spun;
    ASSERT_TRUE(spun.Create({10, 90, 110, 114}, &parent_, 43));
    HostSpinCtrl spin;
    ASSERT_TRUE(MakeChild(spin, {110, 90, 130, 114}, 44));
    // Here the range precedes the attachment, so attaching itself must hand 0..10 to the spin
    // control.
    spun.SetRange(0, 10);
    spun.AttachSpinButton(&spin);
    // Values outside the expected range, so a GetRange that wrote nothing would fail the checks.
    int low = -1;
    int high = -1;
    spin.GetRange(&low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 10);
    spun.SetValue(7);
    EXPECT_EQ(spin.GetPos(), 7);
    EXPECT_EQ(spun.GetText(), u"7");
    EXPECT_EQ(spun.GetValue(), 7);
    // A typed value is the field's value at once, clamped to the range.
    Type(spun, "9");
    // Shows that the digit replaced the old 7: "79" or "97" would have been clamped to 10.
    EXPECT_EQ(spun.GetValue(), 9);
    // Leaving and coming back lets "15" replace the 9 instead of joining it.
    LeaveFor(other_);
    Type(spun, "15");
    EXPECT_EQ(spun.GetText(), u"15");
    EXPECT_EQ(spun.GetValue(), 10);
}

TEST_F(EditControlsTest, TheInplaceEditCommitsOnEnterAndLeavingAndCancelsOnEscape) {
    InplaceEdit edit;
    ASSERT_TRUE(MakeChild(edit, {10, 10, 210, 34}, 100));
    Type(edit, "ab");
    // Neither key hides the edit or alters its text; each only tells the parent, so both messages
    // arrive in key order.
    driver_.Key(edit, HostKey::Escape);
    driver_.Key(edit, HostKey::Return);
    driver_.Pump();
    EXPECT_EQ(parent_.messages,
              (std::vector<uint32_t>{InplaceEdit::kMsgCancel, InplaceEdit::kMsgCommit}));
    EXPECT_EQ(edit.GetText(), u"ab");
    EXPECT_TRUE(edit.IsVisible());
    // Cleared so that the commit from losing the focus is seen alone.
    parent_.messages.clear();
    LeaveFor(other_);
    EXPECT_FALSE(edit.IsVisible());
    EXPECT_EQ(parent_.messages, std::vector<uint32_t>{InplaceEdit::kMsgCommit});
}

TEST_F(EditControlsTest, TheSearchBoxShowsItsClearButtonWhileItHoldsText) {
    BbFilterManagerForContents& filter = *FfGetApplication()->GetContentsFilterManager();
    StringSearchEdit box;
    ASSERT_TRUE(MakeChild(box, {10, 10, 210, 34}, 50));
    // Measured afresh at each call, since the button moves as text comes and goes. Only x is used,
    // so y is left at 0.
    const auto clearX = [&] {
        return box.ScreenToClient({box.ClearButton().GetWindowRect().left, 0}).x;
    };
    // An empty box parks the button far left of its client area.
    EXPECT_EQ(clearX(), -1000);
    EXPECT_EQ(box.ClearButton().GetWindowRect().Width(), 16);
    const HostPoint menu = box.ScreenToClient(
        {box.MenuButton().GetWindowRect().left, box.MenuButton().GetWindowRect().top});
    EXPECT_EQ(menu.x, 4);

    Type(box, "beach");
    const int width = box.GetClientRect().Width();
    // The button is 16 wide with a margin of 4: a client width of 200 would put it at 180 and end
    // the text at 178.
    EXPECT_EQ(clearX(), width - 16 - 4);
    EXPECT_EQ(box.TextRect().right, width - 16 - 4 - 2);
    EXPECT_EQ(box.TextRect().left, 4 + 16 + 3);
    // Typed text is only pending in the filter until this commit, so the search text is read
    // afterwards.
    filter.Commit(false);
    EXPECT_EQ(filter.GetSearchText(), XpStringT(u"beach"));
    EXPECT_FALSE(parent_.messages.empty());
    // Only the last message is checked, as five keys may post several; the clear button below must
    // post exactly one.
    EXPECT_EQ(parent_.messages.back(), StringSearchEdit::kMsgSearchChanged);

    parent_.messages.clear();
    box.ClearButton().Click();
    driver_.Pump();
    EXPECT_EQ(box.GetText(), u"");
    EXPECT_EQ(clearX(), -1000);
    EXPECT_EQ(parent_.messages, std::vector<uint32_t>{StringSearchEdit::kMsgSearchChanged});
    filter.Commit(false);
    EXPECT_EQ(filter.GetSearchText(), XpStringT());
}

TEST_F(EditControlsTest, TheLastTickedSearchFieldStaysTicked) {
    BbFilterManagerForContents& filter = *FfGetApplication()->GetContentsFilterManager();
    StringSearchEdit box;
    ASSERT_TRUE(MakeChild(box, {10, 10, 210, 34}, 50));
    // Gives the steps a known start, file name alone, whatever the filter held before.
    filter.SetPendingSearchPropertyBits(StringSearchEdit::kSearchFileName);
    filter.Commit(false);
    // Each step toggles one bit of the previous result, with file name 1, maker 2 and model 4: 1
    // stays 1, then 3, 2, 6, 4, and the last model toggle is refused because it would leave 0.
    struct Step {
        uint32_t command;
        int32_t bits;
    } const steps[] = {
        {kCmdSearchFileName, 1},  // the only one: stays
        {kCmdSearchMaker, 3},    {kCmdSearchFileName, 2}, {kCmdSearchModel, 6},
        {kCmdSearchMaker, 4},    {kCmdSearchModel, 4},
    };
    for (const Step& s : steps) {
        // Chosen from the menu under the menu button, which shows the ticks in force.
        driver_.ScriptPopup(s.command);
        box.MenuButton().Click();
        driver_.Pump();
        const std::vector<HostMenuItemState> shown = driver_.LastPopup();
        ASSERT_EQ(shown.size(), 3u);
        for (const HostMenuItemState& item : shown) {
            const int32_t bit = item.id == kCmdSearchFileName ? 1
                                : item.id == kCmdSearchMaker  ? 2
                                                              : 4;
            // The choice just made is still pending, so the filter's bits are those in force when
            // the menu opened. Committing before this loop would compare the ticks with the new
            // state.
            EXPECT_EQ(item.checked, (filter.GetSearchPropertyBits() & bit) != 0) << item.id;
        }
        filter.Commit(false);
        EXPECT_EQ(filter.GetSearchPropertyBits(), s.bits) << s.command;
    }
}

}  // namespace editcontrols
