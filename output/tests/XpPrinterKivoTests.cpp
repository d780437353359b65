// The maker's printers through a spooler that answers from a table and a driver extension of
// the tests (OrvFakePrinterExtension*.so in the program folder, whose paper ids are the
// program's + 1000): the special paper ids of each printer family, borderless and EXIF
// printing in the settings record, the printers that stay plain (an extension without one of
// the 25 entry points, or one outside the program folder), and which pictures may be printed
// with their EXIF data (JPEGs made by ImageMagick, their EXIF version set by exiftool).
#include "output/XpPrinterKivo.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/print/testing/HostPrintSpoolerFake.h"
#include "output/XpPrinterManager.h"
#include "testing/OrvShell.h"
#include "testing/OrvStringPrinters.h"
#include "testing/OrvTempFolder.h"

namespace {

std::string ExtensionPath(const char* variant) {
    return std::string(std::getenv("ORV_PROGRAM_DIR")) + "/OrvFakePrinterExtension" + variant +
           ".so";
}

// The extension of the tests, held loaded so that the printer type set here is the one the
// printer's load of the same file sees.
class FakeExtension {
  public:
    explicit FakeExtension(int16_t printerType)
        : module_(::dlopen(ExtensionPath("Full").c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (module_ != nullptr) {
            auto setType = reinterpret_cast<void (*)(int16_t)>(
                ::dlsym(module_, "OrvFakeExtensionSetPrinterType"));
            if (setType != nullptr) {
                setType(printerType);
            }
        }
    }
    ~FakeExtension() {
        if (module_ != nullptr) {
            ::dlclose(module_);
        }
    }
    bool Loaded() const { return module_ != nullptr; }

  private:
    void* module_;
};

// A printer of the maker with A4, the special sizes as the driver numbers them (program id
// + 1000) and a record whose private tail holds the driver's paper size A4.
HostPrintSpoolerFake::Printer MakersPrinter(const std::string& extensionPath) {
    HostPrintSpoolerFake::Printer printer;
    printer.name = u"Kivo";
    printer.extensionPath = extensionPath;
    printer.devMode.paperSize = 9;
    printer.devMode.driverPrivate = {9, 0, 0, 0, 0, 0, 0, 0};
    printer.papers = {{9, u"A4"}, {1125, u"L"}, {1127, u"2L"}, {1300, u"Card"}, {1301, u"Wide"}};
    return printer;
}

// The maker's printer of a spooler table, its extension at `path` and the test extension
// loaded with the printer type `type`.
struct MakersSetup {
    explicit MakersSetup(int16_t type, const std::string& path = ExtensionPath("Full"))
        : extension(type) {
        spooler.printers = {MakersPrinter(path)};
    }
    XpPrinter* Printer() { return manager.FindPrinter(u"Kivo"); }

    FakeExtension extension;
    HostPrintSpoolerFake spooler;
    XpPrinterManager manager{spooler};
};

std::vector<uint16_t> PaperIds(const XpPrinter& printer) {
    std::vector<XpPrinterPaper> papers;
    printer.GetPaperList(papers);
    std::vector<uint16_t> ids;
    for (const XpPrinterPaper& paper : papers) {
        ids.push_back(paper.id);
    }
    return ids;
}

// The driver's paper size in the record's private tail.
int16_t DriverPaperSize(const XpPrinter& printer) {
    const std::vector<uint8_t>& tail = printer.GetDevMode()->driverPrivate;
    return static_cast<int16_t>(tail[0] | (tail[1] << 8));
}

}  // namespace

TEST(XpPrinterKivoTest, EachFamilyTranslatesItsSpecialPaperIds) {
    struct Case {
        int16_t type;
        std::vector<uint16_t> listed;  // the paper list as the program sees it
        uint16_t set;                  // a program id set...
        int16_t driverGets;            // ...reaches the driver as
        uint16_t reported;             // ...and is reported back as
    };
    const Case cases[] = {
        // 125 to 128 of the 0x01 family are the driver's own ids both ways.
        {0x105, {9, 125, 127, 1300, 1301}, 127, 1127, 127},
        // Type 0x200 translates 300 on the way to the driver.
        {0x200, {9, 1125, 1127, 300, 301}, 300, 1300, 300},
        // Type 0x201 passes 300 untranslated, and 300 is reported back as itself.
        {0x201, {9, 1125, 1127, 300, 301}, 300, 300, 300},
        {0x201, {9, 1125, 1127, 300, 301}, 301, 301, 301},
        // Other ids pass as they are.
        {0x105, {9, 125, 127, 1300, 1301}, 9, 9, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "type " << std::hex << c.type << std::dec << " paper " << c.set);
        MakersSetup setup(c.type);
        ASSERT_TRUE(setup.extension.Loaded());
        XpPrinter* printer = setup.Printer();
        ASSERT_NE(printer, nullptr);
        ASSERT_TRUE(printer->HasDriverExtension());
        EXPECT_EQ(static_cast<XpPrinterKivo*>(printer)->GetPrinterType(), c.type);
        EXPECT_EQ(PaperIds(*printer), c.listed);
        printer->SetPaperSize(c.set);
        EXPECT_EQ(DriverPaperSize(*printer), c.driverGets);
        EXPECT_EQ(printer->GetPaperSize(), c.reported);
    }
}

TEST(XpPrinterKivoTest, TheDriversIdsOfTheType201AreStillReportedAsTheProgramsIds) {
    MakersSetup setup(0x201);
    setup.spooler.printers[0].devMode.driverPrivate = {0x14, 0x05, 0, 0, 0, 0, 0, 0};  // 1300
    XpPrinter* printer = setup.Printer();
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->GetPaperSize(), 300);
}

