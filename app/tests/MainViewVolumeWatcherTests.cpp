// The main view's volume watcher commands on a frame of a first start the user cancelled. The
// watcher's lock is held by flock(1) from util-linux; the watcher itself is a shell script in
// the program folder's "VolumeWatcher" folder that records each start's arguments on a line of
// its own. Settings are set with the sqlite3 shell; the process table is looked at in /proc.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/MainViewVolumeWatcher.h"
#include "app/tests/AppMainFramePlacement.h"
#include "host/ui/HostCommands.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "platform/XpChildProcess.h"
#include "platform/XpLockFile.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvWaitUntil.h"
#include "ui/DlgStartWatching.h"

namespace {

class MainViewVolumeWatcherTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
        const std::string folder = app_.ProgramFolder() + "/VolumeWatcher";
        ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
        watcher_ = folder + "/ORVVolumeWatcher";
    }
    // The watcher: each start appends its arguments (blank-separated) as a line; "/isregisted"
    // answers with `registered`, or never when `hangs` (its pid in "<program>.pid").
    void WriteWatcher(int registered, bool hangs) {
        std::ofstream(watcher_, std::ios::binary)
            << "#!/bin/sh\necho \"start $*\" >> \"$0.log\"\n"
            << "if [ \"$1\" = /isregisted ]; then\n"
            << (hangs ? "  echo $$ > \"$0.pid\"\n  exec sleep 60\n" : "") << "  exit " << registered
            << "\nfi\n";
        ::chmod(watcher_.c_str(), 0755);
    }
    std::string Log() const {
        std::ifstream in(watcher_ + ".log");
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    static bool Enabled(MainView& view, uint32_t id) {
        HostCommandUi ui(id);
        (void)view.RouteCommand(id, HostCommandKind::Update, &ui);
        return ui.IsEnabled();
    }
    MainView* Open(MainFrame& frame) {
        apptest::OpenCancelledFirstStart(driver_, frame);
        return frame.GetMainView();
    }
    // The value of the program's section "VolumeWatcher" in the user hive, set by the shell.
    void SetSkipValue(const char* name, int value) {
        DlgStartWatching::SetSkipped(false);  // the section and its key, as the program makes them
        DlgStopWatching::SetSkipped(false);
        (void)OrvSqliteShell(app_.UserHive(), ".timeout 5000\nUPDATE value SET data = X'" +
                                                  OrvDwordHex(value) + "' WHERE name = '" + name +
                                                  "' AND key IN (SELECT id FROM key WHERE folded = "
                                                  "'volumewatcher');");
    }

    FfTestApplication app_;
    HostTestDriver driver_;
    std::string watcher_;
};

TEST_F(MainViewVolumeWatcherTest, TheCommandsFollowWhetherAProcessHoldsTheWatchersLock) {
    MainFrame frame;
    MainView* view = Open(frame);
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(Enabled(*view, kCmdStartVolumeWatcher));
    EXPECT_FALSE(Enabled(*view, kCmdStopVolumeWatcher));

    const std::string lock = XpLockFile::PathForName(kMainViewVolumeWatcherLock);
    ASSERT_FALSE(lock.empty());
    (void)OrvRunTool("mkdir -p -m 700 " + OrvShellQuote(lock.substr(0, lock.rfind('/'))));
    // flock holds the lock while its command runs; the command (which keeps the locked file
    // open too) writes its pid once it runs.
    const std::string ready = app_.HomeFolder() + "/locked";
    XpChildProcess holder;
    ASSERT_EQ(
        holder.Start(u"/usr/bin/flock", {XpFromUtf8(lock), u"/bin/sh", u"-c",
                                         XpFromUtf8("echo $$ > " + OrvShellQuote(ready + ".part") +
                                                    "; mv " + OrvShellQuote(ready + ".part") + " " +
                                                    OrvShellQuote(ready) + "; exec sleep 30")}),
        kXpOk);
    ASSERT_TRUE(OrvWaitUntil([&] { return ::access(ready.c_str(), F_OK) == 0; }, "the lock"));
    EXPECT_FALSE(Enabled(*view, kCmdStartVolumeWatcher));
    EXPECT_TRUE(Enabled(*view, kCmdStopVolumeWatcher));
    std::ifstream in(ready);
    pid_t sleeper = 0;
    in >> sleeper;
    ASSERT_GT(sleeper, 0);
    ASSERT_EQ(::kill(sleeper, SIGKILL), 0);
    int code = 0;
    ASSERT_EQ(holder.Wait(10, &code), kXpOk);  // flock ends with its command
    EXPECT_TRUE(Enabled(*view, kCmdStartVolumeWatcher));
    EXPECT_FALSE(Enabled(*view, kCmdStopVolumeWatcher));
    frame.Destroy();
}

