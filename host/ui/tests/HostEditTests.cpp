// Edits and their spin arrows on the offscreen platform: each change the user makes shown to the
// edit first with its source (typed, pasted, cut, cleared, deleted), a refused change gone without
// a word, the edit's own notice before its parent's, the margins and the input method, spin
// arrows that step a buddy between 0 and 10 and read what was typed into it, and a typed folder
// name completed with Tab from the folders that exist.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QLineEdit>
#include <QLocale>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/ui/HostControls.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "testing/OrvTempFolder.h"

namespace {

// An edit that notes every change it is shown and takes digits only when asked.
class WatchedEdit final : public HostEdit {
  public:
    using HostEdit::HostEdit;
    // Recorded before the digits check below, so a refused change is in the list as well as the
    // accepted ones.
    std::vector<HostEditChange> changes;
    // Null unless a test points it at the parent's list. Both windows then write into one list,
    // and the order of their entries can be compared.
    std::vector<std::string>* log = nullptr;
    bool digitsOnly = false;

  protected:
    bool OnTextChanging(const HostEditChange& change) override {
        changes.push_back(change);
        if (!digitsOnly) {
            return true;
        }
        // The whole resulting text is judged, not just the inserted part. One bad character
        // therefore refuses a paste entirely: "12a" pasted after "4" gives "412a", and none of it
        // stays. An empty result passes.
        for (char16_t c : change.after) {
            if (c < u'0' || c > u'9') {
                return false;
            }
        }
        return true;
    }
    void OnTextChanged() override {
        if (log != nullptr) {
            log->push_back("edit changed");
        }
    }
};

// The parent: what it hears, in order, as text.
class EditParent final : public HostWindow {
  public:
    std::vector<std::string> log;

  protected:
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow*) override {
        if (code == HostNotify::kChange) {
            log.push_back("change " + std::to_string(id));
        }
    }
    // The logged pair is the position before the step and the step asked for, so "delta 0+1" means
    // from 0 up by one. The result is set to 0 for every notification, and the spin arrows then go
    // ahead with their step.
    bool OnNotify(HostNotification& n, intptr_t& result) override {
        if (n.code == HostSpinNotification::kDeltaPos) {
            const auto& spin = static_cast<HostSpinNotification&>(n);
            log.push_back("delta " + std::to_string(spin.pos) + "+" + std::to_string(spin.delta));
        }
        result = 0;
        return true;
    }
    void OnVScroll(HostScrollCode code, int pos, HostWindow*) override {
        // Other scroll codes are left out of the log, because the tests compare the list exactly.
        if (code == HostScrollCode::ThumbPosition) {
            log.push_back("scroll " + std::to_string(pos));
        }
    }
};

// The key of a letter or digit.
constexpr HostKey KeyOf(char c) {
    // Letter keys carry the code of the capital letter, so 'a' becomes 'A', while a digit keeps
    // its own code. Whether a capital is typed depends on the modifiers passed along with the key.
    return static_cast<HostKey>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
}

class HostEditTest : public HostUiTest {
  protected:
    // The edit is 200 wide and 24 high, sizes the margin and spin tests calculate with, and its id
    // 30 is the number in the "change 30" entries. The focus is set only after the parent is
    // shown, and the pump lets it settle before the first key.
    void SetUp() override {
        HostUiTest::SetUp();
        HostCreateParams p;
        p.rect = {100, 100, 500, 300};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(parent.Create(p));
        HostCreateParams e;
        e.parent = &parent;
        e.rect = {10, 10, 210, 34};
        e.controlId = 30;
        e.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
        ASSERT_TRUE(edit.Create(e));
        driver.Show(parent);
        edit.SetFocus();
        driver.Pump();
    }
    // Keys are sent by way of the parent and reach whichever control has the focus. A test that
    // types into another control has to focus that one first.
    void Type(HostKey key, HostModifiers modifiers = {}) { driver.Key(parent, key, modifiers); }

    // Members are destroyed in reverse order, so the edit goes before the parent it was created
    // in.
    EditParent parent;
    WatchedEdit edit;
    HostTestDriver driver;
};