TEST(XpPrinterKivoTest, BorderlessAndExifPrintingLiveInTheSettingsRecord) {
    MakersSetup setup(0x105);
    XpPrinter* printer = setup.Printer();
    ASSERT_NE(printer, nullptr);
    EXPECT_TRUE(printer->SupportsBorderless());
    EXPECT_TRUE(printer->SupportsExifPrint());
    EXPECT_FALSE(printer->GetBorderless());
    printer->SetBorderless(true);
    EXPECT_TRUE(printer->GetBorderless());
    printer->SetExifPrint(true);
    EXPECT_TRUE(printer->GetExifPrint());
    printer->SetExifPrint(false);
    EXPECT_FALSE(printer->GetExifPrint());
    // Borderless printing is possible on the driver's special sizes only.
    EXPECT_FALSE(printer->IsBorderlessAvailable());
    printer->SetPaperSize(127);
    EXPECT_TRUE(printer->IsBorderlessAvailable());
    // The spooler's record is not touched.
    EXPECT_EQ(setup.spooler.printers[0].devMode.driverPrivate[2], 0);
}

TEST(XpPrinterKivoTest, APrinterStaysPlainWithoutAWholeExtensionFromTheProgramFolder) {
    OrvTempFolder folder("orv-kivo");
    const std::string outside = folder.Path() + "/OrvFakePrinterExtensionFull.so";
    OrvRunTool("cp " + OrvShellQuote(ExtensionPath("Full")) + " " + OrvShellQuote(outside));
    const std::string program = std::getenv("ORV_PROGRAM_DIR");
    const std::string cases[] = {
        ExtensionPath("NoQualitySet"),     // lacks kDRXQualitySetW
        outside,                           // a library outside the program folder
        "OrvFakePrinterExtensionFull.so",  // a bare name
        // out of the folder through ".."
        program + "/" + std::filesystem::relative(outside, program).string(),
        program + "/NoSuchExtension.so",
        "",
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        MakersSetup setup(0x105, path);
        XpPrinter* printer = setup.Printer();
        ASSERT_NE(printer, nullptr);
        EXPECT_FALSE(printer->HasDriverExtension());
        EXPECT_FALSE(printer->SupportsBorderless());
        EXPECT_FALSE(printer->SupportsExifPrint());
        // The paper size is shown but cannot be set; the ids are the driver's.
        EXPECT_EQ(PaperIds(*printer), (std::vector<uint16_t>{9, 1125, 1127, 1300, 1301}));
        printer->SetPaperSize(11);
        EXPECT_EQ(printer->GetPaperSize(), 9);
    }
}

TEST(XpPrinterKivoTest, AnExifPictureOfVersion2OrLaterCanBePrintedWithItsExif) {
    MakersSetup setup(0x105);
    XpPrinter* printer = setup.Printer();
    ASSERT_NE(printer, nullptr);
    ASSERT_TRUE(printer->HasDriverExtension());
    OrvTempFolder folder("orv-exifprint");
    const struct {
        const char* name;
        const char* exiftool;
        bool printable;
    } cases[] = {
        {"v0220.jpg", "-ExifVersion=0220", true},
        {"v0200.jpg", "-ExifVersion=0200", true},
        {"v0110.jpg", "-ExifVersion=0110", false},
        {"none.jpg", "-all=", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.Path() + "/" + c.name;
        OrvRunTool("convert -size 32x24 gradient:red-blue " + OrvShellQuote(path));
        OrvRunTool(std::string("exiftool -q -overwrite_original ") + c.exiftool + " " +
                   OrvShellQuote(path));
        if (c.printable) {
            ASSERT_EQ(OrvRunTool("exiftool -s3 -ExifVersion " + OrvShellQuote(path)),
                      std::string(c.exiftool).substr(13));
        }
        EXPECT_EQ(printer->CanExifPrintFile(XpStringA(path.c_str()).ToWide()), c.printable);
    }
    EXPECT_FALSE(printer->CanExifPrintFile(u"/nonexistent/picture.jpg"));
}
