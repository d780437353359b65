// The tool bar control offscreen: exact item rectangles (separators, text, drop-down parts,
// hidden buttons), clicks that reach the owner (check buttons and check groups changing first),
// the drop-down part's notification, hot tracking, the custom-draw hook, tips from the owner's
// text, and the idle update of its buttons.
#include "host/ui/HostToolBarCtrl.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "host/qtdraw/HostFont.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostImageList.h"
#include "host/ui/HostToolTipCtrl.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostResourceLibrary.h"

namespace {

// The tests send pointer input to a real bar and compare what its owner and the bar itself
// recorded. BarOwner keeps the commands and notifications in order of arrival, and CountingBar
// keeps the indexes passed to its drawing hook. The fixture lays out six items at known positions,
// which the tests use directly as pointer coordinates. The records only grow, so a test that needs
// a fresh start clears them first. Commands name a button by its id, while hit tests, hot tracking
// and the drawing hook use its index, which counts separators and hidden buttons too.
class BarOwner : public HostWindow {
  public:
    std::vector<std::pair<uint32_t, HostNotifyCode>> commands;
    std::vector<HostToolBarNotification> notes;
    std::u16string tipText;

  protected:
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow*) override {
        commands.emplace_back(id, code);
    }
    bool OnNotify(HostNotification& n, intptr_t& result) override {
        // The sender's type decides whether the notification may be cast to the tool bar's own
        // kind; one from another sender is reported as not handled.
        if (auto* t = dynamic_cast<HostToolBarCtrl*>(n.from)) {
            (void)t;
            auto& tb = static_cast<HostToolBarNotification&>(n);
            if (tb.code == HostToolBarNotification::kGetInfoTip) {
                // The notification is held by reference, so the text set here reaches the bar that
                // asked for it.
                tb.text = tipText;
            }
            // Stores a copy, because the tests read the notes long after the call has ended.
            notes.push_back(tb);
            result = 0;
            return true;
        }
        return false;
    }
};

class CountingBar : public HostToolBarCtrl {
  public:
    std::vector<int> drawn;
    bool takeOver = false;

  protected:
    // Notes the index before answering, so the order of drawn is the order in which the bar called
    // the hook.
    bool OnCustomDraw(HostCanvas&, const HostToolBarDraw& draw) override {
        drawn.push_back(draw.index);
        return takeOver;
    }
};

HostToolButton Button(uint32_t command, int image, uint8_t style = HostToolStyle::kButton) {
    HostToolButton b;
    b.command = command;
    b.image = image;
    b.style = style;
    return b;
}

HostToolButton Separator() {
    HostToolButton b;
    b.style = HostToolStyle::kSeparator;
    return b;
}

class HostToolBarCtrlTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        HostCreateParams p;
        p.rect = {100, 100, 700, 300};
        p.style = HostStyle::kOverlapped;
        ASSERT_TRUE(owner.Create(p));
        ASSERT_TRUE(bar.CreateBar(owner, 0xE800));
        bar.Move({0, 0, 600, 22});
        bar.SetButtonSize({24, 22});
        bar.AddButton(Button(100, 0));                              // 0:   0..24
        bar.AddButton(Separator());                                 // 1:  24..32
        bar.AddButton(Button(101, 1, HostToolStyle::kCheck));       // 2:  32..56
        bar.AddButton(Button(102, 2, HostToolStyle::kCheckGroup));  // 3:  56..80
        bar.AddButton(Button(103, 3, HostToolStyle::kCheckGroup));  // 4:  80..104
        bar.AddButton(Button(104, 4, HostToolStyle::kDropDown));    // 5: 104..142
        driver.Show(owner);
    }
    void TearDown() override {
        // The owner goes first, the reverse of SetUp, while the base fixture is still up and the
        // bar and owner objects still exist.
        owner.Destroy();
        HostUiTest::TearDown();
    }

    // The left-button modifier goes with the press and not with the release, when the button is no
    // longer down. Pumping last lets queued work finish before the caller looks at the records.
    void ClickAt(HostPoint p) {
        driver.Press(bar, HostMouseButton::Left, p, HostModifiers::kLeftButton);
        driver.Release(bar, HostMouseButton::Left, p);
        driver.Pump();
    }
    // Aims 4 pixels inside the left edge and not at the centre, which keeps the point well away
    // from a drop-down part at the right. For command 102, laid out at 56..80 by 0..22, the click
    // lands at (60, 11).
    void Click(uint32_t command) {
        const HostRect r = bar.GetRect(command);
        ClickAt({r.left + 4, (r.top + r.bottom) / 2});
    }

    HostTestDriver driver;
    BarOwner owner;
    CountingBar bar;
};

