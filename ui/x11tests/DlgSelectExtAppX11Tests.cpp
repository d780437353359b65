// The external-program chooser against a real X server and window manager (this program runs
// under Xvfb with openbox): in the open-file dialog of Browse `xdotool type` of a
// stub program's path and Return choose it; the chooser's new row then shows an icon (its cell,
// grabbed by `import -window`, holds more colours than the selected row's background), OK shows
// its text dark (enabled), and Return takes the program. Every wait polls against a deadline
// while the program pumps.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "host/ui/HostDialog.h"
#include "host/ui/HostListCtrl.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "platform/tests/XpTestEnvironment.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "ui/DlgSelectExtApp.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

const bool kUsesWindowSystem = x11test::UseOpenbox();

class DlgSelectExtAppX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
        dataDirs_ = std::make_unique<ScopedEnv>("XDG_DATA_DIRS", folder_.Path().c_str());
    }
    void TearDown() override {
        app_.Destroy();
        HostUiTest::TearDown();
    }
    // The window of that exact title, once it shows; empty at the deadline.
    static std::string Find(const std::string& title) {
        const std::string found =
            Trim(Shell("timeout 60 xdotool search --sync --onlyvisible --name '^" + title + "$'"));
        return found.substr(0, found.find('\n'));
    }
    static bool Shown(const std::string& title, const std::string& window) {
        return Shell("xdotool search --onlyvisible --name '^" + title + "$'").find(window) !=
               std::string::npos;
    }
    // A picture's measure of a client rectangle of the window (an ImageMagick fx or format).
    std::string Measure(const std::string& window, const HostRect& r, const std::string& format) {
        const std::string file = folder_.Path("crop.png");
        if (Shell("import -window " + window + " -crop " + std::to_string(r.Width()) + "x" +
                  std::to_string(r.Height()) + "+" + std::to_string(r.left) + "+" +
                  std::to_string(r.top) + " +repage " + OrvShellQuote(file) + " && echo ok") !=
            "ok\n") {
            return std::string();
        }
        return Trim(Shell("convert " + OrvShellQuote(file) + " " + format + " info:"));
    }
    static HostRect ClientRectOf(HostDialog& dialog, HostWindow& control) {
        const HostRect screen = control.GetWindowRect();
        const HostPoint topLeft = dialog.ScreenToClient({screen.left, screen.top});
        return {topLeft.x, topLeft.y, topLeft.x + screen.Width(), topLeft.y + screen.Height()};
    }

    OrvTempFolder folder_;
    FfTestApplication app_;
    HostTestDriver driver_;
    std::unique_ptr<ScopedEnv> dataDirs_;
};

TEST_F(DlgSelectExtAppX11Test, APathTypedInTheBrowseDialogBecomesTheSelectedProgram) {
    const std::string program = folder_.Path("orv-x11-viewer");
    std::ofstream(program, std::ios::binary) << "#!/bin/sh\nexit 0\n";
    ::chmod(program.c_str(), 0755);
    DlgSelectExtApp chooser;
    std::thread typist;
    std::thread keys;
    std::string okDark;
    std::string iconColours;
    driver_.WhenModal(DlgSelectExtApp::kTemplateId, [&](HostDialog& d) {
        auto& c = static_cast<DlgSelectExtApp&>(d);
        HostWindow& list = *d.GetDlgItem(DlgSelectExtApp::kIdPrograms);
        const HostRect listRect = ClientRectOf(d, list);
        // The first row's icon cell, inside the list's frame.
        const HostRect icon{listRect.left + 4, listRect.top + 4,
                            listRect.left + 4 + DlgSelectExtApp::kIconSize,
                            listRect.top + DlgSelectExtApp::kIconSize};
        const HostRect ok = ClientRectOf(d, *d.GetDlgItem(HostDialogId::kOk));
        // The path is typed into the open-file dialog while Browse waits for it. A Return the
        // name's completion list took leaves the dialog open: typed again, then cancelled.
        typist = std::thread([&] {
            const std::string browse = Find("Programs");
            for (int attempt = 0; attempt < 3 && !browse.empty() && Shown("Programs", browse);
                 ++attempt) {
                Shell("timeout 20 xdotool windowactivate --sync " + browse);
                Shell("xdotool key --window " + browse + " ctrl+a");
                Shell("xdotool type --delay 20 " + OrvShellQuote(program));
                Shell("xdotool key Return");
                (void)PollUntil([&] { return !Shown("Programs", browse); });
            }
            for (int attempt = 0; attempt < 20 && !browse.empty() && Shown("Programs", browse);
                 ++attempt) {
                Shell("timeout 20 xdotool windowactivate --sync " + browse + " key Escape");
            }
        });
        c.Browse();
        typist.join();
        keys = std::thread([&, icon, ok] {
            const std::string window = Find("Select a Program");
            if (window.empty()) {
                return;
            }
            PollUntil([&] {
                okDark = Measure(window, ok,
                                 "-colorspace Gray -threshold 30% -negate -format "
                                 "'%[fx:round(w*h*mean)]'");
                iconColours = Measure(window, icon, "-format '%k'");
                return !okDark.empty() && okDark != "0" && !iconColours.empty() &&
                       std::stoi(iconColours) > 2;
            });
            Shell("timeout 20 xdotool windowactivate --sync " + window + " key Return");
        });
    });
    const intptr_t answer = chooser.DoModal();
    if (keys.joinable()) {
        keys.join();
    }
    EXPECT_EQ(answer, HostDialogId::kOk);
    EXPECT_NE(okDark, "0");
    EXPECT_GT(iconColours.empty() ? 0 : std::stoi(iconColours), 2) << iconColours;
    EXPECT_EQ(XpToUtf8(chooser.GetSelectedEntry().ProgramPath), program);
    EXPECT_EQ(XpToUtf8(chooser.GetSelectedEntry().AppName), "orv-x11-viewer");
}

}  // namespace