TEST_F(HostEditTest, EachChangeOfTheUserIsShownWithItsSourceBeforeItStands) {
    const HostModifiers ctrl(HostModifiers::kControl);
    QApplication::clipboard()->setText(QStringLiteral("XY"));
    Type(KeyOf('a'));
    Type(KeyOf('b'));
    Type(KeyOf('v'), ctrl);  // paste
    // Selects the "a" of "abXY". The cut also replaces the clipboard's "XY", which does no harm
    // because the paste has already been made.
    edit.SetSelection(0, 1);
    Type(KeyOf('x'), ctrl);  // cut "a"
    edit.SetSelection(0, 1);
    // Removing the selected "b" leaves the cursor at the start of "XY", so the Delete key that
    // follows takes the "X".
    edit.Clear();           // "b" as the menu's Delete
    Type(HostKey::Delete);  // "X" after the cursor
    struct Expected {
        const char16_t* before;
        const char16_t* after;
        const char16_t* inserted;
        // The rows form a chain, each starting from the text the previous one ended with. The
        // three removals have an empty inserted text, so only the source tells them apart.
        HostEditChange::Source source;
    } const expected[] = {
        {u"", u"a", u"a", HostEditChange::kTyped},
        {u"a", u"ab", u"b", HostEditChange::kTyped},
        {u"ab", u"abXY", u"XY", HostEditChange::kPasted},
        {u"abXY", u"bXY", u"", HostEditChange::kCut},
        {u"bXY", u"XY", u"", HostEditChange::kCleared},
        {u"XY", u"Y", u"", HostEditChange::kDeleted},
    };
    // An assertion rather than an expectation, since the loop indexes both lists by the same
    // number.
    ASSERT_EQ(edit.changes.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        const HostEditChange& c = edit.changes[i];
        EXPECT_EQ(c.before, expected[i].before) << i;
        EXPECT_EQ(c.after, expected[i].after) << i;
        EXPECT_EQ(c.inserted, expected[i].inserted) << i;
        EXPECT_EQ(c.source, expected[i].source) << i;
    }
    EXPECT_EQ(edit.GetText(), u"Y");
}

TEST_F(HostEditTest, ARefusedChangeIsGoneSilentlyAndTheEditHearsOfAChangeBeforeItsParent) {
    edit.digitsOnly = true;
    edit.log = &parent.log;
    parent.log.clear();
    // Mixes good and bad characters, to show that a paste is not filtered down to its digits. If
    // it were, "12" would turn up in the final text.
    QApplication::clipboard()->setText(QStringLiteral("12a"));
    Type(KeyOf('4'));
    Type(KeyOf('v'), HostModifiers(HostModifiers::kControl));
    Type(KeyOf('a'));
    Type(KeyOf('2'));
    EXPECT_EQ(edit.GetText(), u"42");
    // Two accepted keys give two pairs, the edit's entry first in each. The refused paste and the
    // refused "a" add nothing.
    EXPECT_EQ(parent.log,
              (std::vector<std::string>{"edit changed", "change 30", "edit changed", "change 30"}));
    auto* line = static_cast<QLineEdit*>(edit.OuterWidget());
    // Undoing a refused change must also put the cursor back. It stood after "4" when the "2" was
    // typed, and now stands after "42".
    EXPECT_EQ(line->cursorPosition(), 2);
    // The program's own text is not judged, but told.
    parent.log.clear();
    // The digits rule is still switched on here, so the same "x" would be refused if it were
    // typed.
    edit.SetText(u"x");
    EXPECT_EQ(parent.log, (std::vector<std::string>{"edit changed", "change 30"}));
}

TEST_F(HostEditTest, AMultiLineEditShowsItsChangesTooAndDropsTheRefusedOnes) {
    WatchedEdit notes(HostEdit::Kind::MultiLine);
    HostCreateParams p;
    p.parent = &parent;
    p.rect = {10, 50, 210, 150};
    p.controlId = 32;
    p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
    ASSERT_TRUE(notes.Create(p));
    notes.SetFocus();
    driver.Pump();
    // The pasted text spans two lines but is expected as a single change, with its line break kept
    // as "\n".
    QApplication::clipboard()->setText(QStringLiteral("b\nc"));
    Type(KeyOf('a'));
    Type(HostKey::Return);
    Type(KeyOf('v'), HostModifiers(HostModifiers::kControl));
    // The text is now "a\nb\nc". Clearing its first character leaves "\nb\nc", which the refused
    // "x" must not alter.
    notes.SetSelection(0, 1);
    notes.Clear();
    // Switched on only now, because a line break is not a digit either and the earlier changes
    // would all have been refused.
    notes.digitsOnly = true;
    Type(KeyOf('x'));
    EXPECT_EQ(notes.GetText(), u"\nb\nc");
    // The last row is the refused "x": it was shown to the edit, though it never reached the text.
    const std::vector<std::pair<std::u16string, HostEditChange::Source>> expected = {
        {u"a", HostEditChange::kTyped},     {u"\n", HostEditChange::kTyped},
        {u"b\nc", HostEditChange::kPasted}, {u"", HostEditChange::kCleared},
        {u"x", HostEditChange::kTyped},
    };
    ASSERT_EQ(notes.changes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(notes.changes[i].inserted, expected[i].first) << i;
        EXPECT_EQ(notes.changes[i].source, expected[i].second) << i;
    }
}

