// Dialogs from templates on the offscreen platform: the controls of each kind at their
// rectangles and texts, a control replaced by a class of the program in its place, the keys a
// dialog acts on (Tab order, Enter, Esc, and the keys a multi-line edit keeps), the close
// request with the close item disabled, a child dialog in a placeholder, and what the controls
// tell their parent.
#include "host/ui/HostDialog.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFontMetrics>
#include <QImage>
#include <QSlider>
#include <QWidget>

#include <string>
#include <vector>

#include "host/ui/HostControls.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostResourceLibrary.h"

namespace {

struct Heard {
    uint32_t id;
    HostNotifyCode code;
    bool operator==(const Heard&) const = default;
};

// A dialog that records the commands and scrolls it hears before the default handling.
class ListeningDialog : public HostDialog {
  public:
    using HostDialog::HostDialog;
    std::vector<Heard> heard;
    std::vector<std::pair<HostScrollCode, int>> scrolls;
    bool refuseSpin = false;
    bool endsOnButtons = true;  // false: OK and Cancel only count
    int oks = 0;
    int cancels = 0;

  protected:
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow* from) override {
        heard.push_back({id, code});
        HostDialog::OnCommand(id, code, from);
    }
    void OnHScroll(HostScrollCode code, int pos, HostWindow*) override {
        scrolls.push_back({code, pos});
    }
    void OnVScroll(HostScrollCode code, int pos, HostWindow*) override {
        scrolls.push_back({code, pos});
    }
    bool OnNotify(HostNotification& n, intptr_t& result) override {
        if (n.code == HostSpinNotification::kDeltaPos) {
            result = refuseSpin ? 1 : 0;
            return true;
        }
        return false;
    }
    void OnOK() override {
        ++oks;
        if (endsOnButtons) {
            HostDialog::OnOK();
        }
    }
    void OnCancel() override {
        ++cancels;
        if (endsOnButtons) {
            HostDialog::OnCancel();
        }
    }
};

HostDialogTemplate Form() {
    HostDialogTemplate t;
    t.id = 9100;
    t.size = {400, 300};
    t.style = {"caption", "sysmenu"};
    t.font = "gui";
    t.caption = u"Form";
    t.controls = {
        {0xFFFF, "static", {10, 10, 100, 26}, u"Name:", false, false},
        {100, "edit", {110, 10, 300, 32}, u"first", true, false},
        {101, "edit-multiline", {110, 40, 300, 100}, {}, true, false},
        {102, "check", {10, 110, 150, 130}, u"Remember", true, false},
        {103, "combo-list", {10, 140, 150, 162}, {}, true, false},
        {104, "slider", {10, 170, 200, 190}, {}, true, false},
        {105, "progress", {10, 200, 200, 214}, {}, false, false},
        {106, "spin", {210, 170, 226, 194}, {}, false, false},
        {107, "group", {5, 100, 250, 240}, u"Options", false, false},
        {108, "placeholder", {260, 110, 390, 240}, {}, false, false},
        {HostDialogId::kOk, "button", {230, 260, 305, 283}, u"OK", true, true},
        {HostDialogId::kCancel, "button", {315, 260, 390, 283}, u"Cancel", true, false},
    };
    return t;
}

class HostDialogTest : public HostUiTest {
  protected:
    HostTestDriver driver;
};

TEST_F(HostDialogTest, TemplateControlsAreMadeByKindAtTheirRectangles) {
    ListeningDialog dialog(Form());
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    EXPECT_EQ(dialog.GetClientRect(), (HostRect{0, 0, 400, 300}));
    struct Case {
        uint32_t id;
        const char* widget;  // the Qt class under the control
    } const cases[] = {
        {100, "QLineEdit"}, {101, "QPlainTextEdit"}, {102, "QCheckBox"}, {103, "QComboBox"},
        {104, "QSlider"},   {105, "QProgressBar"},   {107, "QGroupBox"}, {1, "QPushButton"},
    };
    const HostDialogTemplate t = Form();
    for (const Case& c : cases) {
        HostWindow* control = dialog.GetDlgItem(c.id);
        ASSERT_NE(control, nullptr) << c.id;
        EXPECT_STREQ(control->OuterWidget()->metaObject()->className(), c.widget) << c.id;
        for (const HostDialogControl& tc : t.controls) {
            if (tc.id != c.id) {
                continue;
            }
            const HostRect r = control->GetWindowRect();
            const HostPoint p = dialog.ScreenToClient({r.left, r.top});
            EXPECT_EQ((HostRect{p.x, p.y, p.x + r.Width(), p.y + r.Height()}), tc.rect) << c.id;
            EXPECT_EQ(control->GetText(), tc.text) << c.id;
        }
    }
    EXPECT_EQ(dialog.GetItemText(HostDialogId::kOk), u"OK");
    EXPECT_EQ(dialog.GetDefaultId(), HostDialogId::kOk);
}

