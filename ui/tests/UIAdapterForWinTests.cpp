// The controller adapter of windows on the real bus and the real window layer: what a view's
// window receives of the notifications for its document and for others, before and after it
// unbinds; a worker's question shown in a message box on the UI thread while the worker waits,
// answered with the pressed button; a question during shutdown answered with its default, so
// that its worker goes on.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "framework/IXfNotificationObserver.h"
#include "framework/XfApplication.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfView.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostMessageBox.h"
#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostMessageQueue.h"
#include "ui/UIAdapterForWin.h"

namespace {

// The two messages carry different things in wParam. This one is posted and holds the
// notification's id by value, so nothing has to stay alive until it is handled. The question
// message is sent, and holds the address of a shared pointer that is valid while the sender waits.
// OnControllerNotify picks between them by the notification's kind, and OnMessage handles both on
// the window's thread.
constexpr uint32_t kMsgShown = HostMsg::App(107);      // a change the window shows
constexpr uint32_t kMsgQuestion = HostMsg::App(5000);  // a notification that needs the user

// A window in the pattern of the program's windows: changes are posted with the notification's
// id, prompts are sent and answered with a message box.
class AdaptedWindow final : public HostWindow, public UIAdapterForWin<AdaptedWindow> {
  public:
    // Destroyed here rather than in the base destructor, so messages sent during destruction still
    // reach this class's OnMessage while its members exist.
    ~AdaptedWindow() override { Destroy(); }

    bool CreateTop() {
        HostCreateParams p;
        p.rect = {0, 0, 300, 200};
        p.style = HostStyle::kOverlapped;
        p.text = u"adapted";
        return Create(p);
    }

    bool OnControllerNotify(XpSharedPtr<XfNotification> notification) override {
        ++notifies;
        const int32_t kind = notification->GetKind();
        // Information, warnings and errors take the blocking route, because their poster may be
        // waiting for an answer; other kinds are just posted.
        if (kind == kXfKindInformation || kind == kXfKindWarning || kind == kXfKindError) {
            (void)SendQuestionToWindow(kMsgQuestion, notification);
        } else {
            (void)PostToWindow(kMsgShown, static_cast<uintptr_t>(notification->GetId()));
        }
        return false;
    }
    void RequestRedraw() override {
        ++redraws;
        (void)InvalidateWindow();
    }

    // Atomic because a notification can arrive on a thread other than the one that reads the
    // counters.
    std::atomic<int> notifies{0};
    std::atomic<int> redraws{0};
    std::vector<uintptr_t> shown;  // UI thread
    std::atomic<int> questionsOnUiThread{0};

  protected:
    intptr_t OnMessage(HostMessage& m) override {
        if (m.id == kMsgShown) {
            shown.push_back(m.wParam);
            return 0;
        }
        if (m.id == kMsgQuestion) {
            // The handler takes its own reference, so the notification stays alive while the
            // message box runs its loop.
            XpSharedPtr<XfNotification> notification =
                *reinterpret_cast<XpSharedPtr<XfNotification>*>(m.wParam);
            auto* prompt = dynamic_cast<XfNotificationWithPrompt*>(notification.get());
            // A notification that carries no prompt has nothing to ask, so it is left unanswered
            // here.
            if (prompt == nullptr) {
                return 0;
            }
            if (std::this_thread::get_id() == uiThread_) {
                ++questionsOnUiThread;
            }
            const int button =
                HostMessageBox(prompt->GetMessage().GetCStr(), {}, HostMessageBoxStyle::kYesNo);
            // Whatever is not Yes counts as No, including a box that ended without a button being
            // pressed.
            notification->SetAnswer(button == HostDialogId::kYes ? kXfButtonYes : kXfButtonNo);
            return 0;
        }
        return HostWindow::OnMessage(m);
    }

