// The viewer's notifier in the real application: results go to the viewer window (the plug's
// callback) and, posted on the bus, to the main window too; the save questions go to the viewer
// window alone; the messages are the bus's prompts with the texts of the string table.

#include "viewer/FfContentsViewerControllerNotifier.h"

#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/FfApplication.h"
#include "framework/SfSaveAsOperationInfo.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvWaitUntil.h"

namespace {

// A window that records what it is handed and answers questions with `answer`.
struct Window {
    // Both windows share this callback and are told apart by `self`, the third argument of
    // SetCallbacks. The lock is needed because the bus delivers its copy while the test's own
    // thread looks at the list.
    static bool Notify(XpSharedPtr<XfNotification> notification, void* self) {
        auto* window = static_cast<Window*>(self);
        std::lock_guard<std::mutex> lock(window->mutex);
        window->received.push_back(notification);
        // The answer travels back inside the notification, and the notifier's question methods
        // return it to their caller.
        notification->SetAnswer(window->answer);
        return window->takes;
    }
    // Gives a copy made under the lock, so a test can walk through it while further notifications
    // arrive.
    std::vector<XpSharedPtr<XfNotification>> Received() {
        std::lock_guard<std::mutex> lock(mutex);
        return received;
    }
    std::mutex mutex;
    std::vector<XpSharedPtr<XfNotification>> received;
    int32_t answer = kXfButtonYes;
    // The callback's return value: false stands for a window that did not take the notification,
    // which is still recorded.
    bool takes = true;
};

std::string Utf8(const XpStringT& text) {
    return text.ToMultiByte().GetCStr();
}

class FfContentsViewerControllerNotifierTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The expected texts of the prompts come from this table, so it is put in place before the
        // application is created.
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
        FfGetApplication()->SetCallbacks(&Window::Notify, nullptr, &mainWindow_);
        notifier_.SetCallbacks(&Window::Notify, nullptr, &viewerWindow_);
    }
    void TearDown() override {
        // The windows are declared after app_ and so are destroyed before it; the raw pointers to
        // them have to be withdrawn here, while they are still valid.
        notifier_.SetCallbacks(nullptr, nullptr, nullptr);
        FfGetApplication()->SetCallbacks(nullptr, nullptr, nullptr);
    }
    // The prompts the main window was shown.
    std::vector<XpSharedPtr<XfNotificationWithPrompt>> Prompts() {
        std::vector<XpSharedPtr<XfNotificationWithPrompt>> prompts;
        // The conversion to the prompt type gives an empty pointer for other notifications, which
        // drops the plain ones and keeps the prompts in the order they arrived.
        for (const auto& n : mainWindow_.Received()) {
            if (auto prompt = XpSharedPtr<XfNotificationWithPrompt>(n)) {
                prompts.push_back(prompt);
            }
        }
        return prompts;
    }

    FfTestApplication app_;
    Window mainWindow_;
    Window viewerWindow_;
    FfContentsViewerControllerNotifier notifier_;
};

TEST_F(FfContentsViewerControllerNotifierTest, AResultReachesTheViewerWindowAndTheBus) {
    EXPECT_TRUE(notifier_.NotifyResult(kDecodeCompletePhotoBroken));
    const auto shown = viewerWindow_.Received();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->GetId(), kFfNotifyDecodeComplete);
    EXPECT_EQ(shown[0]->GetKind(), kXfKindInternal);
    auto data = XpSharedPtr<XfData<DecodeCompleteResult>>(shown[0]->GetData());
    ASSERT_TRUE(data);
    EXPECT_EQ(data->value, kDecodeCompletePhotoBroken);
    // The sender is a wrapper around the notifier's address, by which a receiver can tell whose
    // notification it is.
    auto sender = XpSharedPtr<XfPointer>(shown[0]->GetSender());
    ASSERT_TRUE(sender);
    EXPECT_EQ(sender->GetPointer(), &notifier_);
    // The bus delivers the same notification to the application's window.
    EXPECT_TRUE(OrvWaitUntil([&] { return !mainWindow_.Received().empty(); }, "the bus's copy"));
    // Equal pointers: both windows get one shared object, so neither may treat it as its own copy.
    EXPECT_EQ(mainWindow_.Received()[0].get(), shown[0].get());

    // A refusal comes back as false from the notifier, yet the window has already seen the
    // notification, hence the check of the last one received.
    viewerWindow_.takes = false;
    EXPECT_FALSE(notifier_.NotifyApplied(kDecodeCompleteShown));
    EXPECT_EQ(viewerWindow_.Received().back()->GetId(), kFfNotifyEditApplied);
}

