// A modal external program started from the main frame under a real X server with openbox: a
// main-list program marked modal (a shell script showing an xmessage window and waiting on a
// fifo the test releases). While it runs, a second start (this program started again, running
// the application's own second-start steps with "-i <document>") gets the waiting state 2 and
// leaves the program's window the active one (xdotool getactivewindow), while its notify
// (App(400)) still reaches the frame; an xdotool click on the menu bar's first button, followed
// by a resize that the frame is seen to handle, opens no menu (xwininfo lists no popup). Once
// the program ended the frame picks the handed document up (the sqlite3 shell counts the
// picture), the same click opens the menu and a second start gets state 1.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/HxCommandLine.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/TrevaneWinApp.h"
#include "app/tests/AppImportData.h"
#include "app/tests/AppMainFramePlacement.h"
#include "app/x11tests/AppX11Screen.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfExtProgramList.h"
#include "framework/SfRunningInstance.h"
#include "host/ui/HostCommands.h"
#include "host/ui/HostInstanceWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "platform/XpProcess.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvOwnArguments.h"
#include "testing/OrvShell.h"

namespace {

using x11test::Shell;

const bool kModalRunUsesWindowSystem = x11test::UseOpenbox();

constexpr char kAppSecondStartFlag[] = "--orv-app-second-start=";
constexpr const char* kModalStubTitle = "Modal program";
// The locations the test's application uses, which the test main of the second start would
// move into the build tree again: the second start takes them back from "ORV_APP_FIRST_<name>".
constexpr const char* kAppLocations[] = {
    "HOME",   "XDG_CONFIG_HOME",  "XDG_DATA_HOME",  "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
    "TMPDIR", "ORV_REGISTRY_DIR", "ORV_PROGRAM_DIR"};

// Whether this process was started as the second start, and its arguments (given in the
// flag's value, one a line).
bool AppSecondStartArguments(std::vector<std::string>* arguments) {
    std::string value;
    if (!OrvOwnFlagValue(kAppSecondStartFlag, &value)) {
        return false;
    }
    size_t from = 0;
    while (!value.empty()) {
        const size_t line = value.find('\n', from);
        arguments->push_back(value.substr(from, line - from));
        if (line == std::string::npos) {
            break;
        }
        from = line + 1;
    }
    return true;
}

// Started again with the flag, this program is a second start of the browser before any
// environment is set up: the application's steps of a start that finds an instance running
// (the file of "-i" handed over, the instance asked to come forward and notified), then the
// instance's reply printed; exit 0 when an instance took it.
class AppSecondStart final : public ::testing::EmptyTestEventListener {
  public:
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        std::vector<std::string> arguments;
        if (!AppSecondStartArguments(&arguments)) {
            return;
        }
        for (const char* name : kAppLocations) {
            if (const char* value = std::getenv((std::string("ORV_APP_FIRST_") + name).c_str())) {
                ::setenv(name, value, 1);
            }
        }
        XpInitializeProcess();
        HxCommandLine line;
        HxParseCommandLine(arguments, line);
        if (line.importFile) {
            (void)TrevaneWinApp::HandOverImportFile(line.path);
        }
        int state = 0;
        {
            TrevaneWinApp app;
            state = app.ActivateRunningInstance(line);
        }
        std::printf("state=%d\n", state);
        std::fflush(stdout);
        _exit(state != 0 ? 0 : 1);
    }
};

const bool kAppSecondStartListens = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new AppSecondStart);
    return true;
}();

// The state a second start with `arguments` got; -1 when it printed none.
int RunAppSecondStart(const std::vector<std::string>& arguments) {
    char exe[4096];
    const ssize_t n = ::readlink("/proc/self/exe", exe, sizeof exe - 1);
    exe[n > 0 ? n : 0] = '\0';
    std::string value;
    for (const std::string& argument : arguments) {
        value += (value.empty() ? "" : "\n") + argument;
    }
    std::vector<std::string> command{"env"};
    for (const char* name : kAppLocations) {
        if (const char* location = std::getenv(name)) {
            command.push_back(std::string("ORV_APP_FIRST_") + name + "=" + location);
        }
    }
    command.insert(command.end(), {exe, kAppSecondStartFlag + value, "--gtest_filter=-*"});
    const OrvProcessResult r = OrvRunProgram(command);
    int state = -1;
    return std::sscanf(r.output.c_str(), "state=%d", &state) == 1 ? state : -1;
}

