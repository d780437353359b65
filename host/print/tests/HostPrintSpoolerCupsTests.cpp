// The CUPS spooler against the run's private print server (queues "Test", the default, and
// "alpha", both of testing/cups/fixture.ppd), each answer read beside what the CUPS tools
// (lpstat, lpoptions, ipptool) say about the same queue, and the jobs written to a PDF file read
// by pdfinfo.
#include "host/print/HostPrintSpoolerCups.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/testing/HostUiTestEnvironment.h"
#include "platform/XpStringT.h"
#include "testing/OrvCupsServer.h"
#include "testing/OrvShell.h"
#include "testing/OrvShellTools.h"
#include "testing/OrvTempFolder.h"

namespace {

std::string Utf8(const std::u16string& text) {
    return XpStringT(XpStringT::View(text)).ToMultiByte().GetCStr();
}

// The PPD's sizes in points at Qt's 1200 dpi: 1200 / 72 pixels a point.
int Pixels(double points) {
    // Adding 0.5 before the cast rounds to the nearest pixel, which holds for the non-negative
    // sizes used here: 595 points are 9916.67 pixels and give 9917, 842 points are 14033.33 and
    // give 14033.
    return static_cast<int>(points * 1200.0 / 72.0 + 0.5);
}

}  // namespace

class HostPrintSpoolerCupsTest : public HostUiTest {
  protected:
    void SetUp() override {
        HostUiTest::SetUp();
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
        // missing server.
        ASSERT_TRUE(OrvUseCupsServer());
    }

    // The default record of "Test" with a paper size of the queue, by its PPD name.
    HostPrintDevMode RecordWithPaper(uint16_t paperId, int16_t orientation) {
        HostPrintDevMode devMode;
        // EXPECT instead of ASSERT, because ASSERT returns without a value and so works only in
        // void functions. After a failure the caller still gets a record with the paper and
        // orientation set below.
        EXPECT_TRUE(spooler.GetDefaultDevMode(u"Test", devMode));
        devMode.paperSize = paperId;
        devMode.orientation = orientation;
        return devMode;
    }

    // One spooler per test, constructed with the fixture and therefore before SetUp calls
    // OrvUseCupsServer.
    HostPrintSpoolerCups spooler;
};

TEST_F(HostPrintSpoolerCupsTest, NamesTheQueuesAndTheDefaultAsLpstat) {
    std::vector<std::string> names;
    for (const std::u16string& name : spooler.EnumPrinterNames()) {
        names.push_back(Utf8(name));
    }
    std::vector<std::string> listed = OrvLines(OrvRunTool("lpstat -e"));
    // Both lists are sorted because only the set of names is compared. The sort goes by bytes, so
    // the capital of "Test" puts it before "alpha" in the expected list below.
    std::sort(names.begin(), names.end());
    std::sort(listed.begin(), listed.end());
    EXPECT_EQ(names, listed);
    // The fixed names keep the comparison above from passing when both lists are empty.
    EXPECT_EQ(names, (std::vector<std::string>{"Test", "alpha"}));
    EXPECT_EQ("system default destination: " + Utf8(spooler.GetDefaultPrinterName()),
              OrvRunTool("lpstat -d"));
}

TEST_F(HostPrintSpoolerCupsTest, OpensOnlyKnownQueuesAndGivesTheirDeviceUri) {
    EXPECT_TRUE(spooler.OpenPrinter(u"Test"));
    EXPECT_FALSE(spooler.OpenPrinter(u"Gone"));
    // An empty name has to be refused, not taken to mean the default queue.
    EXPECT_FALSE(spooler.OpenPrinter(u""));
    EXPECT_EQ("device for Test: " + Utf8(spooler.GetPortName(u"Test")),
              OrvRunTool("lpstat -v Test"));
    EXPECT_TRUE(spooler.GetPortName(u"Gone").empty());
    HostPrintDevMode devMode;
    EXPECT_FALSE(spooler.GetDefaultDevMode(u"Gone", devMode));
}

