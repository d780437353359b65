// The send-by-mail dialog against a real X server and window manager: this program runs under
// Xvfb with openbox. xdotool finds the dialog by its name and clicks the details button; the
// window grows by the details' area (xwininfo), and a second click gives the height back.
#include <gtest/gtest.h>

#include <string>

#include "host/ui/HostControls.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "output/gui/DlgSendMail.h"
#include "output/gui/x11tests/DialogToggleX11.h"
#include "testing/FfTestApplication.h"

namespace {

const bool kUsesWindowSystem = x11test::UseOpenbox();

class DlgSendMailX11Test : public HostUiTest {};

TEST_F(DlgSendMailX11Test, ClickingTheDetailsButtonGrowsTheWindowByTheDetailsAndBack) {
    ASSERT_TRUE(kUsesWindowSystem);
    FfTestApplication app;
    ASSERT_TRUE(app.CopyProgramFile("Strings.xml"));
    ASSERT_NE(app.Create(), nullptr);
    DlgSendMail dialog;
    HostTestDriver driver;

    int area = 0;
    x11test::ToggledHeights heights;
    driver.WhenModal(DlgSendMail::kTemplateId, [&](HostDialog& d) {
        // The button's centre in the dialog's client area.
        const HostRect button = d.GetDlgItem(DlgSendMail::kIdDetails)->GetWindowRect();
        const HostPoint origin = d.ClientToScreen(HostPoint{0, 0});
        area = d.GetDlgItem(DlgSendMail::kIdDetailArea)->GetWindowRect().Height();
        heights = x11test::ClickToggleTwice(driver, "Send by Mail",
                                            {(button.left + button.right) / 2 - origin.x,
                                             (button.top + button.bottom) / 2 - origin.y},
                                            area);
        d.EndDialog(HostDialogId::kCancel);
    });
    (void)dialog.DoModal();
    ASSERT_FALSE(heights.window.empty()) << "xdotool did not find the dialog";
    ASSERT_GT(heights.before, 0);
    EXPECT_EQ(area, 128);
    EXPECT_EQ(heights.grown, heights.before + area);
    EXPECT_EQ(heights.back, heights.before);
}

}  // namespace
