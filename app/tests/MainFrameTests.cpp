// The main frame's database steps on the real application in temporary folders: a database that
// cannot be opened (made with truncate, /dev/urandom, chmod, the sqlite3 shell) names the file
// and its cause and stays byte for byte as it was (md5sum); a damaged one (dd) is asked about
// once and made again from the registered folder, kept under a dated name; errors that workers
// post around the first run's registration are each shown once, in order; a first
// start asks with template 242 and, after Cancel, shows the information 40015 and leaves the
// database empty with no folder registered; the analysis question is answered with Cancel while
// no analyzer is installed; App(400) while the frame is disabled is picked up once on enabling;
// the saved placement (read back from the user hive with the sqlite3 shell) comes back where it
// was on either of two monitors, also after a close while minimised, and one off the monitors is
// fitted into the primary work area; the frame's cursor manager (not over the rebar) and zoom
// controller; a confirmed first start registers 40 JPEGs made with cjpeg and exiftool (counted
// again with sqlite3); a later start's timer 3324 on virtual time, and its pick-up of an
// import-data document (plistlib) whose keyword, as the sqlite3 shell finds it, is the start
// location.
#include "app/MainFrame.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/AppImportData.h"
#include "app/tests/AppMainFramePlacement.h"
#include "app/tests/AppStartupCheckEnds.h"
#include "browser/core/BbDiskCache.h"
#include "contentdb/HxContentCmdThread.h"
#include "contentdb/HxContentNotifications.h"
#include "contentdb/HxContentScanner.h"
#include "framework/FfApplication.h"
#include "framework/IXfNotificationObserver.h"
#include "framework/XfApplication.h"
#include "framework/XfData.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "framework/XfRegistryKeys.h"
#include "framework/XfStringsManager.h"
#include "host/ui/HostCursor.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostInstanceWindow.h"
#include "host/ui/HostReBarCtrl.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostDisplayFake.h"
#include "host/uicore/HostMessageQueue.h"
#include "platform/XpDiskCache.h"
#include "platform/XpLog.h"
#include "platform/XpRegistry.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvFixtureCache.h"
#include "testing/OrvShell.h"
#include "testing/OrvWaitUntil.h"
#include "ui/DlgInitDBConfirm.h"
#include "ui/DlgMessage.h"
#include "ui/DlgProgress.h"

namespace {

// The pictures of a first start: 40 small JPEGs encoded by cjpeg, each from its own pattern, dated
// by exiftool.
constexpr int kFirstRunPictures = 40;
std::string FirstRunPictures() {
    return OrvFixtureFolder(
        "main frame first run v1: 40 cjpeg 64x48 patterns, exiftool DateTimeOriginal\n",
        {"cjpeg", "exiftool"}, [](const std::string& folder) {
            const std::string ppm = folder + "/pattern.ppm";
            for (int i = 0; i < kFirstRunPictures; ++i) {
                std::string bytes = "P6\n64 48\n255\n";
                for (int y = 0; y < 48; ++y) {
                    for (int x = 0; x < 64; ++x) {
                        bytes += static_cast<char>((x * 4 + i * 6) & 0xFF);
                        bytes += static_cast<char>((y * 5 + i * 11) & 0xFF);
                        bytes += static_cast<char>(((x + y) * 3) & 0xFF);
                    }
                }
                std::ofstream(ppm, std::ios::binary) << bytes;
                char name[32];
                std::snprintf(name, sizeof name, "/IMG_%04d.jpg", i);
                int status = -1;
                OrvRunForOutput("cjpeg -quality 80 -outfile " + OrvShellQuote(folder + name) + " " +
                                    OrvShellQuote(ppm),
                                &status);
                if (status != 0) {
                    return false;
                }
            }
            int status = -1;
            OrvRunForOutput("rm " + OrvShellQuote(ppm) +
                                " && exiftool -q -overwrite_original "
                                "'-DateTimeOriginal=2008:05:01 12:00:00' " +
                                OrvShellQuote(folder),
                            &status);
            return status == 0;
        });
}

class MainFrameTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
    }
    std::string Folder() const { return app_.DataFolder() + "/Kivo Corporation/Orvanta"; }
    std::string File() const { return Folder() + "/hxdb.sd3"; }
    std::string Md5() const { return OrvRunForOutput("md5sum < " + OrvShellQuote(File())); }

    // The frame of a first start the user cancelled, created and shown with the saved placement.
    void Open(MainFrame& frame) { apptest::OpenCancelledFirstStart(driver_, frame); }

    // The first start's pictures in the user's Pictures folder.
    void CopyPictures(std::string* pictures) const {
        const std::string fixture = FirstRunPictures();
        ASSERT_FALSE(fixture.empty());
        *pictures = app_.HomeFolder() + "/Pictures";
        int status = -1;
        OrvRunForOutput("mkdir -p " + OrvShellQuote(*pictures) + " && cp " +
                            OrvShellQuote(fixture) + "/*.jpg " + OrvShellQuote(*pictures) +
                            " && chmod -R u+w " + OrvShellQuote(*pictures),
                        &status);
        ASSERT_EQ(status, 0);
    }

    // One of the first start's pictures decoded by djpeg and encoded again by cjpeg as
    // `folder`/`name`, the folder made first.
    static void AddPicture(const std::string& picture, const std::string& folder,
                           const std::string& name) {
        int status = -1;
        OrvRunForOutput("mkdir -p " + OrvShellQuote(folder) + " && djpeg " +
                            OrvShellQuote(picture) + " | cjpeg -outfile " +
                            OrvShellQuote(folder + "/" + name),
                        &status);
        ASSERT_EQ(status, 0);
    }

    // A first start that the user confirmed, its frame gone again: the pictures are registered.
    void RegisterFirstStart() {
        MainFrame first;
        ASSERT_TRUE(first.Created());
        ASSERT_TRUE(first.OpenContentDatabase());
        driver_.WhenModal(DlgInitDBConfirm::kTemplateId,
                          [](HostDialog& d) { d.EndDialog(HostDialogId::kOk); });
        ASSERT_TRUE(first.PrepareContentDatabase());
        // The registration runs beside the window; it is waited for here.
        ASSERT_TRUE(driver_.PumpUntil([&] { return !first.IsRegistering(); }, 60000));
        EXPECT_FALSE(first.IsStartupCheckPending());
    }

    int32_t HiveValue(const char* name) const {
        return apptest::PlacementValue(app_.UserHive(), name);
    }
    HostRect HiveRect() const { return apptest::PlacementRect(app_.UserHive()); }

    FfTestApplication app_;
    HostTestDriver driver_;
};