TEST_F(HostDialogTest, ABoundControlKeepsRectangleIdTextAndTabPlace) {
    class FancyButton final : public HostButton {
      public:
        FancyButton() : HostButton(Kind::Push) {}
    };
    ListeningDialog dialog(Form());
    // Before the dialog exists the binding waits for the build.
    FancyButton* early = dialog.BindControl<FancyButton>(HostDialogId::kCancel);
    ASSERT_NE(early, nullptr);
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    driver.Show(dialog);
    EXPECT_EQ(dialog.GetDlgItem(HostDialogId::kCancel), early);
    EXPECT_EQ(early->GetText(), u"Cancel");

    HostWindow* before = dialog.GetDlgItem(102);
    const HostRect rect = before->GetWindowRect();
    FancyButton* late = dialog.BindControl<FancyButton>(102);
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(dialog.GetDlgItem(102), late);
    EXPECT_EQ(late->GetWindowRect(), rect);
    EXPECT_EQ(late->GetControlId(), 102u);
    EXPECT_EQ(late->GetText(), u"Remember");
    EXPECT_EQ(dialog.BindControl<FancyButton>(4242), nullptr);

    // Tab goes from the multi-line edit (it does not keep Tab) to the bound control.
    dialog.GetDlgItem(101)->SetFocus();
    driver.Key(dialog, HostKey::Tab);
    EXPECT_EQ(HostWindow::GetFocus(), late->Handle());
}

TEST_F(HostDialogTest, TabEnterAndEscAreTheDialogsUnlessTheFocusedControlKeepsThem) {
    ListeningDialog dialog(Form());
    dialog.endsOnButtons = false;
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    driver.Show(dialog);
    // The first control that takes the focus has it; Tab follows the template, Shift+Tab back.
    EXPECT_EQ(HostWindow::GetFocus(), dialog.GetDlgItem(100)->Handle());
    const uint32_t forward[] = {101, 102, 103, 104, 1, 2, 100};
    for (uint32_t id : forward) {
        driver.Key(dialog, HostKey::Tab);
        EXPECT_EQ(HostWindow::GetFocus(), dialog.GetDlgItem(id)->Handle()) << id;
    }
    driver.Key(dialog, HostKey::Tab, HostModifiers(HostModifiers::kShift));
    EXPECT_EQ(HostWindow::GetFocus(), dialog.GetDlgItem(2)->Handle());

    // Enter on a push button presses it; elsewhere it presses the default button.
    dialog.heard.clear();
    driver.Key(dialog, HostKey::Return);
    dialog.GetDlgItem(100)->SetFocus();
    driver.Key(dialog, HostKey::Return);
    // The multi-line edit keeps Enter for a new line; Esc stays the dialog's.
    dialog.GetDlgItem(101)->SetFocus();
    driver.Key(dialog, HostKey::Return);
    driver.Key(dialog, HostKey::Escape);
    dialog.GetDlgItem(100)->SetFocus();
    driver.Key(dialog, HostKey::Escape);
    std::vector<Heard> clicks;
    for (const Heard& h : dialog.heard) {
        if (h.code == HostNotify::kClicked) {
            clicks.push_back(h);
        }
    }
    EXPECT_EQ(clicks, (std::vector<Heard>{{2, 0}, {1, 0}, {2, 0}, {2, 0}}));
    EXPECT_EQ(dialog.oks, 1);
    EXPECT_EQ(dialog.cancels, 3);
    EXPECT_EQ(dialog.GetItemText(101), u"\n");
}

