/*
 * Checks how importer programs are found, scored and launched, with shell scripts standing in for
 * importers. A test writes a script, registers it under the machine key or in a description file,
 * and then creates the manager that reads them. The script leaves its arguments in a file beside
 * itself and exits with a fixed code, so the test can read back the command line and see the code
 * used as a score or handed to a callback.
 */
#include "framework/SfImporterModuleManager.h"

#include <sys/stat.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "framework/tests/SfTestSupport.h"

namespace {

using sftest::T;
using sftest::U;

constexpr char16_t kImporter[] = u"Software\\Kivo Corporation\\Orvanta\\Importer";

// A closing newline ends the last line and does not open an empty one, so "a\nb\n" gives two
// lines, while an empty line in between is kept.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        const size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        // npos has to be tested before 1 is added, because npos + 1 wraps to 0 and the loop would
        // start over without end.
        start = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// Records each exit code it is given.
class ExitRecorder : public ISfImporterExitCallback {
  public:
    void OnExit(int32_t exitCode) override {
        codes.push_back(exitCode);
        // Raised after the code is stored, so a test that returns from Wait finds it in codes.
        done.Raise();
    }
    std::vector<int32_t> codes;
    xftest::Signal done;
};

// The user-interface side of a modal launch: records what it is asked and runs a loop that
// waits for the quit.
class FakeModalHost : public ISfModalLoopHost {
  public:
    SfWindowHandle GetFocusWindow() override { return 77; }
    void SetFocusWindow(SfWindowHandle window) override {
        log.push_back("focus " + std::to_string(window));
    }
    void EnableWindow(SfWindowHandle window, bool enable) override {
        log.push_back((enable ? "enable " : "disable ") + std::to_string(window));
    }
    void RunModalLoop(SfWindowHandle window) override {
        log.push_back("loop " + std::to_string(window));
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is checked before sleeping, so a quit that arrives before the loop starts
        // is not lost. The time limit turns a missing quit into a failure, not a hang.
        EXPECT_TRUE(changed_.wait_for(lock, std::chrono::seconds(xftest::kWaitSeconds),
                                      [this] { return quit_; }));
        quit_ = false;
    }
    void QuitModalLoop() override {
        std::lock_guard<std::mutex> lock(mutex_);
        quit_ = true;
        changed_.notify_all();
    }
    std::vector<std::string> log;

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool quit_ = false;
};

class SfImporterModuleTest : public sftest::SuiteTest {
  protected:
    // An importer program: records its arguments, one per line, beside itself and exits with
    // the code.
    std::string Importer(const std::string& name, int exitCode) {
        const std::string folder = MakeDir("importers/" + name);
        const std::string program = folder + "/" + name;
        // printf repeats its format for each argument, and the quoted "$@" keeps an argument with
        // spaces on one line. The redirection truncates the file, so it holds the latest run only.
        sftest::WriteFile(program, "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\nexit " +
                                       std::to_string(exitCode) + "\n");
        chmod(program.c_str(), 0755);
        return program;
    }
    // Splits the program path at its last slash: "/t/importers/high/high" gives the folder
    // "/t/importers/high" and the ExeName "high". The values go under the subkey that
    // CurrentVersion names.
    void Register(const std::u16string& name, const std::string& program, uint32_t devices) {
        const std::u16string key = std::u16string(kImporter) + u"\\" + name;
        PutMachineString(key, u"CurrentVersion", u"1.0");
        const std::u16string version = key + u"\\1.0";
        const std::string folder = program.substr(0, program.rfind('/'));
        PutMachineString(version, u"InstalledLocation", T(folder).GetView());
        PutMachineString(version, u"ExeName", T(program.substr(folder.size() + 1)).GetView());
        PutMachineDword(version, u"SupportedDevice", devices);
    }
};

TEST_F(SfImporterModuleTest, BestImporterIsChosenByScoreAndGetsThePathAsOneArgument) {
    const std::string low = Importer("low", 5);
    const std::string high = Importer("high", 8);
    const std::string card = Importer("card", 20);
    const std::string zero = Importer("zero", 0);
    Register(u"Low", low, 1);
    Register(u"High", high, 1);
    Register(u"Card", card, 2);
    Register(u"Zero", zero, 8);
    Register(u"Missing", Path("importers/none/none"), 1);  // not installed: never asked

    SfImporterModuleManager manager;
    // The entry without a program is listed too; it just never wins the scoring.
    ASSERT_EQ(manager.GetModules().size(), 5u);
    const std::string medium = MakeDir("media/My \"Card\" 'x' /config");
    const XpStringT path = T(medium);
    struct Case {
        int32_t mask;
        const char* chosen;
    } const cases[] = {{1, "High"}, {2, "Card"}, {3, "Card"}, {8, nullptr}, {4, nullptr}};
    // Mask 3 covers bits 1 and 2, so Low with 5, High with 8 and Card with 20 compete and Card
    // wins. Mask 8 reaches only Zero, whose score of 0 keeps it from being chosen, and mask 4
    // matches no importer.
    for (const Case& c : cases) {
        const SfImporterModulePtr best = manager.FindBestImporter(path, c.mask);
        EXPECT_EQ(best ? U(best->GetKeyName()) : std::string("none"), c.chosen ? c.chosen : "none")
            << "mask " << c.mask;
    }
    EXPECT_EQ(Lines(sftest::ReadFile(high + ".args")),
              (std::vector<std::string>{"/importscore", medium}));

    // The import itself, with a parent window and extra switches.
    const SfImporterModulePtr module = manager.FindByName(u"importer/HIGH");
    ASSERT_TRUE(module);
    module->SetParentWindow(0x1234);
    // kXpOk reports the launch, not the program's result, since this script exits with 8.
    ASSERT_EQ(module->RunImport(path, u"/auto  /quiet", true, nullptr), kXpOk);
    // The window handle is written as sixteen hex digits. The switches are split at spaces, and
    // the double space adds no empty argument, while the path stays whole.
    EXPECT_EQ(Lines(sftest::ReadFile(high + ".args")),
              (std::vector<std::string>{"/import", medium, "/parentwindow", "0000000000001234",
                                        "/auto", "/quiet"}));
    // An empty path drops /import as well, but the parent window set earlier stays with the
    // module.
    ASSERT_EQ(module->RunImport(XpStringT(), XpStringT(), true, nullptr), kXpOk);
    EXPECT_EQ(Lines(sftest::ReadFile(high + ".args")),
              (std::vector<std::string>{"/parentwindow", "0000000000001234"}));
}

TEST_F(SfImporterModuleTest, ModuleTextsAndPictureComeFromItsResourceDocument) {
    const std::string program = Importer("ORVDCFImporter", 0);
    const std::string folder = program.substr(0, program.rfind('/'));
    Register(u"DCF", program, 1);
    PutMachineDword(std::u16string(kImporter) + u"\\DCF\\1.0", u"SettingsMenuStrId", 310);
    // The document sits beside the program and is named after it with "Loc.xml" added. String 301
    // is the visible name, 302 the comment and 400 the picture's file name in the same folder.
    // SettingsMenuStrId makes 310 the menu text in place of 300.
    sftest::WritePlist(folder + "/ORVDCFImporterLoc.xml",
                       "{'300': 'Settings...', '301': 'Camera import', '302': 'From cards',"
                       " '310': 'Import settings', '400': 'dcf.bmp'}");
    // Width and height differ, so swapping them would fail the size checks below.
    ASSERT_EQ(sftest::RunPython("import subprocess, sys\n"
                                "sys.exit(subprocess.call(['/usr/bin/ffmpeg', '-v', 'error', "
                                "'-f', 'lavfi', '-i', 'color=c=red:s=6x4', '-frames:v', '1', "
                                "'-pix_fmt', 'bgr24', sys.argv[1]]))",
                                {folder + "/dcf.bmp"}),
              0);

    SfImporterModuleManager manager;
    const SfImporterModulePtr dcf = manager.GetDcfModule();
    ASSERT_TRUE(dcf);
    EXPECT_EQ(U(dcf->GetResourceLibraryPath()), folder + "/ORVDCFImporterLoc.xml");
    EXPECT_EQ(U(dcf->GetQualifiedName()), "Importer/DCF");
    EXPECT_EQ(U(dcf->GetVisibleName()), "Camera import");
    EXPECT_EQ(U(dcf->GetSettingsMenuText()), "Import settings");
    EXPECT_EQ(U(dcf->GetComment()), "From cards");
    EXPECT_TRUE(dcf->HasSettingsDialog());
    const XpSharedPtr<XpPixmapBase> image = dcf->GetImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 6);
    EXPECT_EQ(image->GetHeight(), 4);
    // A second call hands back the same object, so the picture is not loaded again.
    EXPECT_EQ(dcf->GetImage().get(), image.get());

