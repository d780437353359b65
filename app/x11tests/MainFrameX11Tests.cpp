// The main frame's placement against a real X server with two RandR monitors (xrandr
// --setmonitor) and openbox: a frame saved on the second monitor reopens there while the monitor
// is present and inside the primary monitor's work area once it is gone; a frame closed while
// minimised by the window manager (xdotool windowminimize) is saved as normal and reopens normal
// where it was. Positions are read with xwininfo, states with xprop. A first run whose database
// folder is a nearly full tmpfs (as root) shows the registration's error box on the screen
// before the frame opens (xdotool finds it and reads its title; the message's area of a grab by
// ImageMagick's import is the box's own painting, with as many lines of text as the message
// has); the sqlite3 shell counts what was stored, and the next start with room completes the
// registration. A first run as a user who may not read two of the pictures (this program started
// again through setpriv as nobody, as root) shows the warning that names both, on the screen
// before the frame, read the same way.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "app/MainFrame.h"
#include "app/tests/AppMainFramePlacement.h"
#include "app/tests/AppStartupCheckEnds.h"
#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxContentScanner.h"
#include "framework/FfApplication.h"
#include "framework/IXfNotificationObserver.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfStringsManager.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "host/uicore/HostDisplay.h"
#include "host/uicore/HostMessageQueue.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "ui/DlgInitDBConfirm.h"
#include "ui/DlgMessage.h"

namespace {

using x11test::Shell;

const bool kUsesWindowSystem = x11test::UseOpenbox();

// The primary monitor is the left half of the 1920 × 1080 screen, the second its right half.
constexpr const char* kFirst = "OrvFirst 960/254x1080/286+0+0 screen";
constexpr const char* kSecond = "OrvSecond 960/254x1080/286+960+0 none";
constexpr HostRect kPrimaryArea{0, 0, 960, 1080};
constexpr HostRect kSecondArea{960, 0, 1920, 1080};

// The RandR monitors of a test, removed again at its end whatever happens.
class Monitors {
  public:
    ~Monitors() {
        Shell("xrandr --delmonitor OrvSecond");
        Shell("xrandr --delmonitor OrvFirst");
    }
    static bool Add(const char* monitor) {
        int status = -1;
        Shell(std::string("xrandr --setmonitor ") + monitor, &status);
        return status == 0;
    }
    static bool Remove(const char* name) {
        int status = -1;
        Shell(std::string("xrandr --delmonitor ") + name, &status);
        return status == 0;
    }
};

bool Inside(const HostRect& inner, const HostRect& outer) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

class MainFrameX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
    }

    // Waits until the display lists `count` monitors, the first at `primary`.
    bool WaitForMonitors(size_t count, const HostRect& primary) {
        return driver_.PumpUntil(
            [&] {
                const auto monitors = IHostDisplay::Installed()->Monitors();
                return monitors.size() == count && monitors[0].rect == primary;
            },
            60000);
    }

    // Opens the frame and waits until the X server shows it; its client rectangle on the screen
    // as xdotool reads it.
    HostRect OpenAndLocate(MainFrame& frame) {
        apptest::OpenCancelledFirstStart(driver_, frame);
        const std::string id = std::to_string(frame.NativeId());
        const bool shown = driver_.PumpUntil(
            [&] {
                return Shell("xdotool search --onlyvisible --name '^Orvanta Browser$'").find(id) !=
                       std::string::npos;
            },
            60000);
        EXPECT_TRUE(shown) << "the frame is not on the screen";
        // The window manager has placed the frame once the geometry stops at the frame's own
        // idea of where its client lies.
        HostRect located;
        HostPoint at;
        const bool placed = driver_.PumpUntil(
            [&] {
                located = Geometry(id);
                at = frame.ClientToScreen({0, 0});
                return located.left == at.x && located.top == at.y && located.Width() > 0;
            },
            60000);
        EXPECT_TRUE(placed) << "xdotool and the frame disagree on the position: " << located.left
                            << "," << located.top << " " << located.Width() << "x"
                            << located.Height() << " against " << at.x << "," << at.y;
        return located;
    }

    // The client window's rectangle on the root as xwininfo reads it ("Absolute upper-left X:",
    // ..., "Width:", "Height:"). xdotool getwindowgeometry adds the window's offset inside the
    // window manager's frame to its position once more, so it is not used for positions.
    static HostRect Geometry(const std::string& id) {
        const std::string text = Shell("xwininfo -id " + id);
        const auto read = [&](const char* key) {
            int value = 0;
            const size_t at = text.find(key);
            if (at != std::string::npos) {
                std::sscanf(text.c_str() + at + std::strlen(key), "%d", &value);
            }
            return value;
        };
        const int x = read("Absolute upper-left X:");
        const int y = read("Absolute upper-left Y:");
        return {x, y, x + read("Width:"), y + read("Height:")};
    }

    // Closes the frame the way the window manager's close button does.
    void Close(MainFrame& frame) {
        ASSERT_TRUE(HostMessageQueue::Instance().Post(frame.Handle(), HostMsg::kClose, 0, 0));
        ASSERT_TRUE(driver_.PumpUntil([&] { return !frame.IsCreated(); }, 60000));
    }

    FfTestApplication app_;
    HostTestDriver driver_;
};