TEST_F(FfContentsViewerControllerNotifierTest, SaveQuestionsGoToTheViewerWindowAlone) {
    // No differs both from the window's default answer, Yes, and from the Cancel given without a
    // window, so the result must come from this window.
    viewerWindow_.answer = kXfButtonNo;
    EXPECT_EQ(notifier_.AskSaveChoice(), kXfButtonNo);
    auto info = XpMakeShared<SfSaveAsOperationInfo>(u"/tmp", u"/tmp/a.jpg", true);
    EXPECT_EQ(notifier_.AskSaveAs(info), kXfButtonNo);
    const auto asked = viewerWindow_.Received();
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[0]->GetId(), kFfNotifyAskSave);
    EXPECT_EQ(asked[1]->GetId(), kFfNotifyAskSaveAs);
    // The operation info is handed over as the same object, so what the window changes in it is
    // seen by the caller.
    EXPECT_EQ(asked[1]->GetData().get(), info.get());
    // Without a window the answer is Cancel.
    notifier_.SetCallbacks(nullptr, nullptr, nullptr);
    EXPECT_EQ(notifier_.AskSaveChoice(), kXfButtonCancel);
    // Nothing of it was posted.
    // A mark posted after them (no window takes it): only it reaches the bus.
    EXPECT_FALSE(notifier_.NotifyId(1));
    EXPECT_TRUE(OrvWaitUntil([&] { return !mainWindow_.Received().empty(); }, "the mark"));
    // The main window has been recording since SetUp, so a count of one covers the three questions
    // above as well as the mark.
    ASSERT_EQ(mainWindow_.Received().size(), 1u);
    EXPECT_EQ(mainWindow_.Received()[0]->GetId(), 1);
}

TEST_F(FfContentsViewerControllerNotifierTest, TheMessagesArePromptsWithTheTablesTexts) {
    // These calls return what the main window answered. The prompt has therefore been delivered by
    // the time a call returns, and Prompts() needs no waiting.
    mainWindow_.answer = kXfButtonNo;
    EXPECT_EQ(notifier_.AskOverwrite(), kXfButtonNo);
    mainWindow_.answer = kXfButtonOk;
    EXPECT_EQ(notifier_.ShowBrokenFile(u"/cards/IMG_0001.JPG"), kXfButtonOk);
    EXPECT_EQ(notifier_.ShowNotFound(), kXfButtonOk);
    EXPECT_EQ(notifier_.ShowReadOnly(u"IMG_0002.JPG"), kXfButtonOk);
    EXPECT_EQ(notifier_.ShowPoorMemory(), kXfButtonOk);

    // The indices below follow the order of the five calls above.
    const auto prompts = Prompts();
    ASSERT_EQ(prompts.size(), 5u);
    EXPECT_EQ(prompts[0]->GetKind(), kXfKindInformation);
    // The mask leaves the button bits of the style word; other bits are not compared.
    EXPECT_EQ(prompts[0]->GetStyle() & kXfButtonMask, kXfButtonYes | kXfButtonNo);
    EXPECT_EQ(Utf8(prompts[0]->GetMessage()),
              "The edited picture will replace the original file. Do you want to save it over the "
              "original?");
    EXPECT_EQ(Utf8(prompts[0]->GetCheckText()), "Do not show this message again");
    EXPECT_EQ(Utf8(prompts[0]->GetCheckFlagName()), "ContentsView_Save_Overwrite");
    // The path passed by the caller is filled into the table's text.
    EXPECT_EQ(Utf8(prompts[1]->GetMessage()),
              "/cards/IMG_0001.JPG could not be played or shown. The file may be damaged.");
    EXPECT_EQ(prompts[1]->GetStyle() & kXfButtonMask, kXfButtonOk);
    EXPECT_EQ(Utf8(prompts[2]->GetMessage()),
              "The file cannot be found. It may have been moved or deleted, or its disk is not "
              "connected.");
    EXPECT_EQ(prompts[3]->GetKind(), kXfKindWarning);
    EXPECT_EQ(Utf8(prompts[3]->GetMessage()),
              "IMG_0002.JPG is read-only, so the edited picture cannot be saved over it. Save it "
              "as a new file instead.");
    auto sender = XpSharedPtr<XfPointer>(prompts[3]->GetSender());
    ASSERT_TRUE(sender);
    EXPECT_EQ(sender->GetPointer(), &notifier_);
    EXPECT_EQ(Utf8(prompts[4]->GetMessage()),
              "There is not enough memory to complete the operation. Close other programs and try "
              "again.");
}

}  // namespace
