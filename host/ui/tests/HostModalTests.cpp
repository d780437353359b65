// Modality on the offscreen platform: the owner of a modal dialog is disabled once for every
// nesting (OnEnable false, then true, once each), its input is swallowed, a hand-over request
// that comes meanwhile is picked up after the dialog; a prompt sent from another thread shows
// dialog 172 and the sender gets the pressed button's answer; message boxes without any window;
// and the modal waits for child processes, directly, bounded (killed or handed over at the
// limit) and through the framework's importer launch with a shell-script importer.
#include "host/ui/HostModal.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "framework/SfExtProgramList.h"
#include "framework/SfImporterModule.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostControls.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostMessageBox.h"
#include "host/ui/HostUiLog.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/tests/HostUiTestWindows.h"
#include "host/uicore/HostMessageQueue.h"
#include "host/uicore/HostResourceLibrary.h"
#include "platform/XpChildProcess.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

using uitest::ImportFrame;
using uitest::RecordingWindow;

// A dialog template with OK and Cancel, made in the test.
HostDialogTemplate OkCancel(uint32_t id) {
    HostDialogTemplate t;
    // The driver's WhenModal finds a dialog by this id, so nested dialogs need different ids to
    // get their own actions.
    t.id = id;
    t.size = {200, 80};
    t.style = {"caption", "sysmenu"};
    t.font = "gui";
    t.caption = u"test dialog";
    t.controls = {{HostDialogId::kOk, "button", {20, 40, 95, 63}, u"OK", true, true},
                  {HostDialogId::kCancel, "button", {105, 40, 180, 63}, u"Cancel", true, false}};
    return t;
}

// The message dialog's answers: each button ends the dialog with its answer bit.
class PromptDialog final : public HostDialog {
  public:
    // Uses the template with id 172 from the resources, unlike the other dialogs here, which bring
    // their own.
    PromptDialog() : HostDialog(172) {}

  protected:
    void OnCommand(uint32_t id, HostNotifyCode code, HostWindow*) override {
        // Other notifications of a button, such as focus changes, must not end the dialog.
        if (code != HostNotify::kClicked) {
            return;
        }
        // Button ids and answers are different numbers: button 6 answers 4, button 7 answers 8 and
        // button 1140 answers 16. Each answer is a single bit.
        switch (id) {
            case 1:
                EndDialog(1);
                break;
            case 6:
                EndDialog(4);
                break;
            case 1140:
                EndDialog(16);
                break;
            case 7:
                EndDialog(8);
                break;
            case 1246:
                EndDialog(32);
                break;
            case 3:
                EndDialog(64);
                break;
            case 2:
                EndDialog(2);
                break;
            // An unknown control leaves the dialog open.
            default:
                break;
        }
    }
};

// Shows the prompt dialog for every App(5000) sent to it and answers with its result.
class PromptFrame final : public RecordingWindow {
  protected:
    // Runs on the window's own thread even when another thread sent the message. DoModal blocks
    // inside the handler, so the sender gets its answer only after a button has ended the dialog.
    intptr_t OnMessage(HostMessage& m) override {
        if (m.id == HostMsg::kPromptFirst) {
            PromptDialog dialog;
            return dialog.DoModal(this);
        }
        // Everything else goes to the base class, which keeps recording input and enabling for the
        // tests.
        return RecordingWindow::OnMessage(m);
    }
};

class HostModalTest : public HostUiTest {
  protected:
    HostTestDriver driver;
};