// Whether a popup menu shows with its top-left corner at (x, y).
bool MenuOpensAt(int x, int y) {
    const std::vector<int> lefts = apptest::PopupLefts(y);
    return std::find(lefts.begin(), lefts.end(), x) != lefts.end();
}

// The main frame counting the second starts' notifies it receives and keeping its last client
// width (on its UI thread; read by the test's other thread).
class NotifyCountingFrame final : public MainFrame {
  public:
    std::atomic<int> notifies{0};
    std::atomic<int> width{0};

  protected:
    intptr_t OnMessage(HostMessage& message) override {
        if (message.id == HostInstanceWindow::kMsgInstanceNotify) {
            ++notifies;
        }
        return MainFrame::OnMessage(message);
    }
    void OnSize(HostSizeKind kind, int cx, int cy) override {
        MainFrame::OnSize(kind, cx, cy);
        width = cx;
    }
};

class MainFrameModalProgramX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kModalRunUsesWindowSystem);
        ASSERT_TRUE(kAppSecondStartListens);
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
    }

    // Runs `steps` on a thread of its own while the UI thread pumps.
    void WhilePumping(const std::function<void()>& steps) {
        std::atomic<bool> done{false};
        std::thread user([&] {
            steps();
            done = true;
        });
        EXPECT_TRUE(driver_.PumpUntil([&] { return done.load(); }, 120000));
        user.join();
    }

    // Opens the fifo for writing once the program reads it, and writes a line: the program ends.
    static bool Release(const std::string& fifo) {
        int fd = -1;
        const bool opened = x11test::PollUntil([&] {
            fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            return fd >= 0;
        });
        const bool written = opened && ::write(fd, "go\n", 3) == 3;
        if (fd >= 0) {
            ::close(fd);
        }
        return written;
    }

    FfTestApplication app_;
    HostTestDriver driver_;
};

