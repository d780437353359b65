// The print renderer against the run's private print server (its queue "Test" keeps each
// document under its job's title): a bitmap job of three pages with the second file gone keeps a
// PDF of two A4 pages (pdfinfo) under the preview's document name and names the missing file in
// a warning before the end; three missing files reach no server and end in the job's error;
// where the pictures land on the page, read from the kept PDF with pdftoppm and ImageMagick (fit
// and fill of a landscape picture on portrait paper, a portrait picture turned counter-clockwise
// onto landscape paper with its stamp, a square one not turned); colour matching to a printer
// profile made with LittleCMS (pdfimages against transicc); the maker's printer taking the JPEG
// file unchanged, and with the date stamp drawing the stored picture with the stamp turned by
// its EXIF orientation; a cancel before the job; the temporary JPEG of a picture held in
// memory; and the preview's paper, printable rectangle and colours.
#include "output/gui/PrintManager.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbFileIo.h"
#include "browser/core/BbPictureReaderImageIo.h"
#include "framework/XfNotification.h"
#include "framework/XfStringsManager.h"
#include "framework/XfView.h"
#include "host/print/HostPrintSpoolerCups.h"
#include "host/print/testing/HostPrintSpoolerFake.h"
#include "host/qtdraw/HostCanvas.h"
#include "imaging/XpImageIoFactory.h"
#include "imaging/XpPixmap.h"
#include "imaging/XpPixmapDraw.h"
#include "output/DatePrintDrawer.h"
#include "output/FfViewPrintPreview.h"
#include "output/XpPrinter.h"
#include "output/XpPrinterKivo.h"
#include "platform/XpFileOperations.h"
#include "platform/XpFileTypeCodes.h"
#include "platform/XpPath.h"
#include "testing/OrvCupsServer.h"
#include "testing/OrvShell.h"
#include "testing/OrvTempFolder.h"
#include "testing/OrvWaitUntil.h"
#include "ui/DlgProgress.h"
#include "ui/tests/UiTestSupport.h"

namespace print_manager_test {

constexpr uint16_t kPaperA4 = 9;

std::string Quote(const std::string& text) {
    return OrvShellQuote(text);
}

// Records the job's notifications and the prompts posted meanwhile, in order.
class JobRecorder final : public XfView {
  public:
    struct Entry {
        int32_t kind;
        int32_t id;
        int32_t percent;
        std::string message;
    };
    JobRecorder() : XfView(Registration::kByMaker) {}

    int32_t OnNotify(XpSharedPtr<XfNotification> notification) override {
        const int32_t id = notification->GetId();
        if (id < kFfNotifyPrintProgress || id > kFfNotifyPrintEnd) {
            return 0;
        }
        Entry entry{notification->GetKind(), id, -1, {}};
        if (auto* progress = dynamic_cast<XfNotificationProgress*>(notification.get())) {
            entry.percent = progress->GetPercent();
        }
        if (auto* prompt = dynamic_cast<XfNotificationWithPrompt*>(notification.get())) {
            entry.message = XpToUtf8(prompt->GetMessage());
        }
        std::lock_guard<std::mutex> lock(mutex_);
        entries_.push_back(entry);
        return 0;
    }
    std::vector<Entry> Entries() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return entries_;
    }
    // The job's own notifications in order, "0% 33% .. 40017 40019" (the prompts go their own
    // way through the bus, so their place among them is not kept).
    std::string Sequence() const {
        std::string text;
        for (const Entry& e : Entries()) {
            if (e.kind == kXfKindWarning || e.kind == kXfKindError) {
                continue;
            }
            if (!text.empty()) {
                text += ' ';
            }
            text +=
                e.kind == kXfKindProgress ? std::to_string(e.percent) + '%' : std::to_string(e.id);
        }
        return text;
    }
    // "W" for each warning and "E" for each error posted.
    std::string Prompts() const {
        std::string text;
        for (const Entry& e : Entries()) {
            if (e.kind == kXfKindWarning) {
                text += 'W';
            } else if (e.kind == kXfKindError) {
                text += 'E';
            }
        }
        return text;
    }
    std::string Message(int32_t kind) const {
        for (const Entry& e : Entries()) {
            if (e.kind == kind) {
                return e.message;
            }
        }
        return {};
    }

  private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

// The JPEG reader of a page source that notes each full decode and, at the first, asks the
// print manager to cancel, as the progress dialog's Cancel does while page 1 is drawn.
class CancellingReader final : public BbPictureReaderImageIo {
  public:
    struct Shared {
        std::mutex mutex;
        std::vector<std::string> paths;
        PrintManager* manager = nullptr;
    };
    explicit CancellingReader(std::shared_ptr<Shared> shared)
        : BbPictureReaderImageIo(XpImageIoCreateForType(kXpFileTypeJpegPicture), true),
          shared_(std::move(shared)) {}

    XpSharedPtr<XpPixmapBase> ReadReducedPixmapFromPath(const XpStringT& path, int reduction,
                                                        bool convertToSrgb) override {
        {
            std::lock_guard<std::mutex> lock(shared_->mutex);
            shared_->paths.push_back(XpToUtf8(path));
            if (shared_->paths.size() == 1 && shared_->manager != nullptr) {
                shared_->manager->RequestCancel();
            }
        }
        return BbPictureReaderImageIo::ReadReducedPixmapFromPath(path, reduction, convertToSrgb);
    }

