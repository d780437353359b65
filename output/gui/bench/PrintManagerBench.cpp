// The print renderer beside Qt doing the same page directly in the same run: one 24-megapixel
// landscape picture printed by PrintManager into a PDF file (fitted on portrait A4 at 1200 dpi,
// no colour matching: decode, one quarter turn, one stretch of the whole picture onto the page)
// beside the picture decoded by imaging and drawn by QPainter::drawImage onto a QPdfWriter page
// of the same size, goal at most 1.5 times; and the same print with colour matching to a
// printer profile beside that print plus one LittleCMS transform of the page's buffer, goal at
// most 1.2 times. The last lines print the ratios.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "framework/FfApplication.h"
#include "host/print/HostPrintSpoolerPdf.h"
#include "host/qtdraw/HostPixmapImage.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "imaging/XpIccProfileMaker.h"
#include "imaging/XpIccTransform.h"
#include "imaging/XpImageIoFactory.h"
#include "output/FfViewPrintPreview.h"
#include "output/XpPrinter.h"
#include "output/gui/PrintManager.h"
#include "platform/XpFileTypeCodes.h"
#include "platform/XpPath.h"
#include "testing/OrvBenchRatioReporter.h"
#include "testing/OrvShell.h"

namespace {

// The paths of the one test picture, the PDF and the printer profile, all derived from root by
// Make, so root must be set first. Both print benchmarks and the Qt page write to the same output
// file.
struct Fixture {
    std::string root;
    std::string picture;
    std::string output;
    std::string printerProfile;

    // The stream is a temporary, so it is flushed and closed at the end of the statement and the
    // profile is complete on return. An ofstream creates no folders: the target's folder must
    // already exist.
    static void WriteProfile(const std::string& path, XpIccStockProfile kind) {
        const std::vector<uint8_t> bytes = XpIccMakeStockProfile(kind);
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }

    bool Make() {
        picture = root + "/DSCF0001.JPG";
        output = root + "/page.pdf";
        printerProfile = root + "/printer.icc";
        OrvRunForOutput("/usr/bin/convert -size 6000x4000 plasma:fractal -quality 92 " +
                        OrvShellQuote(picture));
        for (XpIccStockProfile kind : {XpIccStockProfile::kSrgb, XpIccStockProfile::kAdobeRgb}) {
            WriteProfile(root + "/program/" + XpIccStockProfileFileName(kind), kind);
        }
        // The printer gets an Adobe RGB profile, different from the sRGB one used as the source in
        // the transform benchmark, so that the conversion has real work to do.
        WriteProfile(printerProfile, XpIccStockProfile::kAdobeRgb);
        return std::filesystem::file_size(picture) > 0;
    }