TEST_F(HostModalTest, NestedDialogsDisableTheOwnerOnceAndSwallowItsInput) {
    ImportFrame frame;
    ASSERT_TRUE(frame.CreateTop({0, 0, 600, 400}));
    driver.Show(frame);
    // The outer dialog is started without an owner below, and this makes the frame the window it
    // falls back on.
    HostUiTestEnvironment::App().SetMainWindow(&frame);

    bool innerRan = false;
    // The action is registered first because DoModal does not return until the dialog has ended.
    // It then runs inside the dialog's loop and starts the inner dialog from there.
    driver.WhenModal(9001, [&](HostDialog& outer) {
        EXPECT_FALSE(frame.IsEnabled());
        // Registered inside the outer action, just before the inner dialog starts, for the same
        // reason.
        driver.WhenModal(9002, [&](HostDialog& inner) {
            innerRan = true;
            EXPECT_FALSE(frame.IsEnabled());
            inner.EndDialog(HostDialogId::kOk);
        });
        HostDialog inner(OkCancel(9002));
        EXPECT_EQ(inner.DoModal(&frame), HostDialogId::kOk);
        // The inner dialog's end leaves the owner disabled: the outer dialog still runs.
        EXPECT_FALSE(frame.IsEnabled());
        // A second dialog on the same owner adds no second false: the frame was disabled already.
        EXPECT_EQ(frame.enables, (std::vector<bool>{false}));

        // A full click and a key are sent to the disabled frame, and neither may reach its
        // records.
        driver.Press(frame, HostMouseButton::Left, {100, 100}, HostModifiers::kLeftButton);
        driver.Release(frame, HostMouseButton::Left, {100, 100});
        driver.Key(frame, HostKey::A);
        EXPECT_TRUE(frame.mice.empty());
        EXPECT_TRUE(frame.keys.empty());

        // Two hand-over requests while disabled: handled after the dialog, as one.
        HostMessageQueue::Instance().Post(frame.Handle(), ImportFrame::kMsgImportRequest);
        HostMessageQueue::Instance().Post(frame.Handle(), ImportFrame::kMsgImportRequest);
        // The requests are delivered here while the frame is disabled, so the count of 0 shows
        // that they are held back and not merely still queued.
        driver.Pump();
        EXPECT_EQ(frame.pickUps, 0);
        outer.EndDialog(HostDialogId::kCancel);
    });
    HostDialog outer(OkCancel(9001));
    // No owner given: the main window owns it.
    EXPECT_EQ(outer.DoModal(), HostDialogId::kCancel);
    EXPECT_TRUE(innerRan);
    EXPECT_TRUE(frame.IsEnabled());
    // One false and one true for two dialogs: the frame is enabled when the outermost one ends.
    EXPECT_EQ(frame.enables, (std::vector<bool>{false, true}));
    EXPECT_EQ(frame.pickUps, 1);

    // Enabled, a request is picked up at once; clicks arrive again.
    HostMessageQueue::Instance().Post(frame.Handle(), ImportFrame::kMsgImportRequest);
    driver.Pump();
    EXPECT_EQ(frame.pickUps, 2);
    driver.Press(frame, HostMouseButton::Left, {100, 100}, HostModifiers::kLeftButton);
    EXPECT_EQ(frame.mice.size(), 1u);
}

TEST_F(HostModalTest, AnExplicitlyDisabledOwnerStaysDisabledAfterADialog) {
    RecordingWindow frame;
    ASSERT_TRUE(frame.CreateTop({0, 0, 300, 200}));
    // Disabled by the caller and not by a dialog. The dialog must remember that state and not
    // enable the window at its end.
    frame.Enable(false);
    driver.WhenModal(9001, [](HostDialog& d) { d.EndDialog(HostDialogId::kOk); });
    HostDialog dialog(OkCancel(9001));
    EXPECT_EQ(dialog.DoModal(&frame), HostDialogId::kOk);
    EXPECT_FALSE(frame.IsEnabled());
    frame.Enable(true);
    // The false and the true come from the two Enable calls of the test, so the dialog itself
    // caused no change.
    EXPECT_EQ(frame.enables, (std::vector<bool>{false, true}));
}

TEST_F(HostModalTest, APromptSentFromAnotherThreadShowsDialog172AndAnswersTheSender) {
    PromptFrame frame;
    ASSERT_TRUE(frame.CreateTop({0, 0, 600, 400}));
    driver.Show(frame);
    // Pairs a button of dialog 172 with the answer the sending thread has to receive.
    struct Case {
        uint32_t button;
        intptr_t answer;
    } const cases[] = {{6, 4}, {7, 8}, {1140, 16}, {2, 2}};
    for (const Case& c : cases) {
        // Registered anew for each case, before the worker can send anything.
        driver.WhenModal(172, [&](HostDialog& d) {
            ASSERT_NE(d.GetDlgItem(c.button), nullptr);
            EXPECT_FALSE(frame.IsEnabled());
            driver.Click(*d.GetDlgItem(c.button));
        });
        std::atomic<bool> done{false};
        HostSendResult result;
        // Send blocks until the window has answered, so it needs its own thread while this one
        // pumps messages and runs the dialog.
        std::thread worker([&] {
            result = HostMessageQueue::Instance().Send(frame.Handle(), HostMsg::kPromptFirst);
            // Set after the result is stored. The result itself is read after join, so the two
            // threads never use it at the same time.
            done = true;
        });
        const bool answered = driver.PumpUntil([&] { return done.load(); });
        if (!answered) {
            // If no answer came, the worker is still blocked in Send. Shutting the queue down
            // releases it; otherwise the join below would wait forever.
            HostMessageQueue::Instance().BeginShutdown();
        }
        worker.join();
        // Checked only after the join: returning from the test with a joinable thread would end
        // the whole process.
        ASSERT_TRUE(answered);
        EXPECT_EQ(result.status, HostSendStatus::Handled);
        EXPECT_EQ(result.value, c.answer) << "button " << c.button;
        EXPECT_TRUE(frame.IsEnabled());
    }
}