  private:
    std::shared_ptr<Shared> shared_;
};

// The record of a picture with its shooting date, as the browser registers it.
XpSharedPtr<BbContents> Content(const std::string& path) {
    const XpStringT wide = XpFromUtf8(path);
    auto contents = XpMakeShared<BbContentsItem>(XpPathGetFileName(wide), nullptr, wide);
    contents->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
    if (std::filesystem::exists(path)) {
        BbFileIo io;
        contents->SetFromTiffTags(io.ReadTiffTagsFromPath(wide));
    }
    return contents;
}

std::set<std::string> Kept() {
    const std::vector<std::string> names = OrvCupsKeptDocuments();
    return std::set<std::string>(names.begin(), names.end());
}

// The queue's file name of a job title ("<job>-<title>.pdf" with other characters than
// letters, digits and "._-" as "_").
std::string KeptSuffix(const std::string& title, const char* extension = ".pdf") {
    std::string name = "-";
    for (char c : title) {
        name += std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_' || c == '-'
                    ? c
                    : '_';
    }
    return name + extension;
}

// The one document of the title kept since `before`, once it is complete; empty when none came.
std::string NewKept(const std::set<std::string>& before, const std::string& title,
                    const char* extension = ".pdf") {
    const std::string suffix = KeptSuffix(title, extension);
    std::string found;
    (void)OrvWaitUntil(
        [&] {
            for (const std::string& name : OrvCupsKeptDocuments()) {
                if (before.count(name) == 0 && name.ends_with(suffix)) {
                    found = name;
                    return true;
                }
            }
            return false;
        },
        "the kept document of " + title);
    return found;
}

bool KeptAny(const std::string& title) {
    const std::string suffix = KeptSuffix(title);
    const std::vector<std::string> names = OrvCupsKeptDocuments();
    return std::any_of(names.begin(), names.end(),
                       [&](const std::string& name) { return name.ends_with(suffix); });
}

// The private server's queues as the maker's printers: their driver names the test extension in
// the program folder, whose settings live in the record's private tail (EXIF print in byte 3).
class MakersCupsSpooler final : public HostPrintSpoolerCups {
  public:
    std::string GetDriverExtensionPath(std::u16string_view) override {
        return std::string(std::getenv("ORV_PROGRAM_DIR")) + "/OrvFakePrinterExtensionFull.so";
    }
    bool GetDefaultDevMode(std::u16string_view name, HostPrintDevMode& devMode) override {
        if (!HostPrintSpoolerCups::GetDefaultDevMode(name, devMode)) {
            return false;
        }
        devMode.driverPrivate = {kPaperA4 & 0xFF, 0, 0, 0, 0, 0, 0, 0};
        return true;
    }
};

class PrintManagerTest : public uitest::DialogTest {
  protected:
    void SetUp() override {
        uitest::DialogTest::SetUp();
        ASSERT_TRUE(OrvUseCupsServer());
        ASSERT_TRUE(app_.CopyProgramFile("Kivo_sRGB.icc"));
        ASSERT_TRUE(app_.CopyProgramFile("Kivo_AdobeRGB_1998.icc"));
        printer_ = std::make_unique<XpPrinter>(spooler_, XpStringT(u"Test"));
        ASSERT_TRUE(printer_->Open());
        printer_->GetDevMode()->paperSize = kPaperA4;
    }
    void TearDown() override {
        printer_.reset();
        uitest::DialogTest::TearDown();
    }

    // A JPEG made by ImageMagick from the arguments, with a shooting date.
    std::string Picture(const std::string& name, const std::string& make) {
        const std::string path = folder_.Path(name);
        EXPECT_EQ(OrvRunTool("convert " + make + " -quality 95 " + Quote(path) +
                             " && exiftool -q -overwrite_original "
                             "'-DateTimeOriginal=2024:05:01 10:20:30' " +
                             Quote(path) + " && echo ok"),
                  "ok");
        return path;
    }

    // The queue "Test" as the maker's printer with EXIF printing on.
    void UseMakersPrinter() {
        ASSERT_TRUE(app_.CopyProgramFile("OrvFakePrinterExtensionFull.so"));
        printer_ = std::make_unique<XpPrinterKivo>(makersSpooler_, XpStringT(u"Test"));
        ASSERT_TRUE(printer_->Open());
        ASSERT_TRUE(printer_->SupportsExifPrint());
        printer_->GetDevMode()->paperSize = kPaperA4;
        printer_->SetExifPrint(true);
        ASSERT_TRUE(printer_->GetExifPrint());
    }

    // The pages printed as the print preview dialog prints them; the recorder of the job.
    XpSharedPtr<JobRecorder> Print(const std::vector<std::string>& paths, bool fill,
                                   bool datePrint = false) {
        BbContentsVector pages;
        for (const std::string& path : paths) {
            pages.push_back(Content(path));
        }
        const XpSharedPtr<FfViewPrintPreview> preview = XfMakeSharedView<FfViewPrintPreview>();
        preview->SetContents(pages);
        auto recorder = XfMakeSharedView<JobRecorder>();
        PrintManager manager;
        manager.SetPrinter(printer_.get());
        manager.SetPageSource(preview.get());
        manager.SetDocumentName(preview->GetDocumentName());
        manager.UpdatePageGeometry();
        manager.SetFillPage(fill);
        manager.SetDatePrint(datePrint);
        driver_.WhenModal(DlgProgress::kTemplateId, [](HostDialog&) {});
        manager.PrintWithProgress(*preview);
        (void)driver_.DropModalAnswers(DlgProgress::kTemplateId);
        // The end comes before the dialog closes; the prompts may still be on their way, and
        // may come after it.
        EXPECT_TRUE(OrvWaitUntil(
            [&] { return recorder->Sequence().ends_with(std::to_string(kFfNotifyPrintEnd)); },
            "the end of the job"));
        return recorder;
    }

