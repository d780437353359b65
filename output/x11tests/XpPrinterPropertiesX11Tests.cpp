// The printer properties dialog against a real X server and window manager: this program runs
// under Xvfb with openbox, beside the run's private print server. xdotool finds the dialog
// by its name, chooses A5 with the arrow keys in the focused paper list and presses Return, and
// the printer's record then holds A5.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "host/print/HostPrintSpoolerCups.h"
#include "host/print/HostPrinterPropertiesDialog.h"
#include "host/ui/HostDialog.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "host/ui/x11tests/HostX11TestSupport.h"
#include "output/XpPrinter.h"
#include "output/XpPrinterManager.h"
#include "testing/OrvCupsServer.h"

namespace {

using x11test::Shell;
using x11test::Trim;

const bool kUsesWindowSystem = x11test::UseOpenbox();

class XpPrinterPropertiesX11Test : public HostUiTest {};

TEST_F(XpPrinterPropertiesX11Test, KeysInTheShownDialogChooseThePaperSize) {
    ASSERT_TRUE(kUsesWindowSystem);
    ASSERT_TRUE(OrvUseCupsServer());
    HostPrintSpoolerCups spooler;
    XpPrinterManager manager(spooler);
    XpPrinter* printer = manager.FindPrinter(u"Test");
    ASSERT_NE(printer, nullptr);
    ASSERT_EQ(printer->GetPaperSize(), 1);  // US Letter, the first of the list

    HostTestDriver driver;
    std::thread keys;
    std::string found;
    driver.WhenModal(HostPrinterPropertiesDialog::kTemplateId, [&](HostDialog&) {
        keys = std::thread([&] {
            found = Trim(
                Shell("timeout 60 xdotool search --sync --onlyvisible --name '^Test properties$'"));
            if (!found.empty()) {
                Shell("xdotool windowactivate --sync " + found);
                // The paper list has the focus: US Letter, A4, A5.
                Shell("xdotool key --clearmodifiers Down Down Return");
            }
        });
    });
    EXPECT_EQ(printer->ShowPropertiesDialog(nullptr), 1);
    if (keys.joinable()) {
        keys.join();
    }
    EXPECT_FALSE(found.empty()) << "xdotool did not find the dialog";
    EXPECT_EQ(printer->GetPaperSize(), 11);
    EXPECT_EQ(printer->GetPaperName(), XpStringT(u"A5"));
}

}  // namespace