TEST_F(HostModalTest, ATemplateThatDoesNotResolveShowsNothingAndNamesItsId) {
    std::vector<std::string> log;
    // Redirects the log into the test's list, so the message about the missing template can be
    // read.
    HostUiLog::SetSinkForTesting([&](const std::string& line) { log.push_back(line); });
    HostDialog dialog(54321);
    // An unresolved template is answered with -1 and creates no window, so callers can tell it
    // from a button's id.
    EXPECT_EQ(dialog.DoModal(), -1);
    EXPECT_FALSE(dialog.IsCreated());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("54321"), std::string::npos) << log[0];
}

TEST_F(HostModalTest, EndingTheDialogWhileItInitialisesRunsNoLoop) {
    class EndsAtOnce final : public HostDialog {
      public:
        EndsAtOnce() : HostDialog(OkCancel(9003)) {}

      protected:
        // Ends the dialog before its loop has started. The result has to be kept until DoModal
        // returns it.
        bool OnInitDialog() override {
            EndDialog(42);
            return true;
        }
    };
    EndsAtOnce dialog;
    EXPECT_EQ(dialog.DoModal(), 42);  // the driver fails any dialog loop that would run
}

TEST_F(HostModalTest, MessageBoxesWorkWithoutAnyWindowAndAnswerByTheirButtons) {
    using S = HostMessageBoxStyle;
    // Escape depends on the buttons: a lone OK is answered with OK, a box with Cancel with Cancel.
    // A yes/no box has neither, so Escape leaves it open and the case then clicks No. Return takes
    // Retry, the first button of its box.
    struct Case {
        uint32_t style;
        HostKey key;      // pressed first (None: none)
        uint32_t button;  // clicked when the key left the box open (0: none)
        int answer;
    } const cases[] = {
        {S::kOk, HostKey::Escape, 0, HostDialogId::kOk},
        {S::kOkCancel, HostKey::Escape, 0, HostDialogId::kCancel},
        {S::kYesNo, HostKey::Escape, HostDialogId::kNo, HostDialogId::kNo},
        {S::kYesNoCancel, HostKey::None, HostDialogId::kYes, HostDialogId::kYes},
        {S::kRetryCancel | S::kIconWarning, HostKey::Return, 0, HostDialogId::kRetry},
        {S::kAbortRetryIgnore | S::kIconError, HostKey::None, HostDialogId::kIgnore,
         HostDialogId::kIgnore},
    };
    // The start-up's refusal text, before any window exists.
    const std::u16string text = HostUiTestEnvironment::App().Resources().String(10011);
    // An empty text would make the comparison inside the box pass without showing anything.
    ASSERT_FALSE(text.empty());
    for (const Case& c : cases) {
        driver.WhenModal(S::kTemplateId, [&](HostDialog& box) {
            EXPECT_EQ(box.GetItemText(S::kTextId), text);
            EXPECT_EQ(box.GetText(), u"Browser");  // string 128: the program's name
            if (c.key != HostKey::None) {
                driver.Key(box, c.key);
            }
            if (c.button != 0) {
                // Checked after the key was sent, so for the yes/no box it proves that Escape did
                // not end it.
                EXPECT_TRUE(box.IsModal()) << "style " << c.style;
                ASSERT_NE(box.GetDlgItem(c.button), nullptr);
                driver.Click(*box.GetDlgItem(c.button));
            }
        });
        // The empty caption is replaced by the program's name, and no owner is passed because no
        // window exists yet.
        EXPECT_EQ(HostMessageBox(text, {}, c.style), c.answer) << "style " << c.style;
    }
}

