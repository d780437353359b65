// The printer manager and its printers over the CUPS spooler and the run's private print server
// (queues "Test", the default, and "alpha" of testing/cups/fixture.ppd), read beside lpstat and
// lpoptions; the printer's properties dialog answered offscreen as a user would.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/print/HostPrintSpoolerCups.h"
#include "host/print/HostPrinterPropertiesDialog.h"
#include "host/ui/HostControls.h"
#include "host/ui/testing/HostTestDriver.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "output/XpPrinter.h"
#include "output/XpPrinterManager.h"
#include "testing/OrvCupsServer.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvStringPrinters.h"

namespace {

// Checks what the printer manager and its printers report against the CUPS command line tools and
// the figures of the PPD. The fixture joins a spooler and a manager and switches to the private
// server before each test body; a test then gets its printer from the manager and queries it.
// Names and the port are compared with tool output, while page geometry is compared with PPD
// points converted to pixels. The dialog test queues an answer before opening the modal dialog,
// then reads the choices back through the printer's getters.
std::string CupsUtf8(const XpStringT& text) {
    return text.ToMultiByte().GetCStr();
}

// Points of the PPD at Qt's 1200 dpi.
int CupsPixels(double points) {
    return static_cast<int>(points * 1200.0 / 72.0 + 0.5);
}

// Chooses in the properties dialog as a user: a paper size by its name, the orientation, the
// copies; then OK (true) or Cancel.
void ChooseInProperties(HostDialog& dialog, const std::u16string& paper, bool landscape,
                        const std::u16string& copies, bool confirm) {
    auto* papers =
        dynamic_cast<HostComboBox*>(dialog.GetDlgItem(HostPrinterPropertiesDialog::kIdPaperSize));
    ASSERT_NE(papers, nullptr);
    // A paper name that is not in the list leaves the selection as it was, without a failure here;
    // the caller's paper size check has to reveal it.
    for (int i = 0; i < papers->GetCount(); ++i) {
        if (papers->GetItemText(i) == paper) {
            papers->SetCurSel(i);
        }
    }
    auto* orientation = dynamic_cast<HostButton*>(
        dialog.GetDlgItem(landscape ? HostPrinterPropertiesDialog::kIdLandscape
                                    : HostPrinterPropertiesDialog::kIdPortrait));
    ASSERT_NE(orientation, nullptr);
    orientation->Click();
    dialog.SetItemText(HostPrinterPropertiesDialog::kIdCopies, copies);
    // Ids 1 and 2 are OK and Cancel, and ShowPropertiesDialog returns the same numbers to the
    // tests below.
    auto* button = dynamic_cast<HostButton*>(dialog.GetDlgItem(confirm ? 1 : 2));
    ASSERT_NE(button, nullptr);
    button->Click();
}

}  // namespace

class XpPrinterCupsTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without the
        // private server.
        ASSERT_TRUE(OrvUseCupsServer());
    }

    // Declared before the manager, whose initializer uses it. Both are constructed before SetUp
    // runs, thus before the switch to the private server.
    HostPrintSpoolerCups spooler;
    XpPrinterManager manager{spooler};
};

