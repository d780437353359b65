// The main view's content operations and output commands on the real program's frame over a
// pictures folder the first start registers: JPEGs made by ffmpeg (one given EXIF by exiftool)
// and ffmpeg movies. The prompts are read off the bus as the frame gets them and answered through
// the frame's message box; results are read with exiftool, cmp, the sqlite3 shell and the Trash's
// own files. The network test of the delete question reads a mount table of the kernel's form.
#include "app/MainView.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/BrowserView.h"
#include "app/DlgModifyDateTime.h"
#include "app/MainFrame.h"
#include "app/tests/AppWaitingStub.h"
#include "browser/core/BbCommandScheduler.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbCore.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "browser/view/BbUIView.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/SfExtProgramList.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "framework/XfView.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostMessageQueue.h"
#include "imaging/tests/Mp4TestUtil.h"
#include "imaging/tests/RawTestUtil.h"
#include "output/XpPrinterManager.h"
#include "output/gui/DlgExportDCF.h"
#include "output/gui/DlgPrintPreview.h"
#include "output/gui/DlgSendMail.h"
#include "platform/XpFileOperations.h"
#include "platform/XpPath.h"
#include "platform/XpStringT.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvCupsServer.h"
#include "testing/OrvMachineHive.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"
#include "ui/DlgInitDBConfirm.h"
#include "ui/DlgMessage.h"
#include "ui/DlgProgress.h"
#include "ui/SfSelectFolderDialog.h"
#include "ui/ShellTree.h"

namespace mainview_operations_test {

BbContentsVector Contents(const std::vector<std::string>& paths) {
    BbContentsVector list;
    for (const std::string& path : paths) {
        const XpStringT wide = XpFromUtf8(path);
        list.push_back(XpMakeShared<BbContentsItem>(XpPathGetFileName(wide), nullptr, wide));
    }
    return list;
}

// Every listed file is looked up in the mount table, in a folder location too; the library's
// wide locations try the registered folders first (none are registered here, so the files).
TEST(MainViewNetworkFiles, EveryListedFileIsLookedUpInTheMountTable) {
    OrvTempFolder folder;
    folder.WriteFile("mountinfo",
                     "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                     "36 22 0:32 / /srv/share rw,relatime shared:2 - nfs4 srv:/export rw\n"
                     "37 22 0:33 / /home/b/on-share.jpg rw,relatime shared:3 - nfs4 srv:/f rw\n"
                     "38 22 0:34 / /mnt/over rw,relatime shared:4 - nfs4 srv:/o rw\n"
                     "39 38 8:3 / /mnt/over rw,relatime shared:5 - ext4 /dev/sdb1 rw\n");
    const ScopedEnv mounts("ORV_MOUNTINFO", folder.Path("mountinfo").c_str());
    struct Row {
        const char* what;
        std::vector<std::string> paths;
        const char16_t* location;
        bool network;
    };
    const Row rows[] = {
        {"local files in a folder", {"/home/a/1.jpg", "/home/a/2.jpg"}, u"hxdb:///Tag/1/", false},
        {"the second on the share, in a folder",
         {"/home/a/1.jpg", "/srv/share/2.jpg"},
         u"hxdb:///Tag/1/",
         true},
        {"the first on the share", {"/srv/share/1.jpg", "/home/a/2.jpg"}, u"hxdb:///Tag/1/", true},
        {"the last on the share, all contents",
         {"/home/a/1.jpg", "/home/a/2.jpg", "/srv/share/3.jpg"},
         u"hxdb:///AllContents/?sort=1",
         true},
        {"the calendar, local", {"/home/a/1.jpg"}, u"HXDB:///Calendar/", false},
        {"a file mounted from the share beside local ones",
         {"/home/b/1.jpg", "/home/b/2.jpg", "/home/b/on-share.jpg"},
         u"hxdb:///Tag/1/",
         true},
        {"local files beside that mount",
         {"/home/b/1.jpg", "/home/b/2.jpg"},
         u"hxdb:///Tag/1/",
         false},
        {"a local disk mounted over a share", {"/mnt/over/1.jpg"}, u"hxdb:///Tag/1/", false},
        {"nothing listed", {}, u"hxdb:///Tag/1/", false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(MainViewSelectionHasNetworkFiles(Contents(row.paths), row.location), row.network)
            << row.what;
    }
}

// The prompts the frame is asked to show, in order, as "kind: message".
class PromptLog final : public XfView {
  public:
    PromptLog() : XfView(Registration::kByMaker) {}
    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        auto* prompt = dynamic_cast<XfNotificationWithPrompt*>(notification.get());
        if (prompt != nullptr) {
            const char* kind = notification->GetKind() == kXfKindWarning ? "warning: "
                               : notification->GetKind() == kXfKindError ? "error: "
                                                                         : "info: ";
            std::lock_guard<std::mutex> lock(mutex_);
            told_.push_back(kind + XpToUtf8(prompt->GetMessage()));
        }
        return 0;
    }
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> lock(mutex_);
        std::vector<std::string> told;
        told.swap(told_);
        return told;
    }