TEST_F(HostEditTest, MarginsTextRectangleAndInputMethodReachTheLineEdit) {
    // The cast is unchecked and relies on a single-line edit having a QLineEdit as its outer
    // widget.
    auto* line = static_cast<QLineEdit*>(edit.OuterWidget());
    edit.SetMargins(6, 9);
    EXPECT_EQ(line->textMargins(), QMargins(6, 0, 9, 0));
    // The rectangle gives edges, and the margins are what remains around it in the 200 by 24 edit:
    // left 3, top 2, right 200 - 190 = 10, bottom 24 - 22 = 2. They replace the 6 and 9 set
    // before.
    edit.SetTextRect({3, 2, 190, 22});
    EXPECT_EQ(line->textMargins(), QMargins(3, 2, 10, 2));
    edit.SetInputMethodEnabled(false);
    EXPECT_FALSE(line->testAttribute(Qt::WA_InputMethodEnabled));
    edit.SetInputMethodEnabled(true);
    EXPECT_TRUE(line->testAttribute(Qt::WA_InputMethodEnabled));
}

TEST_F(HostEditTest, AMultiLineEditsTextStaysInsideItsTextRectangleOnEverySide) {
    HostEdit notes(HostEdit::Kind::MultiLine);
    HostCreateParams p;
    p.parent = &parent;
    p.rect = {10, 50, 210, 150};
    p.style = HostStyle::kChild | HostStyle::kVisible;
    ASSERT_TRUE(notes.Create(p));
    notes.SetText(u"Words wrap at the side of it");  // two lines at most, no scroll bar
    // The first case moves the left side in, the second the top, and the third the right and
    // bottom. A side that is ignored thus shows up in at least one of them.
    const HostRect cases[] = {
        {30, 6, 190, 94},
        {6, 30, 190, 94},
        {8, 8, 120, 70},
    };
    // The dark pixels inside the frame: the text's ink.
    auto inkOf = [&] {
        driver.Pump();
        const QImage grab = driver.Grab(notes);
        // Starts inside out, so the first dark pixel sets all four sides. If none is found, right
        // stays at -1, which the check below reports as no text.
        HostRect ink{grab.width(), grab.height(), -1, -1};
        // Three pixels are skipped along each edge, so that the frame's own lines are not taken
        // for text.
        for (int y = 3; y < grab.height() - 3; ++y) {
            for (int x = 3; x < grab.width() - 3; ++x) {
                if (grab.pixelColor(x, y).lightness() < 110) {
                    ink = {std::min(ink.left, x), std::min(ink.top, y), std::max(ink.right, x),
                           std::max(ink.bottom, y)};
                }
            }
        }
        return ink;
    };
    auto inside = [](const HostRect& ink, const HostRect& r) {
        // A failed assertion leaves only this lambda, so the remaining rectangles are still tried.
        ASSERT_GE(ink.right, 0) << "no text seen";
        EXPECT_GE(ink.left, r.left);
        EXPECT_LE(ink.left, r.left + 4) << "the text starts at the left side";
        EXPECT_GE(ink.top, r.top);
        EXPECT_LE(ink.top, r.top + 8) << "the text starts at the top";
        // Strictly less, because the ink's right is the last dark column itself while the
        // rectangle's right is the first column outside it. The same holds for the bottom.
        EXPECT_LT(ink.right, r.right);
        EXPECT_LT(ink.bottom, r.bottom);
    };
    for (const HostRect& r : cases) {
        SCOPED_TRACE(std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                     std::to_string(r.right) + "," + std::to_string(r.bottom));
        notes.SetTextRect(r);
        inside(inkOf(), r);
    }
    // The margins move the left and right sides only (inside the frame, a pixel or two wide).
    notes.SetMargins(50, 60);
    const HostRect ink = inkOf();
    EXPECT_GE(ink.left, 50);
    // The margin of 50, up to 2 for the frame, and the same 4 pixels of slack before the first
    // letter that the check above allows.
    EXPECT_LE(ink.left, 50 + 2 + 4);
    EXPECT_LT(ink.right, notes.GetClientRect().right - 60);
    // The 8 is the top of the last rectangle set in the loop, which new side margins must leave
    // alone.
    EXPECT_GE(ink.top, 8) << "the top kept";
    EXPECT_LE(ink.top, 8 + 8);
}