TEST_F(HostToolBarCtrlTest, ItemRectanglesAreLaidOutLeftToRight) {
    const HostRect expected[] = {
        {0, 0, 24, 22},  {24, 0, 32, 22},  {32, 0, 56, 22},
        {56, 0, 80, 22}, {80, 0, 104, 22}, {104, 0, 104 + 24 + HostToolBarCtrl::kDropDownWidth, 22},
    };
    // A plain or check button takes 24 pixels and the separator 8. The last item adds the
    // drop-down part to its 24, so it is the only button here wider than the set size.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(bar.GetItemRect(i), expected[i]) << i;
    }
    // GetRect takes a command and GetItemRect an index: 101 is the item at index 2, since the
    // separator counts.
    EXPECT_EQ(bar.GetRect(101), expected[2]);
    EXPECT_EQ(bar.CommandToIndex(103), 4);
    EXPECT_EQ(bar.CommandToIndex(999), -1);
    EXPECT_EQ(bar.HitTest({27, 5}), -1);  // a separator is no button
    EXPECT_EQ(bar.HitTest({60, 5}), 3);

    // A hidden button has no rectangle and the rest close up; a text widens its button.
    bar.HideButton(101);
    EXPECT_TRUE(bar.GetRect(101).IsEmpty());
    // Hiding 101 frees its 24 pixels, so 102 moves from 56 to 32, where 101 was.
    EXPECT_EQ(bar.GetRect(102), (HostRect{32, 0, 56, 22}));
    bar.HideButton(101, false);
    bar.SetButtonText(100, u"Import pictures");
    const HostFont font = HostFonts::Stock(HostStockFont::Gui);
    // Strictly wider than the bare text, since the button also needs room around it.
    EXPECT_GT(bar.GetRect(100).Width(), font.TextWidth(u"Import pictures"));
    // The separator stays between the two, so 101 starts its width after the right edge of the
    // widened 100.
    EXPECT_EQ(bar.GetRect(101).left, bar.GetRect(100).right + HostToolBarCtrl::kSeparatorWidth);
    EXPECT_EQ(bar.PreferredHeight(600), 22);
}

TEST_F(HostToolBarCtrlTest, ClicksReachTheOwnerAfterChecksChange) {
    Click(100);
    Click(101);
    EXPECT_TRUE(bar.IsButtonChecked(101));
    // The second click takes the check off again, and it still sends a command: 101 appears twice
    // in the expected list.
    Click(101);
    EXPECT_FALSE(bar.IsButtonChecked(101));
    // 102 is checked first so that the click on 103 has something to clear. The owner hears only
    // of the clicked button; the one that loses its check sends no command.
    Click(102);
    Click(103);
    EXPECT_FALSE(bar.IsButtonChecked(102));  // one of the group at a time
    EXPECT_TRUE(bar.IsButtonChecked(103));
    EXPECT_FALSE(bar.IsButtonPressed(103));
    const std::vector<std::pair<uint32_t, HostNotifyCode>> expected = {{100, HostNotify::kClicked},
                                                                       {101, HostNotify::kClicked},
                                                                       {101, HostNotify::kClicked},
                                                                       {102, HostNotify::kClicked},
                                                                       {103, HostNotify::kClicked}};
    EXPECT_EQ(owner.commands, expected);

    // A disabled button and a press released elsewhere do nothing.
    owner.commands.clear();
    bar.EnableButton(100, false);
    Click(100);
    const HostRect r = bar.GetRect(101);
    // The button shows as pressed while the pointer is held on it and stops as soon as the pointer
    // is dragged off, before the release. The release at x 300, beyond the last item, therefore
    // sends nothing.
    driver.Press(bar, HostMouseButton::Left, {r.left + 2, 5}, HostModifiers::kLeftButton);
    EXPECT_TRUE(bar.IsButtonPressed(101));
    driver.Move(bar, {300, 5}, HostModifiers::kLeftButton);
    EXPECT_FALSE(bar.IsButtonPressed(101));
    driver.Release(bar, HostMouseButton::Left, {300, 5});
    driver.Pump();
    // One check covers both cases, the disabled button and the abandoned press, as the list was
    // cleared before them.
    EXPECT_TRUE(owner.commands.empty());
}