// Installs a display with the monitors for the test's time.
class DisplayScope {
  public:
    explicit DisplayScope(std::vector<HostMonitor> monitors)
        : previous_(IHostDisplay::Install(&display_)) {
        display_.SetMonitors(std::move(monitors));
    }
    ~DisplayScope() { IHostDisplay::Install(previous_); }
    HostDisplayFake& Display() { return display_; }

  private:
    HostDisplayFake display_;
    IHostDisplay* previous_;
};

const HostMonitor kPrimary{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, true};
// Right of the primary, with a panel above its work area.
const HostMonitor kSecond{{1920, 0, 3840, 1080}, {1920, 40, 3840, 1080}, false};

std::string WithoutBlanks(std::string text) {
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n'; });
    return text;
}

// A file that the sqlite3 shell holds in an exclusive transaction until the holder is released.
class ExclusiveHolder {
  public:
    ExclusiveHolder(const std::string& file, const std::string& folder)
        : ready_(folder + "/held"), release_(folder + "/release"), done_(folder + "/done") {
        // The shell's own command runs inside the transaction; the script blocks on a pipe until
        // the release writes to it.
        const std::string script = folder + "/hold.sh";
        OrvRunForOutput("mkfifo " + OrvShellQuote(release_));
        std::ofstream(script) << "touch '" << ready_ << "'\nread line < '" << release_ << "'\n";
        OrvRunForOutput("(sqlite3 " + OrvShellQuote(file) + " 'BEGIN EXCLUSIVE;' " +
                        OrvShellQuote(".system sh " + script) + "; touch " + OrvShellQuote(done_) +
                        ") >/dev/null 2>&1 &");
        EXPECT_TRUE(OrvWaitUntil([&] { return Exists(ready_); }, "the sqlite3 shell's lock"));
    }
    ~ExclusiveHolder() {
        // Bounded: a holder that never started reads nothing, and the write would block.
        OrvRunForOutput("timeout 10 sh -c 'echo > \"$0\"' " + OrvShellQuote(release_));
        EXPECT_TRUE(OrvWaitUntil([&] { return Exists(done_); }, "the sqlite3 shell's end"));
        OrvRunForOutput("rm -f " + OrvShellQuote(ready_) + " " + OrvShellQuote(release_) + " " +
                        OrvShellQuote(done_));
    }

  private:
    static bool Exists(const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0;
    }
    std::string ready_;
    std::string release_;
    std::string done_;
};