  private:
    std::mutex mutex_;
    std::vector<std::string> told_;
};

std::string Warning(const char16_t* key) {
    return "warning: " + XpToUtf8(XfGetString(key));
}

class MainViewOperationsTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
        // The movie probe and the built movie plug-in, through which movies are registered.
        ASSERT_TRUE(app_.CopyProgramFile("Mp4Probe.so"));
        ASSERT_TRUE(app_.LinkBuiltSharedFolder());
        const std::string q = OrvShellQuote(Pictures());
        // A.jpg with EXIF (orientation 1), B.jpg without, two one-second movies.
        ASSERT_EQ(OrvRunForOutput(
                      "mkdir -p " + q + " && cd " + q +
                      " && ffmpeg -loglevel error -f lavfi -i testsrc=size=64x48 -frames:v 1 A.jpg"
                      " && ffmpeg -loglevel error -f lavfi -i testsrc=size=64x48 -frames:v 1 B.jpg"
                      " && exiftool -q -overwrite_original -n -Orientation=1"
                      " -DateTimeOriginal='2024:05:01 12:00:00' A.jpg"
                      " && for m in M N; do ffmpeg -loglevel error -f lavfi"
                      " -i testsrc=duration=1:size=64x48:rate=5 -c:v mpeg4 -brand VIVU $m.mp4; done"
                      " && ls | wc -l"),
                  "4\n");
        MakeMoreFiles();
        // The maker's profile box, by which the content tasks take a movie for their own.
        mp4_test::AppendProfile(Pictures() + "/M.mp4", "mp4v");
        mp4_test::AppendProfile(Pictures() + "/N.mp4", "mp4v");
        frame_ = Start();
        view_ = frame_->GetMainView();
        ASSERT_NE(view_, nullptr);
        ASSERT_EQ(Browser().Navigate(u"hxdb:///AllContents/", true), kXpOk);
        ASSERT_TRUE(Until([&] {
            return Browser().IsThumbnailView() && Shown().size() == 4 + MoreFileCount();
        })) << XpToUtf8(Browser().GetLocation())
            << " " << Shown().size() << " " << Sql("SELECT * FROM Content;");
        log_ = XfMakeSharedView<PromptLog>();
    }
    void TearDown() override {
        log_.Reset();
        if (frame_) {
            frame_->Destroy();
        }
        HostUiTest::TearDown();
    }

    // Files a fixture adds to the pictures folder before the first start.
    virtual void MakeMoreFiles() {}
    virtual size_t MoreFileCount() const { return 0; }

    std::string Pictures() const { return app_.HomeFolder() + "/Pictures"; }
    bool Until(const std::function<bool()>& done, int seconds = 30) {
        return driver_.PumpUntil(
            [&] {
                driver_.AdvanceTime(33);
                return done();
            },
            seconds * 1000);
    }
    std::unique_ptr<MainFrame> Start() {
        auto frame = std::make_unique<MainFrame>();
        EXPECT_TRUE(frame->Created());
        EXPECT_TRUE(frame->OpenContentDatabase());
        driver_.WhenModal(DlgInitDBConfirm::kTemplateId,
                          [](HostDialog& d) { d.EndDialog(HostDialogId::kOk); });
        EXPECT_TRUE(frame->PrepareContentDatabase());
        EXPECT_TRUE(driver_.PumpUntil([&] { return !frame->IsRegistering(); }, 60000));
        EXPECT_TRUE(frame->CreateAndShow());
        frame->UnmarkInstance();
        driver_.Pump();
        return frame;
    }
    BbBrowserForMainView& Browser() const { return *view_->GetBrowser(); }
    BbContentsVector Shown() const {
        BbContentsVector shown;
        (void)Browser().GetShownContents(shown, 0, 1, nullptr);
        return shown;
    }
    // Selects the shown contents with these file names.
    void Select(std::initializer_list<const char*> names) {
        view_->GetContentsPane()->Activate();
        BbUIView& contents = view_->GetContentsPane()->View();
        contents.SelectAll(0);
        const BbContentsVector shown = Shown();
        for (const char* name : names) {
            for (size_t i = 0; i < shown.size(); ++i) {
                if (XpToUtf8(shown[i]->GetFileName()) == name) {
                    contents.SetSelectedAt(static_cast<int32_t>(i), true, false);
                }
            }
        }
        ASSERT_EQ(Browser().GetSelectionCount(), static_cast<int32_t>(names.size()));
    }
    // Runs a command; the `boxes` message boxes it opens are answered with the button `answer`,
    // and its job's progress runs to its end.
    void Run(uint32_t id, int boxes = 0, int answer = kXfButtonOk) {
        for (int i = 0; i < boxes; ++i) {
            driver_.WhenModal(DlgMessage::kTemplateId,
                              [answer](HostDialog& d) { d.EndDialog(answer); });
        }
        driver_.WhenModal(DlgProgress::kTemplateId, [](HostDialog&) {});
        view_->RouteCommand(id, HostCommandKind::Execute, nullptr);
        (void)BbGetCore()->GetCommandScheduler().WaitUntilDrained(std::chrono::seconds(30));
        EXPECT_EQ(driver_.DropModalAnswers(DlgMessage::kTemplateId), 0u) << id;
        (void)driver_.DropModalAnswers(DlgProgress::kTemplateId);
    }
    std::string Sql(const std::string& statement) const {
        return OrvSqliteShell(XpToUtf8(frame_->GetDatabasePath()), statement);
    }
    HostCommandUi Ui(uint32_t id) const {
        HostCommandUi ui(id);
        (void)ui.Update(*view_);
        return ui;
    }

    FfTestApplication app_;
    HostTestDriver driver_;
    std::unique_ptr<MainFrame> frame_;
    MainView* view_ = nullptr;
    XpSharedPtr<PromptLog> log_;
};

