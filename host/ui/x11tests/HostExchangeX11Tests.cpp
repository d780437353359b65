// The exchange with other programs against a real X server and window manager: what xclip reads
// from the clipboard the program holds (the targets, the file list decoded by Python back into
// the files, a delayed format rendered once per request and never before one, bytes set
// through the platform's clipboard), what the program reads of a clipboard xclip holds, and the
// hand-over between two real processes (this program started again with --orv-second-start),
// checked with xdotool and xprop.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <QWidget>
#include "framework/SfRunningInstance.h"

#include "host/ui/HostClipboard.h"
#include "host/ui/HostDataSource.h"
#include "host/ui/HostInstanceWindow.h"
#include "host/ui/HostShell.h"
#include "host/ui/HostWindow.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "host/uicore/HostRegisteredNames.h"
#include "platform/XpChildProcess.h"
#include "platform/XpClipboard.h"
#include "testing/OrvOwnArguments.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

constexpr char kSecondStartFlag[] = "--orv-second-start=";

// The value of the second-start flag on this process's command line; empty without it.
std::string SecondStartMode() {
    std::string mode;
    return OrvOwnFlagValue(kSecondStartFlag, &mode) ? mode : std::string();
}

// Started again with the flag, this program is the second start: before any environment is
// set up (no window manager, no application), it hands over as the mode says ("plain",
// "notify", "stay", "stay,notify"), prints the reply and its process id, and exits 0 when the
// instance took it.
class SecondStart final : public ::testing::EmptyTestEventListener {
  public:
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        const std::string mode = SecondStartMode();
        if (mode.empty()) {
            return;
        }
        SfInstanceRequest request;
        request.bringForward = mode.find("stay") == std::string::npos;
        request.notify = mode.find("notify") != std::string::npos;
        const int state = SfHandOverToRunningInstanceForTesting(request, 100);
        std::printf("state=%d pid=%d\n", state, static_cast<int>(getpid()));
        std::fflush(stdout);
        _exit(state != 0 ? 0 : 1);
    }
};

const bool kSecondStartListens = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SecondStart);
    return true;
}();

std::string Hex(const std::string& bytes) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string hex;
    for (const unsigned char c : bytes) {
        hex += kHex[c >> 4];
        hex += kHex[c & 0xF];
    }
    return hex;
}

std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

class HostExchangeX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kSecondStartListens);
        ASSERT_TRUE(HostUiTestEnvironment::UsesWindowSystem());
    }

    // Runs the program on a thread while the UI thread pumps (the program may ask this process
    // for the clipboard); what it printed.
    OrvProcessResult RunPumping(const std::vector<std::string>& arguments,
                                const std::string& input = std::string()) {
        std::atomic<bool> done{false};
        OrvProcessResult result;
        std::thread run([&] {
            result = OrvRunProgram(arguments, input);
            done = true;
        });
        EXPECT_TRUE(driver.PumpUntil([&] { return done.load(); }, 90000));
        run.join();
        return result;
    }
    // What `xclip -selection clipboard -o -t <type>` gives.
    std::string XclipOut(const std::string& type) {
        const OrvProcessResult r =
            RunPumping({"timeout", "30", "xclip", "-selection", "clipboard", "-o", "-t", type});
        EXPECT_EQ(r.status, 0) << type;
        return r.output;
    }

    HostTestDriver driver;
};

