// The exports to camera media beside doing their work directly in the same run: a plain export
// of fifty 5 MB files into a folder (the job thread's copies behind the progress dialog) beside
// std::filesystem::copy_file of them, goal at most 1.3 times (and beside copy_file with a flush
// of each copy, which the export's safe replacement does); a resizing export of ten
// 4000 x 3000 pictures to 1920 x 1080 beside decoding, resizing and encoding them through
// imaging directly, goal at most 1.2 times. The last lines print the ratios.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "framework/FfApplication.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "imaging/XpImageIoFactory.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpPixmapResample.h"
#include "output/gui/FfDCFExporter.h"
#include "output/gui/FfDCFExporterWithResize.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpRectTemplate.h"
#include "testing/OrvBenchRatioReporter.h"
#include "testing/OrvShell.h"

namespace {

// At 5 MiB a file, one round of the plain export moves 250 MiB.
constexpr int kPlainFiles = 50;
constexpr int kPictures = 10;

// The source files and their content records, made once and shared by all the benchmarks. Each
// path list runs parallel to its record list, so an export and its direct counterpart work on the
// same files. The root must be set before Make, which builds every path from it.
struct Fixture {
    std::string root;
    std::vector<std::string> plain;
    std::vector<std::string> pictures;
    std::vector<XpSharedPtr<BbContents>> plainContents;
    std::vector<XpSharedPtr<BbContents>> pictureContents;

    // Fills in a record by hand with type, maker and size instead of having the file examined. The
    // size is read here, so the file must be complete on disk before this is called.
    static XpSharedPtr<BbContents> Record(const std::string& path) {
        XpSharedPtr<BbContents> content(XpMakeShared<BbContentsItem>(
            XpFromUtf8(std::filesystem::path(path).filename().string()), XpSharedPtr<BbContents>(),
            XpFromUtf8(path)));
        content->SetFileTypeAt(FfDCFExporter::kFileTypeExportable, 0);
        content->SetMake(u"Kivo");
        content->SetFileSize(XpGetFileSize64(XpFromUtf8(path)));
        return content;
    }

    bool Make() {
        const std::string sources = root + "/sources";
        std::filesystem::create_directories(sources);
        for (int i = 1; i <= kPlainFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/IMG_%04d.JPG", i);
            plain.push_back(sources + name);
            // Random bytes under a JPG name are enough for the copy benchmarks, which never decode
            // them, and they cannot be shrunk by a file system that compresses.
            OrvRunForOutput("head -c 5M /dev/urandom > " + OrvShellQuote(plain.back()));
            plainContents.push_back(Record(plain.back()));
        }
        const std::string first = sources + "/DSCF0001.JPG";
        // Only one picture is generated; the others are copies of it, which saves nine slow runs
        // of the generator. The && lets the tagging run only after a successful conversion, and
        // -overwrite_original keeps exiftool from leaving a backup file in the source folder. The
        // maker written here is the one Record gives the content.
        OrvRunForOutput("/usr/bin/convert -size 4000x3000 plasma:fractal -quality 92 " +
                        OrvShellQuote(first) +
                        " && exiftool -q -overwrite_original -Make=Kivo "
                        "'-DateTimeOriginal=2024:05:01 10:20:30' " +
                        OrvShellQuote(first));
        for (int i = 1; i <= kPictures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/DSCF%04d.JPG", i);
            pictures.push_back(sources + name);
            // The first name, DSCF0001.JPG, is the generated file itself; copy_file would throw on
            // a target that already exists.
            if (i > 1) {
                std::filesystem::copy_file(first, pictures.back());
            }
            pictureContents.push_back(Record(pictures.back()));
        }
        return XpGetFileSize64(XpFromUtf8(first)) > 0;
    }

    // An empty destination folder for one round.
    std::string Destination() const {
        // The folder is emptied because copy_file without an overwrite option refuses an existing
        // target, so the second round would fail on the first round's files. The benchmarks call
        // this while the timer is paused.
        const std::string destination = root + "/card";
        std::filesystem::remove_all(destination);
        std::filesystem::create_directories(destination);
        return destination;
    }
};

// A benchmark function receives nothing but its state, so the fixture reaches it through this
// pointer. It is borrowed from main, which sets it before the run and clears it afterwards.
Fixture* g_fixture = nullptr;

// A fresh exporter is made for each round with the timer stopped. Export is timed, and so is the
// exporter's destruction at the end of the loop body.
void BM_PlainExport(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string destination = g_fixture->Destination();
        FfDCFExporter exporter;
        exporter.SetContents(g_fixture->plainContents);
        exporter.SetDestination(XpFromUtf8(destination));
        state.ResumeTiming();
        if (exporter.Export() != kXpOk) {
            state.SkipWithError("the export failed");
        }
    }
}

void BM_CopyFileOfTheSameFiles(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string destination = g_fixture->Destination();
        state.ResumeTiming();
        for (const std::string& source : g_fixture->plain) {
            std::filesystem::copy_file(
                source, destination + "/" + std::filesystem::path(source).filename().string());
        }
    }
}

