// The printer manager over a spooler that answers from a table: the names in alphabetical
// order without regard to case, read once; the default printer, or the first name when the
// spooler names none; a name in another case, a missing name and a missing default; a printer
// that cannot be opened, asked again later; and the kind of object made for a printer.
#include "output/XpPrinterManager.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/print/testing/HostPrintSpoolerFake.h"
#include "output/XpPrinter.h"

namespace {

HostPrintSpoolerFake::Printer FakePrinter(const char16_t* name) {
    HostPrintSpoolerFake::Printer printer;
    printer.name = name;
    printer.port = u"keep:/tmp/" + printer.name;
    printer.devMode.paperSize = 9;
    printer.papers = {{1, u"US Letter"}, {9, u"A4"}};
    return printer;
}

std::vector<XpStringT> NamesOf(XpPrinterManager& manager) {
    std::vector<XpStringT> names;
    manager.GetPrinterNames(names);
    return names;
}

}  // namespace

TEST(XpPrinterManagerTest, ListsTheNamesAlphabeticallyWithoutCaseAndReadsThemOnce) {
    HostPrintSpoolerFake spooler;
    spooler.printers = {FakePrinter(u"zeta"), FakePrinter(u"Alpha"), FakePrinter(u"beta")};
    XpPrinterManager manager(spooler);
    EXPECT_EQ(spooler.enumerations, 0);
    EXPECT_EQ(NamesOf(manager), (std::vector<XpStringT>{u"Alpha", u"beta", u"zeta"}));
    EXPECT_EQ(manager.CountPrinters(), 3);
    // A printer installed later is seen at the next start.
    spooler.printers.push_back(FakePrinter(u"gamma"));
    EXPECT_EQ(manager.CountPrinters(), 3);
    EXPECT_EQ(spooler.enumerations, 1);
}

TEST(XpPrinterManagerTest, TheDefaultIsTheSpoolersElseTheFirstName) {
    HostPrintSpoolerFake spooler;
    spooler.printers = {FakePrinter(u"zeta"), FakePrinter(u"Alpha")};
    XpPrinterManager manager(spooler);
    EXPECT_EQ(manager.GetDefaultPrinterName(), XpStringT(u"Alpha"));
    spooler.defaultPrinter = u"zeta";
    EXPECT_EQ(manager.GetDefaultPrinterName(), XpStringT(u"zeta"));

    HostPrintSpoolerFake none;
    XpPrinterManager empty(none);
    EXPECT_TRUE(empty.GetDefaultPrinterName().IsEmpty());
    EXPECT_EQ(empty.CountPrinters(), 0);
    EXPECT_EQ(empty.FindPrinter(u"anything"), nullptr);
}

TEST(XpPrinterManagerTest, FindsByNameWithoutCaseAndFallsBackToTheDefault) {
    HostPrintSpoolerFake spooler;
    spooler.printers = {FakePrinter(u"Test"), FakePrinter(u"alpha")};
    spooler.defaultPrinter = u"Test";
    XpPrinterManager manager(spooler);
    XpPrinter* test = manager.FindPrinter(u"TEST");
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->GetName(), XpStringT(u"Test"));
    EXPECT_TRUE(test->IsOpen());
    // One object a name, kept.
    EXPECT_EQ(manager.FindPrinter(u"test"), test);
    EXPECT_EQ(manager.FindPrinter(u"Gone"), test);
    manager.SetCurrentPrinterName(u"alpha");
    EXPECT_EQ(manager.GetCurrentPrinterName(), XpStringT(u"alpha"));
    ASSERT_NE(manager.GetCurrentPrinter(), nullptr);
    EXPECT_EQ(manager.GetCurrentPrinter()->GetName(), XpStringT(u"alpha"));

    // A default that is not installed under its own name gives nothing.
    spooler.defaultPrinter = u"Gone";
    EXPECT_EQ(manager.FindPrinter(u"Gone"), nullptr);
}