TEST_F(HostToolBarCtrlTest, TheDropDownPartNotifiesInsteadOfClicking) {
    const HostRect r = bar.GetRect(104);
    // Three pixels from the right edge lies in the drop-down part: with the item at 104..142 that
    // is x 139, while the face ends at 128.
    driver.Press(bar, HostMouseButton::Left, {r.right - 3, 5}, HostModifiers::kLeftButton);
    driver.Release(bar, HostMouseButton::Left, {r.right - 3, 5});
    driver.Pump();
    EXPECT_TRUE(owner.commands.empty());
    bool dropped = false;
    // The owner may have noted other kinds of notification as well, so the drop-down one is
    // searched for by its code.
    for (const HostToolBarNotification& n : owner.notes) {
        if (n.code == HostToolBarNotification::kDropDown) {
            dropped = true;
            EXPECT_EQ(n.command, 104u);
            // The rectangle sent is that of the whole item, face included, and not just the part
            // that was pressed.
            EXPECT_EQ(n.rect, r);
        }
    }
    // Needed because the checks in the loop run only if the notification came at all.
    EXPECT_TRUE(dropped);
    ClickAt({r.left + 3, 5});  // the face of the button is a plain click
    ASSERT_EQ(owner.commands.size(), 1u);
    EXPECT_EQ(owner.commands[0].first, 104u);
}

TEST_F(HostToolBarCtrlTest, TheHotButtonFollowsThePointer) {
    driver.Move(bar, {10, 5});
    EXPECT_EQ(bar.GetHotItem(), 0);
    driver.Move(bar, {60, 5});
    EXPECT_EQ(bar.GetHotItem(), 3);
    // x 400 is still on the bar but past its last item, so there the hot item is cleared without
    // the pointer leaving the control.
    driver.Move(bar, {400, 5});
    EXPECT_EQ(bar.GetHotItem(), -1);
    std::vector<std::pair<uint32_t, uint32_t>> changes;
    for (const HostToolBarNotification& n : owner.notes) {
        if (n.code == HostToolBarNotification::kHotItemChange) {
            changes.emplace_back(n.previousCommand, n.command);
        }
    }
    // Command 0 stands for no button, so the path from outside over 100 and 102 and out again
    // gives three changes, each starting where the last one ended.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{0, 100}, {100, 102}, {102, 0}};
    EXPECT_EQ(changes, expected);
}