TEST_F(MainViewOperationsTest, RotatingLeavesMoviesOutAndTurnsThePhotoClockwise) {
    Select({"M.mp4", "N.mp4"});
    Run(kCmdRotateRight, 1);
    EXPECT_EQ(log_->Take(), std::vector<std::string>{Warning(u"Warnings/Rotate/MovieFilesOnly")});

    Select({"A.jpg", "M.mp4"});
    Run(kCmdRotateRight, 1);
    EXPECT_EQ(log_->Take(),
              std::vector<std::string>{Warning(u"Warnings/Rotate/IncludeMovieFiles")});
    EXPECT_EQ(
        OrvRunForOutput("exiftool -s3 -n -Orientation " + OrvShellQuote(Pictures() + "/A.jpg")),
        "6\n");
}

TEST_F(MainViewOperationsTest, RankingsHidingAndTheHiddenThreshold) {
    Select({"A.jpg", "B.jpg"});
    Run(kCmdRating3);
    EXPECT_EQ(Sql("SELECT count(*) FROM Content WHERE Ranking = 3;"), "2\n");
    ASSERT_TRUE(Until([&] { return Ui(kCmdShowAgain).IsEnabled() == false; }));
    EXPECT_TRUE(Ui(kCmdHide).IsEnabled());

    Run(kCmdHide, 1);
    EXPECT_EQ(log_->Take(), std::vector<std::string>{
                                "info: " + XpToUtf8(XfGetString(u"Warnings/FileHide/Confirm"))});
    EXPECT_EQ(Sql("SELECT count(*) FROM Content WHERE Ranking = -1;"), "2\n");

    FfConfiguration& configuration = *FfGetApplication()->GetConfiguration();
    EXPECT_EQ(Ui(kCmdHiddenContents).Check(), 0);
    Run(kCmdHiddenContents);
    EXPECT_EQ(configuration.GetVisibleContentsRanking(), -2);
    EXPECT_EQ(Ui(kCmdHiddenContents).Check(), 1);
    Run(kCmdHiddenContents);
    EXPECT_EQ(configuration.GetVisibleContentsRanking(), 0);
}

TEST_F(MainViewOperationsTest, DeleteAsksAndMovesTheFilesToTheTrashOnYes) {
    const std::string a = Pictures() + "/A.jpg";
    const std::string sum = OrvRunForOutput("md5sum < " + OrvShellQuote(a));
    Select({"A.jpg"});
    Run(kCmdDelete, 1, kXfButtonNo);
    ASSERT_EQ(log_->Take().size(), 1u);
    EXPECT_EQ(OrvRunForOutput("md5sum < " + OrvShellQuote(a)), sum);
    EXPECT_EQ(Sql("SELECT count(*) FROM Content;"), "4\n");

    Select({"A.jpg", "B.jpg"});
    Run(kCmdDelete, 1, kXfButtonYes);
    const std::vector<std::string> told = log_->Take();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("info: ", 0), 0u) << told[0];
    // The database hears of the removal after the job; the Trash's own record names each
    // original path.
    EXPECT_TRUE(Until([&] { return Sql("SELECT count(*) FROM Content;") == "2\n"; }))
        << Sql("SELECT count(*) FROM Content;");
    EXPECT_FALSE(XpFileExists(XpFromUtf8(a)));
    const std::string trashed = OrvRunForOutput(
        "python3 -c \"import configparser, glob, os\n"
        "homes = [os.path.expanduser('~/.local/share'), os.environ.get('XDG_DATA_HOME', '')]\n"
        "names = set()\n"
        "for home in homes:\n"
        "    for f in glob.glob(home + '/Trash/info/*.trashinfo'):\n"
        "        c = configparser.ConfigParser(interpolation=None)\n"
        "        c.read(f)\n"
        "        names.add(c['Trash Info']['Path'])\n"
        "print('\\n'.join(sorted(names)))\"");
    EXPECT_EQ(trashed, Pictures() + "/A.jpg\n" + Pictures() + "/B.jpg\n");
}