TEST_F(HostEditTest, ASpinsBuddyShowsThousandsSeparatorsUnlessTheStyleSaysNone) {
    // A default-made QLocale copies the current default, so this must come before the change
    // below. The default applies to the whole process and is put back at the end for the tests
    // that follow.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        uint32_t flags;
        const char16_t* shown;
        const char16_t* stepped;
    } const cases[] = {
        {HostSpinCtrl::kSetBuddyInt, u"1,234,567", u"1,234,568"},
        {HostSpinCtrl::kSetBuddyInt | HostSpinCtrl::kNoThousands, u"1234567", u"1234568"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        HostSpinCtrl spin;
        HostCreateParams p;
        p.parent = &parent;
        p.rect = {0, 0, 16, 24};
        p.style = HostStyle::kChild | HostStyle::kVisible;
        ASSERT_TRUE(spin.Create(p));
        spin.SetRange(0, 2000000);
        spin.SetPos(1234567);
        // The position is set while there is no buddy yet. Joining the two must write it into the
        // edit at once, in the format the flags ask for.
        spin.SetBuddy(&edit, c.flags);
        EXPECT_EQ(edit.GetText(), c.shown);
        spin.Step(1);
        EXPECT_EQ(edit.GetText(), c.stepped);
        for (const char16_t* typed : {u"2,000", u"2000"}) {
            edit.SetText(typed);
            // Starts as true, so the check below proves that a successful read clears it.
            bool error = true;
            EXPECT_EQ(spin.GetPos(&error), 2000) << "read back with or without separators";
            EXPECT_FALSE(error);
        }
        // The spin lives for one round while the edit outlives it, so they are parted before the
        // spin is destroyed and the next round's spin takes the edit over.
        spin.SetBuddy(nullptr, 0);
    }
    QLocale::setDefault(before);
}

TEST_F(HostEditTest, SpinArrowsStepTheirBuddyWithinTheRangeAndReadWhatWasTyped) {
    HostSpinCtrl spin;
    HostCreateParams p;
    p.parent = &parent;
    p.rect = {0, 0, 16, 24};
    p.controlId = 31;
    p.style = HostStyle::kChild | HostStyle::kVisible;
    ASSERT_TRUE(spin.Create(p));
    spin.SetRange(0, 10);
    spin.SetBuddy(
        &edit, HostSpinCtrl::kSetBuddyInt | HostSpinCtrl::kAlignRight | HostSpinCtrl::kArrowKeys);
    EXPECT_EQ(spin.GetBuddy(), &edit);
    int min = -1;
    int max = -1;
    spin.GetRange(&min, &max);
    EXPECT_EQ(std::make_pair(min, max), std::make_pair(0, 10));
    EXPECT_EQ(edit.GetText(), u"0");
    // The arrows stand at the buddy's old right end.
    const HostRect e = edit.GetWindowRect();
    const HostRect s = spin.GetWindowRect();
    EXPECT_EQ(s.left, e.right);
    // The spin takes its room from the buddy: the edit gets narrower, and both together still fill
    // the 200 the edit had alone.
    EXPECT_EQ(s.right - e.left, 200);

    parent.log.clear();
    spin.Step(+1);
    Type(HostKey::Up);  // in the buddy
    // Each step first asks the parent with the old position, then changes the buddy's text, which
    // sends the edit's own notice, and last reports the new position. The Up key takes the same
    // path as a direct step.
    EXPECT_EQ(parent.log, (std::vector<std::string>{"delta 0+1", "change 30", "scroll 1",
                                                    "delta 1+1", "change 30", "scroll 2"}));
    EXPECT_EQ(edit.GetText(), u"2");
    // From 2, eight steps reach 10, and the other four must neither go past it nor wrap round to
    // 0.
    for (int i = 0; i < 12; ++i) {
        spin.Step(+1);
    }
    EXPECT_EQ(edit.GetText(), u"10");
    parent.log.clear();
    spin.Step(+1);
    EXPECT_EQ(parent.log, (std::vector<std::string>{"delta 10+1"})) << "nothing past the end";

    // The order of the rows matters. Blanks around a number are ignored, so " 3 " reads as 3. The
    // last two rows then expect that 3 again with an error, since "abc" is no number and "12" is
    // outside 0 to 10.
    struct Case {
        const char16_t* typed;
        int pos;
        bool error;
    } const cases[] = {{u"7", 7, false}, {u" 3 ", 3, false}, {u"abc", 3, true}, {u"12", 3, true}};
    for (const Case& c : cases) {
        edit.SetText(c.typed);
        bool error = false;
        EXPECT_EQ(spin.GetPos(&error), c.pos) << c.pos;
        EXPECT_EQ(error, c.error);
    }
    edit.SetText(u"5");
    Type(HostKey::Down);
    // The last position read was 3, so a spin that ignored the new text would show 2 here.
    EXPECT_EQ(edit.GetText(), u"4") << "an arrow steps from what was typed";
}