// Each file that cannot be used shows its own cause with the file's path, ends the start and
// stays byte for byte as it was (md5sum; the box is closed without a Yes): files made with
// truncate, /dev/urandom, a text, a directory in its place, chmod on the file or its folder, a
// version set by the sqlite3 shell, and a file the sqlite3 shell holds in an exclusive transaction.
TEST_F(MainFrameTest, ADatabaseThatCannotBeOpenedSaysWhyAndStaysAsItWas) {
    struct Case {
        const char* what;
        const char* spoil;  // shell commands on $F, the file, and $D, its folder
        const char16_t* key;
        bool held;
    } const cases[] = {
        // Its header intact, a cut file is damaged: the question of a new library, not taken.
        {"truncated", "truncate -s 3000 \"$F\"", u"Warnings/DataBase/Damaged", false},
        {"random bytes", "head -c 65536 /dev/urandom > \"$F\"",
         u"Errors/DataBase/Open/NotADatabase", false},
        {"a text file", "printf 'Holiday pictures\\nto sort\\n' > \"$F\"",
         u"Errors/DataBase/Open/NotADatabase", false},
        {"a directory in its place", "rm \"$F\" && mkdir \"$F\"", u"Errors/DataBase/Open/Other",
         false},
        {"a read-only file", "chmod 444 \"$F\"", u"Errors/DataBase/Open/ReadOnly", false},
        {"a read-only folder", "chmod 555 \"$D\"", u"Errors/DataBase/Open/ReadOnly", false},
        {"a newer version", "sqlite3 \"$F\" 'UPDATE DataBaseInfo SET VersionMajor = 9;'",
         u"Errors/DataBase/Open/NewerVersion", false},
        {"held by another program", "true", u"Errors/DataBase/Open/InUse", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OrvRunForOutput("chmod -R u+w " + OrvShellQuote(Folder()) + " 2>/dev/null; rm -rf " +
                        OrvShellQuote(Folder()));
        {
            MainFrame frame;
            ASSERT_TRUE(frame.Created());
            ASSERT_TRUE(frame.OpenContentDatabase());
        }
        int status = -1;
        OrvRunForOutput(
            "F=" + OrvShellQuote(File()) + " D=" + OrvShellQuote(Folder()) + "; " + c.spoil,
            &status);
        ASSERT_EQ(status, 0);
        const bool directory = c.key == std::u16string_view(u"Errors/DataBase/Open/Other");
        const std::string before = directory ? std::string() : Md5();
        std::unique_ptr<ExclusiveHolder> holder;
        if (c.held) {
            holder = std::make_unique<ExclusiveHolder>(File(), app_.HomeFolder());
        }
        std::u16string shown;
        int boxes = 0;
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
            ++boxes;
            shown = d.GetItemText(DlgMessage::kIdMessage);
            d.EndDialog(HostDialogId::kOk);
        });
        MainFrame frame;
        ASSERT_TRUE(frame.Created());
        FfGetApplication()->GetDataBaseManager()->SetBusyTimeout(200);
        EXPECT_FALSE(frame.OpenContentDatabase());
        EXPECT_TRUE(frame.DatabaseFailed());
        EXPECT_EQ(boxes, 1);
        const XpStringT expected = XfFormatString(c.key, XpFromUtf8(File()));
        EXPECT_FALSE(expected.IsEmpty());
        // The box wraps long lines at blanks and "/".
        EXPECT_EQ(WithoutBlanks(XpToUtf8(XpStringT(shown.c_str()))),
                  WithoutBlanks(XpToUtf8(expected)));
        holder.reset();
        if (!directory) {
            EXPECT_EQ(Md5(), before);
        } else {
            struct stat st {};
            EXPECT_EQ(::stat(File().c_str(), &st), 0);
            EXPECT_TRUE(S_ISDIR(st.st_mode));
        }
    }
    OrvRunForOutput("chmod -R u+w " + OrvShellQuote(Folder()));
}