// Files on a network mount (a mount table of the kernel's form names the pictures folder as
// nfs4) are asked of as a warning without the size text; No keeps them.
TEST_F(MainViewOperationsTest, DeletingFilesOnANetworkMountWarnsWithTheNetworkText) {
    OrvTempFolder folder;
    const auto mount = [&](const std::string& point) {
        folder.WriteFile("mountinfo",
                         "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                         "36 22 0:32 / " +
                             point + " rw,relatime shared:2 - nfs4 srv:/export rw\n");
    };
    const ScopedEnv mounts("ORV_MOUNTINFO", folder.Path("mountinfo").c_str());
    mount(Pictures());
    Select({"A.jpg"});
    Run(kCmdDelete, 1, kXfButtonNo);
    EXPECT_EQ(log_->Take(),
              std::vector<std::string>{
                  "warning: " +
                  XpToUtf8(XfFormatString(u"Messages/FileDelete/ConfirmNetworkOne", u"A.jpg"))});
    Select({"A.jpg", "B.jpg"});
    Run(kCmdDelete, 1, kXfButtonNo);
    EXPECT_EQ(
        log_->Take(),
        std::vector<std::string>{
            "warning: " + XpToUtf8(XfFormatString(u"Messages/FileDelete/ConfirmNetwork", 2))});
    // The registered folder is local, but a share is mounted inside it (on B.jpg itself): the
    // library-wide location looks at the files then.
    mount(Pictures() + "/B.jpg");
    Run(kCmdDelete, 1, kXfButtonNo);
    EXPECT_EQ(
        log_->Take(),
        std::vector<std::string>{
            "warning: " + XpToUtf8(XfFormatString(u"Messages/FileDelete/ConfirmNetwork", 2))});
    EXPECT_EQ(Sql("SELECT count(*) FROM Content;"), "4\n");
    EXPECT_TRUE(XpFileExists(XpFromUtf8(Pictures() + "/B.jpg")));
}

// The hiding notice with its box ticked is not shown again; hidden contents shown again get 0.
TEST_F(MainViewOperationsTest, TheHidingNoticeTickedIsNotShownAgain) {
    int shown = 0;
    driver_.WhenModal(DlgMessage::kTemplateId, [&](HostDialog& d) {
        ++shown;
        driver_.Click(*d.GetDlgItem(DlgMessage::kIdCheck));
        driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
    });
    Select({"A.jpg"});
    Run(kCmdHide);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Sql("SELECT Ranking FROM Content WHERE FullPath LIKE '%/A.jpg';"), "-1\n");
    Run(kCmdHiddenContents);
    ASSERT_TRUE(Until([&] { return Shown().size() == 4; }));
    Select({"A.jpg"});
    Run(kCmdShowAgain);
    EXPECT_EQ(Sql("SELECT Ranking FROM Content WHERE FullPath LIKE '%/A.jpg';"), "0\n");
    Select({"A.jpg", "B.jpg"});
    Run(kCmdHide);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(Sql("SELECT count(*) FROM Content WHERE Ranking = -1;"), "2\n");
}