TEST_F(MainFrameX11Test, AFrameSavedOnAMonitorThatIsGoneReopensInsideThePrimaryWorkArea) {
    Monitors scope;
    ASSERT_TRUE(Monitors::Add(kFirst));
    ASSERT_TRUE(Monitors::Add(kSecond));
    ASSERT_TRUE(WaitForMonitors(2, kPrimaryArea)) << "the display did not follow RandR";
    const HostRect saved{1000, 150, 1900, 750};
    {
        MainFrame frame;
        apptest::SavePlacement(1, saved);
        const HostRect client = OpenAndLocate(frame);
        EXPECT_TRUE(Inside(client, kSecondArea));
        EXPECT_EQ(frame.GetWindowRect(), saved);
        Close(frame);
    }
    EXPECT_EQ(apptest::PlacementRect(app_.UserHive()), saved);

    ASSERT_TRUE(Monitors::Remove("OrvSecond"));
    ASSERT_TRUE(WaitForMonitors(1, kPrimaryArea));
    {
        MainFrame frame;
        const HostRect client = OpenAndLocate(frame);
        EXPECT_TRUE(Inside(client, kPrimaryArea))
            << client.left << "," << client.top << " " << client.Width() << "x" << client.Height();
        // Its size kept, moved left to end at the primary monitor's edge.
        EXPECT_EQ(frame.GetWindowRect(), (HostRect{60, 150, 960, 750}));
        Close(frame);
    }
}

TEST_F(MainFrameX11Test, AFrameClosedWhileMinimisedReopensNormalWhereItWas) {
    const HostRect saved{100, 150, 1000, 750};
    HostRect before;
    {
        MainFrame frame;
        apptest::SavePlacement(1, saved);
        before = OpenAndLocate(frame);
        const std::string id = std::to_string(frame.NativeId());
        Shell("xdotool windowminimize " + id);
        ASSERT_TRUE(driver_.PumpUntil([&] { return frame.IsIconic(); }, 60000));
        ASSERT_TRUE(x11test::PollUntil([&] {
            return Shell("xprop -id " + id + " _NET_WM_STATE").find("_NET_WM_STATE_HIDDEN") !=
                   std::string::npos;
        }));
        Close(frame);
    }
    EXPECT_EQ(apptest::PlacementValue(app_.UserHive(), "ShowCmd"), 1);
    EXPECT_EQ(apptest::PlacementRect(app_.UserHive()), saved);
    {
        MainFrame frame;
        const HostRect client = OpenAndLocate(frame);
        EXPECT_FALSE(frame.IsIconic());
        EXPECT_EQ(client, before);
        const std::string id = std::to_string(frame.NativeId());
        EXPECT_EQ(Shell("xprop -id " + id + " _NET_WM_STATE").find("_NET_WM_STATE_HIDDEN"),
                  std::string::npos);
        Close(frame);
    }
}

// A tmpfs mounted over a folder for the test's time (root only).
class SmallDisk {
  public:
    explicit SmallDisk(std::string folder) : folder_(std::move(folder)) {
        int status = -1;
        Shell("mkdir -p " + OrvShellQuote(folder_) + " && mount -t tmpfs -o size=16m,mode=0700 " +
                  "orvtest " + OrvShellQuote(folder_),
              &status);
        mounted_ = status == 0;
    }
    ~SmallDisk() {
        if (mounted_) {
            Shell("umount " + OrvShellQuote(folder_));
        }
    }
    bool Mounted() const { return mounted_; }
    // Fills the disk, then frees `bytes` of it again.
    void LeaveFree(long long bytes) const {
        const std::string filler = OrvShellQuote(folder_ + "/filler");
        Shell("dd if=/dev/zero of=" + filler + " bs=4096; truncate -s -" + std::to_string(bytes) +
              " " + filler);
    }
    void Empty() const { Shell("rm -f " + OrvShellQuote(folder_) + "/*"); }

