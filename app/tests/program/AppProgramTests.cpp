// ORVBrowser as a program, with real processes: the refusal boxes of the family mutexes (their
// texts checked in the process, and the real program's box on a virtual X server with openbox,
// found and closed with xdotool, through scripts/orv-run as make run starts it); the hand-over
// of a second start to a first instance (this program started again, serving the instance
// channel and recording what it is told) with files written by Python's plistlib; the switch w
// without a running instance; the start without a display. Every case that starts the program
// shares the family mutexes, so ctest runs this program whole, alone of its kind.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/TrevaneWinApp.h"
#include "app/tests/AppImportData.h"
#include "framework/SfAppMutexChecker.h"
#include "framework/SfRunningInstance.h"
#include "framework/SfSuiteEnvironment.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostMessageBox.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostResourceLibrary.h"
#include "platform/XpChildProcess.h"
#include "platform/XpLockFile.h"
#include "platform/XpProcess.h"
#include "platform/XpUniqueFd.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvOwnArguments.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"
#include "ui/DlgMessage.h"

namespace {

namespace fs = std::filesystem;
using apptest::ImportDataFiles;
using apptest::ImportDataFilesAddedTo;
using apptest::ResetListItems;
using apptest::WriteImportData;

constexpr char kFirstInstanceFlag[] = "--orv-first-instance";
constexpr char kHoldFlag[] = "--orv-hold-mutex=";

void Say(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::fputs((line + "\n").c_str(), stdout);
    std::fflush(stdout);
}

// Blocks until the test closes this process's standard input.
void WaitForEndOfInput() {
    char c;
    while (::read(0, &c, 1) > 0) {
    }
}

// The running instance as the channel tells it about second starts.
class RecordingInstance final : public ISfInstanceWindow {
  public:
    void ActivateFromInstance() override { Say("forward"); }
    void ReceiveInstanceData(const SfInstanceData&) override { Say("data"); }
    void NotifyFromInstance(pid_t peer) override { Say("notify " + std::to_string(peer)); }
};

// Started again with a flag, this program is a helper before any environment is set up: the
// first instance of its program file ("ready" once it serves), or the holder of a named mutex
// ("held"). Either lasts until its standard input ends.
class Helper final : public ::testing::EmptyTestEventListener {
  public:
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        for (const std::string& argument : OrvOwnArguments()) {
            if (argument == kFirstInstanceFlag) {
                const XpSingleInstanceMutex mutex(false);
                RecordingInstance window;
                if (!mutex.IsFirstInstance() || !SfSetInstanceWindowProperty(&window)) {
                    Say("refused");
                    _exit(1);
                }
                Say("ready");
                WaitForEndOfInput();
                SfRemoveInstanceWindowProperty(&window);
                _exit(0);
            }
            if (argument.rfind(kHoldFlag, 0) == 0) {
                XpLockFile file;
                if (file.Open(XpFromUtf8(argument.substr(sizeof kHoldFlag - 1))) != kXpOk ||
                    file.LockOwner(XpLockFileWait::kWithoutLimit) != kXpOk) {
                    Say("refused");
                    _exit(1);
                }
                Say("held");
                WaitForEndOfInput();
                _exit(0);
            }
        }
    }
};

const bool kHelperListens = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new Helper);
    return true;
}();

std::string OwnProgram() {
    return fs::read_symlink("/proc/self/exe").string();
}