// A registered library whose middle pages dd overwrote (the header intact; the sqlite3 shell's
// integrity_check reports errors): the start asks once, naming the file. No ends the start with
// both files as they were (md5sum); Yes keeps the damaged file byte for byte under its dated
// name, makes the library again from the registered folder as a first run does, beside the
// window (every picture once, integrity_check ok), and the next start asks nothing.
TEST_F(MainFrameTest, ADamagedDatabaseIsAskedAboutOnceAndMadeAgainFromTheRegisteredFolders) {
    std::string pictures;
    ASSERT_NO_FATAL_FAILURE(CopyPictures(&pictures));
    ASSERT_NO_FATAL_FAILURE(RegisterFirstStart());
    const long long pages = std::stoll(OrvSqliteShell(File(), "PRAGMA page_count;"));
    int status = -1;
    OrvRunForOutput("dd if=/dev/urandom of=" + OrvShellQuote(File()) +
                        " bs=4096 seek=" + std::to_string(pages / 4) +
                        " count=" + std::to_string(pages / 2) + " conv=notrunc 2>/dev/null",
                    &status);
    ASSERT_EQ(status, 0);
    ASSERT_NE(OrvSqliteShell(File(), "PRAGMA integrity_check;"), "ok\n");
    const std::string damaged = Md5();
    const auto listing = [&] { return OrvRunForOutput("ls " + OrvShellQuote(Folder())); };
    const std::string before = listing();

    for (const int32_t answer : {kXfButtonNo, kXfButtonYes}) {
        SCOPED_TRACE(answer == kXfButtonYes ? "yes" : "no");
        int asked = 0;
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
            ++asked;
            const std::string text =
                WithoutBlanks(XpToUtf8(XpStringT(d.GetItemText(DlgMessage::kIdMessage).c_str())));
            EXPECT_NE(text.find(WithoutBlanks(File())), std::string::npos) << text;
            d.EndDialog(answer);
        });
        MainFrame frame;
        ASSERT_TRUE(frame.Created());
        // A check that is not cut on a slow (sanitizer) build.
        FfGetApplication()->GetDataBaseManager()->SetQuickCheckLimit(60000);
        if (answer == kXfButtonNo) {
            EXPECT_FALSE(frame.OpenContentDatabase());
            EXPECT_TRUE(frame.DatabaseFailed());
            EXPECT_EQ(asked, 1);
            EXPECT_EQ(Md5(), damaged);
            EXPECT_EQ(listing(), before);
            continue;
        }
        ASSERT_TRUE(frame.OpenContentDatabase());
        ASSERT_TRUE(frame.PrepareContentDatabase());
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(driver_.PumpUntil([&] { return !frame.IsRegistering(); }, 60000));
    }
    const std::string kept = OrvRunForOutput("cd " + OrvShellQuote(Folder()) +
                                             " && ls | grep -E '^hxdb-damaged-[0-9]{8}-[0-9]{6}"
                                             "[.]sd3$'");
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(OrvRunForOutput("md5sum < " +
                              OrvShellQuote(Folder() + "/" + kept.substr(0, kept.size() - 1))),
              damaged);
    EXPECT_EQ(OrvSqliteShell(File(), "PRAGMA integrity_check;"), "ok\n");
    const std::string found =
        OrvRunForOutput("find " + OrvShellQuote(pictures) + " -name '*.jpg' | wc -l");
    EXPECT_EQ(OrvSqliteShell(File(), "SELECT COUNT(*) FROM Content;"), found);
    EXPECT_EQ(OrvSqliteShell(File(), "SELECT COUNT(DISTINCT FullPath) FROM Content;"), found);
    // Found once: the next start asks nothing (an unexpected box fails the test).
    MainFrame next;
    ASSERT_TRUE(next.Created());
    EXPECT_TRUE(next.OpenContentDatabase());
    EXPECT_TRUE(next.PrepareContentDatabase());
}

TEST_F(MainFrameTest, ACancelledFirstRunShowsTheInformationAndRegistersNothing) {
    MainFrame frame;
    ASSERT_TRUE(frame.Created());
    ASSERT_TRUE(frame.OpenContentDatabase());
    bool asked = false;
    bool informed = false;
    driver_.WhenModal(DlgInitDBConfirm::kTemplateId, [&](HostDialog& d) {
        asked = true;
        d.EndDialog(HostDialogId::kCancel);
    });
    driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
        informed = true;
        d.EndDialog(HostDialogId::kOk);
    });
    EXPECT_TRUE(frame.PrepareContentDatabase());
    EXPECT_TRUE(asked);
    EXPECT_TRUE(informed);
    EXPECT_FALSE(frame.IsStartupCheckPending());
    EXPECT_TRUE(frame.GetStartLocation().IsEmpty());
    EXPECT_EQ(HxContentScanner::GetRegisteredFolderCount(), 0);
    EXPECT_EQ(OrvSqliteShell(File(), "SELECT COUNT(*) FROM Content;"), "0\n");
    EXPECT_EQ(OrvSqliteShell(File(), ".tables").empty(), false);
}