  private:
    std::string folder_;
    bool mounted_ = false;
};

// What the X server shows of a message box: whether it is on the screen, its title
// (xdotool getwindowname), the non-empty lines of its message, how many pixels of the message's
// area in a grab of the window (ImageMagick's import) differ from the box's own painting of it
// (compare), and the lines of ink in that area of the grab (rows with dark pixels between rows
// without).
struct ShownBox {
    bool onScreen = false;
    std::string title;
    std::string text;  // the message as the box holds it, lines joined
    int textLines = 0;
    std::string differing;
    int inkLines = -1;
};

// The bands of rows with dark pixels in a picture `height` rows high.
int InkLines(const std::string& picture, int height) {
    std::istringstream in(
        Shell("convert " + OrvShellQuote(picture) + " -colorspace Gray -threshold 50% -scale 1x" +
              std::to_string(height) + "! -threshold 99.99% -compress none pbm:-"));
    std::string magic;
    int width = 0;
    int rows = 0;
    if (!(in >> magic >> width >> rows) || magic != "P1" || width != 1) {
        return -1;
    }
    int bands = 0;
    bool inBand = false;
    for (int row = 0, bit = 0; row < rows && in >> bit; ++row) {
        bands += bit == 1 && !inBand ? 1 : 0;
        inBand = bit == 1;
    }
    return bands;
}

// Called from inside the box's modal loop: pumps until the box is on the screen and the message's
// area of its grab is the box's own painting with as many lines as the message has (what was
// last seen otherwise).
ShownBox ReadShownBox(HostTestDriver& driver, HostDialog& box) {
    ShownBox shown;
    const std::string text = XpToUtf8(XpStringT(box.GetItemText(DlgMessage::kIdMessage).c_str()));
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        shown.textLines += line.empty() ? 0 : 1;
        shown.text += line;
    }
    const std::string id = std::to_string(box.NativeId());
    shown.onScreen = driver.PumpUntil(
        [&] {
            return Shell("xdotool search --onlyvisible --name '^Orvanta Browser$'").find(id) !=
                   std::string::npos;
        },
        60000);
    shown.title = x11test::Trim(Shell("xdotool getwindowname " + id));
    const HostWindow* message = box.GetDlgItem(DlgMessage::kIdMessage);
    if (!shown.onScreen || message == nullptr) {
        return shown;
    }
    const HostRect r = message->GetWindowRect();
    const HostPoint origin = box.ClientToScreen({0, 0});
    const std::string crop = " -crop " + std::to_string(r.Width()) + "x" +
                             std::to_string(r.Height()) + "+" + std::to_string(r.left - origin.x) +
                             "+" + std::to_string(r.top - origin.y) + " +repage ";
    OrvTempFolder folder("orv-box");
    const std::string painted = folder.Path("painted.png");
    const std::string seen = folder.Path("seen.png");
    if (!driver.GrabToFile(box, painted)) {
        return shown;
    }
    Shell("convert " + OrvShellQuote(painted) + crop + OrvShellQuote(painted));
    (void)driver.PumpUntil(
        [&] {
            Shell("import -window " + id + " png:- | convert png:-" + crop + OrvShellQuote(seen));
            // compare prints the count on its error output.
            shown.differing = x11test::Trim(Shell("{ compare -metric AE " + OrvShellQuote(seen) +
                                                  " " + OrvShellQuote(painted) + " null: 2>&1; }"));
            shown.inkLines = InkLines(seen, r.Height());
            return shown.differing == "0" && shown.inkLines == shown.textLines;
        },
        60000);
    return shown;
}