// Statics with mnemonics: the painted texts as a user reads them, beside statics that show the
// same texts without markers (a static that takes "&" as it is draws the reference).
HostDialogTemplate Labels() {
    HostDialogTemplate t;
    t.id = 9101;
    t.size = {300, 220};
    t.style = {"caption"};
    t.font = "gui";
    t.caption = u"Labels";
    t.controls = {
        {210, "edit", {110, 190, 200, 212}, {}, true, false},
        {200, "static", {10, 10, 100, 30}, u"&Width:", false, false},
        {201, "edit", {110, 10, 200, 32}, {}, true, false},
        {202, "static", {10, 40, 100, 60}, u"Width:", false, false},
        {203, "static-noprefix", {10, 70, 100, 90}, u"&Width:", false, false},
        {204, "static", {10, 100, 120, 120}, u"Fish && Chips", false, false},
        {205, "static-noprefix", {10, 130, 120, 150}, u"Fish & Chips", false, false},
        {206, "static", {10, 160, 120, 180}, u"&Notes", false, false},
        {207, "static", {130, 160, 240, 180}, u"Notes", false, false},
    };
    return t;
}

TEST_F(HostDialogTest, AStaticsMnemonicShowsWithoutItsMarkerAndFocusesTheNextControl) {
    HostDialog dialog(Labels());
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    driver.Show(dialog);
    const QImage shot = driver.Grab(dialog);
    auto crop = [&](uint32_t id, int rows = -1) {
        const HostRect r = dialog.GetDlgItem(id)->GetWindowRect();
        const HostPoint p = dialog.ScreenToClient({r.left, r.top});
        return shot.copy(p.x, p.y, r.Width(), rows < 0 ? r.Height() : rows);
    };
    // "&Width:" has the edit after it: the W is underlined, so it matches "Width:" down to the
    // baseline and differs from the text with its "&".
    const int baseline = QFontMetrics(dialog.GetDlgItem(200)->ClientWidget()->font()).ascent();
    EXPECT_EQ(crop(200, baseline), crop(202, baseline));
    EXPECT_NE(crop(200), crop(203));
    // Without a control after them, "&&" shows one "&" and a mnemonic shows as plain text.
    EXPECT_EQ(crop(204), crop(205));
    EXPECT_EQ(crop(206), crop(207));
    // The texts stay as given.
    EXPECT_EQ(dialog.GetItemText(200), u"&Width:");
    EXPECT_EQ(dialog.GetItemText(204), u"Fish && Chips");
    EXPECT_EQ(dialog.GetItemText(203), u"&Width:");

    EXPECT_EQ(HostWindow::GetFocus(), dialog.GetDlgItem(210)->Handle());
    driver.Key(dialog, HostKeyOf('W'), HostModifiers(HostModifiers::kAlt));
    EXPECT_EQ(HostWindow::GetFocus(), dialog.GetDlgItem(201)->Handle());
    EXPECT_EQ(dialog.GetItemText(201), u"");
}

TEST_F(HostDialogTest, ACloseRequestCancelsUnlessTheCloseItemIsDisabled) {
    for (bool enabled : {true, false}) {
        ListeningDialog dialog(Form());
        driver.WhenModal(9100, [&](HostDialog& d) {
            d.EnableClose(enabled);
            d.OuterWidget()->close();  // what the frame's close button asks
            driver.Pump();
            if (!enabled) {
                EXPECT_TRUE(d.IsModal());
                d.EndDialog(77);
            }
        });
        EXPECT_EQ(dialog.DoModal(), enabled ? HostDialogId::kCancel : 77);
    }
}

TEST_F(HostDialogTest, AChildDialogTakesThePlaceholdersRectangleAndTabPlace) {
    HostDialogTemplate inner;
    inner.id = 9101;
    inner.size = {130, 130};
    inner.font = "gui";
    inner.controls = {{200, "edit", {5, 5, 120, 27}, {}, true, false},
                      {201, "check", {5, 40, 120, 60}, u"Inner", true, false}};
    ListeningDialog outer(Form());
    ASSERT_TRUE(outer.CreateModeless(nullptr));
    HostDialog child(inner);
    ASSERT_TRUE(child.CreateChild(outer, 108));
    driver.Show(outer);
    const HostRect r = child.GetWindowRect();
    const HostPoint p = outer.ScreenToClient({r.left, r.top});
    EXPECT_EQ((HostRect{p.x, p.y, p.x + r.Width(), p.y + r.Height()}),
              (HostRect{260, 110, 390, 240}));
    EXPECT_EQ(child.GetControlId(), 108u);
    outer.GetDlgItem(104)->SetFocus();
    driver.Key(outer, HostKey::Tab);
    EXPECT_EQ(HostWindow::GetFocus(), child.GetDlgItem(200)->Handle());
    driver.Key(outer, HostKey::Tab);
    EXPECT_EQ(HostWindow::GetFocus(), child.GetDlgItem(201)->Handle());
    driver.Key(outer, HostKey::Tab);
    EXPECT_EQ(HostWindow::GetFocus(), outer.GetDlgItem(1)->Handle());
}