    // The first page of a kept PDF at 50 dpi, as a PNG beside it.
    std::string Render(const std::string& kept) {
        const std::string base = folder_.Path("page");
        EXPECT_EQ(
            OrvRunTool("pdftoppm -r 50 -png -f 1 -singlefile " +
                       Quote(OrvCupsKeepFolder() + "/" + kept) + " " + Quote(base) + " && echo ok"),
            "ok");
        return base + ".png";
    }

    HostPrintSpoolerCups spooler_;
    MakersCupsSpooler makersSpooler_;
    std::unique_ptr<XpPrinter> printer_;
    OrvTempFolder folder_{"orv-print"};
};

// "WxH+X+Y" of the part of the page that is not white.
std::string Trimmed(const std::string& png) {
    return OrvRunTool("convert " + Quote(png) + " -fuzz 10% -trim -format '%wx%h%O' info:");
}

// "WxH+X+Y" of the pixels in the date stamp's orange-red.
std::string StampBox(const std::string& png) {
    return OrvRunTool("convert " + Quote(png) +
                      " -fuzz 12% -fill white +opaque 'rgb(255,57,38)' -trim -format '%wx%h%O' "
                      "info:");
}

// The colour of a pixel as ImageMagick reads it: "r,g,b".
std::string PixelAt(const std::string& png, int x, int y) {
    return OrvRunTool("convert " + Quote(png) + " -format '%[fx:int(255*p{" + std::to_string(x) +
                      "," + std::to_string(y) + "}.r)],%[fx:int(255*p{" + std::to_string(x) + "," +
                      std::to_string(y) + "}.g)],%[fx:int(255*p{" + std::to_string(x) + "," +
                      std::to_string(y) + "}.b)]' info:");
}

bool IsRed(const std::string& rgb) {
    int r = 0, g = 0, b = 0;
    return std::sscanf(rgb.c_str(), "%d,%d,%d", &r, &g, &b) == 3 && r > 200 && g < 60 && b < 60;
}
bool IsBlue(const std::string& rgb) {
    int r = 0, g = 0, b = 0;
    return std::sscanf(rgb.c_str(), "%d,%d,%d", &r, &g, &b) == 3 && b > 200 && r < 60 && g < 60;
}
bool IsWhite(const std::string& rgb) {
    int r = 0, g = 0, b = 0;
    return std::sscanf(rgb.c_str(), "%d,%d,%d", &r, &g, &b) == 3 && r > 245 && g > 245 && b > 245;
}

// A printer's profile made with LittleCMS: wide primaries (ProPhoto's, white D50) and gamma
// 1.8, far from both picture profiles.
bool WritePrinterProfile(const std::string& path) {
    const cmsCIExyY white = {0.3457, 0.3585, 1.0};
    const cmsCIExyYTRIPLE primaries = {
        {0.7347, 0.2653, 1.0}, {0.1596, 0.8404, 1.0}, {0.0366, 0.0001, 1.0}};
    const std::unique_ptr<cmsToneCurve, decltype(&cmsFreeToneCurve)> gamma(
        cmsBuildGamma(nullptr, 1.8), &cmsFreeToneCurve);
    cmsToneCurve* curves[3] = {gamma.get(), gamma.get(), gamma.get()};
    const std::unique_ptr<void, decltype(&cmsCloseProfile)> profile(
        gamma ? cmsCreateRGBProfile(&white, &primaries, curves) : nullptr, &cmsCloseProfile);
    return profile && cmsSaveProfileToFile(profile.get(), path.c_str());
}

TEST_F(PrintManagerTest, AMissingPageIsLeftOutAndNamedBeforeTheJobCompletes) {
    const std::vector<std::string> paths = {
        Picture("IMG_0001.JPG", "-size 320x240 xc:red"),
        Picture("IMG_0002.JPG", "-size 320x240 xc:green"),
        Picture("IMG_0003.JPG", "-size 320x240 xc:blue"),
    };
    std::filesystem::remove(paths[1]);
    const std::set<std::string> before = Kept();
    const XpSharedPtr<JobRecorder> recorder = Print(paths, false);
    EXPECT_EQ(recorder->Sequence(), "0% 33% 66% 100% 40017 40019");
    EXPECT_TRUE(OrvWaitUntil([&] { return recorder->Prompts() == "W"; }, "the warning"));
    EXPECT_NE(recorder->Message(kXfKindWarning).find("IMG_0002.JPG"), std::string::npos)
        << recorder->Message(kXfKindWarning);
    EXPECT_EQ(recorder->Message(kXfKindWarning).find("IMG_0001.JPG"), std::string::npos);
    const std::string kept = NewKept(before, "IMG_0001.JPG-IMG_0003.JPG");
    ASSERT_FALSE(kept.empty());
    const std::string pdf = Quote(OrvCupsKeepFolder() + "/" + kept);
    auto field = [&](const std::string& name) {
        return OrvRunTool("pdfinfo " + pdf + " | sed -n 's/^" + name + ": *//p'");
    };
    EXPECT_EQ(field("Pages"), "2");
    EXPECT_EQ(field("Title"), "IMG_0001.JPG-IMG_0003.JPG");
    EXPECT_EQ(field("Page size"), "595 x 842 pts (A4)");
}

TEST_F(PrintManagerTest, NoPageAtAllReachesNoServerAndEndsInTheJobsError) {
    const XpSharedPtr<JobRecorder> recorder =
        Print({folder_.Path("GONE_0001.JPG"), folder_.Path("GONE_0002.JPG"),
               folder_.Path("GONE_0003.JPG")},
              false);
    EXPECT_EQ(recorder->Sequence(), "0% 33% 66% 40018 40019");
    EXPECT_TRUE(OrvWaitUntil([&] { return recorder->Prompts() == "E"; }, "the error"));
    EXPECT_EQ(recorder->Message(kXfKindError), XpToUtf8(XfGetString(u"Errors/Print/JobFailed")));
    EXPECT_FALSE(recorder->Message(kXfKindError).empty());
    // The server knows no job of that title.
    EXPECT_EQ(OrvRunTool("lpstat -W all -o -l | grep -c GONE_0001 || true"), "0");
    EXPECT_FALSE(KeptAny("GONE_0001.JPG-GONE_0003.JPG"));
}

TEST_F(PrintManagerTest, PicturesAreFittedFilledAndTurnedOntoThePage) {
    // A4 at 50 dpi is 413 x 585 pixels; the queue's printable area leaves 18 points left and
    // right and 36 points above and below (12.5 and 25 pixels).
    const std::string landscape = Picture("wide.jpg", "-size 400x300 xc:red");
    {
        SCOPED_TRACE("fit");
        const std::set<std::string> before = Kept();
        (void)Print({landscape}, false);
        const std::string png = Render(NewKept(before, "wide.jpg"));
        int w = 0, h = 0, x = 0, y = 0;
        ASSERT_EQ(std::sscanf(Trimmed(png).c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4);
        // Turned a quarter clockwise onto the portrait page, then fitted.
        EXPECT_NEAR(w, 388, 3);          // the printable width
        EXPECT_NEAR(h, 388 * 4 / 3, 3);  // the picture's aspect
        EXPECT_NEAR(x, 13, 2);
        EXPECT_NEAR(y + h / 2, 25 + 535 / 2, 3);  // centred in the printable height
        EXPECT_TRUE(IsRed(PixelAt(png, 206, 292)));
        EXPECT_TRUE(IsWhite(PixelAt(png, 206, y - 10)));
        EXPECT_TRUE(IsWhite(PixelAt(png, 206, y + h + 10)));
    }
    {
        SCOPED_TRACE("fill");
        const std::set<std::string> before = Kept();
        (void)Print({landscape}, true);
        const std::string png = Render(NewKept(before, "wide.jpg"));
        int w = 0, h = 0, x = 0, y = 0;
        ASSERT_EQ(std::sscanf(Trimmed(png).c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4);
        EXPECT_NEAR(w, 388, 3);
        EXPECT_NEAR(h, 535, 3);
        EXPECT_NEAR(x, 13, 2);
        EXPECT_NEAR(y, 25, 2);
    }
    {
        SCOPED_TRACE("portrait picture on landscape paper, and a square one");
        printer_->SetOrientation(kHostPrintLandscape);
        // Blue in the top-left eighth, the rest gray; with the date stamp.
        const std::string portrait =
            Picture("tall.jpg",
                    "-size 300x400 xc:gray -fill blue -draw 'rectangle 0,0 37,49' -type TrueColor");
        const std::string square =
            Picture("square.jpg",
                    "-size 300x300 xc:gray -fill blue -draw 'rectangle 0,0 37,37' -type TrueColor");
        for (const auto& [path, markerBottomLeft] :
             {std::pair{portrait, true}, std::pair{square, false}}) {
            const std::set<std::string> before = Kept();
            (void)Print({path}, false, true);
            const std::string png =
                Render(NewKept(before, std::filesystem::path(path).filename().string()));
            int w = 0, h = 0, x = 0, y = 0;
            ASSERT_EQ(std::sscanf(Trimmed(png).c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4);
            const std::string topLeft = PixelAt(png, x + 5, y + 5);
            const std::string bottomLeft = PixelAt(png, x + 5, y + h - 6);
            EXPECT_EQ(IsBlue(bottomLeft), markerBottomLeft) << path << " " << bottomLeft;
            EXPECT_EQ(IsBlue(topLeft), !markerBottomLeft) << path << " " << topLeft;
            // The stamp's box: in the picture's own lower-right corner, which the turn took to
            // the top right, and standing (reading upwards) on the turned picture.
            int sw = 0, sh = 0, sx = 0, sy = 0;
            ASSERT_EQ(std::sscanf(StampBox(png).c_str(), "%dx%d+%d+%d", &sw, &sh, &sx, &sy), 4);
            if (markerBottomLeft) {
                EXPECT_GT(w, h);  // turned: the picture lies on its side
                EXPECT_GT(sh, sw);
                EXPECT_GT(sx, x + w / 2);
                EXPECT_LT(sy + sh, y + h / 2);
            } else {
                EXPECT_NEAR(w, h, 2);
                EXPECT_GT(sw, sh);
                EXPECT_GT(sx, x + w / 2);
                EXPECT_GT(sy, y + h / 2);
            }
        }
    }
}

TEST_F(PrintManagerTest, PagesAreMatchedToThePrintersProfileOrComeAsSrgb) {
    // Three flat Adobe RGB patches side by side (the page turns them as it draws them: the kept
    // page image is the picture's pixels as they are).
    const int patches[][3] = {{200, 40, 30}, {30, 180, 60}, {40, 60, 200}};
    std::string make;
    for (const auto& p : patches) {
        make += "-size 64x64 xc:'rgb(" + std::to_string(p[0]) + "," + std::to_string(p[1]) + "," +
                std::to_string(p[2]) + ")' ";
    }
    const std::string adobe = Picture("adobe.jpg", make + "+append -type TrueColor");
    ASSERT_EQ(OrvRunTool("exiftool -q -overwrite_original -ColorSpace#=65535 -InteropIndex=R03 " +
                         Quote(adobe) + " && echo ok"),
              "ok");
    const std::string program = app_.ProgramFolder() + "/";
    // The printer's profile, where the spooler looks for it.
    const std::string profile = app_.DataFolder() + "/icc/Test.icc";
    std::filesystem::create_directories(app_.DataFolder() + "/icc");
    ASSERT_TRUE(WritePrinterProfile(profile));
    const struct {
        const char* trace;
        bool matched;
        std::string target;  // the profile transicc converts to
        int tolerance;
    } cases[] = {
        {"matched to the printer", true, profile, 3},
        {"no matching: sRGB", false, program + "Kivo_sRGB.icc", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trace);
        if (!c.matched) {
            std::filesystem::remove(profile);
        }
        printer_ = std::make_unique<XpPrinter>(spooler_, XpStringT(u"Test"));
        ASSERT_TRUE(printer_->Open());
        printer_->GetDevMode()->paperSize = kPaperA4;
        ASSERT_EQ(printer_->IsSystemIcm(), c.matched);
        const std::set<std::string> before = Kept();
        (void)Print({adobe}, false);
        const std::string kept = NewKept(before, "adobe.jpg");
        ASSERT_FALSE(kept.empty());
        const std::string images = folder_.Path(c.matched ? "matched" : "plain");
        ASSERT_EQ(OrvRunTool("pdfimages -png " + Quote(OrvCupsKeepFolder() + "/" + kept) + " " +
                             Quote(images) + " && ls " + Quote(folder_.Path()) + " | grep -c " +
                             (c.matched ? "'^matched-'" : "'^plain-'")),
                  "1");
        const std::string png = images + "-000.png";
        ASSERT_EQ(OrvRunTool("identify -format '%wx%h' " + Quote(png)), "192x64");
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            std::istringstream expected(
                OrvRunTool("echo " + std::to_string(patches[i][0]) + " " +
                           std::to_string(patches[i][1]) + " " + std::to_string(patches[i][2]) +
                           " | transicc -n -t 0 -i " + Quote(program + "Kivo_AdobeRGB_1998.icc") +
                           " -o " + Quote(c.target) + " 2>/dev/null | tail -1"));
            double want[3] = {};
            expected >> want[0] >> want[1] >> want[2];
            ASSERT_FALSE(expected.fail());
            int got[3] = {};
            ASSERT_EQ(std::sscanf(PixelAt(png, 32 + 64 * i, 32).c_str(), "%d,%d,%d", &got[0],
                                  &got[1], &got[2]),
                      3);
            for (int k = 0; k < 3; ++k) {
                EXPECT_NEAR(got[k], want[k], c.tolerance) << "channel " << k;
            }
        }
    }
}

TEST_F(PrintManagerTest, ExifPrintingHandsTheFileOnUnchangedOrFallsBackToAPdfJob) {
    UseMakersPrinter();
    const std::string photo = Picture("photo.jpg", "-size 400x300 gradient:red-blue");
    {
        SCOPED_TRACE("unchanged, filling the page, landscape for a landscape picture");
        ASSERT_EQ(printer_->GetOrientation(), kHostPrintPortrait);
        const std::set<std::string> before = Kept();
        const XpSharedPtr<JobRecorder> recorder = Print({photo}, true);
        EXPECT_EQ(recorder->Sequence(), "0% 100% 40017 40019");
        const std::string kept = NewKept(before, "photo.jpg", ".jpg");
        ASSERT_FALSE(kept.empty());
        const std::string copy = OrvCupsKeepFolder() + "/" + kept;
        EXPECT_EQ(OrvRunTool("sha256sum < " + Quote(copy)),
                  OrvRunTool("sha256sum < " + Quote(photo)));
        const std::string options =
            OrvRunTool("cat " + Quote(copy.substr(0, copy.size() - 4) + ".options"));
        EXPECT_NE(options.find("print-scaling=fill"), std::string::npos) << options;
        EXPECT_NE(options.find("orientation-requested=4"), std::string::npos) << options;
        // The printer is portrait again after the job.
        EXPECT_EQ(printer_->GetOrientation(), kHostPrintPortrait);
    }
    {
        SCOPED_TRACE("fitted");
        const std::set<std::string> before = Kept();
        (void)Print({photo}, false);
        const std::string kept = NewKept(before, "photo.jpg", ".jpg");
        ASSERT_FALSE(kept.empty());
        const std::string options =
            OrvRunTool("cat " + Quote(OrvCupsKeepFolder() + "/" + kept.substr(0, kept.size() - 4) +
                                      ".options"));
        EXPECT_NE(options.find("print-scaling=fit"), std::string::npos) << options;
    }
    {
        SCOPED_TRACE("an EXIF version the printer does not read");
        const std::string old = Picture("old.jpg", "-size 400x300 xc:red");
        ASSERT_EQ(OrvRunTool("exiftool -q -overwrite_original -ExifVersion=0110 " + Quote(old) +
                             " && exiftool -s3 -ExifVersion " + Quote(old)),
                  "0110");
        const std::set<std::string> before = Kept();
        const XpSharedPtr<JobRecorder> recorder = Print({old}, false);
        EXPECT_EQ(recorder->Sequence(), "0% 100% 40017 40019");
        const std::string kept = NewKept(before, "old.jpg");
        ASSERT_FALSE(kept.empty());
        EXPECT_EQ(OrvRunTool("pdfinfo " + Quote(OrvCupsKeepFolder() + "/" + kept) +
                             " | sed -n 's/^Pages: *//p'"),
                  "1");
        // EXIF printing was off for that job only.
        EXPECT_TRUE(printer_->GetExifPrint());
    }
    {
        SCOPED_TRACE("with the date stamp");
        const std::string gray = Picture("stamped.jpg", "-size 400x300 xc:gray");
        const std::set<std::string> before = Kept();
        (void)Print({gray}, false, true);
        const std::string png = Render(NewKept(before, "stamped.jpg"));
        // Some pixels in the stamp's orange-red, and none in the picture without it.
        EXPECT_NE(OrvRunTool("convert " + Quote(png) +
                             " -fuzz 12% -fill black +opaque 'rgb(255,57,38)' -fill white "
                             "-opaque 'rgb(255,57,38)' -format '%[fx:mean>0]' info:"),
                  "0");
    }
}

TEST_F(PrintManagerTest, AStampedJpegPageIsTheStoredPictureWithTheStampTurnedByItsOrientation) {
    // The date stamp's turn for each EXIF orientation of the file (none without the tag), the
    // files tagged by one exiftool run.
    const std::string plain = Picture("tagged.jpg", "-size 40x30 xc:gray");
    EXPECT_EQ(PrintManager::GetJpegDateRotation(XpFromUtf8(plain)), kDatePrintRotationNone);
    const struct {
        int orientation;
        int32_t rotation;
    } rotations[] = {{2, kDatePrintRotationNone},
                     {4, kDatePrintRotationHalf},
                     {5, kDatePrintRotationCounterClockwise},
                     {8, kDatePrintRotationClockwise}};
    std::string tag = "exiftool";
    std::string files;
    for (const auto& r : rotations) {
        const std::string copy = folder_.Path("tagged" + std::to_string(r.orientation) + ".jpg");
        std::filesystem::copy_file(plain, copy);
        tag += (files.empty() ? "" : " -execute") + std::string(" -Orientation#=") +
               std::to_string(r.orientation) + " " + Quote(copy);
        files += " " + Quote(copy);
    }
    ASSERT_EQ(OrvRunTool(tag +
                         " -common_args -q -overwrite_original && exiftool -T -n "
                         "-Orientation" +
                         files + " | tr '\\n' ' '"),
              "2 4 5 8 ");
    for (const auto& r : rotations) {
        EXPECT_EQ(PrintManager::GetJpegDateRotation(
                      XpFromUtf8(folder_.Path("tagged" + std::to_string(r.orientation) + ".jpg"))),
                  r.rotation)
            << r.orientation;
    }

    // Stored landscape with a blue top-left marker, seen turned clockwise (orientation 6): the
    // page goes landscape and the stored picture is drawn as stored, the stamp standing in the
    // lower right of the picture as it is seen, which is the stored picture's top right.
    UseMakersPrinter();
    const std::string path =
        Picture("turned.jpg",
                "-size 400x300 xc:gray -fill blue -draw 'rectangle 0,0 49,37' -type TrueColor");
    ASSERT_EQ(OrvRunTool("exiftool -q -overwrite_original -Orientation#=6 " + Quote(path) +
                         " && exiftool -s3 -n -Orientation " + Quote(path)),
              "6");
    EXPECT_EQ(PrintManager::GetJpegDateRotation(XpFromUtf8(path)),
              kDatePrintRotationCounterClockwise);
    const std::set<std::string> before = Kept();
    const XpSharedPtr<JobRecorder> recorder = Print({path}, false, true);
    EXPECT_EQ(recorder->Sequence(), "0% 100% 40017 40019");
    const std::string png = Render(NewKept(before, "turned.jpg"));
    // A4 turned: 585 x 413 at 50 dpi, give or take the renderer's rounding.
    int pageWidth = 0, pageHeight = 0;
    ASSERT_EQ(std::sscanf(OrvRunTool("identify -format '%w %h' " + Quote(png)).c_str(), "%d %d",
                          &pageWidth, &pageHeight),
              2);
    EXPECT_NEAR(pageWidth, 585, 1);
    EXPECT_NEAR(pageHeight, 413, 1);
    int w = 0, h = 0, x = 0, y = 0;
    ASSERT_EQ(std::sscanf(Trimmed(png).c_str(), "%dx%d+%d+%d", &w, &h, &x, &y), 4);
    EXPECT_GT(w, h);
    EXPECT_TRUE(IsBlue(PixelAt(png, x + 5, y + 5))) << PixelAt(png, x + 5, y + 5);
    int sw = 0, sh = 0, sx = 0, sy = 0;
    ASSERT_EQ(std::sscanf(StampBox(png).c_str(), "%dx%d+%d+%d", &sw, &sh, &sx, &sy), 4);
    EXPECT_GT(sh, sw);  // reading upwards
    EXPECT_GT(sx, x + w / 2);
    EXPECT_LT(sy + sh, y + h / 2);
    // The printer is portrait again after the job.
    EXPECT_EQ(printer_->GetOrientation(), kHostPrintPortrait);
}

TEST_F(PrintManagerTest, ACancelDuringTheFirstPageSendsNothingAndDecodesNoMore) {
    std::vector<std::string> paths;
    BbContentsVector pages;
    for (const char* name : {"stop_1.jpg", "stop_2.jpg", "stop_3.jpg"}) {
        paths.push_back(Picture(name, "-size 320x240 xc:red"));
        pages.push_back(Content(paths.back()));
    }
    auto shared = std::make_shared<CancellingReader::Shared>();
    BbFileIoServices services = BbFileIoDefaultServices();
    auto make = services.createReader;
    services.createReader = [make, shared](BbReaderSlot slot) -> std::unique_ptr<IBbPictureReader> {
        if (slot != BbReaderSlot::kJpeg) {
            return make(slot);
        }
        return std::make_unique<CancellingReader>(shared);
    };
    const XpSharedPtr<FfViewPrintPreview> preview =
        XfMakeSharedView<FfViewPrintPreview>(std::move(services));
    preview->SetContents(pages);
    auto recorder = XfMakeSharedView<JobRecorder>();
    PrintManager manager;
    shared->manager = &manager;
    manager.SetPrinter(printer_.get());
    manager.SetPageSource(preview.get());
    manager.SetDocumentName(preview->GetDocumentName());
    driver_.WhenModal(DlgProgress::kTemplateId, [](HostDialog&) {});
    manager.PrintWithProgress(*preview);
    (void)driver_.DropModalAnswers(DlgProgress::kTemplateId);
    ASSERT_TRUE(OrvWaitUntil(
        [&] { return recorder->Sequence().ends_with(std::to_string(kFfNotifyPrintEnd)); },
        "the end of the job"));
    // A user's cancel says nothing more than 40018.
    EXPECT_EQ(recorder->Sequence(), "0% 40018 40019");
    EXPECT_EQ(recorder->Prompts(), "");
    {
        std::lock_guard<std::mutex> lock(shared->mutex);
        EXPECT_EQ(shared->paths, std::vector<std::string>{paths[0]});
    }
    EXPECT_EQ(OrvRunTool("lpstat -W all -o -l | grep -c stop_1 || true"), "0");
    EXPECT_FALSE(KeptAny("stop_1.jpg-stop_3.jpg"));
}

TEST_F(PrintManagerTest, ACancelBeforeTheFirstPageSendsNothing) {
    const std::string path = Picture("cancel.jpg", "-size 320x240 xc:red");
    BbContentsVector pages{Content(path)};
    const XpSharedPtr<FfViewPrintPreview> preview = XfMakeSharedView<FfViewPrintPreview>();
    preview->SetContents(pages);
    PrintManager manager;
    manager.SetPrinter(printer_.get());
    manager.SetPageSource(preview.get());
    manager.SetDocumentName(preview->GetDocumentName());
    const std::set<std::string> before = Kept();
    manager.RequestCancel();
    manager.Print();
    EXPECT_FALSE(KeptAny("cancel.jpg"));
    // The flag was for that job only: the next one prints.
    manager.Print();
    EXPECT_FALSE(NewKept(before, "cancel.jpg").empty());
}

TEST_F(PrintManagerTest, TheTemporaryJpegKeepsThePagesTagsAndABrokenOneIsNoFile) {
    const std::string source = Picture("IMG_0001.JPG", "-size 64x48 xc:red");
    XpPixmapBgr24 pixmap;
    ASSERT_EQ(pixmap.Create(64, 48), kXpOk);
    const std::string tmpdir = std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "";
    ::setenv("TMPDIR", folder_.Path().c_str(), 1);
    PrintManager manager;
    const XpStringT written = manager.WriteTempJpeg(XpFromUtf8(source), pixmap);
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    ASSERT_FALSE(written.IsEmpty());
    const std::string path = XpToUtf8(written);
    EXPECT_EQ(path.rfind(folder_.Path() + "/orv", 0), 0u) << path;
    EXPECT_TRUE(path.ends_with(".jpg"));
    EXPECT_EQ(OrvRunTool("exiftool -s3 -Software -DateTimeOriginal -ImageSize " + Quote(path)),
              "Lumivane\n2024:05:01 10:20:30\n64x48");
    // An empty pixmap cannot be written: no path, and nothing left behind.
    XpPixmapBgr24 empty;
    ::setenv("TMPDIR", folder_.Path().c_str(), 1);
    EXPECT_TRUE(manager.WriteTempJpeg(XpFromUtf8(source), empty).IsEmpty());
    ::setenv("TMPDIR", tmpdir.c_str(), 1);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
        files += entry.path().filename().string().rfind("orv", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(files, 1u);
}

// The preview of a sheet of 1000 x 1400 pixels with the printable rectangle (100, 50) -
// (900, 1300), in a display rectangle of 316 x 316.
TEST(PrintManagerPreviewTest, ThePrintableRectangleFollowsPaperAndPicture) {
    HostPrintSpoolerFake spooler;
    HostPrintSpoolerFake::Printer fake;
    fake.name = u"Fake";
    fake.geometry = {1000, 1400, {100, 50, 900, 1300}};
    HostPrintSpoolerFake::Printer turnedFake = fake;
    turnedFake.name = u"Turned";
    turnedFake.geometry = {1400, 1000, {50, 100, 1300, 900}};
    spooler.printers = {fake, turnedFake};
    const struct {
        const char16_t* printer;
        bool pictureLandscape;
        XpRect paper;
        XpRect printable;
    } cases[] = {
        // Portrait paper, portrait picture: scale 300 / 1400.
        {u"Fake", false, XpRect(51, 8, 265, 308), XpRect(72, 19, 243, 287)},
        // Portrait paper shown turned for a landscape picture: 300 x 214, scale 214 / 1000;
        // (left + y, bottom - pw - x, left + y + ph, bottom - x).
        {u"Fake", true, XpRect(8, 51, 308, 265), XpRect(19, 73, 287, 244)},
        // Landscape paper, landscape picture.
        {u"Turned", true, XpRect(8, 51, 308, 265), XpRect(19, 72, 287, 243)},
        // Landscape paper shown turned for a portrait picture:
        // (right - y - ph, top + x, right - y, top + x + pw).
        {u"Turned", false, XpRect(51, 8, 265, 308), XpRect(73, 19, 244, 287)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(XpToUtf8(XpStringT(c.printer)) + (c.pictureLandscape ? " landscape" : ""));
        XpPrinter printer(spooler, XpStringT(c.printer));
        ASSERT_TRUE(printer.Open());
        PrintManager manager;
        manager.SetPrinter(&printer);
        manager.UpdatePageGeometry();
        const PrintManager::PreviewRects rects =
            manager.ComputePreviewRects(XpRect(0, 0, 316, 316), c.pictureLandscape);
        EXPECT_EQ(rects.paper, c.paper);
        EXPECT_EQ(rects.printable, c.printable);
    }
}

TEST(PrintManagerPreviewTest, PaperFrameAndBackgroundHaveTheirColours) {
    HostPrintSpoolerFake spooler;
    HostPrintSpoolerFake::Printer fake;
    fake.name = u"Fake";
    fake.geometry = {1000, 1400, {100, 50, 900, 1300}};
    spooler.printers = {fake};
    XpPrinter printer(spooler, XpStringT(u"Fake"));
    ASSERT_TRUE(printer.Open());
    PrintManager manager;
    manager.SetPrinter(&printer);
    manager.UpdatePageGeometry();
    XpPixmapBgr24 surface;
    ASSERT_EQ(surface.Create(316, 316), kXpOk);
    const std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(surface);
    ASSERT_NE(canvas, nullptr);
    manager.DrawPreviewPage(*canvas, XpRect(0, 0, 316, 316), XpSharedPtr<XpPixmapBase>(),
                            XpDateTime());
    auto rgb = [&](int x, int y) {
        const uint8_t* p = surface.GetPlane(0)->Row(y) + x * 3;
        char text[16];
        std::snprintf(text, sizeof text, "%d,%d,%d", p[2], p[1], p[0]);
        return std::string(text);
    };
    // Without a picture the paper is shown for a landscape one (turned): paper (8, 51) -
    // (308, 265), printable (19, 73) - (287, 244).
    EXPECT_EQ(rgb(0, 0), "166,163,152");      // the display rectangle's edge
    EXPECT_EQ(rgb(4, 4), "198,198,198");      // the background
    EXPECT_EQ(rgb(8, 51), "87,87,87");        // the paper's edge
    EXPECT_EQ(rgb(12, 60), "255,255,255");    // the paper
    EXPECT_EQ(rgb(19, 73), "200,200,200");    // the printable frame
    EXPECT_EQ(rgb(150, 150), "255,255,255");  // inside the printable rectangle
}

// The preview keeps its picture reduced: a repaint at the same size shows the same pixels as
// the project's pixel code drawing the picture into that rectangle, and a new picture (also of
// the same size) is reduced again; with a window's clip the paper and the background are drawn
// around the picture, not over it.
TEST(PrintManagerPreviewTest, RepaintsShowTheKeptReductionUntilThePictureChanges) {
    HostPrintSpoolerFake spooler;
    HostPrintSpoolerFake::Printer fake;
    fake.name = u"Fake";
    fake.geometry = {1000, 1400, {100, 50, 900, 1300}};
    spooler.printers = {fake};
    XpPrinter printer(spooler, XpStringT(u"Fake"));
    ASSERT_TRUE(printer.Open());
    PrintManager manager;
    manager.SetPrinter(&printer);
    manager.UpdatePageGeometry();
    manager.SetDatePrint(false);
    const auto picture = [](uint8_t blue, uint8_t green) {
        auto pixmap = XpMakeShared<XpPixmapBgr24>();
        EXPECT_EQ(pixmap->Create(640, 480), kXpOk);
        for (int y = 0; y < 480; ++y) {
            uint8_t* row = pixmap->GetPlane(0)->Row(y);
            for (int x = 0; x < 640; ++x) {
                row[x * 3] = blue;
                row[x * 3 + 1] = static_cast<uint8_t>(green + (x + y) % 64);
                row[x * 3 + 2] = static_cast<uint8_t>(x % 256);
            }
        }
        return XpSharedPtr<XpPixmapBase>(pixmap);
    };
    const XpRect display(0, 0, 316, 316);
    const auto paint = [&](const XpSharedPtr<XpPixmapBase>& shown) {
        auto surface = std::make_unique<XpPixmapBgr24>();
        EXPECT_EQ(surface->Create(316, 316), kXpOk);
        const std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(*surface);
        // A clip as a window's paint has one.
        canvas->IntersectClip(display);
        manager.DrawPreviewPage(*canvas, display, shown, XpDateTime());
        return surface;
    };
    const auto same = [](const XpPixmapBgr24& a, const XpPixmapBgr24& b, const XpRect& r) {
        for (int y = r.top; y < r.bottom; ++y) {
            if (std::memcmp(a.GetPlane(0)->Row(y) + r.left * 3, b.GetPlane(0)->Row(y) + r.left * 3,
                            static_cast<size_t>(r.GetWidth()) * 3) != 0) {
                return false;
            }
        }
        return true;
    };
    const XpSharedPtr<XpPixmapBase> first = picture(40, 0);
    XpRect placed(0, 0, 640, 480);
    placed.FitInside(manager.ComputePreviewRects(display, true).printable);
    XpPixmapBgr24 direct;
    ASSERT_EQ(direct.Create(316, 316), kXpOk);
    {
        const std::unique_ptr<HostCanvas> canvas = HostCanvas::ForPixmap(direct);
        XpPixmapDrawToDC(*canvas, placed.left, placed.top, placed.GetWidth(), placed.GetHeight(),
                         first, 0, 0, 640, 480, kXpDrawBoxThenBilinear, kXpDrawNearest);
    }
    const std::unique_ptr<XpPixmapBgr24> once = paint(first);
    const std::unique_ptr<XpPixmapBgr24> again = paint(first);
    EXPECT_TRUE(same(*once, direct, placed));
    EXPECT_TRUE(same(*again, direct, placed));
    // The paper's edge and the background around the picture.
    const uint8_t* edge = once->GetPlane(0)->Row(160) + 8 * 3;
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(edge), 3), std::string(3, '\x57'));
    const std::unique_ptr<XpPixmapBgr24> other = paint(picture(200, 100));
    EXPECT_FALSE(same(*other, direct, placed));
    EXPECT_EQ(other->GetPlane(0)->Row((placed.top + placed.bottom) / 2)[placed.left * 3 + 3], 200);
}

}  // namespace print_manager_test