// An importer stub: waits until the test writes to its fifo, then exits with 3.
class ImporterStub {
  public:
    explicit ImporterStub(const std::string& folder) : program_(folder + "/importer") {
        // The script finds its fifo by its own path with ".go" added and blocks there until a line
        // arrives. The stream is a temporary, so the file is written and closed at the end of this
        // statement; a file still open for writing could not be run.
        std::ofstream(program_) << "#!/bin/sh\nread line < \"$0.go\"\nexit 3\n";
        ::chmod(program_.c_str(), 0755);
        // The fifo must exist before the program starts, or the script's read would fail at once
        // and it would end without waiting.
        EXPECT_EQ(::mkfifo((program_ + ".go").c_str(), 0600), 0);
    }
    const std::string& Program() const { return program_; }

    // Lets the stub end; false when it never opened its fifo within the time.
    bool Release() {
        // The limit keeps a stub that never started from blocking the test for good.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            // Opening a fifo for writing without blocking fails as long as no reader has it open.
            // A valid descriptor therefore means that the script has reached its read.
            const int fd = ::open((program_ + ".go").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0) {
                // The newline matters: it completes the line the script is reading.
                const bool written = ::write(fd, "go\n", 3) == 3;
                ::close(fd);
                return written;
            }
            std::this_thread::sleep_for(
                std::chrono::milliseconds(5));  // the reader is not there yet
        }
        return false;
    }

  private:
    std::string program_;
};

TEST_F(HostModalTest, AChildProcessWaitHoldsTheOwnerDisabledUntilTheChildEnds) {
    OrvTempFolder folder;
    ImporterStub stub(folder.Path());
    RecordingWindow frame;
    ASSERT_TRUE(frame.CreateTop({0, 0, 300, 200}));
    driver.Show(frame);
    XpChildProcess child;
    // The child runs from here on but cannot end before Release, so the wait below surely finds it
    // running.
    ASSERT_EQ(child.Start(XpFromUtf8(stub.Program()), {}), kXpOk);
    bool checked = false;
    std::thread releaser;
    // Queued before the wait starts and run by the modal loop, so it sees the state during the
    // wait.
    HostMessageQueue::Instance().PostCall(frame.Handle(), [&] {
        checked = true;
        EXPECT_FALSE(frame.IsEnabled());
        // Release may sleep and try again, so it runs on its own thread and leaves the modal loop
        // free to turn.
        releaser = std::thread([&] { EXPECT_TRUE(stub.Release()); });
    });
    EXPECT_EQ(HostWaitForChildModal(child, &frame), 3);
    // The thread exists only if the posted call ran. Otherwise the check of the flag below reports
    // the failure.
    if (releaser.joinable()) {
        releaser.join();
    }
    EXPECT_TRUE(checked);
    EXPECT_FALSE(child.IsRunning());
    EXPECT_EQ(frame.enables, (std::vector<bool>{false, true}));
}

// Whether the process still exists: a zombie keeps its /proc entry until it is reaped.
bool ProcessExists(pid_t pid) {
    struct stat st {};
    // Reads the process table of Linux under /proc, so a killed child counts as gone only when it
    // has also been reaped.
    return ::stat(("/proc/" + std::to_string(pid)).c_str(), &st) == 0;
}