// The picker's choice is taken with its OK button; a target removed right after the choice gets
// the warning and nothing is copied.
TEST_F(MainViewOperationsTest, CopyToAFolderCopiesTheExistingFilesOfTheSelection) {
    const std::string target = app_.HomeFolder() + "/Copies";
    ASSERT_EQ(OrvRunForOutput("mkdir -p " + OrvShellQuote(target) + " && echo ok"), "ok\n");
    const auto choose = [&](bool removeAfter) {
        driver_.WhenModal(SfSelectFolderDialog::kTemplateId, [&, removeAfter](HostDialog& d) {
            auto& window = static_cast<SfSelectFolderDialog&>(d);
            ASSERT_NE(window.GetTree(), nullptr);
            ASSERT_TRUE(window.GetTree()->SelectPath(XpFromUtf8(target)));
            driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
            if (removeAfter) {
                (void)OrvRunForOutput("rm -rf " + OrvShellQuote(target));
            }
        });
    };
    Select({"A.jpg", "M.mp4"});
    choose(false);
    Run(kCmdCopyToFolder);
    EXPECT_EQ(OrvRunForOutput("cd " + OrvShellQuote(Pictures()) + " && cmp A.jpg " +
                              OrvShellQuote(target + "/A.jpg") + " && cmp M.mp4 " +
                              OrvShellQuote(target + "/M.mp4") + " && ls " + OrvShellQuote(target)),
              "A.jpg\nM.mp4\n");
    EXPECT_TRUE(log_->Take().empty());

    choose(true);
    Run(kCmdCopyToFolder, 1);
    EXPECT_EQ(log_->Take(),
              std::vector<std::string>{Warning(u"Warnings/CopyToFolder/FolderNotFound")});
    EXPECT_FALSE(XpDirectoryExists(XpFromUtf8(target)));
}

// The mail key reaches the mail command only with a selection; the movie is left out with the
// mail texts and the dialog opens for the picture.
TEST_F(MainViewOperationsTest, TheMailKeyOpensTheMailDialogForTheSelectedPictures) {
    view_->GetContentsPane()->Activate();
    view_->GetContentsPane()->View().SelectAll(0);
    driver_.Key(*view_->GetContentsPane(), HostKey::LaunchMail);
    driver_.Pump();
    EXPECT_TRUE(log_->Take().empty());

    Select({"A.jpg", "M.mp4"});
    int opened = 0;
    driver_.WhenModal(DlgSendMail::kTemplateId, [&](HostDialog& d) {
        ++opened;
        d.EndDialog(HostDialogId::kCancel);
    });
    driver_.WhenModal(DlgMessage::kTemplateId, [](HostDialog& d) { d.EndDialog(kXfButtonOk); });
    driver_.Key(*view_->GetContentsPane(), HostKey::LaunchMail);
    driver_.Pump();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(log_->Take(),
              std::vector<std::string>{Warning(u"Warnings/SendMail/IncludeMovieFiles")});
}

TEST_F(MainViewOperationsTest, TheRowsFollowTheSelectionAndItsRankings) {
    view_->GetContentsPane()->Activate();
    view_->GetContentsPane()->View().SelectAll(0);
    for (uint32_t id : {kCmdDelete, kCmdRotateRight, kCmdRotateLeft, kCmdRating3, kCmdHide,
                        kCmdShowAgain, kCmdChangeDate, kCmdPrint, kCmdSendByMail, kCmdConvert,
                        kCmdCopyToFolder, kCmdExportToCameraMedia}) {
        EXPECT_FALSE(Ui(id).IsEnabled()) << id;
    }
    EXPECT_TRUE(Ui(kCmdExportPaneToCameraMedia).IsEnabled());
    Select({"A.jpg"});
    for (uint32_t id : {kCmdDelete, kCmdRotateRight, kCmdRating3, kCmdHide, kCmdChangeDate,
                        kCmdPrint, kCmdCopyToFolder, kCmdExportToCameraMedia}) {
        EXPECT_TRUE(Ui(id).IsEnabled()) << id;
    }
    EXPECT_FALSE(Ui(kCmdShowAgain).IsEnabled());
}

// The export to camera media: pictures without EXIF alone are refused; with others they are told
// of, then the renumbering notice until its box is ticked, then the dialog with the export's
// count. The pane's command takes every content the pane shows, the other the selection.
TEST_F(MainViewOperationsTest, CameraMediaExportTellsWhatItLeavesAndOpensTheDialog) {
    std::vector<std::string> counts;
    const auto expectDialog = [&] {
        driver_.WhenModal(DlgExportDCF::kTemplateId, [&](HostDialog& d) {
            counts.push_back(XpToUtf8(XpStringT(d.GetItemText(DlgExportDCF::kIdCount))));
            d.EndDialog(HostDialogId::kCancel);
        });
    };
    int shown = 0;
    const auto answer = [&](bool tick) {
        driver_.WhenModal(DlgMessage::kTemplateId, [&, tick](HostDialog& d) {
            ++shown;
            if (tick) {
                driver_.Click(*d.GetDlgItem(DlgMessage::kIdCheck));
            }
            driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
        });
    };
    const auto told = [](const char16_t* kind, const char16_t* key) {
        return XpToUtf8(XpStringT(kind)) + ": " + XpToUtf8(XfGetString(key));
    };
    const std::vector<std::string> both = {told(u"info", u"Messages/ExportDCF/IncludingNonExif"),
                                           told(u"info", u"Messages/ExportDCF/DCFRenumbering")};

    Select({"B.jpg"});
    expectDialog();
    Run(kCmdExportToCameraMedia, 1);
    EXPECT_EQ(log_->Take(),
              std::vector<std::string>{told(u"error", u"Messages/ExportDCF/OnlyNonExif")});
    EXPECT_EQ(driver_.DropModalAnswers(DlgExportDCF::kTemplateId), 1u);

    // The renumbering notice with its box ticked; afterwards it is posted but not shown.
    Select({"A.jpg", "B.jpg"});
    answer(false);
    answer(true);
    expectDialog();
    Run(kCmdExportToCameraMedia);
    EXPECT_EQ(log_->Take(), both);
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(OrvSqliteShell(app_.UserHive(),
                             "SELECT count(*) FROM value WHERE name ="
                             " 'ExportDCF_Info_DCFRenumbering';"),
              "1\n");
    answer(false);
    expectDialog();
    Run(kCmdExportToCameraMedia);
    EXPECT_EQ(log_->Take(), both);
    EXPECT_EQ(shown, 3);

    // The pane's command takes A.jpg from the pane although only B.jpg is selected.
    Select({"B.jpg"});
    answer(false);
    expectDialog();
    Run(kCmdExportPaneToCameraMedia);
    EXPECT_EQ(log_->Take(), both);
    EXPECT_EQ(counts, (std::vector<std::string>{"1", "1", "1"}));
}