TEST_F(MainFrameModalProgramX11Test, WhileAModalProgramRunsTheFrameIgnoresClicksAndStaysBehind) {
    NotifyCountingFrame frame;
    ASSERT_NO_FATAL_FAILURE(apptest::OpenCancelledFirstStart(driver_, frame));
    // The program's frame serves the second starts from its creation on.
    ASSERT_TRUE(frame.MarkInstance()) << "another run of this program serves the instance";
    const std::string id = std::to_string(frame.NativeId());
    ASSERT_TRUE(apptest::ShowFrameOnScreen(driver_, frame));
    driver_.Pump();
    // The menu bar's first button on the screen: a click on it opens its menu at its left edge.
    ToolBarMenu* bar = frame.GetMenuBar();
    ASSERT_NE(bar, nullptr);
    const HostRect button = bar->GetItemRect(0);
    const HostPoint corner = bar->ClientToScreen({button.left, button.top});
    const std::string click = "xdotool mousemove " + std::to_string(corner.x + button.Width() / 2) +
                              " " + std::to_string(corner.y + button.Height() / 2) + " click 1";
    const int menuLeft = corner.x;
    const int menuTop = corner.y + button.Height();

    // A picture and its import-data document for the second start to hand over.
    const std::string handed = app_.HomeFolder() + "/Handed";
    ASSERT_EQ(::mkdir(handed.c_str(), 0755), 0);
    OrvRunTool("convert -size 64x48 xc:'#3080c0' " + OrvShellQuote(handed + "/IMG_0001.JPG"));
    ASSERT_TRUE(apptest::WriteImportData(handed + "/import.xml"));

    // The modal program: its window shows until the fifo gives it a line.
    const std::string stub = app_.ProgramFolder() + "/modal-tool";
    const std::string fifo = stub + ".fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::ofstream(stub, std::ios::binary)
        << "#!/bin/sh\nxmessage -title '" << kModalStubTitle
        << "' working 2>/dev/null &\nshown=$!\n"
        << "read released < \"$0.fifo\"\nkill $shown\nwait $shown 2>/dev/null\nexit 0\n";
    ::chmod(stub.c_str(), 0755);
    SfExtProgramEntry tool;
    tool.CommandId = 41001;
    tool.ProgramPath = XpFromUtf8(stub);
    tool.EveryTimeEnable = true;
    tool.Modal = true;
    FfGetApplication()->GetConfiguration()->GetExtProgramList().GetEntries().assign({tool});
    MainView* view = frame.GetMainView();
    ASSERT_NE(view, nullptr);

    std::string programWindow;
    std::string activeBefore;
    std::string activeAfter;
    int waitingState = -1;
    bool notified = false;
    bool resized = false;
    bool menuDuringRun = true;
    bool released = false;
    const int widthBefore = frame.GetClientRect().Width();
    const int height = frame.GetClientRect().Height();
    std::atomic<bool> userDone{false};
    std::thread user([&] {
        const bool shown = x11test::PollUntil([&] {
            programWindow = x11test::Trim(Shell("xdotool search --onlyvisible --name '^" +
                                                std::string(kModalStubTitle) + "$'"));
            return !programWindow.empty();
        });
        if (shown) {
            Shell("xdotool windowactivate --sync " + programWindow);
            activeBefore = x11test::Trim(Shell("xdotool getactivewindow"));
            waitingState = RunAppSecondStart({"-i", handed + "/import.xml"});
            // A request to come forward is posted to the frame before the notify: once the
            // notify is in, nothing more comes.
            notified = x11test::PollUntil([&] { return frame.notifies.load() > 0; });
            activeAfter = x11test::Trim(Shell("xdotool getactivewindow"));
            // The click, then a wider frame: once the frame has its new width, it has handled
            // the click, which reached it first (a resize keeps the menu bar where it is).
            Shell(click);
            Shell("xdotool windowsize " + id + " " + std::to_string(widthBefore + 40) + " " +
                  std::to_string(height));
            resized = x11test::PollUntil([&] { return frame.width.load() > widthBefore; });
            menuDuringRun = MenuOpensAt(menuLeft, menuTop);
            if (menuDuringRun) {
                Shell("xdotool key Escape");
            }
        }
        released = Release(fifo);
        userDone = true;
    });
    // The command runs the program and returns once it ended.
    EXPECT_TRUE(view->RouteCommand(41001, HostCommandKind::Execute, nullptr));
    user.join();
    ASSERT_TRUE(userDone.load());
    ASSERT_FALSE(programWindow.empty()) << "the program's window did not show";
    EXPECT_TRUE(released);
    EXPECT_EQ(waitingState, kSfInstanceStateWaiting);
    EXPECT_TRUE(notified) << "the second start's notify did not reach the frame";
    EXPECT_EQ(activeBefore, programWindow);
    EXPECT_EQ(activeAfter, programWindow) << "the second start brought the frame forward";
    EXPECT_TRUE(resized);
    EXPECT_FALSE(menuDuringRun) << "the click opened a menu while the program ran";
    EXPECT_TRUE(frame.IsEnabled());

    // What the notify asked for once the frame is enabled again: the handed document's picture
    // is registered and the document taken.
    const std::string database = app_.DataFolder() + "/Kivo Corporation/Orvanta/hxdb.sd3";
    const auto rows = [&] {
        return OrvSqliteShell(database,
                              "SELECT COUNT(*) FROM Content WHERE FullPath LIKE "
                              "'%/Handed/IMG_0001.JPG';");
    };
    EXPECT_TRUE(driver_.PumpUntil(
        [&] { return rows() == "1\n" && apptest::ImportDataFiles().empty(); }, 60000))
        << rows() << apptest::ImportDataFiles().size() << " document(s) left";
    // The click of the run did nothing later either.
    driver_.SyncWindowSystem();
    EXPECT_FALSE(driver_.IsMenuOpen());

    // The same click now opens the menu, and a second start finds the instance running.
    bool menuBefore = true;
    bool menuOpened = false;
    bool menuClosed = false;
    int runningState = -1;
    WhilePumping([&] {
        menuBefore = MenuOpensAt(menuLeft, menuTop);
        // The program's window went: the frame is made the active one before the click, so that
        // no late change of the focus closes the menu the click opens.
        Shell("xdotool windowactivate --sync " + id);
        Shell(click);
        menuOpened = x11test::PollUntil([&] { return MenuOpensAt(menuLeft, menuTop); });
        Shell("xdotool key Escape");
        menuClosed = x11test::PollUntil([&] { return !MenuOpensAt(menuLeft, menuTop); });
        runningState = RunAppSecondStart({});
    });
    EXPECT_FALSE(menuBefore);
    EXPECT_TRUE(menuOpened) << "the click on the menu bar's first button opened no menu";
    EXPECT_TRUE(menuClosed);
    EXPECT_EQ(runningState, kSfInstanceStateRunning);
    frame.UnmarkInstance();
    frame.Destroy();
}

}  // namespace
