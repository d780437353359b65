// The export dialog against a real X server and window manager: this program runs under
// Xvfb with openbox. xdotool finds the dialog by its name and clicks the resize box; the
// window grows by the resize options' area (xwininfo), and a second click gives the height back.
#include <gtest/gtest.h>

#include <string>

#include "host/ui/HostControls.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "output/gui/DlgExportDCF.h"
#include "output/gui/FfDCFExporter.h"
#include "output/gui/x11tests/DialogToggleX11.h"
#include "platform/tests/XpFakeMachine.h"
#include "testing/FfTestApplication.h"

namespace {

const bool kUsesWindowSystem = x11test::UseOpenbox();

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

    // The resize options' area: the template's two heights.
    constexpr int kArea = 190 - 136;
    x11test::ToggledHeights heights;
    driver.WhenModal(DlgExportDCF::kTemplateId, [&](HostDialog& d) {
        // The box's centre in the dialog's client area.
        const HostRect box = d.GetDlgItem(DlgExportDCF::kIdResize)->GetWindowRect();
        const HostPoint origin = d.ClientToScreen(HostPoint{0, 0});
        heights = x11test::ClickToggleTwice(
            driver, "Export to Memory Card",
            {box.left - origin.x + 8, (box.top + box.bottom) / 2 - origin.y}, kArea);
        d.EndDialog(HostDialogId::kCancel);
    });
    (void)dialog.DoModal();
    ASSERT_FALSE(heights.window.empty()) << "xdotool did not find the dialog";
    ASSERT_GT(heights.before, 0);
    EXPECT_EQ(heights.grown, heights.before + kArea);
    EXPECT_EQ(heights.back, heights.before);
}

}  // namespace