    // Without a resource document the texts are the key name.
    SfImporterModule bare(nullptr, u"Other");
    EXPECT_EQ(U(bare.GetVisibleName()), "Other");
    EXPECT_FALSE(bare.GetImage());
}

TEST_F(SfImporterModuleTest, NamesComeFromTheLastTwoKeyComponents) {
    // Slashes, backslashes, doubled and trailing separators give the same names. An empty name
    // leaves the key name to the path's last component, and a name without a path gets an empty
    // first part, as in "/Solo".
    struct Case {
        const char16_t* path;
        const char16_t* name;
        const char* keyName;
        const char* qualified;
    } const cases[] = {
        {u"Software/Kivo Corporation/Orvanta/Importer", u"DCF", "DCF", "Importer/DCF"},
        {u"Software\\Kivo Corporation\\Orvanta\\Importer", u"DCF", "DCF", "Importer/DCF"},
        {u"Software//Kivo Corporation//Orvanta//Importer/", u"DCF", "DCF", "Importer/DCF"},
        {u"Accessor/HDD1", u"", "HDD1", "Accessor/HDD1"},
        {u"", u"Solo", "Solo", "/Solo"},
    };
    for (const Case& c : cases) {
        SfExtProgramEntry entry;
        SfImporterModule module(entry);
        module.SetNames(c.path, c.name);
        EXPECT_EQ(U(module.GetKeyName()), c.keyName);
        EXPECT_EQ(U(module.GetQualifiedName()), c.qualified);
    }
    // A level-6 description becomes a module with its option words before every argument list.
    const std::string program = Importer("described", 4);
    sftest::WritePlist(Path("data/Kivo Corporation/Orvanta/ExtTools/imp.xml"),
                       "{'AppName': 'Disc', 'GroupApp': True, 'DisplayLevel': 6,"
                       " 'InstalledLocation': '" +
                           Path("importers/described") +
                           "', 'ExeName': 'described', 'Option': '/mode disc',"
                           " 'InstallSettingName': 'Importer/Disc', 'Description': 'Discs',"
                           " 'SupportedDeviceMask': 4}");
    SfImporterModuleManager manager;
    const SfImporterModulePtr disc = manager.FindByName(u"Importer/Disc");
    ASSERT_TRUE(disc);
    EXPECT_EQ(U(disc->GetVisibleName()), "Discs");
    EXPECT_FALSE(disc->HasSettingsDialog());
    // The 4 is the script's exit code, not the device mask of the same value.
    EXPECT_EQ(disc->GetImportScore(u"/media/x y"), 4);
    EXPECT_EQ(Lines(sftest::ReadFile(program + ".args")),
              (std::vector<std::string>{"/mode", "disc", "/importscore", "/media/x y"}));
    EXPECT_EQ(manager.FindBestImporter(u"/media/x y", 4).get(), disc.get());
}