    // The picture's page source, as the print preview dialog hands it over.
    XpSharedPtr<FfViewPrintPreview> PageSource() const {
        const XpStringT path = XpFromUtf8(picture);
        auto content = XpMakeShared<BbContentsItem>(XpPathGetFileName(path), nullptr, path);
        // The type is set by hand, so the record is marked as a JPEG picture without the file
        // being examined.
        content->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
        BbContentsVector pages{content};
        XpSharedPtr<FfViewPrintPreview> preview = XfMakeSharedView<FfViewPrintPreview>();
        preview->SetContents(pages);
        return preview;
    }
};

Fixture* g_fixture = nullptr;

// The common body of both print benchmarks; an empty profile asks for a print without colour
// matching. Opening the printer and setting up the manager stay outside the loop, so only Print is
// timed.
void PrintOnce(benchmark::State& state, const std::string& profile) {
    HostPrintSpoolerPdf spooler(std::u16string(XpFromUtf8(g_fixture->output).GetView()),
                                std::u16string(XpFromUtf8(profile).GetView()));
    XpPrinter printer(spooler, XpStringT(HostPrintSpoolerPdf::kPrinterName));
    const XpSharedPtr<FfViewPrintPreview> source = g_fixture->PageSource();
    // IsSystemIcm must be true exactly when a profile was given, so equality with profile.empty()
    // is the failing case. With no profile, false == true lets the run go on; with a profile, true
    // == false does. Otherwise the benchmark would time the wrong kind of print.
    if (!printer.Open() || printer.IsSystemIcm() == profile.empty()) {
        state.SkipWithError("the PDF printer did not open as asked");
        return;
    }
    // The manager is given bare pointers to the printer and the page source. Both are declared
    // before it and so are destroyed after it; keep that order.
    PrintManager manager;
    manager.SetPrinter(&printer);
    manager.SetPageSource(source.get());
    manager.SetDocumentName(u"bench");
    manager.SetDatePrint(false);
    for (auto _ : state) {
        manager.Print();
    }
    // Looked at once, after the loop, so the check costs no measured time.
    if (std::filesystem::file_size(g_fixture->output) == 0) {
        state.SkipWithError("no page was written");
    }
}

void BM_PrintManagerToPdf(benchmark::State& state) {
    PrintOnce(state, std::string());
}

void BM_PrintManagerMatchedToPdf(benchmark::State& state) {
    PrintOnce(state, g_fixture->printerProfile);
}

// The baseline for the plain print. The picture is decoded anew in each round, because the print
// it is compared with includes its decoding too.
void BM_QtDrawImageOnPdfWriter(benchmark::State& state) {
    const XpStringT path = XpFromUtf8(g_fixture->picture);
    for (auto _ : state) {
        const XpSharedPtr<XpImageIo> reader = XpImageIoCreateForPath(path);
        std::unique_ptr<XpPixmapBase> picture =
            reader->ReadReducedPixmapFromPath(path, 1, nullptr, true, true);
        const QImage image = HostPixmapConstImage(*picture);
        QPdfWriter writer(QString::fromStdString(g_fixture->output));
        // The painter draws in device pixels, so this resolution and the one passed to
        // fullRectPixels must agree. A4 at 1200 dpi is about 9920 x 14030 pixels.
        writer.setResolution(1200);
        writer.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        QPainter painter(&writer);
        const QRect page = writer.pageLayout().fullRectPixels(1200);
        // Fitted by its width, as the print of the turned picture is fitted.
        const int height = page.width() * image.width() / image.height();
        painter.drawImage(QRect(0, (page.height() - height) / 2, page.width(), height), image);
        // Ending the painter completes the page, so the writing of the PDF counts in the time; it
        // also has to happen before the writer is destroyed.
        painter.end();
    }
}

// The picture is decoded and the transform built once, before the loop, so that Apply alone is
// timed. It runs over the decoded 6000 x 4000 picture, which is 24 million pixels.
void BM_LittleCmsTransformOfThePage(benchmark::State& state) {
    const XpStringT path = XpFromUtf8(g_fixture->picture);
    const XpSharedPtr<XpImageIo> reader = XpImageIoCreateForPath(path);
    std::unique_ptr<XpPixmapBase> picture =
        reader->ReadReducedPixmapFromPath(path, 1, nullptr, true, true);
    // Converts from the sRGB profile to the same printer profile file that the matched print is
    // given. A null result means no transform could be made, and the benchmark is skipped.
    const std::unique_ptr<XpIccTransform> transform =
        XpIccTransform::Create(PrintManager::GetIccProfileName(kPrintColorSpaceSrgb),
                               XpFromUtf8(g_fixture->printerProfile));
    if (!transform) {
        state.SkipWithError("no transform");
        return;
    }
    for (auto _ : state) {
        (void)transform->Apply(*picture);
    }
}

// The count of 3 ends up in the reported names, which main looks up with their "/iterations:3"
// suffix; change both together.
BENCHMARK(BM_PrintManagerToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QtDrawImageOnPdfWriter)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrintManagerMatchedToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_LittleCmsTransformOfThePage)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    Fixture fixture;
    fixture.root = BbBenchApplicationFolder("printmanager");
    HostBenchApplication app("PrintManagerBenchmark");
    // Tested from left to right: the pictures and profiles are made only once there is a folder to
    // hold them and an application.
    if (fixture.root.empty() || !FfCreateApplication() || !fixture.Make()) {
        std::fprintf(stderr, "the application or the picture could not be made\n");
        return 1;
    }
    g_fixture = &fixture;
    benchmark::Initialize(&argc, argv);
    OrvBenchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0.0;
    if (reporter.Ratio("BM_PrintManagerToPdf/iterations:3",
                       "BM_QtDrawImageOnPdfWriter/iterations:3", &ratio)) {
        std::printf(
            "PrintManager page / QPainter::drawImage on QPdfWriter = %.2f (goal: at most "
            "1.5)\n",
            ratio);
    }
    // Ratio compares just two benchmarks, while the second goal needs a sum of two below the line,
    // so the times are read directly.
    const auto& t = reporter.times;
    const auto matched = t.find("BM_PrintManagerMatchedToPdf/iterations:3");
    const auto plain = t.find("BM_PrintManagerToPdf/iterations:3");
    const auto bare = t.find("BM_LittleCmsTransformOfThePage/iterations:3");
    // All three benchmarks must have reported a time, and the sum must be above zero to be divided
    // by. As an example, 2300 ms matched against 1500 ms for the page plus 500 ms for the
    // transform prints 1.15, within the goal.
    if (matched != t.end() && plain != t.end() && bare != t.end() &&
        plain->second + bare->second > 0) {
        std::printf("matched page / (page + one LittleCMS transform) = %.2f (goal: at most 1.2)\n",
                    matched->second / (plain->second + bare->second));
    }
    // The pointer is cleared once no benchmark can run any more, and the folder goes last, after
    // the application has been taken down.
    benchmark::Shutdown();
    g_fixture = nullptr;
    FfDestroyApplication();
    std::filesystem::remove_all(fixture.root);
    return 0;
}
