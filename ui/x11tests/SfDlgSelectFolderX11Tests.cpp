// The folder picker against a real X server and window manager (this program runs under Xvfb
// with openbox), with the disk-cache page's settings on a mount table of only the root: xdotool
// finds the dialog by its caption and presses the keys; the OK button's pixels, grabbed by
// ImageMagick's `import -window` and counted by `convert`, show its text dark while it is
// enabled and greyed while it is not. Up from /usr onto /tmp enables OK, and Return on /usr
// leaves the dialog open until Escape cancels it. Every wait polls against a deadline while
// the program pumps.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "host/ui/HostDialog.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "platform/tests/XpFakeMachine.h"
#include "testing/FfTestApplication.h"
#include "testing/OrvShell.h"
#include "ui/SfDlgSelectFolder.h"
#include "ui/SfSelectFolderDialog.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

const bool kUsesWindowSystem = x11test::UseOpenbox();

constexpr char kCaption[] = "FolderPickerX11Check";

class SfDlgSelectFolderX11Test : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        ASSERT_TRUE(kUsesWindowSystem);
        ASSERT_TRUE(app_.CopyProgramFile("Strings.xml"));
        ASSERT_NE(app_.Create(), nullptr);
        const std::string sda = machine_.AddDisk({"sda", "8:0"});
        machine_.AddPartition(sda, "sda1", "8:1", 1);
        machine_.AddMount({"/", "8:1", "/dev/sda1", "ext4"});
    }
    void TearDown() override {
        app_.Destroy();
        HostUiTest::TearDown();
    }

    static void UseDiskCacheSettings(SfDlgSelectFolder& picker) {
        picker.SetAllowNetworkBrowsing(false);
        picker.SetAllowRemovable(false, true);
        picker.SetAllowNetworkPath(false);
        picker.SetAllowDriveRoot(false);
        picker.SetAllowProgramFiles(false);
        picker.SetAllowReadOnly(false);
        picker.SetAllowProfileArea(false);
        picker.SetAllowTemporaryFolder(true);
        picker.SetAllowCameraMedia(false);
        picker.SetCaption(XpFromUtf8(kCaption));
    }

    // The dark pixels of the OK button as the X server shows it: its text when it is enabled,
    // none when it is greyed.
    std::string DarkPixels(const std::string& window) const {
        const std::string file = machine_.Path("ok.png");
        if (Shell("import -window " + window + " -crop " + std::to_string(ok_.Width()) + "x" +
                  std::to_string(ok_.Height()) + "+" + std::to_string(ok_.left) + "+" +
                  std::to_string(ok_.top) + " +repage " + OrvShellQuote(file) + " && echo ok") !=
            "ok\n") {
            return std::string();
        }
        return Trim(Shell("convert " + OrvShellQuote(file) +
                          " -colorspace Gray -threshold 30% -negate -format '%[fx:round(w*h*mean)]'"
                          " info:"));
    }
    // The dialog's window, once it shows.
    static std::string FindDialog() {
        const std::string found = Trim(Shell(std::string("timeout 60 xdotool search --sync ") +
                                             "--onlyvisible --name '^" + kCaption + "$'"));
        if (!found.empty()) {
            Shell("xdotool windowactivate --sync " + found);
        }
        return found.substr(0, found.find('\n'));
    }
    // Notes where the OK button is (client coordinates of the dialog).
    void NoteOkButton(HostDialog& dialog) {
        const HostRect screen = dialog.GetDlgItem(HostDialogId::kOk)->GetWindowRect();
        const HostPoint topLeft = dialog.ScreenToClient({screen.left, screen.top});
        ok_ = {topLeft.x, topLeft.y, topLeft.x + screen.Width(), topLeft.y + screen.Height()};
    }

    XpFakeMachine machine_;
    FfTestApplication app_;
    HostTestDriver driver_;
    HostRect ok_;
};

TEST_F(SfDlgSelectFolderX11Test, UpFromUsrOntoTheTemporaryFolderEnablesOk) {
    ASSERT_TRUE(std::filesystem::is_directory("/usr") && std::filesystem::is_directory("/tmp"));
    SfDlgSelectFolder picker;
    UseDiskCacheSettings(picker);
    picker.SetInitialFolder(u"/usr");
    ASSERT_FALSE(picker.IsValidFolder(u"/usr"));
    ASSERT_TRUE(picker.IsValidFolder(u"/tmp"));
    std::thread keys;
    std::string greyedOnUsr;
    std::string darkOnTmp;
    driver_.WhenModal(SfSelectFolderDialog::kTemplateId, [&](HostDialog& dialog) {
        NoteOkButton(dialog);
        keys = std::thread([&] {
            const std::string window = FindDialog();
            if (window.empty()) {
                return;
            }
            PollUntil([&] { return (greyedOnUsr = DarkPixels(window)) == "0"; });
            Shell("xdotool key --clearmodifiers Up");
            PollUntil([&] {
                darkOnTmp = DarkPixels(window);
                return !darkOnTmp.empty() && darkOnTmp != "0";
            });
            Shell("xdotool key --clearmodifiers Return");
        });
    });
    const int32_t answer = picker.DoModal();
    if (keys.joinable()) {
        keys.join();
    }
    EXPECT_EQ(greyedOnUsr, "0");
    EXPECT_NE(darkOnTmp, "0");
    EXPECT_FALSE(darkOnTmp.empty());
    EXPECT_EQ(answer, HostDialogId::kOk);
    EXPECT_EQ(picker.GetFolder(), u"/tmp");
}

TEST_F(SfDlgSelectFolderX11Test, ReturnOnARefusedFolderLeavesTheDialogOpen) {
    SfDlgSelectFolder picker;
    UseDiskCacheSettings(picker);
    picker.SetInitialFolder(u"/usr");
    std::thread keys;
    std::string greyed;
    driver_.WhenModal(SfSelectFolderDialog::kTemplateId, [&](HostDialog& dialog) {
        NoteOkButton(dialog);
        keys = std::thread([&] {
            const std::string window = FindDialog();
            if (window.empty()) {
                return;
            }
            PollUntil([&] { return (greyed = DarkPixels(window)) == "0"; });
            // Return does nothing on /usr; the Escape after it cancels.
            Shell("xdotool key --clearmodifiers Return");
            Shell("xdotool key --clearmodifiers Escape");
        });
    });
    const int32_t answer = picker.DoModal();
    if (keys.joinable()) {
        keys.join();
    }
    EXPECT_EQ(greyed, "0");
    EXPECT_EQ(answer, HostDialogId::kCancel);
    EXPECT_TRUE(picker.GetFolder().IsEmpty());
}

}  // namespace
