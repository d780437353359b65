// The main view's import commands on a frame of a first start the user cancelled, with importer
// modules that are shell scripts registered in a machine hive the sqlite3 shell writes. Each
// stub writes its arguments NUL-separated beside itself (read back by Python); the import stub
// also writes an import-data document with Python's plistlib and then waits on a fifo, so that
// the test looks at the frame while the module runs. The database is read by the sqlite3 shell.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "app/BrowserView.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/tests/AppImportData.h"
#include "app/tests/AppMainFramePlacement.h"
#include "app/tests/AppWaitingStub.h"
#include "framework/SfMenuUtilities.h"
#include "framework/SfSuiteEnvironment.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostCommands.h"
#include "host/ui/HostDialog.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/HostTabCtrl.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/uicore/HostMessageQueue.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvMachineHive.h"
#include "testing/OrvShell.h"
#include "testing/OrvWaitUntil.h"
#include "ui/DlgImportImages.h"
#include "ui/DlgRegisterViewedFolder.h"
#include "ui/DlgRegisterViewedFolderMessage.h"
#include "ui/DlgSettings.h"
#include "ui/DlgSettingsPage.h"
#include "ui/DlgSettingsPageRegisterFolder.h"

namespace {

constexpr char kImporterKey[] = "Software\\Kivo Corporation\\Orvanta\\Importer\\";

// A module program that records its arguments in "<program>.args".
std::string ImporterRecorderScript(const std::string& extra) {
    return "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.args.part\"\nmv \"$0.args.part\" "
           "\"$0.args\"\n" +
           extra;
}

// The import stub: records, writes the document of the picture folder's one JPEG at the path
// after "/import", then waits for the test.
std::string ImportStubScript(const std::string& pictures) {
    return ImporterRecorderScript(
        "python3 -c " +
        OrvShellQuote("import plistlib,sys\nwith open(sys.argv[1],'wb') as f: plistlib.dump("
                      "{'ImportDirPath': sys.argv[2], 'ImportedDCFObjects': [{'Files': "
                      "[sys.argv[2] + '/IMG_0001.JPG'], 'ContentType': 1}]}, f)") +
        " \"$2\" " + OrvShellQuote(pictures) + "\nread line < \"$0.go\"\n");
}

class MainViewImportersTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
        stubs_ = app_.HomeFolder() + "/modules";
        ASSERT_EQ(::mkdir(stubs_.c_str(), 0755), 0);
    }

    // A module under the "Importer" key whose program is the script `name` in the stubs' folder.
    void AddModule(const std::string& name, const std::string& script, bool settings) {
        OrvMachineHive hive(app_.MachineHive());
        const std::string key = kImporterKey + name;
        hive.String(key, "CurrentVersion", "1.0");
        hive.String(key + "\\1.0", "InstalledLocation", stubs_);
        hive.String(key + "\\1.0", "ExeName", name);
        hive.Dword(key + "\\1.0", "HasSettingsDialog", settings ? 1 : 0);
        WriteScript(stubs_ + "/" + name, script);
    }
    // The one module "Camera" that imports the picture folder's JPEG (made by ImageMagick) and
    // then waits on its fifo; its program's path in `stub`.
    void AddImportModule(std::string* stub) {
        const std::string pictures = app_.HomeFolder() + "/Camera";
        ASSERT_EQ(::mkdir(pictures.c_str(), 0755), 0);
        int status = -1;
        OrvRunForOutput(
            "convert -size 64x48 gradient:red-blue " + OrvShellQuote(pictures + "/IMG_0001.JPG"),
            &status);
        ASSERT_EQ(status, 0);
        AddModule("Camera", ImportStubScript(pictures), false);
        *stub = stubs_ + "/Camera";
        ASSERT_EQ(::mkfifo((*stub + ".go").c_str(), 0600), 0);
    }
    static void WriteScript(const std::string& path, const std::string& script) {
        std::ofstream(path, std::ios::binary) << script;
        ::chmod(path.c_str(), 0755);
    }
    // The recorded arguments as Python's list of byte strings; empty when the stub never ran.
    static std::string RecordedArgs(const std::string& program) {
        const std::string file = program + ".args";
        if (::access(file.c_str(), F_OK) != 0) {
            return std::string();
        }
        return OrvRunTool(
            "python3 -c 'import sys; print(open(sys.argv[1], \"rb\").read()"
            ".split(b\"\\0\")[:-1])' " +
            OrvShellQuote(file));
    }
    // The module's "/parentwindow" and "%p" of the frame's native id (16 upper-case hexadecimal
    // digits) as Python prints them after an earlier item; nothing where the platform has no id
    // (the offscreen one), as a module without a parent window gets none.
    static std::string ParentPair(const MainFrame& frame) {
        if (frame.NativeId() == 0) {
            return std::string();
        }
        char text[32];
        std::snprintf(text, sizeof text, "%016llX",
                      static_cast<unsigned long long>(frame.NativeId()));
        return ", b'/parentwindow', b'" + std::string(text) + "'";
    }
    std::string Database() const {
        return app_.DataFolder() + "/Kivo Corporation/Orvanta/hxdb.sd3";
    }
    MainView* Open(MainFrame& frame) {
        apptest::OpenCancelledFirstStart(driver_, frame);
        return frame.GetMainView();
    }
    void Run(MainView& view, uint32_t id) {
        ASSERT_TRUE(view.RouteCommand(id, HostCommandKind::Execute, nullptr));
    }
    // Runs the command of a module that waits on its fifo: once the module has started,
    // `look` runs inside the command's wait (the frame disabled), then the module may end.
    void RunWhileModuleWaits(MainFrame& frame, uint32_t id, const std::string& stub,
                             const std::function<void()>& look) {
        bool looked = false;
        std::thread releaser;
        HostMessageQueue::Instance().PostCall(frame.Handle(), [&] {
            looked = true;
            EXPECT_TRUE(OrvWaitUntil([&] { return !RecordedArgs(stub).empty(); }, "the module"));
            EXPECT_FALSE(frame.IsEnabled());
            look();
            releaser = std::thread([&] { EXPECT_TRUE(AppReleaseWaitingStub(stub)); });
        });
        Run(*frame.GetMainView(), id);
        if (releaser.joinable()) {
            releaser.join();
        }
        EXPECT_TRUE(looked);
        EXPECT_TRUE(frame.IsEnabled());
    }

    FfTestApplication app_;
    HostTestDriver driver_;
    std::string stubs_;
};