// After OK the pictures folder is the only registered folder and every picture of it is in the
// database once the registration, which runs without a dialog, has ended; the frame opens
// without a start location.
TEST_F(MainFrameTest, AConfirmedFirstRunRegistersThePicturesFolderWithoutADialog) {
    std::string pictures;
    ASSERT_NO_FATAL_FAILURE(CopyPictures(&pictures));
    MainFrame frame;
    ASSERT_TRUE(frame.Created());
    ASSERT_TRUE(frame.OpenContentDatabase());
    bool asked = false;
    bool progress = false;
    driver_.WhenModal(DlgInitDBConfirm::kTemplateId, [&](HostDialog& d) {
        asked = true;
        EXPECT_FALSE(frame.IsCreated());  // asked before the main window exists
        d.EndDialog(HostDialogId::kOk);
    });
    driver_.WhenModal(DlgProgress::kTemplateId, [&](HostDialog&) { progress = true; });
    ASSERT_TRUE(frame.PrepareContentDatabase());
    EXPECT_TRUE(asked);
    ASSERT_TRUE(driver_.PumpUntil([&] { return !frame.IsRegistering(); }, 60000));
    EXPECT_FALSE(progress);
    EXPECT_EQ(driver_.DropModalAnswers(DlgProgress::kTemplateId), 1u);  // never shown
    std::vector<XpStringT> folders;
    ASSERT_TRUE(HxContentScanner::LoadRegisteredFolders(folders));
    ASSERT_EQ(folders.size(), 1u);
    EXPECT_EQ(XpToUtf8(folders[0]), pictures);
    const std::string found =
        OrvRunForOutput("find " + OrvShellQuote(pictures) + " -name '*.jpg' | wc -l");
    EXPECT_EQ(std::stoi(found), kFirstRunPictures);
    EXPECT_EQ(OrvSqliteShell(File(), "SELECT COUNT(*) FROM Content;"), found);
    EXPECT_TRUE(frame.GetStartLocation().IsEmpty());
    ASSERT_TRUE(frame.CreateAndShow());
    frame.UnmarkInstance();
    frame.Destroy();
}

// The texts of the errors the workers posted, in the order of their posts.
std::mutex g_postedLock;
std::vector<std::string> g_posted;

// Posts an error with the text from a worker thread of its own, as a content task does.
void PostErrorFromAWorker(const char16_t* text) {
    std::thread worker([text] {
        auto error = XpMakeShared<XfNotificationError>(
            XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
        error->SetMessage(text);
        const std::lock_guard<std::mutex> lock(g_postedLock);
        g_posted.push_back(XpToUtf8(XpStringT(text)));
        XfPostNotification(error);
    });
    worker.join();
}

// Posts an error when the progress of the first run ends (on the dispatcher that delivers it).
class ErrorAtTheProgressEnd final : public IXfNotificationObserver {
  public:
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        if (notification && notification->GetId() == kHxIdProgressEnd && !posted.exchange(true)) {
            PostErrorFromAWorker(u"as the progress ends");
        }
        return 0;
    }
    std::atomic<bool> posted{false};
};

// Errors that workers post at each moment around the first run's registration (before it,
// while it runs, as its progress ends, after it and before the frame is created) are each shown
// once, in the order they were posted, before the frame's window exists.
TEST_F(MainFrameTest, ErrorsPostedAroundTheFirstRunsProgressAreShownOnceInOrderBeforeTheFrame) {
    std::string pictures;
    ASSERT_NO_FATAL_FAILURE(CopyPictures(&pictures));
    MainFrame frame;
    ASSERT_TRUE(frame.Created());
    ASSERT_TRUE(frame.OpenContentDatabase());
    ErrorAtTheProgressEnd atTheEnd;
    FfGetApplication()->GetNotificationManager()->AddObserver(&atTheEnd);
    std::vector<std::string> shown;
    for (int i = 0; i < 4; ++i) {
        driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
            shown.push_back(XpToUtf8(XpStringT(d.GetItemText(DlgMessage::kIdMessage).c_str())));
            EXPECT_FALSE(frame.IsCreated()) << shown.back();
            d.EndDialog(HostDialogId::kOk);
        });
    }
    driver_.WhenModal(DlgInitDBConfirm::kTemplateId, [](HostDialog& d) {
        PostErrorFromAWorker(u"before the dialog");
        d.EndDialog(HostDialogId::kOk);
    });
    ASSERT_TRUE(frame.PrepareContentDatabase());
    PostErrorFromAWorker(u"while the registration runs");
    ASSERT_TRUE(
        driver_.PumpUntil([&] { return !frame.IsRegistering() && atTheEnd.posted; }, 60000));
    PostErrorFromAWorker(u"before the frame is created");
    ASSERT_TRUE(frame.CreateAndShow());
    FfGetApplication()->GetNotificationManager()->RemoveObserver(&atTheEnd);
    EXPECT_TRUE(atTheEnd.posted);
    {
        const std::lock_guard<std::mutex> lock(g_postedLock);
        EXPECT_EQ(g_posted.size(), 4u);
        EXPECT_EQ(shown, g_posted);
        g_posted.clear();
    }
    frame.UnmarkInstance();
    frame.Destroy();
}