TEST_F(HostPrintSpoolerCupsTest, ListsThePaperSizesOfThePpdWithWindowsNumbers) {
    HostPrintDevMode devMode;
    ASSERT_TRUE(spooler.GetDefaultDevMode(u"Test", devMode));
    std::vector<HostPrintPaper> papers;
    ASSERT_TRUE(spooler.GetPapers(u"Test", devMode, papers));
    // "PageSize/Media Size: *Letter A4 A5 4x6"
    const std::string listed = OrvRunTool("lpoptions -p Test -l | grep '^PageSize/'");
    // Splits the choices after the colon. Each piece starts at the space before its word, so the
    // first is " *Letter"; erasing leading spaces and the star that marks the default leaves
    // "Letter". A piece of nothing but those characters becomes empty and is skipped. The last
    // word has no space after it and runs to the end of the text.
    const std::vector<std::string> words = [&] {
        std::vector<std::string> out;
        size_t at = listed.find(':') + 1;
        while (at < listed.size()) {
            const size_t space = listed.find(' ', at + 1);
            std::string word = listed.substr(at, space == std::string::npos ? space : space - at);
            word.erase(0, word.find_first_not_of(" *"));
            if (!word.empty()) {
                out.push_back(word);
            }
            at = space == std::string::npos ? listed.size() : space;
        }
        return out;
    }();
    ASSERT_EQ(words, (std::vector<std::string>{"Letter", "A4", "A5", "4x6"}));
    ASSERT_EQ(papers.size(), words.size());
    // Looks a paper up by the name shown to the user, which differs from the PPD's keyword: "US
    // Letter" for "Letter". The -1 for a missing name can't equal a real id, since those are
    // unsigned 16-bit.
    auto idOf = [&](const std::u16string& name) -> int {
        for (const HostPrintPaper& paper : papers) {
            if (paper.name == name) {
                return paper.id;
            }
        }
        return -1;
    };
    EXPECT_EQ(idOf(u"US Letter"), 1);
    EXPECT_EQ(idOf(u"A4"), 9);
    EXPECT_EQ(idOf(u"A5"), 11);
    // Windows has no number of its own for this size, so it must get one from 256 up, where the
    // numbers for custom sizes begin.
    EXPECT_GE(idOf(u"4 x 6 in"), 256);
    // The queue's default size, portrait, one copy.
    EXPECT_EQ(devMode.paperSize, 1);
    EXPECT_EQ(devMode.orientation, kHostPrintPortrait);
    EXPECT_EQ(devMode.copies, 1);
}

