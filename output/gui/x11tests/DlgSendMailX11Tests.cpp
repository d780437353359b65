// The send-by-mail dialog against a real X server and window manager: this program runs under
// Xvfb with openbox. xdotool finds the dialog by its name and clicks the details button; the
// window grows by the details' area (xwininfo), and a second click gives the height back.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "host/ui/HostControls.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "output/gui/DlgSendMail.h"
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

class DlgSendMailX11Test : public HostUiTest {};

TEST_F(DlgSendMailX11Test, ClickingTheDetailsButtonGrowsTheWindowByTheDetailsAndBack) {
    ASSERT_TRUE(kUsesWindowSystem);
    FfTestApplication app;
    ASSERT_TRUE(app.CopyProgramFile("Strings.xml"));
    ASSERT_NE(app.Create(), nullptr);
    DlgSendMail dialog;
    HostTestDriver driver;

    std::thread tools;
    std::atomic<bool> done{false};
    std::string found;
    int area = 0;
    int heights[3] = {-1, -1, -1};
    driver.WhenModal(DlgSendMail::kTemplateId, [&](HostDialog& d) {
        // The button's centre in the dialog's client area.
        const HostRect button = d.GetDlgItem(DlgSendMail::kIdDetails)->GetWindowRect();
        const HostPoint origin = d.ClientToScreen(HostPoint{0, 0});
        const std::string at = std::to_string((button.left + button.right) / 2 - origin.x) + " " +
                               std::to_string((button.top + button.bottom) / 2 - origin.y);
        area = d.GetDlgItem(DlgSendMail::kIdDetailArea)->GetWindowRect().Height();
        tools = std::thread([&, at] {
            found =
                Trim(Shell("timeout 60 xdotool search --sync --onlyvisible --name '^Send by Mail$' "
                           "| head -1"));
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
    EXPECT_EQ(area, 128);
    EXPECT_EQ(heights[1], heights[0] + area);
    EXPECT_EQ(heights[2], heights[0]);
}

}  // namespace