// A later start arms timer 3324: its ticks pass by while the disk cache's index is not loaded;
// at the first tick after it is loaded the timer stops and one start-up check runs on the
// content-command thread: it adds the folder registered since.
TEST_F(MainFrameTest, ALaterStartPostsTheStartupCheckOnTimer3324) {
    std::string pictures;
    ASSERT_NO_FATAL_FAILURE(CopyPictures(&pictures));
    ASSERT_NO_FATAL_FAILURE(RegisterFirstStart());
    // A second folder registered since, with one picture, which the check adds.
    const std::string more = app_.HomeFolder() + "/More";
    ASSERT_NO_FATAL_FAILURE(AddPicture(pictures + "/IMG_0000.jpg", more, "added.jpg"));
    XpDiskCacheLoaderHoldForTesting hold;  // the index is not loaded before the test says so
    MainFrame frame;
    ASSERT_TRUE(frame.Created());
    ASSERT_TRUE(HxContentScanner::SaveRegisteredFolders({XpFromUtf8(pictures), XpFromUtf8(more)}));
    apptest::StartupCheckEnds counter;
    XfGetNotificationManager()->AddObserver(&counter);
    ASSERT_TRUE(frame.OpenContentDatabase());
    ASSERT_TRUE(frame.PrepareContentDatabase());  // no dialog
    EXPECT_TRUE(frame.IsStartupCheckPending());
    ASSERT_TRUE(frame.CreateAndShow());
    frame.UnmarkInstance();
    ASSERT_TRUE(frame.IsStartupTimerRunning());
    // The ticks pass by while the index is not loaded.
    driver_.AdvanceTime(3 * MainFrame::kStartupCheckPeriodMs);
    EXPECT_FALSE(FfGetApplication()->GetDiskCache()->IsLoaded());
    EXPECT_TRUE(frame.IsStartupTimerRunning());
    hold.Release();
    FfGetApplication()->GetDiskCache()->JoinLoader();
    driver_.AdvanceTime(MainFrame::kStartupCheckPeriodMs - 1);
    EXPECT_TRUE(frame.IsStartupTimerRunning());
    driver_.AdvanceTime(1);
    EXPECT_FALSE(frame.IsStartupTimerRunning());
    EXPECT_TRUE(driver_.PumpUntil([&] { return counter.done.load() > 0; }, 60000));
    EXPECT_EQ(OrvSqliteShell(File(), "SELECT COUNT(*) FROM Content;"),
              std::to_string(kFirstRunPictures + 1) + "\n");
    driver_.AdvanceTime(2 * MainFrame::kStartupCheckPeriodMs);
    frame.Destroy();  // stops the content-command thread
    XfGetNotificationManager()->RemoveObserver(&counter);
    EXPECT_EQ(counter.done.load(), 1);
}

// The tick that finds the index loaded but no content-command thread left to take the start-up
// check (here stopped before it) stops the timer all the same and says in the log that the check
// was not posted; the next start's check covers it.
TEST_F(MainFrameTest, AStartupCheckThatNoThreadTakesIsLogged) {
    MainFrame frame;
    ASSERT_TRUE(frame.Created());
    ASSERT_TRUE(HxContentScanner::SaveRegisteredFolders({XpFromUtf8(app_.HomeFolder())}));
    ASSERT_TRUE(frame.OpenContentDatabase());
    ASSERT_TRUE(frame.PrepareContentDatabase());  // a folder is registered: no dialog
    ASSERT_TRUE(frame.IsStartupCheckPending());
    ASSERT_TRUE(frame.CreateAndShow());
    frame.UnmarkInstance();
    FfGetApplication()->GetDiskCache()->JoinLoader();
    HxStopContentCmdThread();
    XpLogCaptureForTesting log;
    driver_.AdvanceTime(MainFrame::kStartupCheckPeriodMs);
    EXPECT_FALSE(frame.IsStartupTimerRunning());
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("start-up check of the library was not posted"), std::string::npos)
        << lines[0];
    frame.Destroy();
}

// A later start takes in an import-data document left in "ImportData" (written by Python's
// plistlib) before the frame exists, and the main view is to open the keyword of the import.
TEST_F(MainFrameTest, ALaterStartImportsTheDocumentLeftAndStartsAtItsKeyword) {
    std::string pictures;
    ASSERT_NO_FATAL_FAILURE(CopyPictures(&pictures));
    ASSERT_NO_FATAL_FAILURE(RegisterFirstStart());
    const std::string imported = app_.HomeFolder() + "/Imported";
    ASSERT_NO_FATAL_FAILURE(AddPicture(pictures + "/IMG_0001.jpg", imported, "IMG_0001.JPG"));
    MainFrame frame;
    ASSERT_TRUE(frame.Created());
    ASSERT_TRUE(apptest::WriteImportData(imported + "/import.xml"));
    int status = -1;
    OrvRunForOutput("mv " + OrvShellQuote(imported + "/import.xml") + " " +
                        OrvShellQuote(XpToUtf8(SfGetImportDataFolder())),
                    &status);
    ASSERT_EQ(status, 0);
    ASSERT_TRUE(frame.OpenContentDatabase());
    ASSERT_TRUE(frame.PrepareContentDatabase());  // no dialog
    const std::string keyword = OrvSqliteShell(
        File(),
        "SELECT k.KeywordID FROM KeywordList k JOIN RegisteredFolders f ON f.KeywordID = "
        "k.KeywordID WHERE f.FolderPath LIKE '%/Imported%';");
    ASSERT_FALSE(keyword.empty()) << OrvSqliteShell(File(), "SELECT * FROM RegisteredFolders;");
    EXPECT_EQ(XpToUtf8(frame.GetStartLocation()),
              "hxdb:///Tag/" + keyword.substr(0, keyword.size() - 1) + "/");
    EXPECT_EQ(OrvSqliteShell(File(),
                             "SELECT COUNT(*) FROM Content WHERE FullPath LIKE "
                             "'%/Imported/IMG_0001.JPG';"),
              "1\n");
}

