// The importer programs under a real X server with openbox get the main window's id as xdotool
// finds the window by its title: the DCF importer (a shell script in the program folder's
// "Importer" folder) after "/config /parentwindow" in lower-case hexadecimal, an importer module
// (a script registered in a machine hive the sqlite3 shell writes) after "/import", its document
// and "/parentwindow" in the 16 digits of "%p". The scripts write their arguments NUL-separated
// beside themselves; Python reads them back.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/tests/AppMainFramePlacement.h"
#include "host/ui/HostCommands.h"
#include "host/ui/HostResourceIds.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvMachineHive.h"
#include "testing/OrvShell.h"

namespace {

const bool kImportersUseWindowSystem = x11test::UseOpenbox();

class MainViewImportersX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kImportersUseWindowSystem);
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_TRUE(app_.CopyProgramFile("CommonStrings.xml"));
    }
    // Opens the frame; its id as xdotool finds the shown window by its title, 0 when it is not
    // shown.
    unsigned long long OpenAndFind(MainFrame& frame) {
        apptest::OpenCancelledFirstStart(driver_, frame);
        std::string found;
        (void)driver_.PumpUntil(
            [&] {
                found = x11test::Shell("xdotool search --onlyvisible --name '^Orvanta Browser$'");
                return !found.empty();
            },
            60000);
        unsigned long long id = 0;
        return std::sscanf(found.c_str(), "%llu", &id) == 1 ? id : 0;
    }
    static void WriteRecorder(const std::string& program) {
        std::ofstream(program, std::ios::binary)
            << "#!/bin/sh\nprintf '%s\\0' \"$@\" > \"$0.part\"\nmv \"$0.part\" \"$0.args\"\n";
        ::chmod(program.c_str(), 0755);
    }
    static std::string Recorded(const std::string& program) {
        return OrvRunTool(
            "python3 -c 'import sys; print(open(sys.argv[1], \"rb\").read()"
            ".split(b\"\\0\")[:-1])' " +
            OrvShellQuote(program + ".args"));
    }

    FfTestApplication app_;
    HostTestDriver driver_;
};

TEST_F(MainViewImportersX11Test, TheDcfImporterGetsTheWindowIdXdotoolFinds) {
    const std::string folder = app_.ProgramFolder() + "/Importer";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string program = folder + "/ORVDCFImporter";
    WriteRecorder(program);
    MainFrame frame;
    const unsigned long long id = OpenAndFind(frame);
    ASSERT_NE(id, 0u);
    char hex[32];
    std::snprintf(hex, sizeof hex, "%llx", id);

    MainView* view = frame.GetMainView();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->RouteCommand(kCmdCameraMediaImport, HostCommandKind::Execute, nullptr));
    ASSERT_TRUE(
        driver_.PumpUntil([&] { return ::access((program + ".args").c_str(), F_OK) == 0; }, 30000));
    EXPECT_EQ(Recorded(program), "[b'/config', b'/parentwindow', b'" + std::string(hex) + "']");
    frame.Destroy();
}

TEST_F(MainViewImportersX11Test, AnImporterModuleGetsTheDocumentAndTheWindowIdXdotoolFinds) {
    const std::string folder = app_.HomeFolder() + "/modules";
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    WriteRecorder(folder + "/Camera");
    {
        OrvMachineHive hive(app_.MachineHive());
        const std::string key = "Software\\Kivo Corporation\\Orvanta\\Importer\\Camera";
        hive.String(key, "CurrentVersion", "1.0");
        hive.String(key + "\\1.0", "InstalledLocation", folder);
        hive.String(key + "\\1.0", "ExeName", "Camera");
    }
    MainFrame frame;
    const unsigned long long id = OpenAndFind(frame);
    ASSERT_NE(id, 0u);
    char pointer[32];
    std::snprintf(pointer, sizeof pointer, "%016llX", id);

    MainView* view = frame.GetMainView();
    ASSERT_NE(view, nullptr);
    // The module writes no document: the import finds nothing to read.
    ASSERT_TRUE(view->RouteCommand(kCmdImport, HostCommandKind::Execute, nullptr));
    const std::string recorded = Recorded(folder + "/Camera");
    EXPECT_EQ(recorded.substr(0, 12), "[b'/import',") << recorded;
    EXPECT_NE(recorded.find(".xml', b'/parentwindow', b'" + std::string(pointer) + "']"),
              std::string::npos)
        << recorded;
    frame.Destroy();
}

}  // namespace
