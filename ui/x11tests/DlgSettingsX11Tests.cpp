// The settings dialog against a real X server and window manager (this program runs under Xvfb
// with openbox): xdotool finds the dialog by its caption and presses the keys. Down in the page
// list shows the next page, whose title band `import -window` grabs: white text on the grey band
// and another title than before; Return in the cache page's edit closes the dialog with OK, after
// which `xdotool search` finds it no more. Every wait polls against a deadline while the program
// pumps.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "host/ui/HostDialog.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "ui/DlgSettings.h"
#include "ui/DlgSettingsPage.h"
#include "ui/DlgSettingsPageMessage.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

const bool kUsesWindowSystem = x11test::UseOpenbox();

class DlgSettingsX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
    }
    void TearDown() override {
        app_.Destroy();
        HostUiTest::TearDown();
    }

    // The dialog's window, once it shows.
    static std::string FindDialog() {
        const std::string found =
            Trim(Shell("timeout 60 xdotool search --sync --onlyvisible --name '^Settings$'"));
        if (!found.empty()) {
            Shell("xdotool windowactivate --sync " + found);
        }
        return found.substr(0, found.find('\n'));
    }
    // The title band as the X server shows it: "white grey other" pixel counts, empty when it
    // cannot be grabbed.
    std::string BandPixels(const std::string& window) const {
        const std::string file = folder_.Path("band.png");
        const std::string crop = std::to_string(band_.Width()) + "x" +
                                 std::to_string(band_.Height()) + "+" + std::to_string(band_.left) +
                                 "+" + std::to_string(band_.top);
        if (Shell("import -window " + window + " -crop " + crop + " +repage " +
                  OrvShellQuote(file) + " && echo ok") != "ok\n") {
            return std::string();
        }
        return Trim(
            Shell("convert " + OrvShellQuote(file) +
                  " -format '%[fx:round(w*h*mean)]' -fx 'r==1&&g==1&&b==1' info: | tr -d '\\n';"
                  " echo -n ' '; convert " +
                  OrvShellQuote(file) +
                  " -fx 'abs(r-100/255)<0.01&&abs(g-100/255)<0.01&&abs(b-100/255)<0.01' "
                  "-format '%[fx:round(w*h*mean)]' info:"));
    }
    void NoteBand(DlgSettings& dialog) {
        DlgSettingsPage& page = *dialog.GetPage(dialog.GetCurrentIndex());
        const HostRect screen = page.GetDlgItem(DlgSettingsPage::kIdTitle)->GetWindowRect();
        const HostPoint topLeft = dialog.ScreenToClient({screen.left, screen.top});
        band_ = {topLeft.x, topLeft.y, topLeft.x + screen.Width(), topLeft.y + screen.Height()};
    }

    OrvTempFolder folder_;
    FfTestApplication app_;
    HostTestDriver driver_;
    HostRect band_;
};

TEST_F(DlgSettingsX11Test, DownInThePageListShowsTheNextPage) {
    DlgSettings dialog;
    std::thread keys;
    std::string before;
    std::string after;
    driver_.WhenModal(DlgSettings::kTemplateId, [&](HostDialog& d) {
        auto& settings = static_cast<DlgSettings&>(d);
        NoteBand(settings);
        settings.GetDlgItem(DlgSettings::kIdList)->SetFocus();
        keys = std::thread([&] {
            const std::string window = FindDialog();
            if (window.empty()) {
                return;
            }
            PollUntil([&] {
                before = BandPixels(window);
                return !before.empty() && before.substr(0, 2) != "0 ";
            });
            Shell("xdotool key --clearmodifiers Down");
            PollUntil([&] {
                after = BandPixels(window);
                return !after.empty() && after != before && after.substr(0, 2) != "0 ";
            });
            Shell("xdotool key --clearmodifiers Escape");
        });
    });
    const intptr_t answer = dialog.DoModal();
    if (keys.joinable()) {
        keys.join();
    }
    EXPECT_EQ(answer, HostDialogId::kCancel);
    // White text on grey both times, and another title after Down.
    EXPECT_NE(before.substr(0, 2), "0 ") << before;
    EXPECT_NE(after.substr(0, 2), "0 ") << after;
    EXPECT_NE(before, after);
    EXPECT_EQ(
        OrvSqliteShell(app_.UserHive(), "SELECT hex(data) FROM value WHERE name = 'SettingsPage'"),
        "01000000\n");
}

TEST_F(DlgSettingsX11Test, ReturnInAnEditClosesTheDialogWithOk) {
    DlgSettings dialog;
    dialog.SetInitialPage(DlgSettingsPageMessage::kTemplateId);
    std::thread keys;
    bool gone = false;
    driver_.WhenModal(DlgSettings::kTemplateId, [&](HostDialog& d) {
        auto& settings = static_cast<DlgSettings&>(d);
        settings.GetPage(settings.GetCurrentIndex())
            ->GetDlgItem(DlgSettingsPageMessage::kIdCacheFolder)
            ->SetFocus();
        keys = std::thread([&] {
            const std::string window = FindDialog();
            if (window.empty()) {
                return;
            }
            Shell("xdotool key --clearmodifiers Return");
            gone = PollUntil([] {
                return Trim(Shell("xdotool search --onlyvisible --name '^Settings$'")).empty();
            });
        });
    });
    const intptr_t answer = dialog.DoModal();
    if (keys.joinable()) {
        keys.join();
    }
    EXPECT_EQ(answer, HostDialogId::kOk);
    EXPECT_TRUE(gone);
}

}  // namespace