// The same copies, each flushed to the disk before the next, as the export's replacement of a
// placeholder flushes its temporary file before it puts it in place.
void BM_CopyFileAndFlushOfTheSameFiles(benchmark::State& state) {
    // fsync works on a read-only descriptor under Linux, so the finished copy is simply reopened.
    // The wait for the disk falls within the timed part, fifty times a round.
    for (auto _ : state) {
        state.PauseTiming();
        const std::string destination = g_fixture->Destination();
        state.ResumeTiming();
        for (const std::string& source : g_fixture->plain) {
            const std::string target =
                destination + "/" + std::filesystem::path(source).filename().string();
            std::filesystem::copy_file(source, target);
            const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0) {
                (void)::fsync(fd);
                ::close(fd);
            }
        }
    }
}

// Export's result tells only whether the job started, not that the pictures are written. Dropping
// the reference waits for the job while the timer still runs; without that wait inside the timed
// part, the figure would cover little more than the start.
void BM_ResizeExport(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const XpStringT destination = XpFromUtf8(g_fixture->Destination());
        XpSharedPtr<FfDCFExporterWithResize> exporter = XfMakeSharedView<FfDCFExporterWithResize>();
        exporter->SetContents(g_fixture->pictureContents);
        (void)exporter->SetResizeConfig(XpMakeShared<FfDCFExporterWithResizeConfig>(
            destination, false, FfDCFExporterWithResizeConfig::kSizeKindHdtv));
        exporter->SetDestination(destination);
        state.ResumeTiming();
        if (exporter->Export() != kXpOk) {
            state.SkipWithError("the job did not start");
        }
        exporter.Reset();  // joins the job
    }
}

// The baseline for the resizing export: the same ten pictures, one after another on this thread,
// with no job and no exporter. Reading the Exif tags and saving through a temporary file are timed
// as well.
void BM_DecodeResizeEncodeDirectly(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        const std::string destination = g_fixture->Destination();
        state.ResumeTiming();
        int n = 0;
        for (const std::string& source : g_fixture->pictures) {
            const XpStringT path = XpFromUtf8(source);
            const XpSharedPtr<XpImageIo> reader = XpImageIoCreateForPath(path);
            std::unique_ptr<XpPixmapBase> picture =
                reader->ReadReducedPixmapFromPath(path, 1, nullptr, true, true);
            int32_t width = 0;
            int32_t height = 0;
            // The shape is kept, so the tighter side decides. For 4000 x 3000 in 1920 x 1080 the
            // factors are 0.48 and 0.36; the smaller one gives 1440 x 1080.
            XpFitSizeInside(picture->GetWidth(), picture->GetHeight(), 1920, 1080, width, height);
            (void)XpPixmapResize(*picture, width, height);
            XpImageIoJpeg writer(96, "Lumivane");
            char name[32];
            // The count starts again at 1 each round, giving OUT_0001 to OUT_0010, which is
            // possible because the destination was emptied.
            std::snprintf(name, sizeof name, "/OUT_%04d.JPG", ++n);
            (void)writer.SaveViaTempFile(*picture, reader->ReadExifTagsFromPath(path),
                                         XpFromUtf8(destination + name), nullptr,
                                         XpRectTemplate<int32_t>(), false, true);
        }
    }
}

// A fixed iteration count becomes part of the reported name, as in "BM_PlainExport/iterations:5".
// The lookups in main spell out that suffix, so a count changed here must be changed there too.
BENCHMARK(BM_PlainExport)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CopyFileOfTheSameFiles)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_CopyFileAndFlushOfTheSameFiles)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ResizeExport)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DecodeResizeEncodeDirectly)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    Fixture fixture;
    fixture.root = BbBenchApplicationFolder("dcfexport");
    HostBenchApplication app("FfDCFExporterBenchmark");
    // The order of the tests matters: Make runs only with a root and an application. With an empty
    // root its paths would begin at "/sources", at the top of the file system.
    if (fixture.root.empty() || !FfCreateApplication() || !fixture.Make()) {
        std::fprintf(stderr, "the application or the pictures could not be made\n");
        return 1;
    }
    g_fixture = &fixture;
    benchmark::Initialize(&argc, argv);
    OrvBenchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0.0;
    // The first name is divided by the second: 1250 ms for the export against 1000 ms for the
    // copies prints 1.25, within the goal. Nothing is printed when Ratio returns false.
    if (reporter.Ratio("BM_PlainExport/iterations:5", "BM_CopyFileOfTheSameFiles/iterations:5",
                       &ratio)) {
        std::printf("plain export / copy_file of the same files = %.2f (goal: at most 1.3)\n",
                    ratio);
    }
    // Printed without a goal: it shows how much of the export's extra time over plain copying is
    // due to flushing.
    if (reporter.Ratio("BM_PlainExport/iterations:5",
                       "BM_CopyFileAndFlushOfTheSameFiles/iterations:5", &ratio)) {
        std::printf("plain export / copy_file and fsync of the same files = %.2f\n", ratio);
    }
    if (reporter.Ratio("BM_ResizeExport/iterations:3", "BM_DecodeResizeEncodeDirectly/iterations:3",
                       &ratio)) {
        std::printf(
            "resizing export / decode, resize and encode directly = %.2f (goal: at most 1.2)\n",
            ratio);
    }
    benchmark::Shutdown();
    g_fixture = nullptr;
    FfDestroyApplication();
    std::filesystem::remove_all(fixture.root);
    return 0;
}