TEST_F(HostToolBarCtrlTest, TheCustomDrawHookSeesEveryVisibleButton) {
    bar.HideButton(102);
    // Showing the window may already have painted the bar; only the painting forced by the grab
    // should count.
    bar.drawn.clear();
    driver.Grab(owner);
    // Index 1 is the separator and index 3 the hidden 102. Hiding a button does not renumber the
    // ones after it.
    EXPECT_EQ(bar.drawn, (std::vector<int>{0, 2, 4, 5}));

    // Images come from the list; a disabled button without a disabled list is faded.
    XpPixmapBgra32 strip;
    // Five cells of 16 by 16 side by side, one for each image number 0 to 4 that the buttons use.
    ASSERT_EQ(strip.Create(16 * 5, 16), kXpOk);
    // Zero bytes make every cell fully transparent; only cell 0 is painted afterwards.
    std::fill(strip.GetPixelMemory(), strip.GetPixelMemory() + strip.GetByteCount(), 0);
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Four bytes a pixel, with red at offset 2 and alpha at offset 3; blue and green stay
            // 0 from the fill.
            uint8_t* p = strip.GetPlane(0)->Row(y) + x * 4;
            p[2] = 255;  // cell 0: opaque red
            p[3] = 255;
        }
    }
    auto images = std::make_shared<HostImageList>(16, 16);
    images->AddStrip(strip);
    bar.SetImageList(images);
    bar.takeOver = false;
    const QImage shot = driver.Grab(bar);
    const HostRect r = bar.GetRect(100);
    const QColor centre = shot.pixelColor((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    EXPECT_EQ(centre, QColor(255, 0, 0));
    bar.EnableButton(100, false);
    const QColor faded = driver.Grab(bar).pixelColor((r.left + r.right) / 2, 11);
    EXPECT_NE(faded, QColor(255, 0, 0));
    // Pure red has no green at all, so a value above 100 can only come from what shows through the
    // image.
    EXPECT_GT(faded.green(), 100);  // mostly the button face beneath
}

TEST_F(HostToolBarCtrlTest, TipsAreTheTipPartOfTheOwnersText) {
    HostToolTipCtrl* tips = bar.GetToolTips();
    ASSERT_NE(tips, nullptr);
    const struct {
        std::u16string text;
        std::u16string shown;
    } cases[] = {
        {u"Imports pictures from a camera.\nImport", u"Import"},
        {u"\nStarts with a line feed", u"\nStarts with a line feed"},
        {std::u16string(300, u'x'), std::u16string(300, u'x')},  // whole, however long
    };
    for (const auto& c : cases) {
        owner.tipText = c.text;
        // Moving off the buttons first ends the tip of the round before, so coming back starts a
        // new one that asks for the new text.
        driver.Move(bar, {400, 5});
        driver.Move(bar, {10, 5});
        // Waits for the delay the control itself reports, so the test does not depend on its
        // setting.
        driver.AdvanceTime(static_cast<uint32_t>(tips->GetDelayTime(HostToolTipDelay::Initial)));
        ASSERT_TRUE(tips->IsTipShown());
        EXPECT_EQ(tips->GetShownText(), c.shown);
    }
}

TEST_F(HostToolBarCtrlTest, TheIdleUpdateAppliesWhatTheHandlersSay) {
    // Update lets a handler set the button's state, and Probe asks whether a command has a handler
    // at all. 101 sets both check and enabling, 102 sets only a check and answers the probe, and
    // all other commands are refused in both ways.
    class Route : public HostCommandTarget {
      public:
        bool RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) override {
            if (kind == HostCommandKind::Update && id == 101) {
                ui->SetCheck(1);
                ui->Enable(true);
                return true;
            }
            if (kind == HostCommandKind::Update && id == 102) {
                ui->SetCheck(2);
                return true;
            }
            return kind == HostCommandKind::Probe && id == 102;
        }
    } route;
    // With automatic disabling on, 100 and 104 go grey because nothing answers for them. 102 stays
    // enabled although its update never mentions enabling, and its check value of 2 becomes the
    // indeterminate state.
    bar.UpdateCommandUi(route, HostAutoDisable::Yes);
    EXPECT_FALSE(bar.IsButtonEnabled(100));
    EXPECT_TRUE(bar.IsButtonEnabled(101));
    EXPECT_TRUE(bar.IsButtonChecked(101));
    EXPECT_TRUE(bar.IsButtonEnabled(102));
    EXPECT_TRUE(bar.GetState(102) & HostToolState::kIndeterminate);
    EXPECT_FALSE(bar.IsButtonEnabled(104));
}

TEST_F(HostToolBarCtrlTest, AResourceGivesItsButtonsSeparatorsAndImageNumbers) {
    const HostToolBarResource* resource = HostUiTestEnvironment::App().Resources().ToolBar(128);
    ASSERT_NE(resource, nullptr);
    bar.LoadResource(*resource);
    EXPECT_EQ(bar.GetButtonCount(), static_cast<int>(resource->items.size()));
    EXPECT_EQ(bar.GetButtonSize(), resource->button);
    // Image numbers count buttons only. Items of the form command, 0, command would give images 0
    // and 1, with the separator between them using none.
    int image = 0;
    for (int i = 0; i < bar.GetButtonCount(); ++i) {
        HostToolButton b;
        ASSERT_TRUE(bar.GetButton(i, b));
        if (resource->items[static_cast<size_t>(i)] == 0) {
            EXPECT_TRUE(b.style & HostToolStyle::kSeparator);
        } else {
            EXPECT_EQ(b.command, resource->items[static_cast<size_t>(i)]);
            EXPECT_EQ(b.image, image++);
        }
    }
}

}  // namespace