// A started program with pipes on its standard input and output, read line by line with a
// deadline.
class Child {
  public:
    bool Start(const std::string& program, const std::vector<std::string>& arguments) {
        int in[2];
        int out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
            return false;
        }
        input_.Reset(in[1]);
        output_.Reset(out[0]);
        XpUniqueFd childIn(in[0]);
        XpUniqueFd childOut(out[1]);
        std::vector<XpStringT> wide;
        for (const std::string& a : arguments) {
            wide.push_back(XpFromUtf8(a));
        }
        XpChildStdio stdio;
        stdio.input = childIn.Get();
        stdio.output = childOut.Get();
        return process_.Start(XpFromUtf8(program), wide, stdio) == kXpOk;
    }
    // The next line, without its line feed; false at the deadline or the end of the output.
    bool ReadLine(std::string* line, int seconds = 60) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        for (;;) {
            const size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                *line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd p{output_.Get(), POLLIN, 0};
            if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                return false;
            }
            char chunk[512];
            const ssize_t n = ::read(output_.Get(), chunk, sizeof chunk);
            if (n <= 0) {
                return false;
            }
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    // Ends its input and waits for it: its exit code, -1 when it had to be killed.
    int Finish(int seconds = 60) {
        input_.Reset();
        int code = -1;
        return process_.WaitOrKill(seconds, &code) == kXpOk ? code : -1;
    }
    // What it still writes until its output ends.
    std::vector<std::string> RestOfOutput() {
        std::vector<std::string> lines;
        std::string line;
        while (ReadLine(&line, 10)) {
            lines.push_back(line);
        }
        return lines;
    }
    void Kill() { process_.Kill(); }
    pid_t Pid() const { return process_.GetProcessId(); }

  private:
    XpChildProcess process_;
    XpUniqueFd input_;
    XpUniqueFd output_;
    std::string buffer_;
};

// Holds a named mutex in another process while it lives.
class MutexHolder {
  public:
    explicit MutexHolder(const char16_t* name) {
        held_ = child_.Start(OwnProgram(),
                             {kHoldFlag + XpToUtf8(XpStringT(name)), "--gtest_filter=-*"}) &&
                child_.ReadLine(&line_) && line_ == "held";
    }
    ~MutexHolder() { (void)child_.Finish(); }
    bool Held() const { return held_; }
    void KillHard() { child_.Kill(); }

  private:
    Child child_;
    std::string line_;
    bool held_ = false;
};

std::string Tool(const std::string& command, int* status = nullptr) {
    std::string out = OrvRunForOutput(command, status);
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) {
        out.pop_back();
    }
    return out;
}

std::string StatInode(const std::string& path) {
    return Tool("stat -c %i " + OrvShellQuote(path));
}

// Runs the browser (a path) with the arguments through the shell; what it wrote on both outputs
// and its exit status.
OrvProcessResult RunBrowser(const std::string& program, const std::vector<std::string>& arguments,
                            const std::string& environment = std::string()) {
    std::string command = environment + " timeout 120 " + OrvShellQuote(program);
    for (const std::string& a : arguments) {
        command += " " + OrvShellQuote(a);
    }
    OrvProcessResult result;
    result.output = OrvRunForOutput(command + " 2>&1", &result.status);
    return result;
}

class AppProgramTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kHelperListens);
    }
    HostTestDriver driver;
};

TEST_F(AppProgramTest, AFamilyMutexOwnedElsewhereShowsItsStringAndEndsTheStart) {
    struct Case {
        const char16_t* mutex;
        uint32_t string;
    } const cases[] = {{kSfGlobalViewerMutex, kTrevaneStringViewerMutexOwned},
                       {kSfSessionViewerMutex, kTrevaneStringApplicationMutexOwned}};
    for (const Case& c : cases) {
        const std::u16string text = HostUiTestEnvironment::App().Resources().String(c.string);
        ASSERT_FALSE(text.empty());
        MutexHolder holder(c.mutex);
        ASSERT_TRUE(holder.Held());
        int boxes = 0;
        driver.WhenModal(HostMessageBoxStyle::kTemplateId, [&](HostDialog& box) {
            ++boxes;
            EXPECT_EQ(box.GetItemText(HostMessageBoxStyle::kTextId), text);
            EXPECT_EQ(box.GetDlgItem(HostDialogId::kCancel), nullptr);  // OK only
            ASSERT_NE(box.GetDlgItem(HostDialogId::kOk), nullptr);
            driver.Click(*box.GetDlgItem(HostDialogId::kOk));
        });
        TrevaneWinApp app;
        EXPECT_FALSE(app.InitInstance({"-i", "/nonexistent.xml"}));
        EXPECT_EQ(boxes, 1);
        EXPECT_EQ(app.GetCommandLine().importFile, false);  // refused before the command line
        EXPECT_EQ(app.ExitInstance(), 0);
        EXPECT_FALSE(app.HoldsViewerMutex());
        EXPECT_FALSE(app.HoldsApplicationMutex());
    }
    // A holder killed outright leaves the next start free.
    for (const Case& c : cases) {
        MutexHolder holder(c.mutex);
        ASSERT_TRUE(holder.Held());
        holder.KillHard();
        // The switch w ends a free start before any window.
        const OrvProcessResult next = RunBrowser(ORV_BROWSER_PROGRAM, {"-w", "/nonexistent.xml"});
        EXPECT_EQ(next.status, 0);
        EXPECT_EQ(next.output, "");
    }
}