long long FileSize(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

// The database folder on a disk that fills up during the first run: the registration stops at
// the first failed write, its error box is on the screen (found by xdotool while no frame exists)
// with the database layer's text, and the frame opens only after it was closed; part of the
// pictures is stored (sqlite3), and the next start with room completes the registration (the
// shell's count equals find's). The room left is half of what a registration of the same
// pictures wrote to its write-ahead log on the same disk.
TEST_F(MainFrameX11Test, AFirstRunOnAFullDiskShowsItsErrorAndTheNextStartCompletesIt) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a tmpfs needs root";
    }
    const std::string pictures = app_.HomeFolder() + "/Pictures";
    int status = -1;
    Shell("mkdir -p " + OrvShellQuote(pictures) + " && cd " + OrvShellQuote(pictures) +
              " && convert -size 64x48 gradient:red-blue one.jpg && for f in $(seq -w 1 64); do "
              "mkdir Roll$f && for p in 1 2; do cp one.jpg Roll$f/IMG_$p.jpg; done; done && "
              "rm one.jpg",
          &status);
    ASSERT_EQ(status, 0);
    const std::string folder = app_.DataFolder() + "/Kivo Corporation/Orvanta";
    const std::string file = folder + "/hxdb.sd3";
    SmallDisk disk(folder);
    ASSERT_TRUE(disk.Mounted());
    const auto firstRun = [&](MainFrame& frame) {
        ASSERT_TRUE(frame.OpenContentDatabase());
        driver_.WhenModal(DlgInitDBConfirm::kTemplateId,
                          [](HostDialog& d) { d.EndDialog(HostDialogId::kOk); });
        ASSERT_TRUE(frame.PrepareContentDatabase());
        ASSERT_TRUE(driver_.PumpUntil([&] { return !frame.IsRegistering(); }, 60000));
    };
    long long logSize = 0;
    {
        MainFrame reference;
        ASSERT_NO_FATAL_FAILURE(firstRun(reference));
        logSize = FileSize(file + "-wal");
        // The next start is a first run again.
        ASSERT_TRUE(HxContentScanner::SaveRegisteredFolders({}));
    }
    ASSERT_GT(logSize, 0);
    disk.Empty();

    {
        MainFrame frame;
        ASSERT_TRUE(frame.OpenContentDatabase());
        disk.LeaveFree(logSize / 2);
        ShownBox shown;
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& box) {
            shown = ReadShownBox(driver_, box);
            EXPECT_FALSE(frame.IsCreated());
            box.EndDialog(HostDialogId::kOk);
        });
        driver_.WhenModal(DlgInitDBConfirm::kTemplateId,
                          [](HostDialog& d) { d.EndDialog(HostDialogId::kOk); });
        ASSERT_TRUE(frame.PrepareContentDatabase());
        ASSERT_TRUE(driver_.PumpUntil([&] { return !frame.IsRegistering(); }, 60000));
        ASSERT_TRUE(frame.CreateAndShow());
        frame.UnmarkInstance();
        EXPECT_TRUE(shown.onScreen) << "no error box on the screen";
        EXPECT_EQ(shown.title, "Orvanta Browser");
        EXPECT_EQ(shown.differing, "0") << "the screen shows other pixels than the box paints";
        EXPECT_EQ(shown.inkLines, shown.textLines) << "the box shows other lines than it holds";
        const XpStringT full =
            XfFormatString(u"Errors/DataBase/WriteFailed", XpStringT(u"database or disk is full"));
        const XpStringT io =
            XfFormatString(u"Errors/DataBase/WriteFailed", XpStringT(u"disk I/O error"));
        EXPECT_TRUE(shown.text == XpToUtf8(full) || shown.text == XpToUtf8(io)) << shown.text;
        Close(frame);
    }
    const int stored =
        std::stoi(Shell("sqlite3 " + OrvShellQuote(file) + " 'SELECT COUNT(*) FROM Content;'"));
    RecordProperty("stored", stored);
    EXPECT_GT(stored, 0) << "no transaction fitted: the room tests nothing";
    EXPECT_LT(stored, 128);
    Shell("rm -f " + OrvShellQuote(folder + "/filler"));

    {
        MainFrame next;
        ASSERT_TRUE(next.OpenContentDatabase());
        ASSERT_TRUE(next.PrepareContentDatabase());
        EXPECT_TRUE(next.IsStartupCheckPending());
        apptest::StartupCheckEnds ends;
        FfGetApplication()->GetNotificationManager()->AddObserver(&ends);
        next.PostStartupConsistencyCheck();
        EXPECT_TRUE(driver_.PumpUntil([&] { return ends.done.load() > 0; }, 60000));
        FfGetApplication()->GetNotificationManager()->RemoveObserver(&ends);
    }
    EXPECT_EQ(Shell("sqlite3 " + OrvShellQuote(file) + " 'PRAGMA integrity_check;'"), "ok\n");
    EXPECT_EQ(Shell("sqlite3 " + OrvShellQuote(file) + " 'SELECT COUNT(*) FROM Content;'"),
              Shell("find " + OrvShellQuote(pictures) + " -name '*.jpg' | wc -l"));
}

constexpr const char* kUnreadableChildFolder = "ORV_APP_X11_UNREADABLE_FOLDER";