TEST_F(MainViewImportersTest, OneModuleImportsWithoutAChoiceWhileTheFrameSwallowsClicks) {
    std::string stub;
    ASSERT_NO_FATAL_FAILURE(AddImportModule(&stub));
    MainFrame frame;
    MainView* view = Open(frame);
    ASSERT_NE(view, nullptr);
    HostTabCtrl* tabs = view->GetTabs();
    ASSERT_NE(tabs, nullptr);
    const int shown = tabs->GetCurSel();
    const int other = shown == 0 ? 1 : 0;
    const HostRect otherTab = tabs->GetItemRect(other);
    const HostPoint onOtherTab{(otherTab.left + otherTab.right) / 2,
                               (otherTab.top + otherTab.bottom) / 2};

    RunWhileModuleWaits(frame, kCmdImport, stub, [&] {
        driver_.Press(*tabs, HostMouseButton::Left, onOtherTab, HostModifiers::kLeftButton);
        driver_.Release(*tabs, HostMouseButton::Left, onOtherTab);
        EXPECT_EQ(tabs->GetCurSel(), shown);
    });

    // The document is a new ".xml" of ImportData, named after "/import"; the pair follows it.
    EXPECT_EQ(OrvRunTool("python3 -c 'import os, sys; a = open(sys.argv[1], \"rb\").read()"
                         ".split(b\"\\0\")[:-1]; print([a[0], os.path.dirname(a[1]), "
                         "a[1].endswith(b\".xml\")] + a[2:])' " +
                         OrvShellQuote(stub + ".args")),
              "[b'/import', b'" + XpToUtf8(SfGetImportDataFolder()) + "', True" +
                  ParentPair(frame) + "]");
    EXPECT_EQ(OrvSqliteShell(Database(),
                             "SELECT COUNT(*) FROM Content WHERE FullPath LIKE "
                             "'%/Camera/IMG_0001.JPG';"),
              "1\n");

    // The same click on a frame that is enabled again changes the tab.
    driver_.Press(*tabs, HostMouseButton::Left, onOtherTab, HostModifiers::kLeftButton);
    driver_.Release(*tabs, HostMouseButton::Left, onOtherTab);
    EXPECT_EQ(tabs->GetCurSel(), other);
    frame.Destroy();
}

