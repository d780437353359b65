// The numeric field's paste from the real clipboard against an X server and window manager
// (this program runs under Xvfb with openbox): xclip owns the clipboard with a text, xdotool
// presses Ctrl+V in the focused field. A text with a character the field refuses pastes
// nothing; digits paste whole.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <functional>
#include <string>

#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "testing/OrvShell.h"
#include "ui/NumericEdit.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

const bool kUsesWindowSystem = x11test::UseOpenbox();

// The field that counts the pastes it judged.
class CountingEdit final : public NumericEdit {
  public:
    int pastes = 0;

  protected:
    bool OnTextChanging(const HostEditChange& change) override {
        pastes += change.source == HostEditChange::kPasted ? 1 : 0;
        return NumericEdit::OnTextChanging(change);
    }
};

class EditControlsX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        HostCreateParams p;
        p.rect = {200, 150, 600, 350};
        p.style = HostStyle::kOverlapped;
        p.text = u"EditControlsCheck";
        ASSERT_TRUE(window_.Create(p));
        window_.Show(HostShow::Normal);
        const std::string id = std::to_string(window_.NativeId());
        ASSERT_TRUE(Until([&] { return Trim(Shell("xdotool getactivewindow")) == id; }))
            << "the window was not active";
    }
    void TearDown() override {
        window_.Destroy();
        HostUiTest::TearDown();
    }
    bool Until(const std::function<bool()>& done) {
        return PollUntil([&] {
            QGuiApplication::sync();
            driver_.Pump();
            return done();
        });
    }

    HostWindow window_;
    HostTestDriver driver_;
};

TEST_F(EditControlsX11Test, APasteIsTakenWholeOrNotAtAll) {
    CountingEdit edit;
    ASSERT_TRUE(edit.Create({10, 10, 110, 34}, &window_, 80));
    edit.SetFocus();
    ASSERT_TRUE(Until([&] { return HostWindow::GetFocus() == edit.Handle(); }));
    struct Case {
        const char* clipboard;
        const char16_t* text;
        int value;
    } const cases[] = {{"12a", u"", 0}, {"12", u"12", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clipboard);
        edit.SetText(u"");
        const int pastes = edit.pastes;
        Shell("printf %s " + OrvShellQuote(c.clipboard) +
              " | xclip -selection clipboard >/dev/null 2>&1");
        ASSERT_TRUE(Until([&] { return Shell("xclip -selection clipboard -o") == c.clipboard; }));
        Shell("xdotool key ctrl+v");
        // Judged once, taken whole or not at all.
        ASSERT_TRUE(Until([&] { return edit.pastes == pastes + 1; }));
        EXPECT_EQ(edit.GetText(), c.text);
        EXPECT_EQ(edit.GetValue(), c.value);
    }
}

}  // namespace
