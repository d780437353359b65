// The message dialog against a real X server and window manager: this program runs under
// Xvfb with openbox. A worker's question shows the dialog; xdotool finds it by its name,
// activates it and presses Return, and the waiting worker receives the default button's answer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "testing/FfTestApplication.h"
#include "ui/DlgMessage.h"
#include "ui/tests/UiPromptWindow.h"

namespace {

using uitest::PromptWindow;
using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

const bool kUsesWindowSystem = x11test::UseOpenbox();

class DlgMessageX11Test : public HostUiTest {};

TEST_F(DlgMessageX11Test, ReturnInTheShownDialogAnswersTheWaitingWorker) {
    ASSERT_TRUE(kUsesWindowSystem);
    FfTestApplication app;
    ASSERT_TRUE(app.CopyProgramFile("Strings.xml"));
    ASSERT_NE(app.Create(), nullptr);
    HostTestDriver driver;
    PromptWindow window;
    ASSERT_TRUE(window.CreateTop({100, 100, 500, 400}, u"DlgMessageX11Owner"));
    XfGetApplication()->SetCallbacks(&PromptWindow::Notify, nullptr, &window);

    // Once the dialog runs, the outside tools find it, activate it and press Return.
    std::thread keys;
    std::string found;
    driver.WhenModal(DlgMessage::kTemplateId, [&](HostDialog&) {
        keys = std::thread([&] {
            found = Trim(
                Shell("timeout 60 xdotool search --sync --onlyvisible --name '^Orvanta Browser$'"));
            if (!found.empty()) {
                Shell("xdotool windowactivate --sync " + found);
                Shell("xdotool key --clearmodifiers Return");
            }
        });
    });
    std::atomic<int32_t> answer{-1};
    std::thread worker([&] {
        auto question = XpSharedPtr<XfNotificationWithPrompt>(XpMakeShared<XfNotificationWarning>(
            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 40001, XpSharedPtr<XfObject>()));
        // Yes and No, No the default: Return answers No, not the first button.
        question->SetButtons(kXfButtonYes | kXfButtonNo | (2 << 24));
        question->SetMessage(u"Replace the picture on the memory card?");
        XfPostNotification(XpSharedPtr<XfNotification>(question));
        if (question->WaitForAnswer(60) == kXpOk) {
            answer = question->GetAnswer();
        }
    });
    const bool answered = driver.PumpUntil([&] { return answer.load() != -1; }, 60000);
    worker.join();
    if (keys.joinable()) {
        keys.join();
    }
    XfGetApplication()->SetCallbacks(nullptr, nullptr, nullptr);
    EXPECT_FALSE(found.empty()) << "xdotool did not find the dialog";
    ASSERT_TRUE(answered);
    EXPECT_EQ(answer.load(), kXfButtonNo);
    window.Destroy();
}

}  // namespace
