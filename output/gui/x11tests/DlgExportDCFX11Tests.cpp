// The export dialog against a real X server and window manager: this program runs under
// Xvfb with openbox. xdotool finds the dialog by its name and clicks the resize box; the
// window grows by the resize options' area (xwininfo), and a second click gives the height back.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "host/ui/HostControls.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "output/gui/DlgExportDCF.h"
#include "output/gui/FfDCFExporter.h"
#include "platform/tests/XpFakeMachine.h"
#include "testing/FfTestApplication.h"

namespace {

using x11test::PollUntil;
using x11test::Shell;
using x11test::Trim;

const bool kUsesWindowSystem = x11test::UseOpenbox();

// The height of the window as the X server has it.
int Height(const std::string& window) {
    const std::string text =
        Trim(Shell("xwininfo -id " + window + " | sed -n 's/^ *Height: *//p'"));
    return text.empty() ? -1 : std::stoi(text);
}

class DlgExportDCFX11Test : public HostUiTest {};

TEST_F(DlgExportDCFX11Test, ClickingResizeGrowsTheWindowByTheOptionsAndBack) {
    ASSERT_TRUE(kUsesWindowSystem);
    FfTestApplication app;
    ASSERT_TRUE(app.CopyProgramFile("Strings.xml"));
    ASSERT_NE(app.Create(), nullptr);
    XpFakeMachine machine;
    machine.AddDiskAndStick(1);
    machine.AddMount({machine.Path("card"), "8:17", "/dev/sdb1", "vfat"});
    FfDCFExporter exporter;
    DlgExportDCF dialog(&exporter);
    HostTestDriver driver;

    std::thread tools;
    std::atomic<bool> done{false};
    std::string found;
    int heights[3] = {-1, -1, -1};
    driver.WhenModal(DlgExportDCF::kTemplateId, [&](HostDialog& d) {
        // The box's centre in the dialog's client area.
        const HostRect box = d.GetDlgItem(DlgExportDCF::kIdResize)->GetWindowRect();
        const HostPoint origin = d.ClientToScreen(HostPoint{0, 0});
        const std::string at = std::to_string(box.left - origin.x + 8) + " " +
                               std::to_string((box.top + box.bottom) / 2 - origin.y);
        const int area = 190 - 136;
        tools = std::thread([&, at, area] {
            found =
                Trim(Shell("timeout 60 xdotool search --sync --onlyvisible --name "
                           "'^Export to Memory Card$' | head -1"));
            if (!found.empty()) {
                heights[0] = Height(found);
                Shell("xdotool mousemove --window " + found + " " + at + " click 1");
                (void)PollUntil([&] { return Height(found) == heights[0] + area; });
                heights[1] = Height(found);
                Shell("xdotool mousemove --window " + found + " " + at + " click 1");
                (void)PollUntil([&] { return Height(found) == heights[0]; });
                heights[2] = Height(found);
            }
            done = true;
        });
        (void)driver.PumpUntil([&] { return done.load(); }, 120000);
        d.EndDialog(HostDialogId::kCancel);
    });
    (void)dialog.DoModal();
    if (tools.joinable()) {
        tools.join();
    }
    ASSERT_FALSE(found.empty()) << "xdotool did not find the dialog";
    ASSERT_GT(heights[0], 0);
    EXPECT_EQ(heights[1], heights[0] + 54);
    EXPECT_EQ(heights[2], heights[0]);
}

}  // namespace