// A program that records its arguments NUL-separated and its process id, then waits for a line
// on its fifo ("$0.go").
std::string WaitingRecorder(const std::string& path) {
    std::ofstream(path, std::ios::binary)
        << "#!/bin/sh\necho $$ > \"$0.pid\"\nprintf '%s\\0' \"$@\" > \"$0.args.part\"\n"
           "mv \"$0.args.part\" \"$0.args\"\nread line < \"$0.go\"\n";
    ::chmod(path.c_str(), 0755);
    return ::mkfifo((path + ".go").c_str(), 0600) == 0 ? path : std::string();
}

// The recorded arguments, one a line; empty until the program ran.
std::string RecordedArgs(const std::string& program) {
    if (::access((program + ".args").c_str(), F_OK) != 0) {
        return "";
    }
    return OrvRunForOutput("tr '\\0' '\\n' < " + OrvShellQuote(program + ".args"));
}

// The export commands hand the program a document of the selection and wait for it with the
// frame disabled; the document lists the selected files and xmllint accepts it.
TEST_F(MainViewOperationsTest, ExportingWithAProgramOrTheAccessorWaitsWithTheFrameDisabled) {
    const std::string program = WaitingRecorder(app_.HomeFolder() + "/exporter");
    ASSERT_FALSE(program.empty());
    const std::string accessor = WaitingRecorder(app_.HomeFolder() + "/HDD1");
    ASSERT_FALSE(accessor.empty());
    {
        OrvMachineHive hive(app_.MachineHive());
        const std::string key = "Software\\Kivo Corporation\\Orvanta\\Accessor\\HDD1";
        hive.String(key, "CurrentVersion", "1.0");
        hive.String(key + "\\1.0", "InstalledLocation", app_.HomeFolder());
        hive.String(key + "\\1.0", "ExeName", "HDD1");
    }
    SfExtProgramEntry exporter;
    exporter.CommandId = 41091;
    exporter.ProgramPath = XpFromUtf8(program);
    SfExtProgramList& programs = FfGetApplication()->GetConfiguration()->GetExtProgramList();
    programs.GetFifthList().assign({exporter});
    Select({"A.jpg", "B.jpg"});
    for (const auto& [id, stub] :
         {std::pair{41091u, program}, std::pair{kCmdExportToDevice, accessor}}) {
        SCOPED_TRACE(stub);
        bool looked = false;
        std::thread releaser;
        HostMessageQueue::Instance().PostCall(frame_->Handle(), [&] {
            looked = true;
            EXPECT_TRUE(OrvWaitUntil([&] { return !RecordedArgs(stub).empty(); }, "the program"));
            EXPECT_FALSE(frame_->IsEnabled());
            releaser = std::thread([&] { EXPECT_TRUE(AppReleaseWaitingStub(stub)); });
        });
        view_->RouteCommand(id, HostCommandKind::Execute, nullptr);
        if (releaser.joinable()) {
            releaser.join();
        }
        EXPECT_TRUE(looked);
        EXPECT_TRUE(frame_->IsEnabled());
        const std::string args = RecordedArgs(stub);
        ASSERT_EQ(args.rfind("/export\n", 0), 0u) << args;
        const std::string document = args.substr(8, args.find('\n', 8) - 8);
        int status = -1;
        (void)OrvRunForOutput("xmllint --noout " + OrvShellQuote(document), &status);
        EXPECT_EQ(status, 0) << document;
        EXPECT_EQ(OrvRunForOutput("grep -o '[AB]\\.jpg' " + OrvShellQuote(document) + " | sort -u"),
                  "A.jpg\nB.jpg\n");
        EXPECT_NE(args.find("\n/parentwindow\n"), std::string::npos) << args;
    }
    programs.GetFifthList().clear();
}