TEST_F(HostExchangeX11Test, XclipReadsTheFileListAndTheFormatsOfTheCopy) {
    OrvTempFolder folder("hostexchange");
    const std::vector<std::string> names = {"IMG 0001 (it's).JPG", "caf\xE9.jpg"};
    std::vector<XpStringT> paths;
    std::string expected;
    for (const std::string& name : names) {
        folder.WriteFile(name, "picture");
        paths.push_back(folder.Wide(name));
        expected += Hex(folder.Path(name)) + " True\n";
    }
    const uint32_t map = HostRegisteredNames::RegisterClipboardFormat(u"FileNameMap").id;
    const uint32_t mapW = HostRegisteredNames::RegisterClipboardFormat(u"FileNameMapW").id;
    const uint32_t xml = HostRegisteredNames::RegisterClipboardFormat(u"ContentInfoXML").id;
    const std::string mapBytes("a.JPG\0b (1).JPG\0\0", 17);
    const std::string mapWBytes("a\0.\0J\0\0\0\0\0", 10);
    int renders = 0;
    auto source = std::make_shared<HostDataSource>();
    ASSERT_EQ(source->SetFileList(paths), 2u);
    ASSERT_TRUE(source->SetCached(map, Bytes(mapBytes)));
    ASSERT_TRUE(source->SetCached(mapW, Bytes(mapWBytes)));
    ASSERT_TRUE(source->SetDelayed(xml, [&](std::vector<uint8_t>* out) {
        *out = Bytes("<ContentInfo request=\"" + std::to_string(++renders) + "\"/>");
        return true;
    }));
    ASSERT_TRUE(HostClipboard::Instance()->SetDataSource(source));
    driver.Pump();

    const std::string targets = XclipOut("TARGETS");
    for (const char* type :
         {"text/uri-list", "x-special/gnome-copied-files", "application/x-orv-filenamemap",
          "application/x-orv-filenamemapw", "application/x-orv-contentinfoxml"}) {
        EXPECT_NE(targets.find(std::string(type) + "\n"), std::string::npos) << type << targets;
    }
    EXPECT_EQ(renders, 0);

    const std::string uris = XclipOut("text/uri-list");
    const OrvProcessResult decoded = OrvRunProgram(
        {"python3", "-c",
         "import os, sys, urllib.parse\n"
         "for line in sys.stdin.buffer.read().split(b'\\r\\n'):\n"
         "    if line:\n"
         "        assert line.startswith(b'file://'), line\n"
         "        path = urllib.parse.unquote(line[7:].decode('ascii'), errors='surrogateescape')\n"
         "        print(os.fsencode(path).hex(), os.path.isfile(path))\n"},
        uris);
    ASSERT_EQ(decoded.status, 0) << uris;
    EXPECT_EQ(decoded.output, expected) << uris;
    const std::string copied = XclipOut("x-special/gnome-copied-files");
    EXPECT_EQ(copied.rfind("copy\nfile://", 0), 0u) << copied;
    EXPECT_EQ(XclipOut("application/x-orv-filenamemap"), mapBytes);
    EXPECT_EQ(XclipOut("application/x-orv-filenamemapw"), mapWBytes);
    EXPECT_EQ(renders, 0);

    // The delayed format: rendered for each request, once.
    EXPECT_EQ(XclipOut("application/x-orv-contentinfoxml"), "<ContentInfo request=\"1\"/>");
    EXPECT_EQ(renders, 1);
    EXPECT_EQ(XclipOut("application/x-orv-contentinfoxml"), "<ContentInfo request=\"2\"/>");
    EXPECT_EQ(renders, 2);
}

TEST_F(HostExchangeX11Test, BytesGoThroughThePlatformsClipboardBothWays) {
    const uint32_t format = HostRegisteredNames::RegisterClipboardFormat(u"HostExchangeBytes").id;
    const std::string type = HostRegisteredNames::GetMimeType(format);
    const std::string bytes("[Settings]\r\n\0\x01\xFFz", 16);
    ASSERT_EQ(XpGetClipboard()->SetData(format, Bytes(bytes)), kXpOk);
    EXPECT_EQ(XclipOut(type), bytes);

    // xclip holds the clipboard (in the foreground, until it is stopped): the program reads it.
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    XpChildProcess xclip;
    XpChildStdio stdio;
    stdio.input = input[0];
    const std::string program = HostShell::FindOnPath("xclip");
    ASSERT_FALSE(program.empty());
    ASSERT_EQ(xclip.Start(XpFromUtf8(program),
                          {XpStringT(u"-quiet"), XpStringT(u"-selection"), XpStringT(u"clipboard"),
                           XpStringT(u"-i"), XpStringT(u"-t"), XpFromUtf8(type)},
                          stdio),
              kXpOk);
    close(input[0]);
    const std::string theirs("from xclip\0!", 12);
    ASSERT_EQ(write(input[1], theirs.data(), theirs.size()), static_cast<ssize_t>(theirs.size()));
    close(input[1]);
    std::vector<uint8_t> read;
    EXPECT_TRUE(driver.PumpUntil(
        [&] { return XpGetClipboard()->GetData(format, &read) == kXpOk && read == Bytes(theirs); },
        60000));
    xclip.Kill();
}

// The running instance: a top-level window of this process, marked, shown and managed.
class HostHandOverX11Test : public HostExchangeX11Test {
  protected:
    void SetUp() override {
        HostExchangeX11Test::SetUp();
        HostCreateParams p;
        p.rect = {300, 300, 700, 600};
        p.style = HostStyle::kOverlapped;
        p.text = u"HostHandOverInstance";
        ASSERT_TRUE(window.Create(p));
        window.Show(HostShow::Normal);
        driver.Pump();
        id = std::to_string(window.NativeId());
        ASSERT_TRUE(WaitShownAndActive());
        // Refused while another process of this program file serves the instance: one run of
        // the program at a time per build tree (they share the runtime folder).
        ASSERT_TRUE(instance.Mark()) << "another run of this program serves the instance";
    }
    void TearDown() override {
        instance.Unmark();
        window.Destroy();
        HostExchangeX11Test::TearDown();
    }