TEST_F(XpPrinterCupsTest, NamesDefaultAndPortAreThoseOfLpstat) {
    std::vector<XpStringT> names;
    manager.GetPrinterNames(names);
    std::vector<std::string> listed = OrvLines(OrvRunTool("lpstat -e"));
    // The manager's order ignores case: "alpha" precedes "Test", whereas a plain byte sort would
    // put the capital T first.
    std::sort(listed.begin(), listed.end(), [](const std::string& a, const std::string& b) {
        return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    std::vector<std::string> got;
    for (const XpStringT& name : names) {
        got.push_back(CupsUtf8(name));
    }
    EXPECT_EQ(got, listed);
    // Pins the names themselves, so that two empty lists cannot pass as equal.
    EXPECT_EQ(got, (std::vector<std::string>{"alpha", "Test"}));
    EXPECT_EQ("system default destination: " + CupsUtf8(manager.GetDefaultPrinterName()),
              OrvRunTool("lpstat -d"));

    // The lookup ignores case, yet the printer keeps the queue's own spelling.
    XpPrinter* test = manager.FindPrinter(u"TEST");
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->GetName(), XpStringT(u"Test"));
    EXPECT_FALSE(test->HasDriverExtension());
    // An unknown name yields the very same Test object, the default queue's, rather than null.
    EXPECT_EQ(manager.FindPrinter(u"Gone"), test);
    EXPECT_EQ("device for Test: " + CupsUtf8(test->GetPortName()), OrvRunTool("lpstat -v Test"));
}

TEST_F(XpPrinterCupsTest, PapersAndMediaTypesAreTheQueuesOwn) {
    XpPrinter* test = manager.FindPrinter(u"Test");
    ASSERT_NE(test, nullptr);
    std::vector<XpPrinterPaper> papers;
    test->GetPaperList(papers);
    // "PageSize/Media Size: *Letter A4 A5 4x6": the choices after the colon.
    const std::string sizes = OrvRunTool("lpoptions -p Test -l | sed -n 's/^PageSize[^:]*: //p'");
    // Puts each choice on a line of its own to count them: "*Letter A4 A5 4x6" becomes four lines.
    EXPECT_EQ(papers.size(), OrvLines(OrvRunTool("echo " + sizes + " | tr ' ' '\\n'")).size());
    std::vector<uint16_t> ids;
    for (const XpPrinterPaper& paper : papers) {
        ids.push_back(paper.id);
    }
    // Must be fatal, since the checks below index up to ids[3].
    ASSERT_EQ(ids.size(), 4u);
    EXPECT_EQ(std::vector<uint16_t>(ids.begin(), ids.begin() + 3),
              (std::vector<uint16_t>{1, 9, 11}));
    // The 4x6 size is held only to a lower bound, not to an exact id as the three before it.
    EXPECT_GE(ids[3], 256);
    // The asterisk of lpoptions marks Letter as the queue's default, hence id 1.
    EXPECT_EQ(test->GetPaperSize(), 1);
    EXPECT_EQ(test->GetPaperName(), XpStringT(u"US Letter"));

    std::vector<XpPrinterMediaType> types;
    test->GetMediaTypeList(types);
    ASSERT_EQ(types.size(), 2u);
    EXPECT_EQ(test->GetMediaTypeName(), types[0].name);
}

TEST_F(XpPrinterCupsTest, ThePropertiesDialogWritesTheChoicesIntoThePrintersRecord) {
    XpPrinter* test = manager.FindPrinter(u"Test");
    ASSERT_NE(test, nullptr);
    HostTestDriver driver;
    // The answer has to be queued first, because ShowPropertiesDialog does not return until the
    // dialog is closed.
    driver.WhenModal(HostPrinterPropertiesDialog::kTemplateId, [](HostDialog& dialog) {
        ChooseInProperties(dialog, u"A5", true, u"2", true);
    });
    EXPECT_EQ(test->ShowPropertiesDialog(nullptr), 1);
    EXPECT_EQ(test->GetPaperSize(), 11);
    EXPECT_EQ(test->GetOrientation(), 2);
    EXPECT_EQ(test->GetCopies(), 2);
    // A5 turned: *PaperDimension "420 595".
    int32_t width = 0;
    int32_t height = 0;
    test->GetPhysicalPageSize(width, height);
    EXPECT_NEAR(width, CupsPixels(595), 1);
    EXPECT_NEAR(height, CupsPixels(420), 1);

    // Paper, orientation and copies all differ from the accepted ones, so a cancelled choice that
    // reached the record would show in the checks below.
    driver.WhenModal(HostPrinterPropertiesDialog::kTemplateId, [](HostDialog& dialog) {
        ChooseInProperties(dialog, u"A4", false, u"5", false);
    });
    EXPECT_EQ(test->ShowPropertiesDialog(nullptr), 2);
    EXPECT_EQ(test->GetPaperSize(), 11);
    EXPECT_EQ(test->GetOrientation(), 2);
    EXPECT_EQ(test->GetCopies(), 2);
    // Zero proves that both dialogs really opened and used up their answers.
    EXPECT_EQ(driver.PendingModalAnswers(), 0u);

    // A printer that is not open shows nothing.
    XpPrinter closed(spooler, u"Test");
    EXPECT_EQ(closed.ShowPropertiesDialog(nullptr), -1);
}

TEST_F(XpPrinterCupsTest, GeometryOfA4IsThePpdsInBothOrientations) {
    XpPrinter* test = manager.FindPrinter(u"Test");
    ASSERT_NE(test, nullptr);
    // Written straight into the record, because SetPaperSize has no effect on a printer without a
    // driver extension; the geometry getters must pick it up from there.
    test->GetDevMode()->paperSize = 9;
    // *PaperDimension A4 "595 842", *ImageableArea A4 "18 36 577 806".
    const struct {
        int orientation;
        int width, height;
        // PPD areas count from the bottom left, but A4's margins are symmetric: 842 - 806 = 36 at
        // the top and 36 at the bottom, 595 - 577 = 18 at either side. Flipping the vertical axis
        // thus changes nothing, and turning the page just swaps the pairs, whichever way it is
        // turned.
        XpRect printable;
    } cases[] = {
        {1, CupsPixels(595), CupsPixels(842),
         XpRect(CupsPixels(18), CupsPixels(36), CupsPixels(577), CupsPixels(806))},
        {2, CupsPixels(842), CupsPixels(595),
         XpRect(CupsPixels(36), CupsPixels(18), CupsPixels(806), CupsPixels(577))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        // Both cases use one printer, so the second also shows that the geometry follows a change
        // of orientation.
        test->SetOrientation(c.orientation);
        int32_t width = 0;
        int32_t height = 0;
        test->GetPhysicalPageSize(width, height);
        EXPECT_NEAR(width, c.width, 1);
        EXPECT_NEAR(height, c.height, 1);
        XpRect printable;
        test->GetPrintableRect(printable);
        EXPECT_NEAR(printable.left, c.printable.left, 1);
        EXPECT_NEAR(printable.top, c.printable.top, 1);
        EXPECT_NEAR(printable.right, c.printable.right, 1);
        EXPECT_NEAR(printable.bottom, c.printable.bottom, 1);
    }
}

TEST_F(XpPrinterCupsTest, AProfileNamedAfterThePrinterTurnsOnSystemColourMatching) {
    const std::string folder = std::string(std::getenv("XDG_DATA_HOME")) + "/icc";
    const std::string profile = folder + "/Test.icc";
    // The profile has to be in place before the printer is looked up and asked; its file name is
    // the queue's name plus ".icc".
    OrvRunTool("mkdir -p " + OrvShellQuote(folder) +
               " && cp /usr/share/color/icc/colord/sRGB.icc " + OrvShellQuote(profile));
    XpPrinter* test = manager.FindPrinter(u"Test");
    ASSERT_NE(test, nullptr);
    EXPECT_TRUE(test->IsSystemIcm());
    EXPECT_EQ(CupsUtf8(test->GetIcmProfile()), profile);
    // Removed so that a later test using the same data folder does not find colour matching turned
    // on for Test.
    OrvRunTool("rm -f " + OrvShellQuote(profile));
}