// The first run of a user who may not read two of the pictures: this program again, as nobody,
// in a temporary folder of the parent's that nobody may write.
class UnreadableChildTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        const char* folder = std::getenv(kUnreadableChildFolder);
        ASSERT_NE(folder, nullptr);
        ::setenv("TMPDIR", folder, 1);
        app_ = std::make_unique<FfTestApplication>();
        ASSERT_TRUE(app_->CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_->CopyProgramFile("CommonStrings.xml"));
    }
    void TearDown() override {
        app_.reset();
        HostUiTest::TearDown();
    }

    std::unique_ptr<FfTestApplication> app_;
    HostTestDriver driver_;
};

TEST_F(UnreadableChildTest, DISABLED_TheFirstRunsWarningNamesBothUnreadablePictures) {
    const std::string pictures = app_->HomeFolder() + "/Pictures";
    int status = -1;
    Shell("mkdir -p " + OrvShellQuote(pictures) + " && cd " + OrvShellQuote(pictures) +
              " && convert -size 64x48 gradient:red-blue IMG_1.jpg && cp IMG_1.jpg IMG_2.jpg && "
              "cp IMG_1.jpg IMG_3.jpg && cp IMG_1.jpg IMG_4.jpg && chmod 000 IMG_2.jpg IMG_4.jpg",
          &status);
    ASSERT_EQ(status, 0);
    Shell("cat " + OrvShellQuote(pictures + "/IMG_2.jpg") + " >/dev/null", &status);
    ASSERT_NE(status, 0) << "the user can read what it should not";
    MainFrame frame;
    ASSERT_TRUE(frame.Created());
    ASSERT_TRUE(frame.OpenContentDatabase());
    ShownBox shown;
    driver_.WhenModal(DlgInitDBConfirm::kTemplateId,
                      [](HostDialog& d) { d.EndDialog(HostDialogId::kOk); });
    driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& box) {
        shown = ReadShownBox(driver_, box);
        EXPECT_FALSE(frame.IsCreated());
        box.EndDialog(HostDialogId::kOk);
    });
    ASSERT_TRUE(frame.PrepareContentDatabase());
    ASSERT_TRUE(driver_.PumpUntil([&] { return !frame.IsRegistering(); }, 60000));
    ASSERT_TRUE(frame.CreateAndShow());
    frame.UnmarkInstance();
    EXPECT_TRUE(shown.onScreen) << "no warning on the screen";
    EXPECT_EQ(shown.title, "Orvanta Browser");
    EXPECT_EQ(shown.differing, "0") << "the screen shows other pixels than the box paints";
    EXPECT_EQ(shown.inkLines, shown.textLines) << "the box shows other lines than it holds";
    for (const char* name : {"/IMG_2.jpg", "/IMG_4.jpg"}) {
        EXPECT_NE(shown.text.find(pictures + name), std::string::npos) << shown.text;
    }
    EXPECT_EQ(shown.text.find("IMG_1.jpg"), std::string::npos) << shown.text;
    frame.Destroy();
}

// As root: the first run of the user nobody (setpriv) who may not read two of the pictures
// (chmod 000) shows the warning naming both before the frame opens.
TEST_F(MainFrameX11Test, AFirstRunAsAUserWhoMayNotReadTwoPicturesNamesBoth) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "setpriv to nobody needs root";
    }
    char pattern[] = "/tmp/orv-unreadable-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string folder = pattern;
    ASSERT_EQ(::chmod(folder.c_str(), 0777), 0);
    // The X server's cookie, readable by the child.
    std::string authority;
    if (const char* cookie = std::getenv("XAUTHORITY")) {
        authority = folder + "/Xauthority";
        Shell("cp " + OrvShellQuote(cookie) + " " + OrvShellQuote(authority) + " && chmod 644 " +
              OrvShellQuote(authority));
    }
    std::string self(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    ASSERT_GT(length, 0);
    self.resize(static_cast<size_t>(length));
    int status = -1;
    const std::string output = OrvRunForOutput(
        "cd / && env " + (authority.empty() ? std::string() : "XAUTHORITY=" + authority + " ") +
            kUnreadableChildFolder + "=" + OrvShellQuote(folder) +
            " setpriv --reuid=65534 --regid=65534 --clear-groups " + OrvShellQuote(self) +
            " --gtest_also_run_disabled_tests "
            "--gtest_filter=UnreadableChildTest.DISABLED_TheFirstRunsWarningNamesBothUnreadable"
            "Pictures 2>&1",
        &status);
    Shell("rm -rf " + OrvShellQuote(folder));
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
}

}  // namespace