  private:
    // Taken at construction, so the window must be built on the UI thread for the comparison in
    // OnMessage to mean anything.
    std::thread::id uiThread_ = std::this_thread::get_id();
};

// The last observer of the bus: tells the test that a notification went past everybody.
class Tail final : public IXfNotificationObserver {
  public:
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        // The bus may deliver on one thread while the test polls Saw() from another, so both lock.
        std::lock_guard<std::mutex> lock(mutex_);
        seen_.push_back(notification->GetId());
        return 0;
    }
    bool Saw(int32_t id) {
        std::lock_guard<std::mutex> lock(mutex_);
        for (int32_t s : seen_) {
            if (s == id) {
                return true;
            }
        }
        return false;
    }

  private:
    std::mutex mutex_;
    std::vector<int32_t> seen_;
};

class UIAdapterForWinTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        application_ = std::make_unique<XfApplication>();
        // The application is registered before any test binds a window or posts to the bus;
        // TearDown clears the pointer before freeing the object, so it does not dangle.
        XfSetApplication(application_.get());
    }
    void TearDown() override {
        XfSetApplication(nullptr);
        application_.reset();
        HostUiTest::TearDown();
    }

    // Builds a notification that is not a prompt, so AdaptedWindow posts it. An empty document
    // makes it belong to no document in particular.
    XpSharedPtr<XfNotification> Internal(int32_t id, XpSharedPtr<XfDocument> document) {
        return XpSharedPtr<XfNotification>(
            XpMakeShared<XfNotificationInternal>(std::move(document), XpSharedPtr<XfObject>(), id,
                                                 XpSharedPtr<XfObject>(), false, false));
    }
    XpSharedPtr<XfNotification> Error(const char16_t* text) {
        auto error = XpMakeShared<XfNotificationError>(
            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 4711, XpSharedPtr<XfObject>());
        // Yes and No are offered without naming a default; the shutdown and closed window tests
        // rely on No being the answer nobody gave.
        error->SetButtons(kXfButtonYes | kXfButtonNo);
        error->SetMessage(text);
        return XpSharedPtr<XfNotification>(error);
    }

    std::unique_ptr<XfApplication> application_;
    HostTestDriver driver;
};

TEST_F(UIAdapterForWinTest, AViewsWindowGetsItsDocumentsNotificationsOnlyWhileBound) {
    AdaptedWindow window;
    ASSERT_TRUE(window.CreateTop());
    const XpSharedPtr<XfDocument> mine = XpMakeShared<XfDocument>();
    const XpSharedPtr<XfDocument> other = XpMakeShared<XfDocument>();
    auto* view = new XfView();
    view->SetDocument(mine);
    window.BindController(*view);
    Tail tail;
    // Added after the view is bound, so that it comes behind the view on the bus.
    XfGetNotificationManager()->AddObserver(&tail);

    XfPostNotification(Internal(1, other));
    XfPostNotification(Internal(2, mine));
    XfPostNotification(Internal(3, {}));
    ASSERT_TRUE(driver.PumpUntil([&] { return window.shown.size() == 2; }));
    // Id 1 belongs to the other document and is dropped; 2 matches the view's document, and 3 has
    // none and gets through as well.
    EXPECT_EQ(window.shown, (std::vector<uintptr_t>{2, 3}));
    EXPECT_EQ(window.notifies.load(), 2);

    // The redraw request reaches the window through the plug.
    EXPECT_EQ(view->RequestUpdate(), 0);
    EXPECT_EQ(window.redraws.load(), 1);

    AdaptedWindow::UnbindController(*view);
    XfPostNotification(Internal(4, mine));
    // Nothing is expected to reach the window, so there is no window state to wait for. Once the
    // tail has seen id 4 the bus has passed the view, and the pump after it would deliver a
    // message posted by mistake.
    ASSERT_TRUE(driver.PumpUntil([&] { return tail.Saw(4); }));
    driver.Pump();
    EXPECT_EQ(window.notifies.load(), 2);
    EXPECT_EQ(window.shown.size(), 2u);
    EXPECT_EQ(view->RequestUpdate(), 0);
    EXPECT_EQ(window.redraws.load(), 1);

    // The tail lives on this function's stack, so the bus must let go of it before the function
    // returns.
    XfGetNotificationManager()->RemoveObserver(&tail);
    XfReleaseView(view);
}