TEST_F(AppProgramTest, ASecondStartHandsItsFileAndRequestToTheFirstInstance) {
    // The first instance and the second start must be one program file: this program is started
    // as the first instance from a link, and the browser then takes the link's place.
    OrvTempFolder folder("spine");
    const std::string program = folder.Path("ORVBrowser");
    ASSERT_EQ(::link(OwnProgram().c_str(), program.c_str()), 0) << std::strerror(errno);
    Child first;
    ASSERT_TRUE(first.Start(program, {kFirstInstanceFlag, "--gtest_filter=-*"}));
    std::string line;
    ASSERT_TRUE(first.ReadLine(&line));
    ASSERT_EQ(line, "ready");
    ASSERT_EQ(::unlink(program.c_str()), 0);
    ASSERT_EQ(::link(ORV_BROWSER_PROGRAM, program.c_str()), 0) << std::strerror(errno);

    const std::string jpeg = OrvFixtureFile("spine.jpg", "convert -size 32x24 xc:blue %OUT%");
    ASSERT_FALSE(jpeg.empty());
    struct Case {
        const char* what;
        std::vector<std::string> switches;  // the file's path follows the first one
        bool document;                      // an import-data document, else the JPEG
        std::vector<std::string> told;      // what the first instance hears
    } const cases[] = {
        {"-i", {"-i"}, true, {"forward", "notify"}},
        {"/i and -b", {"/i", "-b"}, true, {"notify"}},
        {"-f alone", {"-f"}, false, {"forward"}},
        {"a JPEG with -I", {"-I"}, false, {"forward", "notify"}},
    };
    std::set<std::string> pids;
    int n = 0;
    for (const Case& c : cases) {
        const std::string file = folder.Path("x" + std::to_string(++n) + ".xml");
        const std::string kept = file + ".orig";
        ASSERT_TRUE(c.document ? WriteImportData(file) : OrvCopyFixture(jpeg, file)) << c.what;
        fs::copy_file(file, kept);
        const std::string inode = StatInode(file);
        const std::set<std::string> before = ImportDataFiles();
        const std::vector<std::string> listed = ResetListItems();

        std::vector<std::string> arguments = {c.switches[0], file};
        arguments.insert(arguments.end(), c.switches.begin() + 1, c.switches.end());
        const bool takesFile = c.switches[0] != "-f";
        if (!takesFile) {
            arguments = c.switches;
        }
        const OrvProcessResult second = RunBrowser(program, arguments);
        EXPECT_EQ(second.status, 0) << c.what << ": " << second.output;
        EXPECT_EQ(second.output, "") << c.what;  // a second start shows and says nothing

        std::vector<std::string> heard;
        for (size_t i = 0; i < c.told.size(); ++i) {
            ASSERT_TRUE(first.ReadLine(&line)) << c.what;
            if (line.rfind("notify ", 0) == 0) {
                pids.insert(line.substr(7));
                line = "notify";
            }
            heard.push_back(line);
        }
        EXPECT_EQ(heard, c.told) << c.what;

        const std::set<std::string> added = ImportDataFilesAddedTo(before);
        if (takesFile && c.document) {
            EXPECT_FALSE(fs::exists(file)) << c.what;
            ASSERT_EQ(added.size(), 1u) << c.what;
            const std::string moved = *added.begin();
            EXPECT_EQ(fs::path(moved).extension(), ".xml");
            EXPECT_EQ(StatInode(moved), inode) << c.what;
            EXPECT_EQ(Tool("cmp " + OrvShellQuote(kept) + " " + OrvShellQuote(moved)), "");
            // Names are counted from the time, so a name used and removed before may be on the
            // list already; it is there once.
            const std::vector<std::string> items = ResetListItems();
            EXPECT_EQ(std::count(items.begin(), items.end(), moved), 1) << c.what;
        } else {
            EXPECT_TRUE(added.empty()) << c.what;
            int status = -1;
            Tool("cmp " + OrvShellQuote(kept) + " " + OrvShellQuote(file), &status);
            EXPECT_EQ(status, 0) << c.what << ": the file stays, byte for byte";
            EXPECT_EQ(ResetListItems(), listed) << c.what;
        }
    }
    EXPECT_EQ(pids.size(), 3u);  // one notify from each start that asked for it
    EXPECT_EQ(first.Finish(), 0);
    EXPECT_EQ(first.RestOfOutput(), std::vector<std::string>{}) << "told more than once";
}

