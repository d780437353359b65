// The spooler without a server: its one printer "PDF" on A4 or Letter without margins at
// 1200 dpi, whose jobs land in the spooler's file (or the job's), read back by pdfinfo, and the
// colour profile that turns system matching on.
#include "host/print/HostPrintSpoolerPdf.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "platform/XpStringT.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"

class HostPrintSpoolerPdfTest : public HostUiTest {};

TEST_F(HostPrintSpoolerPdfTest, JobsLandInTheFileOnTheRecordsPaper) {
    OrvTempFolder folder("orv-pdf-spooler");
    const std::string file = folder.Path("out.pdf");
    HostPrintSpoolerPdf spooler{std::u16string(XpFromUtf8(file).GetView())};
    EXPECT_EQ(spooler.EnumPrinterNames(), std::vector<std::u16string>{u"PDF"});
    EXPECT_TRUE(spooler.OpenPrinter(u"PDF"));
    EXPECT_FALSE(spooler.OpenPrinter(u"Test"));
    HostPrintDevMode devMode;
    ASSERT_TRUE(spooler.GetDefaultDevMode(u"PDF", devMode));
    EXPECT_EQ(devMode.icmMethod, kHostPrintIcmNone);
    const struct {
        uint16_t paper;
        int16_t orientation;
        int32_t width;  // 1200 dpi of Qt's sizes in whole points
        int32_t height;
        const char* size;  // pdfinfo
    } cases[] = {
        {9, kHostPrintPortrait, 9917, 14033, "595 x 842 pts (A4)"},
        {1, kHostPrintLandscape, 13200, 10200, "792 x 612 pts (letter)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        devMode.paperSize = c.paper;
        devMode.orientation = c.orientation;
        HostPrintPageGeometry geometry;
        ASSERT_TRUE(spooler.GetPageGeometry(u"PDF", devMode, geometry));
        EXPECT_EQ(geometry.physicalWidth, c.width);
        EXPECT_EQ(geometry.physicalHeight, c.height);
        EXPECT_EQ(geometry.printable.right, c.width);
        std::unique_ptr<IHostPrintJob> job = spooler.BeginJob(u"PDF", devMode, u"sheet");
        ASSERT_NE(job, nullptr);
        HostCanvas* canvas = job->StartPage();
        ASSERT_NE(canvas, nullptr);
        canvas->FillRect(XpRect(0, 0, 600, 600), 0x000000FF);
        EXPECT_TRUE(job->EndPage());
        EXPECT_TRUE(job->EndDoc());
        EXPECT_EQ(OrvRunTool("pdfinfo " + OrvShellQuote(file) + " | sed -n 's/^Page size: *//p'"),
                  c.size);
    }
    HostPrintSpoolerPdf matched(u"/nonexistent.pdf", u"/profiles/printer.icc");
    ASSERT_TRUE(matched.GetDefaultDevMode(u"PDF", devMode));
    EXPECT_EQ(devMode.icmMethod, kHostPrintIcmSystem);
    EXPECT_EQ(matched.GetIcmProfile(u"PDF", devMode), u"/profiles/printer.icc");
}