TEST_F(MainViewVolumeWatcherTest, WithoutConfirmationTheWatcherStartsWithoutAskingAnything) {
    WriteWatcher(1, false);
    MainFrame frame;
    MainView* view = Open(frame);
    ASSERT_NE(view, nullptr);
    SetSkipValue("StartWatchingWithoutConfirmation", 1);
    ASSERT_TRUE(view->RouteCommand(kCmdStartVolumeWatcher, HostCommandKind::Execute, nullptr));
    ASSERT_TRUE(OrvWaitUntil([&] { return !Log().empty(); }, "the watcher"));
    EXPECT_EQ(Log(), "start \n");  // no dialog (none expected), no "/isregisted"
    frame.Destroy();
}

TEST_F(MainViewVolumeWatcherTest, TheDialogsChoicesStartAndRegisterInTheirOrder) {
    WriteWatcher(1, false);
    MainFrame frame;
    MainView* view = Open(frame);
    ASSERT_NE(view, nullptr);
    int asked = -1;
    driver_.WhenModal(DlgStartWatching::kTemplateId, [&](HostDialog& d) {
        asked = static_cast<DlgStartWatching&>(d).GetStartWithSystem();
        // The user unticks "start with the system" and ticks "do not ask again".
        driver_.Click(*d.GetDlgItem(DlgWatchingConfirm::kIdStartWithSystem));
        driver_.Click(*d.GetDlgItem(DlgWatchingConfirm::kIdDoNotAsk));
        driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
    });
    ASSERT_TRUE(view->RouteCommand(kCmdStartVolumeWatcher, HostCommandKind::Execute, nullptr));
    EXPECT_EQ(asked, 1);  // the watcher's answer
    ASSERT_TRUE(OrvWaitUntil(
        [&] {
            const std::string log = Log();
            return std::count(log.begin(), log.end(), '\n') == 3;
        },
        "three starts"));
    // "/isregisted" first (waited for); the start and "/unregist" follow in any order.
    const std::string log = Log();
    EXPECT_EQ(log.substr(0, 18), "start /isregisted\n") << log;
    EXPECT_NE(log.find("start \n"), std::string::npos) << log;
    EXPECT_NE(log.find("start /unregist\n"), std::string::npos) << log;
    EXPECT_TRUE(DlgStartWatching::IsSkipped());
    frame.Destroy();
}

TEST_F(MainViewVolumeWatcherTest,
       AWatcherThatNeverAnswersIsEndedAfterFiveSecondsAndTheDialogOpens) {
    WriteWatcher(1, true);
    MainFrame frame;
    MainView* view = Open(frame);
    ASSERT_NE(view, nullptr);
    int asked = -1;
    bool gone = false;
    driver_.WhenModal(DlgStopWatching::kTemplateId, [&](HostDialog& d) {
        asked = static_cast<DlgStopWatching&>(d).GetStartWithSystem();
        std::ifstream in(watcher_ + ".pid");
        std::string pid;
        std::getline(in, pid);
        gone = !pid.empty() && ::access(("/proc/" + pid).c_str(), F_OK) != 0;
        d.EndDialog(HostDialogId::kCancel);
    });
    ASSERT_TRUE(view->RouteCommand(kCmdStopVolumeWatcher, HostCommandKind::Execute, nullptr));
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(gone);
    EXPECT_EQ(Log(), "start /isregisted\n");  // Cancel: nothing more
    frame.Destroy();
}

}  // namespace