TEST_F(HostDialogTest, ControlsTellTheirParentWhatTheUserDid) {
    ListeningDialog dialog(Form());
    ASSERT_TRUE(dialog.CreateModeless(nullptr));
    driver.Show(dialog);
    auto* combo = dynamic_cast<HostComboBox*>(dialog.GetDlgItem(103));
    auto* slider = dynamic_cast<HostSlider*>(dialog.GetDlgItem(104));
    auto* spin = dynamic_cast<HostSpinCtrl*>(dialog.GetDlgItem(106));
    auto* check = dynamic_cast<HostButton*>(dialog.GetDlgItem(102));
    ASSERT_TRUE(combo && slider && spin && check);

    dialog.heard.clear();
    dialog.SetItemText(100, u"changed");  // an edit's change notifies, also from the program
    driver.Click(*check);
    EXPECT_EQ(check->GetCheck(), 1);
    combo->AddString(u"one");
    combo->AddString(u"two");
    combo->SetCurSel(0);  // the program's choice: no notification
    static_cast<QComboBox*>(combo->OuterWidget())->activated(1);  // the user's
    EXPECT_EQ(dialog.heard, (std::vector<Heard>{{100, HostNotify::kChange},
                                                {102, HostNotify::kClicked},
                                                {103, HostNotify::kSelChange}}));

    slider->SetRange(0, 100);
    slider->SetPageSize(10);
    auto* qslider = static_cast<QSlider*>(slider->OuterWidget());
    qslider->triggerAction(QAbstractSlider::SliderPageStepAdd);
    qslider->triggerAction(QAbstractSlider::SliderSingleStepSub);
    EXPECT_EQ(dialog.scrolls, (std::vector<std::pair<HostScrollCode, int>>{
                                  {HostScrollCode::PageDown, 10}, {HostScrollCode::LineUp, 9}}));
    EXPECT_EQ(slider->GetPos(), 9);

    dialog.scrolls.clear();
    spin->SetRange(0, 5);
    spin->SetPos(5);
    spin->Step(+1);  // at the end: nothing moves
    spin->Step(-1);
    dialog.refuseSpin = true;
    spin->Step(-1);
    EXPECT_EQ(spin->GetPos(), 4);
    EXPECT_EQ(dialog.scrolls,
              (std::vector<std::pair<HostScrollCode, int>>{{HostScrollCode::ThumbPosition, 4}}));
}

TEST_F(HostDialogTest, PagesOnOnePlaceholderTabThroughTheShownOne) {
    HostDialogTemplate first;
    first.id = 9102;
    first.size = {130, 130};
    first.font = "gui";
    first.controls = {{300, "edit", {5, 5, 120, 27}, {}, true, false}};
    HostDialogTemplate second = first;
    second.id = 9103;
    second.controls = {{400, "check", {5, 5, 120, 25}, u"Second", true, false}};
    ListeningDialog outer(Form());
    ASSERT_TRUE(outer.CreateModeless(nullptr));
    HostDialog one(first);
    HostDialog two(second);
    ASSERT_TRUE(one.CreateChild(outer, 108));
    ASSERT_TRUE(two.CreateChild(outer, 108));
    two.Show(HostShow::Hide);
    driver.Show(outer);
    struct Case {
        HostDialog* shown;
        HostDialog* hidden;
        uint32_t inside;  // the control Tab reaches after the slider
    } const cases[] = {{&one, &two, 300}, {&two, &one, 400}};
    for (const Case& c : cases) {
        c.hidden->Show(HostShow::Hide);
        c.shown->Show(HostShow::Show);
        outer.GetDlgItem(104)->SetFocus();
        driver.Key(outer, HostKey::Tab);
        EXPECT_EQ(HostWindow::GetFocus(), c.shown->GetDlgItem(c.inside)->Handle()) << c.inside;
        driver.Key(outer, HostKey::Tab);
        EXPECT_EQ(HostWindow::GetFocus(), outer.GetDlgItem(1)->Handle()) << c.inside;
    }
}

}  // namespace
