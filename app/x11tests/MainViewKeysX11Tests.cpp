// The main view's output keys against a real X server with openbox, typed by xdotool from a
// thread of its own while the frame's thread runs: with a picture selected, the mail key
// (XF86Mail) opens the mail dialog and Ctrl+P the print preview over the run's private print
// server, each found on the screen by its title and closed again with Escape.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/BrowserView.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "browser/core/BbContents.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "browser/view/BbUIView.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "output/gui/DlgPrintPreview.h"
#include "output/gui/DlgSendMail.h"
#include "platform/XpStringT.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvCupsServer.h"
#include "testing/OrvShell.h"
#include "ui/DlgInitDBConfirm.h"

namespace {

using x11test::Shell;

// Initialized at namespace scope, so the call is made before any test body runs; the fixture
// checks the result in SetUp.
const bool kKeysUseWindowSystem = x11test::UseOpenbox();

// Whether a viewable window with exactly this title is on the screen.
bool TitleShown(const std::string& title) {
    // xdotool takes the name as a regular expression: the anchors keep "Print" from matching a
    // longer title, and a title holding characters such as "(" or a single quote would need
    // escaping first. Each match prints a window id, so empty output means no such window is
    // visible.
    return !x11test::Trim(Shell("xdotool search --onlyvisible --name '^" + title + "$'")).empty();
}

class MainViewKeysX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kKeysUseWindowSystem);
        ASSERT_TRUE(OrvUseCupsServer());
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
        const std::string q = OrvShellQuote(app_.HomeFolder() + "/Pictures");
        // The && chain stops at the first failing step, and the exact ls output proves that the
        // folder holds these two pictures and nothing else, which the wait for two shown contents
        // relies on.
        ASSERT_EQ(OrvRunForOutput("mkdir -p " + q + " && cd " + q +
                                  " && for p in A B; do ffmpeg -loglevel error -f lavfi"
                                  " -i testsrc=size=64x48 -frames:v 1 $p.jpg; done && ls"),
                  "A.jpg\nB.jpg\n");
    }

    FfTestApplication app_;
    HostTestDriver driver_;
};

TEST_F(MainViewKeysX11Test, TheMailKeyAndCtrlPOpenTheirDialogsForTheSelectedPicture) {
    MainFrame frame;
    ASSERT_TRUE(frame.Created());
    ASSERT_TRUE(frame.OpenContentDatabase());
    // The answer has to be registered before PrepareContentDatabase, which may run the
    // confirmation modally and would then not return until something ends it.
    driver_.WhenModal(DlgInitDBConfirm::kTemplateId,
                      [](HostDialog& d) { d.EndDialog(HostDialogId::kOk); });
    ASSERT_TRUE(frame.PrepareContentDatabase());
    ASSERT_TRUE(driver_.PumpUntil([&] { return !frame.IsRegistering(); }, 60000));
    ASSERT_TRUE(frame.CreateAndShow());
    frame.UnmarkInstance();
    MainView* view = frame.GetMainView();
    ASSERT_NE(view, nullptr);
    BbBrowserForMainView& browser = *view->GetBrowser();
    ASSERT_EQ(browser.Navigate(u"hxdb:///AllContents/", true), kXpOk);
    // The call's result is ignored on purpose: a failed or early query just gives a list of the
    // wrong size, and the wait below asks again.
    const auto shown = [&] {
        BbContentsVector list;
        (void)browser.GetShownContents(list, 0, 1, nullptr);
        return list;
    };
    ASSERT_TRUE(driver_.PumpUntil([&] { return shown().size() == 2; }, 60000));
    // Taken on the frame's thread, so that the typing thread needs only this string and never
    // touches the frame.
    const std::string id = std::to_string(frame.NativeId());
    ASSERT_TRUE(driver_.PumpUntil([&] { return TitleShown("Orvanta Browser"); }, 60000));
    view->GetContentsPane()->Activate();
    BbUIView& contents = view->GetContentsPane()->View();
    contents.SelectAll(0);
    contents.SetSelectedAt(0, true, false);
    ASSERT_EQ(browser.GetSelectionCount(), 1);
    // xdotool's keys go to whatever holds the focus, so the pane gets it and the pump lets pending
    // events settle before typing starts.
    view->GetContentsPane()->SetFocus();
    driver_.Pump();

    // Both dialogs run as the user sees them; the keys below close them.
    driver_.WhenModal(DlgSendMail::kTemplateId, [](HostDialog&) {});
    driver_.WhenModal(DlgPrintPreview::kTemplateId, [](HostDialog&) {});
    std::atomic<bool> done{false};
    // Not locked: only the typing thread uses it until join, and this thread reads it afterwards.
    std::vector<std::string> failures;
    std::thread user([&] {
        const auto expect = [&](const char* what, const std::function<bool()>& check) {
            // A failed check is noted and the steps go on. The screen is grabbed before the push,
            // so the first failure's picture is main-view-keys-0.png.
            if (!x11test::PollUntil(check)) {
                Shell("import -window root " +
                      OrvShellQuote(::testing::TempDir() + "main-view-keys-" +
                                    std::to_string(failures.size()) + ".png"));
                failures.push_back(what);
            }
        };
        Shell("xdotool windowactivate --sync " + id);
        Shell("xdotool key XF86Mail");
        expect("the mail key opens the mail dialog", [] { return TitleShown("Send by Mail"); });
        Shell("xdotool key Escape");
        expect("Escape closes the mail dialog", [] { return !TitleShown("Send by Mail"); });
        // Closing a dialog need not give the frame the input focus back; --sync waits until the
        // window is active, so Ctrl+P is not typed too early.
        Shell("xdotool windowactivate --sync " + id);
        Shell("xdotool key ctrl+p");
        expect("Ctrl+P opens the print preview", [] { return TitleShown("Print"); });
        Shell("xdotool key Escape");
        expect("Escape closes the print preview", [] { return !TitleShown("Print"); });
        done = true;
    });
    // The dialogs can open and react to the keys only while this thread handles events, so it
    // pumps rather than joining at once.
    const bool finished = driver_.PumpUntil([&] { return done.load(); }, 180000);
    if (!finished) {
        Shell("xdotool key Escape");
        Shell("xdotool key Escape");
    }
    // Nothing between the thread's start and this join may return early: destroying a joinable
    // std::thread ends the process, and the lambda uses this function's locals by reference.
    user.join();
    EXPECT_TRUE(finished);
    // No answer left over means that the dialog really ran and used up the one registered above.
    EXPECT_EQ(driver_.DropModalAnswers(DlgSendMail::kTemplateId), 0u);
    EXPECT_EQ(driver_.DropModalAnswers(DlgPrintPreview::kTemplateId), 0u);
    for (const std::string& failure : failures) {
        ADD_FAILURE() << failure;
    }
    frame.Destroy();
}

}  // namespace