TEST_F(AppProgramTest, AFirstInstanceMovesTheFileOfWAndEndsWithoutAWindow) {
    OrvTempFolder folder("spinew");
    const std::string file = folder.Path("x.xml");
    ASSERT_TRUE(WriteImportData(file));
    const std::string inode = StatInode(file);
    const std::set<std::string> before = ImportDataFiles();
    const OrvProcessResult run = RunBrowser(ORV_BROWSER_PROGRAM, {"-w", file});
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");  // no word of a main window: w ends before it
    EXPECT_FALSE(fs::exists(file));
    const std::set<std::string> added = ImportDataFilesAddedTo(before);
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(StatInode(*added.begin()), inode);
}

// A content database that cannot be used (here a text file in its place) is named in the box,
// ends the start without a frame and makes the exit status non-zero; the file stays.
TEST_F(AppProgramTest, ADatabaseThatCannotBeOpenedEndsTheProgramWithANonZeroStatus) {
    OrvTempFolder folder("spinedb");
    const std::string data = folder.Path("data");
    const std::string file = data + "/Kivo Corporation/Orvanta/hxdb.sd3";
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << "Holiday pictures\nto sort\n";
    const std::string before = Tool("md5sum < " + OrvShellQuote(file));
    const std::string previous = std::getenv("XDG_DATA_HOME");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);
    int boxes = 0;
    std::u16string text;
    driver.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& box) {
        ++boxes;
        text = box.GetItemText(DlgMessage::kIdMessage);
        box.EndDialog(HostDialogId::kOk);
    });
    TrevaneWinApp app;
    EXPECT_FALSE(app.InitInstance({}));
    EXPECT_EQ(app.ExitInstance(), kTrevaneExitDatabaseUnusable);
    ::setenv("XDG_DATA_HOME", previous.c_str(), 1);
    EXPECT_EQ(boxes, 1);
    EXPECT_NE(XpToUtf8(XpStringT(text.c_str())).find("hxdb.sd3"), std::string::npos);
    EXPECT_EQ(HostApplication::Instance()->MainWindow(), nullptr);
    EXPECT_EQ(Tool("md5sum < " + OrvShellQuote(file)), before);
}