TEST_F(MainViewImportersTest, CancellingTheChoiceOfTwoModulesStartsNothing) {
    AddModule("Camera", ImporterRecorderScript(""), false);
    AddModule("Scanner", ImporterRecorderScript(""), false);
    MainFrame frame;
    MainView* view = Open(frame);
    ASSERT_NE(view, nullptr);
    int asked = 0;
    driver_.WhenModal(DlgImportImages::kTemplateId, [&](HostDialog& d) {
        ++asked;
        d.EndDialog(HostDialogId::kCancel);
    });
    const std::set<std::string> before = apptest::ImportDataFiles();
    Run(*view, kCmdImport);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(RecordedArgs(stubs_ + "/Camera"), "");
    EXPECT_EQ(RecordedArgs(stubs_ + "/Scanner"), "");
    EXPECT_TRUE(apptest::ImportDataFilesAddedTo(before).empty());
    frame.Destroy();
}

// The application's quit while the module runs ends the wait: nothing is imported. The quit
// ends every later loop of the process too, so the check runs in a process of its own.
TEST_F(MainViewImportersTest, AQuitDuringTheModulesRunImportsNothing) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::string stub;
    ASSERT_NO_FATAL_FAILURE(AddImportModule(&stub));
    EXPECT_EXIT(
        {
            MainFrame frame;
            MainView* view = Open(frame);
            HostMessageQueue::Instance().PostCall(frame.Handle(), [&] {
                (void)OrvWaitUntil([&] { return !RecordedArgs(stub).empty(); }, "the module");
                HostApplication::Quit(0);
            });
            (void)view->RouteCommand(kCmdImport, HostCommandKind::Execute, nullptr);
            const bool enabled = frame.IsEnabled();
            (void)AppReleaseWaitingStub(stub);  // the module ends on its own
            const std::string rows = OrvSqliteShell(Database(), "SELECT COUNT(*) FROM Content;");
            std::fprintf(stderr, "rows %s enabled %d\n", rows.c_str(), enabled ? 1 : 0);
            frame.Destroy();
            // The process ends without its destructors: its folders go first.
            (void)OrvRunForOutput("rm -rf " + OrvShellQuote(app_.Root()));
            std::_Exit(rows == "0\n" && enabled ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "rows 0");
}

TEST_F(MainViewImportersTest, TheSettingsItemsStartTheirModuleWithConfigAndNoneBeyondThem) {
    AddModule("Camera", ImporterRecorderScript(""), true);
    AddModule("Scanner", ImporterRecorderScript(""), true);
    MainFrame frame;
    MainView* view = Open(frame);
    ASSERT_NE(view, nullptr);
    // One settings item for each module that has a settings dialog, after the importer's own.
    HostMenu* holder =
        SfGetMenuContainingId(frame.GetMenuBar()->GetMenu(), kCmdImportDestination, true);
    ASSERT_NE(holder, nullptr);
    const int first = holder->PositionOf(42001);
    ASSERT_GT(first, holder->PositionOf(kCmdImportDestination));
    EXPECT_EQ(holder->PositionOf(42002), first + 1);
    EXPECT_EQ(holder->PositionOf(42003), -1);
    EXPECT_FALSE(holder->At(first).text.empty());
    Run(*view, 42003);
    Run(*view, 42002);
    const std::string scanner = stubs_ + "/Scanner";
    ASSERT_TRUE(OrvWaitUntil([&] { return !RecordedArgs(scanner).empty(); }, "the module"));
    EXPECT_EQ(RecordedArgs(scanner), "[b'/config'" + ParentPair(frame) + "]");
    EXPECT_EQ(RecordedArgs(stubs_ + "/Camera"), "");
    frame.Destroy();
}

TEST_F(MainViewImportersTest, TheDcfModulesDestinationSettingsRunWithTheFrameDisabled) {
    AddModule("DCF", ImporterRecorderScript("read line < \"$0.go\"\n"), false);
    const std::string stub = stubs_ + "/DCF";
    ASSERT_EQ(::mkfifo((stub + ".go").c_str(), 0600), 0);
    MainFrame frame;
    MainView* view = Open(frame);
    ASSERT_NE(view, nullptr);
    RunWhileModuleWaits(frame, kCmdImportDestination, stub, [] {});
    EXPECT_EQ(RecordedArgs(stub), "[b'/destdir'" + ParentPair(frame) + "]");
    frame.Destroy();
}

TEST_F(MainViewImportersTest, TheDcfImporterDefaultsToTheProgramFoldersImporterAndGetsTheHexId) {
    const std::string folder = app_.ProgramFolder() + "/Importer";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string program = folder + "/ORVDCFImporter";
    WriteScript(program, ImporterRecorderScript(""));
    MainFrame frame;
    MainView* view = Open(frame);
    ASSERT_NE(view, nullptr);
    Run(*view, kCmdCameraMediaImport);
    ASSERT_TRUE(OrvWaitUntil([&] { return !RecordedArgs(program).empty(); }, "the importer"));
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llx", static_cast<unsigned long long>(frame.NativeId()));
    EXPECT_EQ(RecordedArgs(program), "[b'/config', b'/parentwindow', b'" + std::string(hex) + "']");
    frame.Destroy();
}

TEST_F(MainViewImportersTest,
       RegisteringAFolderEndsOnTheRegisteredFoldersPageAndGivesTheFocusBack) {
    MainFrame frame;
    MainView* view = Open(frame);
    ASSERT_NE(view, nullptr);
    view->GetContentsPane()->SetFocus();
    const HostWindowHandle focused = HostWindow::GetFocus();
    ASSERT_EQ(focused, view->GetContentsPane()->Handle());
    std::vector<uint32_t> shown;
    driver_.WhenModal(DlgRegisterViewedFolder::kTemplateId, [&](HostDialog& d) {
        shown.push_back(DlgRegisterViewedFolder::kTemplateId);
        d.EndDialog(HostDialogId::kOk);
    });
    driver_.WhenModal(DlgRegisterViewedFolderMessage::kTemplateId, [&](HostDialog& d) {
        shown.push_back(DlgRegisterViewedFolderMessage::kTemplateId);
        d.EndDialog(HostDialogId::kOk);
    });
    uint32_t page = 0;
    driver_.WhenModal(DlgSettings::kTemplateId, [&](HostDialog& d) {
        auto& settings = static_cast<DlgSettings&>(d);
        shown.push_back(DlgSettings::kTemplateId);
        if (DlgSettingsPage* current = settings.GetPage(settings.GetCurrentIndex())) {
            page = current->TemplateId();
        }
        d.EndDialog(HostDialogId::kCancel);
    });
    Run(*view, kCmdRegisterFolder);
    driver_.Pump();
    EXPECT_EQ(shown, (std::vector<uint32_t>{DlgRegisterViewedFolder::kTemplateId,
                                            DlgRegisterViewedFolderMessage::kTemplateId,
                                            DlgSettings::kTemplateId}));
    EXPECT_EQ(page, DlgSettingsPageRegisterFolder::kTemplateId);
    EXPECT_EQ(HostWindow::GetFocus(), focused);

    // Cancel on the first dialog shows no other.
    driver_.WhenModal(DlgRegisterViewedFolder::kTemplateId,
                      [&](HostDialog& d) { d.EndDialog(HostDialogId::kCancel); });
    Run(*view, kCmdRegisterFolder);
    driver_.Pump();
    EXPECT_EQ(driver_.PendingModalAnswers(), 0u);
    EXPECT_EQ(HostWindow::GetFocus(), focused);

    int settingsShown = 0;
    driver_.WhenModal(DlgSettings::kTemplateId, [&](HostDialog& d) {
        ++settingsShown;
        d.EndDialog(HostDialogId::kCancel);
    });
    Run(*view, kCmdSettings);
    driver_.Pump();
    EXPECT_EQ(settingsShown, 1);
    EXPECT_EQ(HostWindow::GetFocus(), focused);
    frame.Destroy();
}

}  // namespace