TEST_F(HostEditTest, ATypedFolderNameIsCompletedWithTabFromTheFoldersThatExist) {
    OrvTempFolder dir("completion");
    // All four names resemble what is typed, so the cases also show that neither the hidden folder
    // nor one in the other case is picked for "us".
    for (const char* folder : {"usr", "usb", "Usual", ".us-hidden"}) {
        std::filesystem::create_directory(dir.Path(folder));
    }
    // The stream is a temporary and is closed at the end of this statement, so the file exists
    // before anything is typed.
    std::ofstream(dir.Path("usable.txt")) << "a file";
    edit.EnableFolderCompletion();
    const std::string& path = dir.Path();
    // Widens the path byte by byte, which is right only as long as the temporary folder's path is
    // plain ASCII.
    const std::u16string base = std::u16string(path.begin(), path.end()) + u"/";
    struct Case {
        std::vector<HostKey> keys;
        bool shift;
        std::string completed;  // after the folder and its "/"
    } const cases[] = {
        {{KeyOf('u'), KeyOf('s')}, false, "usb/"},  // "usb" before "usr"
        {{KeyOf('u'), KeyOf('s'), KeyOf('r')}, false, "usr/"},
        {{KeyOf('u'), KeyOf('s')}, true, "Usual/"},            // the case counts
        {{KeyOf('u'), KeyOf('s'), KeyOf('a')}, false, "usa"},  // a file is no folder: Tab moves on
    };
    for (const Case& c : cases) {
        edit.SetFocus();
        edit.SetText(base);
        for (size_t i = 0; i < c.keys.size(); ++i) {
            // Shift is held for the first key only, so the third case types "Us" and not "US".
            Type(c.keys[i], HostModifiers(c.shift && i == 0 ? HostModifiers::kShift : 0));
        }
        Type(HostKey::Tab);
        std::u16string expected = base;
        for (char ch : c.completed) {
            expected.push_back(static_cast<char16_t>(ch));
        }
        EXPECT_EQ(edit.GetText(), expected) << c.completed;
    }
}

TEST_F(HostEditTest, AnEditCombosTypedFolderNameIsCompletedToo) {
    OrvTempFolder dir("combocompletion");
    std::filesystem::create_directory(dir.Path("Pictures"));
    HostComboBox combo(HostComboBox::Kind::Edit);
    combo.EnableFolderCompletion();  // before the widget exists
    HostCreateParams p;
    p.parent = &parent;
    p.rect = {10, 50, 300, 74};
    p.controlId = 33;
    p.style = HostStyle::kChild | HostStyle::kVisible | HostStyle::kTabStop;
    ASSERT_TRUE(combo.Create(p));
    const std::string& path = dir.Path();
    const std::u16string base = std::u16string(path.begin(), path.end()) + u"/";
    combo.SetText(base);
    combo.SetFocus();
    driver.Pump();
    // Shift makes this a capital "P", the start of the one folder there is. Tab must add "ictures"
    // and the closing slash.
    Type(KeyOf('p'), HostModifiers(HostModifiers::kShift));
    Type(HostKey::Tab);
    EXPECT_EQ(combo.GetText(), base + u"Pictures/");
}

}  // namespace