TEST_F(AppProgramTest, WithoutAnyDisplayTheProgramSaysSoAndExits2) {
    const OrvProcessResult run = RunBrowser(ORV_BROWSER_PROGRAM, {"-i", "/nonexistent.xml"},
                                            "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "ORVBrowser needs a display (set DISPLAY, or start it with make run)\n");
}

// scripts/orv-run as make run starts the program without a display: a virtual X server with
// openbox, on which the program's first window (here the refusal box, while another process owns
// the mutex) is seen and closed with xdotool; when the program has ended nothing of the run's
// session is left. Started without XDG_RUNTIME_DIR (a plain root shell), the run gives the
// program a private runtime folder, so Qt says nothing about it.
TEST_F(AppProgramTest, OrvRunStartsTheProgramOnAVirtualDisplayAndLeavesNothingBehind) {
    for (const char* tool : {"Xvfb", "openbox", "xdotool"}) {
        if (Tool(std::string("command -v ") + tool).empty()) {
            GTEST_SKIP() << tool << " is missing";
        }
    }
    // The session mutex lies in the test's runtime folder, so only the global case runs without
    // one.
    struct Case {
        const char16_t* mutex;
        bool withoutRuntimeFolder;
    } const cases[] = {{kSfGlobalViewerMutex, true}, {kSfSessionViewerMutex, false}};
    // On a real X server Qt asks D-Bus for its theme and accessibility services, and libdbus
    // keeps a buffer of that to the end, which the leak checker of the test tree passes over.
    OrvTempFolder folder("spinerun");
    folder.WriteFile("lsan.supp", "leak:libdbus-1.so\n");
    const std::string leaks = "LSAN_OPTIONS=suppressions=" + folder.Path("lsan.supp");
    std::vector<std::string> geometries;
    for (const Case& c : cases) {
        MutexHolder holder(c.mutex);
        ASSERT_TRUE(holder.Held());
        Child run;
        // A session of its own, so that whatever the run leaves can be found by its id.
        const char* source = std::getenv("ORV_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        const std::string errors = folder.Path("errors.txt");
        std::vector<std::string> arguments = {"-u", "DISPLAY",        "-u", "WAYLAND_DISPLAY",
                                              "-u", "QT_QPA_PLATFORM"};
        if (c.withoutRuntimeFolder) {
            arguments.insert(arguments.end(), {"-u", "XDG_RUNTIME_DIR"});
        }
        arguments.insert(arguments.end(),
                         {leaks, "ERRORS=" + errors, "setsid", "sh", "-c",
                          "echo $$; exec \"$0\" \"$@\" 2>\"$ERRORS\"",
                          std::string(source) + "/scripts/orv-run", ORV_BROWSER_PROGRAM});
        ASSERT_TRUE(run.Start("/usr/bin/env", arguments));
        std::string session;
        ASSERT_TRUE(run.ReadLine(&session));
        std::string line;
        ASSERT_TRUE(run.ReadLine(&line)) << Tool("cat " + OrvShellQuote(errors));
        const std::string prefix = "ORVBrowser runs on display :";
        ASSERT_EQ(line.rfind(prefix, 0), 0u) << line;
        const std::string display =
            ":" + line.substr(prefix.size(), line.find(' ', prefix.size()) - prefix.size());
        EXPECT_EQ(line, "ORVBrowser runs on display " + display +
                            " (virtual); screenshot: DISPLAY=" + display +
                            " import -window root shot.png");
        const std::string x = "DISPLAY=" + display + " timeout 60 xdotool ";
        const std::string box = Tool(x + "search --sync --onlyvisible --name '^Browser$'");
        ASSERT_FALSE(box.empty());
        // The box is the only window of the program with a name.
        EXPECT_EQ(Tool(x + "search --onlyvisible --name '.'"), box);
        geometries.push_back(Tool(x + "getwindowgeometry " + box + " | grep Geometry"));
        // The window manager may take the box after it is shown: the activation is asked again
        // until the box is the active window, and only then gets the key.
        EXPECT_TRUE(OrvWaitUntil(
            [&] {
                Tool(x + "windowactivate " + box);
                return Tool(x + "getactivewindow") == box;
            },
            "the box to be the active window", std::chrono::seconds(60)));
        Tool(x + "key --clearmodifiers Return");
        EXPECT_EQ(run.Finish(), 0);
        // setsid made the run's session; nothing of it is left.
        EXPECT_EQ(Tool("ps -eo sid=,pid=,comm= | awk '$1 == " + session + "'"), "");
        EXPECT_EQ(Tool("grep -i 'runtime' " + OrvShellQuote(errors)), "");
    }
    // The two texts differ in length, and so do the boxes.
    ASSERT_EQ(geometries.size(), 2u);
    EXPECT_NE(geometries[0], geometries[1]);
}

}  // namespace