TEST_F(HostPrintSpoolerCupsTest, PageGeometryIsThePpdsPaperAndImageableAreaAt1200Dpi) {
    // The expected rectangles are measured from the top left, while the PPD measures from the
    // lower left, so top and bottom are subtracted from the height. A5 has unequal margins, 595 -
    // 583 = 12 points above and 24 below, so a swapped top and bottom would show there.
    struct Case {
        uint16_t paper;
        int16_t orientation;
        HostPrintPageGeometry expected;
    };
    // A4: *PaperDimension "595 842", *ImageableArea "18 36 577 806" (from the lower left);
    // landscape turns the sheet a quarter to the left (*LandscapeOrientation: Plus90).
    const Case cases[] = {
        {9,
         kHostPrintPortrait,
         {Pixels(595),
          Pixels(842),
          {Pixels(18), Pixels(842 - 806), Pixels(577), Pixels(842 - 36)}}},
        {9,
         kHostPrintLandscape,
         {Pixels(842), Pixels(595), {Pixels(36), Pixels(18), Pixels(806), Pixels(577)}}},
        {11,
         kHostPrintPortrait,
         {Pixels(420),
          Pixels(595),
          {Pixels(12), Pixels(595 - 583), Pixels(408), Pixels(595 - 24)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "paper " << c.paper << " orientation " << c.orientation);
        HostPrintPageGeometry geometry;
        ASSERT_TRUE(
            spooler.GetPageGeometry(u"Test", RecordWithPaper(c.paper, c.orientation), geometry));
        // One pixel of tolerance allows for a different rounding of sizes that are no whole number
        // of pixels.
        EXPECT_NEAR(geometry.physicalWidth, c.expected.physicalWidth, 1);
        EXPECT_NEAR(geometry.physicalHeight, c.expected.physicalHeight, 1);
        EXPECT_NEAR(geometry.printable.left, c.expected.printable.left, 1);
        EXPECT_NEAR(geometry.printable.top, c.expected.printable.top, 1);
        EXPECT_NEAR(geometry.printable.right, c.expected.printable.right, 1);
        EXPECT_NEAR(geometry.printable.bottom, c.expected.printable.bottom, 1);
    }
    // A4's printable area starts 18 by 36 points in.
    HostPrintPageGeometry a4;
    ASSERT_TRUE(spooler.GetPageGeometry(u"Test", RecordWithPaper(9, kHostPrintPortrait), a4));
    // Written as plain numbers, independent of Pixels: 18 * 1200 / 72 = 300 and 36 * 1200 / 72 =
    // 600.
    EXPECT_NEAR(a4.printable.left, 300, 1);
    EXPECT_NEAR(a4.printable.top, 600, 1);
}

TEST_F(HostPrintSpoolerCupsTest, MediaTypesAreTheQueuesMediaTypeSupportedWithItsDefault) {
    const std::string attributes =
        OrvRunTool("ipptool -tv ipp://" + OrvCupsServerAddress() +
                   "/printers/Test get-printer-attributes.test | grep 'media-type-supported'");
    EXPECT_NE(attributes.find("= stationery,photographic-glossy"), std::string::npos) << attributes;
    HostPrintDevMode devMode;
    ASSERT_TRUE(spooler.GetDefaultDevMode(u"Test", devMode));
    std::vector<HostPrintMediaType> types;
    ASSERT_TRUE(spooler.GetMediaTypes(u"Test", devMode, types));
    const std::vector<std::string> keywords = {"stationery", "photographic-glossy"};
    ASSERT_EQ(types.size(), keywords.size());
    for (size_t i = 0; i < keywords.size(); ++i) {
        SCOPED_TRACE(keywords[i]);
        // The ids follow the order of the server's list, starting at 256: "stationery" is 256 and
        // "photographic-glossy" 257.
        EXPECT_EQ(types[i].id, 256u + i);
        // CUPS names a type in the user's language: as its keyword in the C locale, else as
        // its English catalog says.
        const std::string english = OrvRunTool(
            "grep -A1 '^msgid \"media-type." + keywords[i] +
            "\"' /usr/share/cups/locale/en/cups_en.po | sed -n 's/^msgstr \"\\(.*\\)\"$/\\1/p'");
        // Needed beside the next check: when the catalog has no entry, `english` is empty and an
        // empty name would match it.
        EXPECT_FALSE(types[i].name.empty());
        EXPECT_THAT(Utf8(types[i].name), testing::AnyOf(keywords[i], english));
    }
    // The server names no default type for a queue of a PPD: the first, "stationery"
    // (*DefaultMediaType: Plain).
    EXPECT_EQ(devMode.mediaType, 256u);
}

TEST_F(HostPrintSpoolerCupsTest, TheProfileInTheDataFolderTurnsSystemMatchingOn) {
    HostPrintDevMode devMode;
    ASSERT_TRUE(spooler.GetDefaultDevMode(u"alpha", devMode));
    // Holds only while the data folder has no profile for "alpha", which is why the test removes
    // its copy at the end.
    EXPECT_EQ(devMode.icmMethod, kHostPrintIcmNone);
    EXPECT_TRUE(spooler.GetIcmProfile(u"alpha", devMode).empty());

    const std::string folder = std::string(getenv("XDG_DATA_HOME")) + "/icc";
    OrvRunTool("mkdir -p " + OrvShellQuote(folder));
    // The file carries the queue's name, which is how the spooler is expected to find it.
    const std::string profile = folder + "/alpha.icc";
    OrvRunTool("cp /usr/share/color/icc/colord/sRGB.icc " + OrvShellQuote(profile));
    // The record has to be fetched again, since the matching method is set when the default record
    // is read.
    ASSERT_TRUE(spooler.GetDefaultDevMode(u"alpha", devMode));
    EXPECT_EQ(devMode.icmMethod, kHostPrintIcmSystem);
    EXPECT_EQ(Utf8(spooler.GetIcmProfile(u"alpha", devMode)), profile);
    OrvRunTool("rm -f " + OrvShellQuote(profile));
}

TEST_F(HostPrintSpoolerCupsTest, NoDriverNamesAnExtension) {
    EXPECT_TRUE(spooler.GetDriverExtensionPath(u"Test").empty());
}

TEST_F(HostPrintSpoolerCupsTest, AJobWithAnOutputFileWritesItsPagesThereOrNothingWhenAborted) {
    OrvTempFolder folder("orv-print-file");
    const std::string written = folder.Path("written.pdf");
    const std::string aborted = folder.Path("aborted.pdf");
    const HostPrintDevMode devMode = RecordWithPaper(9, kHostPrintLandscape);
    {
        // The block destroys the job before pdfinfo reads the file.
        std::unique_ptr<IHostPrintJob> job = spooler.BeginJob(
            u"Test", devMode, u"two pages", XpStringT(XpFromUtf8(written)).GetView());
        ASSERT_NE(job, nullptr);
        for (int page = 0; page < 2; ++page) {
            HostCanvas* canvas = job->StartPage();
            ASSERT_NE(canvas, nullptr);
            canvas->FillRect(XpRect(0, 0, 1200, 600), 0x000000FF);
            EXPECT_TRUE(job->EndPage());
        }
        EXPECT_TRUE(job->EndDoc());
    }
    // Gives the value of one pdfinfo line: the label, its colon and the padding spaces are cut
    // off, and other lines are not printed.
    auto field = [](const std::string& pdf, const std::string& name) {
        return OrvRunTool("pdfinfo " + OrvShellQuote(pdf) + " | sed -n 's/^" + name + ": *//p'");
    };
    EXPECT_EQ(field(written, "Pages"), "2");
    EXPECT_EQ(field(written, "Title"), "two pages");
    // The landscape record shows as A4's 595 x 842 points with the sides exchanged.
    EXPECT_EQ(field(written, "Page size"), "842 x 595 pts (A4)");
    {
        std::unique_ptr<IHostPrintJob> job = spooler.BeginJob(
            u"Test", devMode, u"dropped", XpStringT(XpFromUtf8(aborted)).GetView());
        ASSERT_NE(job, nullptr);
        ASSERT_NE(job->StartPage(), nullptr);
        // A whole page is finished before the abort, so the missing file shows that pages already
        // drawn are dropped as well.
        EXPECT_TRUE(job->EndPage());
        job->AbortDoc();
    }
    EXPECT_FALSE(std::filesystem::exists(aborted));
    EXPECT_EQ(spooler.BeginJob(u"nonexistent", devMode, u"none"), nullptr);
}

TEST_F(HostPrintSpoolerCupsTest, TheQueuesDocumentFormatsAreThoseItTakesUnchanged) {
    EXPECT_TRUE(spooler.SupportsDocumentFormat(u"Test", "image/jpeg"));
    EXPECT_TRUE(spooler.SupportsDocumentFormat(u"Test", "application/pdf"));
    // A type the queue doesn't know must be refused, so a spooler that says yes to everything
    // fails here. The next line asks for a type that "Test" takes, so only the unknown queue can
    // make the answer false.
    EXPECT_FALSE(spooler.SupportsDocumentFormat(u"Test", "image/x-unknown-kind"));
    EXPECT_FALSE(spooler.SupportsDocumentFormat(u"nonexistent", "image/jpeg"));
}