TEST_F(UIAdapterForWinTest, AWorkersQuestionIsAnsweredOnTheUiThreadWithThePressedButton) {
    AdaptedWindow window;
    ASSERT_TRUE(window.CreateTop());
    window.BindController(*application_);
    struct Case {
        uint32_t button;
        int32_t answer;
    } const cases[] = {{HostDialogId::kYes, kXfButtonYes}, {HostDialogId::kNo, kXfButtonNo}};
    for (const Case& c : cases) {
        std::atomic<bool> done{false};
        std::atomic<int32_t> answer{0};
        bool shownWhileWaiting = false;
        // Set up before the worker starts, because the box opens inside the PumpUntil below and
        // blocks there until this callback presses a button.
        driver.WhenModal(HostMessageBoxStyle::kTemplateId, [&](HostDialog& box) {
            EXPECT_EQ(box.GetItemText(HostMessageBoxStyle::kTextId), u"Disk full");
            shownWhileWaiting = !done.load();
            // A failed assertion leaves just this callback. The box then stays unanswered and the
            // timeout below ends the wait.
            ASSERT_NE(box.GetDlgItem(c.button), nullptr);
            driver.Click(*box.GetDlgItem(c.button));
        });
        std::thread worker([&] {
            XpSharedPtr<XfNotification> question = Error(u"Disk full");
            XfPostNotification(question);
            if (question->WaitForAnswer(-1) == kXpOk) {
                answer = question->GetAnswer();
            }
            // Set after the answer is stored, so when the UI thread sees done it can also read the
            // answer.
            done = true;
        });
        // The UI thread has to pump here instead of joining: the worker waits for a message that
        // this thread handles, so a plain join would block both.
        const bool answered = driver.PumpUntil([&] { return done.load(); }, 30000);
        if (!answered) {
            // On a timeout the worker is still waiting without limit. Beginning the shutdown gets
            // its question the default answer, so the join returns and the test can fail instead
            // of hanging.
            HostMessageQueue::Instance().BeginShutdown();
        }
        worker.join();
        ASSERT_TRUE(answered);
        EXPECT_TRUE(shownWhileWaiting);
        EXPECT_EQ(answer.load(), c.answer);
    }
    EXPECT_EQ(window.questionsOnUiThread.load(), 2);
    AdaptedWindow::UnbindController(*application_);
}

TEST_F(UIAdapterForWinTest, DuringShutdownAWaitingWorkerGetsTheDefaultAnswer) {
    AdaptedWindow window;
    ASSERT_TRUE(window.CreateTop());
    window.BindController(*application_);
    // Started before the question is posted, so the worker meets a queue that is already closing.
    HostMessageQueue::Instance().BeginShutdown();
    XpSharedPtr<XfNotification> question = Error(u"Disk full");
    std::thread worker([&] {
        XfPostNotification(question);
        EXPECT_EQ(question->WaitForAnswer(-1), kXpOk);
    });
    // Joining without pumping is possible because no message box is needed; if the question still
    // went to the UI thread, this would hang.
    worker.join();
    EXPECT_EQ(question->GetAnswer(), kXfButtonNo);  // No, as the question offers it
    EXPECT_FALSE(question->IsTaken());
    EXPECT_EQ(window.questionsOnUiThread.load(), 0);
    AdaptedWindow::UnbindController(*application_);
}

TEST_F(UIAdapterForWinTest, AQuestionForAWindowThatIsGoneIsAnsweredAtOnce) {
    XpSharedPtr<XfNotification> question = Error(u"Disk full");
    HostWindowHandle gone;
    {
        AdaptedWindow window;
        ASSERT_TRUE(window.CreateTop());
        // The handle is copied while the window exists; the end of the block destroys the window
        // and leaves a handle to nothing.
        gone = window.Handle();
    }
    // Calls the sending function directly, without the bus. It must return false and still answer
    // the question, or a worker waiting on it would be stuck.
    std::thread worker([&] { EXPECT_FALSE(UIAdapterSendQuestion(gone, kMsgQuestion, question)); });
    worker.join();
    EXPECT_TRUE(question->IsAnswered());
    EXPECT_EQ(question->GetAnswer(), kXfButtonNo);
}

}  // namespace