    std::string WmState() { return Shell("xprop -id " + id + " WM_STATE"); }
    bool IsActive() { return Trim(Shell("xdotool getactivewindow")) == id; }
    // Shown, the window asks for the activation once it is mapped; that request must be through
    // (the program itself sees the window active) before a test minimises the window, or the
    // window manager would restore it again.
    bool WaitShownAndActive() {
        return PollUntil([&] {
            driver.Pump();
            return WmState().find("Normal") != std::string::npos && IsActive() &&
                   window.OuterWidget()->isActiveWindow();
        });
    }
    std::string NetWmState() { return Shell("xprop -id " + id + " _NET_WM_STATE"); }

    void Minimize() {
        int status = 0;
        Shell("xdotool windowminimize " + id, &status);
        ASSERT_EQ(status, 0);
        ASSERT_TRUE(PollUntil([&] { return WmState().find("Iconic") != std::string::npos; }));
        ASSERT_TRUE(driver.PumpUntil([&] { return window.IsIconic(); }, 60000));
    }

    struct Started {
        int status = -1;
        int state = -1;
        int pid = -1;
    };
    // Starts this program again as the second start, pumping meanwhile.
    Started StartAgain(const std::string& mode) {
        char exe[4096];
        const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        EXPECT_GT(n, 0);
        exe[n > 0 ? n : 0] = '\0';
        const OrvProcessResult r = RunPumping({exe, kSecondStartFlag + mode, "--gtest_filter=-*"});
        Started s;
        s.status = r.status;
        EXPECT_EQ(std::sscanf(r.output.c_str(), "state=%d pid=%d", &s.state, &s.pid), 2)
            << r.output;
        return s;
    }
    // Pumps until the notify of the process arrived.
    bool WaitForNotify(int pid) {
        return driver.PumpUntil(
            [&] {
                for (const intptr_t n : window.notifies) {
                    if (n == pid) {
                        return true;
                    }
                }
                return false;
            },
            60000);
    }

    class NotifiedWindow : public HostWindow {
      public:
        std::vector<intptr_t> notifies;

      protected:
        intptr_t OnMessage(HostMessage& m) override {
            if (m.id == HostInstanceWindow::kMsgInstanceNotify) {
                notifies.push_back(m.lParam);
                return 0;
            }
            return HostWindow::OnMessage(m);
        }
    };

    NotifiedWindow window;
    HostInstanceWindow instance{window};
    std::string id;
};

TEST_F(HostHandOverX11Test, ASecondProcessConnectsExitsAndTheFirstIsNotified) {
    const Started s = StartAgain("notify");
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.state, 1);
    EXPECT_TRUE(WaitForNotify(s.pid));
}

TEST_F(HostHandOverX11Test, ASecondStartRestoresAndActivatesTheMinimisedWindow) {
    Minimize();
    const Started s = StartAgain("plain");
    EXPECT_EQ(s.status, 0);
    EXPECT_EQ(s.state, 1);
    EXPECT_TRUE(PollUntil([&] {
        driver.Pump();
        return WmState().find("Normal") != std::string::npos;
    })) << WmState();
    EXPECT_TRUE(PollUntil([&] {
        driver.Pump();
        return IsActive();
    })) << Shell("xdotool getactivewindow");
    EXPECT_TRUE(window.notifies.empty());
}

TEST_F(HostHandOverX11Test, WaitingOrAskedToStayTheWindowStaysMinimisedAndIsNotified) {
    struct Case {
        const char* what;
        int state;
        const char* mode;
    } const cases[] = {
        {"waiting for a modal program", kSfInstanceStateWaiting, "notify"},
        {"do not bring forward", kSfInstanceStateRunning, "stay,notify"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(instance.Mark(c.state));
        Minimize();
        const Started s = StartAgain(c.mode);
        EXPECT_EQ(s.status, 0);
        EXPECT_EQ(s.state, c.state);
        // The notify is posted after a restore would have been: once it is in, nothing came.
        ASSERT_TRUE(WaitForNotify(s.pid));
        driver.Pump();
        EXPECT_TRUE(window.IsIconic());
        EXPECT_NE(WmState().find("Iconic"), std::string::npos) << WmState();
        EXPECT_NE(NetWmState().find("_NET_WM_STATE_HIDDEN"), std::string::npos) << NetWmState();
        window.Show(HostShow::Restore);
        ASSERT_TRUE(WaitShownAndActive());
    }
}

}  // namespace