TEST_F(MainFrameTest, TheAnalysisQuestionIsAnsweredWithCancelWithoutAnAnalyzer) {
    MainFrame frame;
    ASSERT_TRUE(frame.Created());
    // The question with OK and Cancel, as the content tasks post it.
    auto asked = XpMakeShared<XfNotificationConfirmAnalysis>(
        XpSharedPtr<XfDocument>(), XpSharedPtr<XfObject>(), 0, XpSharedPtr<XfObject>());
    asked->SetButtons(kXfButtonOk | kXfButtonCancel);
    XpSharedPtr<XfNotification> question = asked;
    (void)frame.OnConfirmContentAnalysis(question);
    EXPECT_TRUE(question->IsAnswered());
    EXPECT_EQ(question->GetAnswer(), kXfButtonCancel);
}

// Two import requests while a modal dialog of the frame is open are one pick-up after it closes:
// nothing is imported while the frame is disabled, and the document's picture is one row.
TEST_F(MainFrameTest, ImportRequestsDuringAModalDialogArePickedUpOnceWhenItCloses) {
    std::string pictures;
    ASSERT_NO_FATAL_FAILURE(CopyPictures(&pictures));
    const std::string imported = app_.HomeFolder() + "/Imported";
    ASSERT_NO_FATAL_FAILURE(AddPicture(pictures + "/IMG_0001.jpg", imported, "IMG_0001.JPG"));
    MainFrame frame;
    ASSERT_NO_FATAL_FAILURE(Open(frame));
    const auto rows = [&] {
        return OrvSqliteShell(File(),
                              "SELECT COUNT(*) FROM Content WHERE FullPath LIKE "
                              "'%/Imported/IMG_0001.JPG';");
    };
    bool asked = false;
    driver_.WhenModal(DlgInitDBConfirm::kTemplateId, [&](HostDialog& d) {
        asked = true;
        EXPECT_FALSE(frame.IsEnabled());
        ASSERT_TRUE(apptest::WriteImportData(imported + "/import.xml"));
        OrvRunForOutput("mv " + OrvShellQuote(imported + "/import.xml") + " " +
                        OrvShellQuote(XpToUtf8(SfGetImportDataFolder())));
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(HostMessageQueue::Instance().Post(
                frame.Handle(), HostInstanceWindow::kMsgInstanceNotify, 0, 0));
        }
        driver_.Pump();
        EXPECT_TRUE(frame.IsImportPending());
        EXPECT_EQ(apptest::ImportDataFiles().size(), 1u);
        d.EndDialog(HostDialogId::kCancel);
    });
    DlgInitDBConfirm dialog(&frame);
    (void)dialog.DoModal();
    ASSERT_TRUE(asked);
    EXPECT_FALSE(frame.IsImportPending());
    // The picture's row comes before the pick-up removes the document: both are waited for.
    EXPECT_TRUE(driver_.PumpUntil(
        [&] { return rows() == "1\n" && apptest::ImportDataFiles().empty(); }, 60000))
        << rows() << apptest::ImportDataFiles().size() << " document(s) left";
    frame.Destroy();
    EXPECT_EQ(rows(), "1\n");
}