TEST(XpPrinterManagerTest, APrinterThatCannotBeOpenedIsAskedForAgainNextTime) {
    HostPrintSpoolerFake spooler;
    spooler.printers = {FakePrinter(u"Test")};
    spooler.printers[0].opens = false;
    XpPrinterManager manager(spooler);
    EXPECT_EQ(manager.FindPrinter(u"Test"), nullptr);
    // The maker's kind first, then a plain printer.
    EXPECT_EQ(spooler.opened[u"Test"], 2);
    spooler.printers[0].opens = true;
    XpPrinter* printer = manager.FindPrinter(u"Test");
    ASSERT_NE(printer, nullptr);
    EXPECT_FALSE(printer->HasDriverExtension());
    EXPECT_EQ(manager.FindPrinter(u"Test"), printer);
}

TEST(XpPrinterManagerTest, APlainPrinterKeepsTheSpoolersAnswersAndItsOwnSettings) {
    HostPrintSpoolerFake spooler;
    HostPrintSpoolerFake::Printer fake = FakePrinter(u"Test");
    fake.mediaTypes = {{256, u"Plain Paper"}, {257, u"Glossy"}};
    fake.devMode.mediaType = 257;
    fake.geometry = {4960, 7016, {100, 200, 4860, 6816}};
    fake.papers.push_back({300, std::u16string(70, u'x')});
    spooler.printers = {fake};
    XpPrinterManager manager(spooler);
    std::unique_ptr<XpPrinter> printer = manager.CreatePrinter(u"Test");
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->GetPortName(), XpStringT(u"keep:/tmp/Test"));
    EXPECT_EQ(printer->GetPaperName(), XpStringT(u"A4"));
    EXPECT_EQ(printer->GetMediaTypeName(), XpStringT(u"Glossy"));
    std::vector<XpPrinterPaper> papers;
    printer->GetPaperList(papers);
    ASSERT_EQ(papers.size(), 3u);
    // A name ends at the 64th character.
    EXPECT_EQ(papers[2].name.GetLength(), 64);
    int32_t width = 0;
    int32_t height = 0;
    printer->GetPhysicalPageSize(width, height);
    EXPECT_EQ(width, 4960);
    EXPECT_EQ(height, 7016);
    XpRect printable;
    printer->GetPrintableRect(printable);
    EXPECT_EQ(printable, XpRect(100, 200, 4860, 6816));
    // The setters change the printer's record, never the spooler's defaults.
    printer->SetPaperSize(1);
    EXPECT_EQ(printer->GetPaperSize(), 9);
    printer->SetOrientation(7);
    EXPECT_EQ(printer->GetOrientation(), 2);
    printer->SetCopies(3);
    EXPECT_EQ(printer->GetCopies(), 3);
    EXPECT_EQ(spooler.printers[0].devMode.copies, 1);
    EXPECT_FALSE(printer->SupportsBorderless());
    EXPECT_FALSE(printer->SupportsExifPrint());
}

TEST(XpPrinterManagerTest, WithoutListsOrRecordTheQueriesAnswerNothing) {
    HostPrintSpoolerFake spooler;
    HostPrintSpoolerFake::Printer fake = FakePrinter(u"Test");
    fake.listsPapers = false;
    spooler.printers = {fake};
    XpPrinter printer(spooler, u"Test");
    EXPECT_EQ(printer.GetDevMode(), nullptr);
    EXPECT_EQ(printer.GetCopies(), 0);
    EXPECT_EQ(printer.GetOrientation(), 1);
    EXPECT_EQ(printer.ShowPropertiesDialog(nullptr), -1);
    ASSERT_TRUE(printer.Open());
    std::vector<XpPrinterPaper> papers;
    printer.GetPaperList(papers);
    EXPECT_TRUE(papers.empty());
    EXPECT_TRUE(printer.GetPaperName().IsEmpty());
    EXPECT_TRUE(printer.GetMediaTypeName().IsEmpty());
}