TEST_F(HostModalTest, AChildThatOutlivesItsLimitIsKilledOrHandedOver) {
    // With Kill the process has to be gone after the limit, with HandOver it has to run on.
    struct Case {
        HostChildTimeout onTimeout;
        bool runsOn;
    };
    for (const Case& c :
         {Case{HostChildTimeout::Kill, false}, Case{HostChildTimeout::HandOver, true}}) {
        SCOPED_TRACE(c.runsOn ? "hand over" : "kill");
        RecordingWindow frame;
        ASSERT_TRUE(frame.CreateTop({0, 0, 300, 200}));
        driver.Show(frame);
        XpChildProcess child;
        // Sleeps for 30 seconds, far longer than the limit of 300 milliseconds, so the limit is
        // what ends the wait.
        ASSERT_EQ(child.Start(u"/bin/sleep", {u"30"}), kXpOk);
        // Noted before the wait, because afterwards the child object no longer follows the
        // process.
        const pid_t pid = child.GetProcessId();
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(HostWaitForChildModal(child, &frame, 300, c.onTimeout),
                  HostModalLoop::kChildTimedOut);
        // The upper bound shows that the wait stopped near its 300 milliseconds and not with the
        // child.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
        EXPECT_TRUE(frame.IsEnabled());
        // Holds in both cases: after a hand-over the object reports no running child although the
        // process lives.
        EXPECT_FALSE(child.IsRunning());
        EXPECT_EQ(ProcessExists(pid), c.runsOn);
        if (c.runsOn) {
            // Ended from outside, the handed-over child is reaped: no zombie stays.
            int status = 0;
            OrvRunForOutput("kill " + std::to_string(pid), &status);
            EXPECT_EQ(status, 0);
            // Messages are pumped while waiting, so whatever reaps the child can do its work in
            // the loop.
            EXPECT_TRUE(driver.PumpUntil([pid] { return !ProcessExists(pid); }, 5000));
        }
    }
}

TEST_F(HostModalTest, AChildThatEndsWithinItsLimitAnswersItsExitCode) {
    RecordingWindow frame;
    ASSERT_TRUE(frame.CreateTop({0, 0, 300, 200}));
    driver.Show(frame);
    XpChildProcess child;
    ASSERT_EQ(child.Start(u"/bin/sh", {u"-c", u"exit 3"}), kXpOk);
    // The limit of ten seconds is far above what the shell needs, so the answer is the exit code 3
    // and not kChildTimedOut.
    EXPECT_EQ(HostWaitForChildModal(child, &frame, 10000, HostChildTimeout::Kill), 3);
    EXPECT_FALSE(child.IsRunning());
    EXPECT_EQ(frame.enables, (std::vector<bool>{false, true}));
}

TEST_F(HostModalTest, TheFrameworksModalImporterLaunchRunsInAModalLoop) {
    OrvTempFolder folder;
    ImporterStub stub(folder.Path());
    RecordingWindow frame;
    // The frame is made a tab stop and given the focus, so the end of the test can check that the
    // focus comes back to it.
    ASSERT_TRUE(frame.CreateTop({0, 0, 300, 200}, HostStyle::kOverlapped | HostStyle::kTabStop));
    driver.Show(frame);
    frame.SetFocus();

    SfExtProgramEntry entry;
    entry.AppName = u"Importer";
    entry.ProgramPath = XpFromUtf8(stub.Program());
    // Chooses the launch that waits in a modal loop instead of returning while the importer runs.
    entry.Modal = true;
    SfImporterModule module(entry);
    // The framework takes the owner as a plain number of its own handle type, so the host handle
    // is converted.
    module.SetParentWindow(static_cast<SfWindowHandle>(frame.Handle().Value()));

    // Collects the codes in a list, so a second call would be noticed as well as a wrong code.
    struct Exit final : ISfImporterExitCallback {
        void OnExit(int32_t code) override { codes.push_back(code); }
        std::vector<int32_t> codes;
    } exit;
    bool checked = false;
    std::thread releaser;
    // Posted before Launch, which does not return until the importer has ended.
    HostMessageQueue::Instance().PostCall(frame.Handle(), [&] {
        checked = true;
        EXPECT_FALSE(frame.IsEnabled());
        // The press goes to the disabled frame and must be swallowed, as with a dialog.
        driver.Press(frame, HostMouseButton::Left, {10, 10}, HostModifiers::kLeftButton);
        EXPECT_TRUE(frame.mice.empty());
        releaser = std::thread([&] { EXPECT_TRUE(stub.Release()); });
    });
    // The return value tells only that the launch worked. The importer's exit code 3 arrives
    // through the callback.
    EXPECT_EQ(module.Launch(&exit, true), kXpOk);
    if (releaser.joinable()) {
        releaser.join();
    }
    EXPECT_TRUE(checked);
    EXPECT_EQ(exit.codes, (std::vector<int32_t>{3}));
    EXPECT_TRUE(frame.IsEnabled());
    EXPECT_EQ(frame.enables, (std::vector<bool>{false, true}));
    // Disabling a window can take its focus away, so the launch has to give it back at the end.
    EXPECT_EQ(HostWindow::GetFocus(), frame.Handle());
}

}  // namespace