// A rectangle less than a tenth visible is fitted into the primary monitor's work area: at most
// its size, moved left (up) to end at its edge, then to start at its edge.
TEST_F(MainFrameTest, ASavedRectangleOffTheMonitorsIsFittedIntoThePrimaryWorkArea) {
    DisplayScope display({kPrimary});
    struct Case {
        const char* what;
        int32_t showCmd;
        HostRect saved;
        HostRect created;
        HostShow show;
    } const cases[] = {
        {"nothing saved", -1, {5, 5, 10, 10}, {0, 0, 1024, 720}, HostShow::Normal},
        {"on the primary", 1, {100, 100, 1124, 820}, {100, 100, 1124, 820}, HostShow::Normal},
        {"maximised", 3, {100, 100, 1124, 820}, {100, 100, 1124, 820}, HostShow::Maximized},
        {"saved minimised", 2, {100, 100, 1124, 820}, {100, 100, 1124, 820}, HostShow::Normal},
        {"a fifth visible", 1, {1720, 100, 2720, 800}, {1720, 100, 2720, 800}, HostShow::Normal},
        {"gone, right", 1, {2000, 100, 2800, 700}, {1120, 100, 1920, 700}, HostShow::Normal},
        {"gone, left", 1, {-1500, 100, -300, 800}, {0, 100, 1200, 800}, HostShow::Normal},
        {"too large", 1, {2000, 0, 4500, 1500}, {0, 0, 1920, 1040}, HostShow::Normal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MainFrame frame;
        apptest::SavePlacement(c.showCmd, c.saved);
        HostCreateParams params;
        params.rect = {0, 0, 1024, 720};
        EXPECT_EQ(frame.PreCreateWindow(params), c.show);
        EXPECT_EQ(params.rect, c.created);
    }
}

// Saved at close and read at the next start, the rectangle stays where it was, on the primary
// monitor and on a second one whose work area does not start at its corner; a frame closed while
// minimised is saved as normal with its normal rectangle.
TEST_F(MainFrameTest, APlacementComesBackUnchangedOnEitherMonitor) {
    DisplayScope display({kPrimary, kSecond});
    struct Case {
        const char* what;
        HostRect saved;
        bool minimise;
    } const cases[] = {
        {"primary", {100, 100, 1124, 820}, false},
        {"second", {2100, 200, 3124, 920}, false},
        {"primary, closed minimised", {100, 100, 1124, 820}, true},
        {"second, closed minimised", {2100, 200, 3124, 920}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int start = 0; start < 2; ++start) {
            SCOPED_TRACE(start);
            MainFrame frame;
            if (start == 0) {
                apptest::SavePlacement(1, c.saved);
            }
            ASSERT_NO_FATAL_FAILURE(Open(frame));
            EXPECT_EQ(frame.GetWindowRect(), c.saved);
            display.Display().SetWindowRect(frame.Handle(), frame.GetWindowRect());
            if (c.minimise) {
                frame.Show(HostShow::Minimize);
                ASSERT_TRUE(driver_.PumpUntil([&] { return frame.IsIconic(); }));
            }
            frame.Destroy();
            EXPECT_EQ(HiveValue("ShowCmd"), 1);
            EXPECT_EQ(HiveRect(), c.saved);
        }
    }
}

// The frame's cursor manager is the main one while the frame lives and its cursor is shown over
// the frame; the zoom is read at creation and written at destruction.
TEST_F(MainFrameTest, TheFrameShowsItsCursorAndKeepsTheZoom) {
    MouseCursorManager* cursors = nullptr;
    {
        MainFrame frame;
        {
            const XfRegistryKeyPtr key(XfOpenRegistryKeyForWrite(u"WindowPlacement"));
            ASSERT_TRUE(key);
            ASSERT_EQ(key->SetDword(u"BrowserView_ZoomRatio", 1500), kXpOk);
        }
        cursors = &frame.GetMouseCursorManager();
        EXPECT_EQ(&MouseCursorManager::Main(), cursors);
        ASSERT_NO_FATAL_FAILURE(Open(frame));
        EXPECT_DOUBLE_EQ(frame.GetZoomController().GetZoom(), 1.5);
        ASSERT_TRUE(cursors->PushStandardCursor(MouseCursorManager::kWait));
        HostCursor::Set(HostCursor(HostCursorShape::Arrow));
        driver_.Move(frame, {40, 200});
        EXPECT_EQ(HostCursor::Current().Shape(), HostCursorShape::Wait);
        // Over the rebar the rebar's own cursor (its band borders) is left to it.
        HostReBarCtrl bar;
        ASSERT_TRUE(bar.CreateBar(frame, 0xE804));
        bar.Move({0, 0, 400, 30});
        driver_.Pump();
        HostCursor::Set(HostCursor(HostCursorShape::Arrow));
        driver_.Move(bar, {200, 10});
        EXPECT_EQ(HostCursor::Current().Shape(), HostCursorShape::Arrow);
        driver_.Move(frame, {40, 200});
        EXPECT_EQ(HostCursor::Current().Shape(), HostCursorShape::Wait);
        bar.Destroy();
        // Applied: the frame saves its browser's zoom, and the main view has a browser.
        frame.GetZoomController().SetZoom(2.0, nullptr, true);
        frame.Destroy();
        EXPECT_EQ(HiveValue("BrowserView_ZoomRatio"), 2000);
        // The zoom lies beside the frame's placement, in the one section of the program's key.
        EXPECT_EQ(OrvSqliteShell(app_.UserHive(),
                                 "SELECT COUNT(*) FROM key WHERE name = 'WindowPlacement';"),
                  "1\n");
    }
    EXPECT_NE(&MouseCursorManager::Main(), cursors);
}

}  // namespace