TEST_F(SfImporterModuleTest, DestinationFolderLaunchesHandBackTheExitCode) {
    const std::string program = Importer("ORVDCFImporter", 3);
    Register(u"DCF", program, 1);
    SfImporterModuleManager manager;
    ASSERT_TRUE(manager.GetDcfModule());

    // Asynchronous: the callback runs on the module's thread.
    ExitRecorder async;
    // The call returns without the exit code, so the test has to wait for the callback before it
    // looks at codes.
    ASSERT_EQ(manager.RunDcfDestDirSettings(0, &async, false), kXpOk);
    ASSERT_TRUE(async.done.Wait());
    EXPECT_EQ(async.codes, (std::vector<int32_t>{3}));

    // Modal: the parent is disabled around the loop and enabled again, the focus given back.
    FakeModalHost host;
    SfSetModalLoopHost(&host);
    ExitRecorder modal;
    ASSERT_EQ(manager.RunDcfDestDirSettings(42, &modal, true), kXpOk);
    SfSetModalLoopHost(nullptr);
    // No wait is needed: a modal launch returns after its loop has ended, with the callback
    // already made.
    EXPECT_EQ(modal.codes, (std::vector<int32_t>{3}));
    EXPECT_EQ(host.log,
              (std::vector<std::string>{"disable 42", "loop 42", "enable 42", "focus 77"}));
    EXPECT_EQ(Lines(sftest::ReadFile(program + ".args")),
              (std::vector<std::string>{"/destdir", "/parentwindow", "000000000000002A"}));

    EXPECT_EQ(U(SfGetDcfDestDir()), "");
    ASSERT_EQ(SfSetDcfDestDir(u"/photos/in"), kXpOk);
    EXPECT_EQ(U(SfGetDcfDestDir()), "/photos/in");
}

TEST_F(SfImporterModuleTest, WithoutTheImporterKeyOnlyDescriptionsAreRead) {
    SfImporterModuleManager manager;
    // A missing key is reported by the return value, and the manager can still be asked: its list
    // is empty and a launch fails with an error code.
    EXPECT_EQ(manager.Load(), 0x8507);
    EXPECT_TRUE(manager.GetModules().empty());
    EXPECT_FALSE(manager.GetDcfModule());
    EXPECT_EQ(manager.RunDcfDestDirSettings(0, nullptr, false), kXpErrFileNotFound);
}

}  // namespace