// The application's quit while an exporting program runs ends the wait: the frame is enabled
// again and the program goes on. The quit ends every later loop of the process too, so the
// check runs in a process of its own.
TEST_F(MainViewOperationsTest, AQuitDuringAnExportEnablesTheFrameAndLeavesTheProgramRunning) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string program = WaitingRecorder(app_.HomeFolder() + "/exporter");
    ASSERT_FALSE(program.empty());
    EXPECT_EXIT(
        {
            SfExtProgramEntry exporter;
            exporter.CommandId = 41091;
            exporter.ProgramPath = XpFromUtf8(program);
            FfGetApplication()->GetConfiguration()->GetExtProgramList().GetFifthList().assign(
                {exporter});
            Select({"A.jpg"});
            HostMessageQueue::Instance().PostCall(frame_->Handle(), [&] {
                (void)OrvWaitUntil([&] { return !RecordedArgs(program).empty(); }, "the program");
                HostApplication::Quit(0);
            });
            (void)view_->RouteCommand(41091, HostCommandKind::Execute, nullptr);
            const bool enabled = frame_->IsEnabled();
            const std::string pid = OrvRunForOutput("cat " + OrvShellQuote(program + ".pid"));
            int alive = -1;
            (void)OrvRunForOutput("kill -0 " + pid, &alive);
            (void)AppReleaseWaitingStub(program);  // the program ends on its own
            std::fprintf(stderr, "enabled %d alive %d\n", enabled ? 1 : 0, alive == 0 ? 1 : 0);
            (void)OrvRunForOutput("rm -rf " + OrvShellQuote(app_.Root()));
            std::_Exit(enabled && alive == 0 ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "enabled 1 alive 1");
}

// The same folder with a camera raw file (a KXR file around a preview JPEG made by cjpeg), for
// the commands that leave raw files out, and the print commands against the run's private print
// server.
class MainViewRawOperationsTest : public MainViewOperationsTest {
  protected:
    void MakeMoreFiles() override {
        const std::string preview = OrvRunForOutput(
            "ffmpeg -loglevel error -f lavfi -i testsrc=size=320x213 -frames:v 1 -f image2pipe"
            " -vcodec ppm - | cjpeg -quality 90");
        ASSERT_GT(preview.size(), 100u);
        raw_test::KxrSpec spec;
        spec.orientation = 1;
        spec.dateTimeOriginal = "2024:05:02 10:00:00";
        // A KXR file cannot be changed; a KX2 file turns in place.
        std::ofstream(Pictures() + "/R.kxr", std::ios::binary) << raw_test::MakeKxr(preview, spec);
        std::ofstream(Pictures() + "/S.kx2", std::ios::binary) << raw_test::MakeKxr(preview, spec);
        // The camera's thumbnail beside a movie, a side file of its content.
        std::ofstream(Pictures() + "/M.THM", std::ios::binary) << preview;
    }
    size_t MoreFileCount() const override { return 2; }

    // Runs the print command with `boxes` message boxes answered; the pages of each preview
    // that opened, by file name.
    std::vector<std::vector<std::string>> Print(int boxes) {
        std::vector<std::vector<std::string>> previews;
        driver_.WhenModal(DlgPrintPreview::kTemplateId, [&](HostDialog& d) {
            FfViewPrintPreview& pages = static_cast<DlgPrintPreview&>(d).GetController();
            std::vector<std::string> names;
            for (int32_t i = 0; i < pages.GetPageCount(); ++i) {
                names.push_back(XpToUtf8(XpPathGetFileName(pages.GetPagePath(i))));
            }
            previews.push_back(names);
            d.EndDialog(HostDialogId::kCancel);
        });
        Run(kCmdPrint, boxes);
        (void)driver_.DropModalAnswers(DlgPrintPreview::kTemplateId);
        return previews;
    }
};

// A JPEG without EXIF is turned losslessly (as jpegtran turns it); a raw file turns by its tag.
TEST_F(MainViewRawOperationsTest, RotatingTurnsAJpegWithoutExifLosslesslyAndARawFileByItsTag) {
    const std::string q = OrvShellQuote(Pictures());
    ASSERT_EQ(
        OrvRunForOutput("cd " + q + " && jpegtran -rotate 90 B.jpg > ../B-turned.jpg && echo ok"),
        "ok\n");
    Select({"B.jpg", "S.kx2"});
    Run(kCmdRotateRight);
    EXPECT_TRUE(log_->Take().empty());
    const auto pixels = [&](const char* name) {
        return OrvRunForOutput("cd " + q + " && djpeg -pnm " + name + " | md5sum");
    };
    EXPECT_EQ(pixels("B.jpg"), pixels("../B-turned.jpg"));
    EXPECT_EQ(OrvRunForOutput("cd " + q + " && exiftool -s3 -n -Orientation B.jpg"), "");
    EXPECT_EQ(OrvRunForOutput("cd " + q + " && identify -format '%w %h' B.jpg"), "48 64");
    EXPECT_EQ(
        OrvRunForOutput("cd " + q + " && cp S.kx2 S.tif && exiftool -s3 -n -Orientation S.tif"),
        "6\n");
}

// A movie is copied with its side file.
TEST_F(MainViewRawOperationsTest, CopyToAFolderTakesAMovieWithItsSideFile) {
    const std::string target = app_.HomeFolder() + "/Copies";
    ASSERT_EQ(OrvRunForOutput("mkdir -p " + OrvShellQuote(target) + " && echo ok"), "ok\n");
    driver_.WhenModal(SfSelectFolderDialog::kTemplateId, [&](HostDialog& d) {
        ASSERT_TRUE(
            static_cast<SfSelectFolderDialog&>(d).GetTree()->SelectPath(XpFromUtf8(target)));
        driver_.Click(*d.GetDlgItem(HostDialogId::kOk));
    });
    Select({"M.mp4"});
    Run(kCmdCopyToFolder);
    EXPECT_EQ(OrvRunForOutput("cd " + OrvShellQuote(Pictures()) + " && cmp M.mp4 " +
                              OrvShellQuote(target + "/M.mp4") + " && cmp M.THM " +
                              OrvShellQuote(target + "/M.THM") + " && ls " + OrvShellQuote(target)),
              "M.THM\nM.mp4\n");
}

TEST_F(MainViewRawOperationsTest, TheShootingDateLeavesRawFilesOut) {
    int opened = 0;
    const auto openDates = [&] {
        driver_.WhenModal(DlgModifyDateTime::kTemplateId, [&](HostDialog& d) {
            ++opened;
            d.EndDialog(HostDialogId::kCancel);
        });
    };
    Select({"R.kxr", "A.jpg"});
    EXPECT_EQ(Sql("SELECT ContentType FROM Content WHERE FullPath LIKE '%/R.kxr';"),
              std::to_string(0x10010401) + "\n");
    openDates();
    Run(kCmdChangeDate, 1);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(log_->Take(),
              std::vector<std::string>{Warning(u"Warnings/BatchChangeDateTime/NonSupportedFiles")});

    Select({"R.kxr"});
    openDates();
    Run(kCmdChangeDate, 1);
    EXPECT_EQ(driver_.DropModalAnswers(DlgModifyDateTime::kTemplateId), 1u);
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(log_->Take(), std::vector<std::string>{
                                Warning(u"Warnings/ChangeDateTime/CantChangeNonSupportedFile")});
}

// With no print queue (the print system answers with none: lpstat lists nothing) the command
// warns and opens nothing.
TEST_F(MainViewRawOperationsTest, WithoutAPrintQueueThePrintWarnsAndOpensNoPreview) {
    const ScopedEnv nowhere("CUPS_SERVER", "127.0.0.1:9");
    EXPECT_EQ(OrvRunForOutput("lpstat -e 2>/dev/null"), "");
    Select({"A.jpg"});
    EXPECT_TRUE(Print(1).empty());
    EXPECT_EQ(log_->Take(), std::vector<std::string>{Warning(u"Warnings/Print/Unprepared")});
}

// Movies and raw files are left out with their warnings; the preview opens on the pictures.
TEST_F(MainViewRawOperationsTest, ThePreviewOpensOnThePicturesOfTheSelectionAlone) {
    ASSERT_TRUE(OrvUseCupsServer());
    EXPECT_NE(OrvRunForOutput("lpstat -e"), "");
    Select({"M.mp4", "R.kxr"});
    EXPECT_TRUE(Print(2).empty());
    EXPECT_EQ(log_->Take(), (std::vector<std::string>{Warning(u"Warnings/Print/IncludeMovieFiles"),
                                                      Warning(u"Warnings/Print/IncludeRAWFiles")}));

    Select({"A.jpg", "M.mp4"});
    EXPECT_EQ(Print(1), std::vector<std::vector<std::string>>{{"A.jpg"}});
    EXPECT_EQ(log_->Take(), std::vector<std::string>{Warning(u"Warnings/Print/IncludeMovieFiles")});
}

}  // namespace mainview_operations_test
