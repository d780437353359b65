// The contents tip of a movie, from the text request to the built text, beside what the text
// cannot do without: the movie's properties and its picture size read from the same file, in
// the same run (goal: at most 1.2 times). The filling of a drag's data source with 1,000 local
// files beside 1,000 availability checks of the same files (goal: at most 1.5 times).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "app/BaseView.h"
#include "app/DropSourceForDelayRendering.h"
#include "app/ToolTipCtrlForContents.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbFileIo.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/view/BbUIViewContents.h"
#include "framework/FfApplication.h"
#include "host/ui/HostApplication.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "imaging/XpImageIoMovie.h"
#include "imaging/XpMovieProperties.h"
#include "platform/XpFileAvailableChecker.h"
#include "platform/XpFileTypeCodes.h"
#include "testing/OrvBenchRatioReporter.h"
#include "testing/OrvShell.h"

namespace {

// Both drag benchmarks check their counts against this number. The texts printed by main spell out
// 1,000 themselves, so a change here must be made there too.
constexpr int kFiles = 1000;

class BenchWindow final : public BaseView {
  public:
    using BaseView::BaseView;
    ~BenchWindow() override { Destroy(); }
};

// The application in folders of its own with the movie and the pictures; removed at the end.
struct Fixture {
    std::string root = BbBenchApplicationFolder("orv-tips", BbBenchProgramFolder::kInherited);
    bool ready = false;
    XpSharedPtr<BbContents> movie;
    BbContentsVector pictures;

    // Each failure returns early and leaves ready false. The object counts as constructed all the
    // same, so the destructor still clears away whatever had been made by then.
    Fixture() {
        if (root.empty() || !FfCreateApplication()) {
            return;
        }
        const std::string path = root + "/movie.mp4";
        // The start value makes a run that never sets the status count as failed. Neither test
        // source ends by itself, so -t 10 sets the length: 10 s at 25 frames per second gives 250
        // frames.
        int status = -1;
        (void)OrvRunForOutput(
            "ffmpeg -v error -f lavfi -i testsrc=size=640x360:rate=25 -f lavfi "
            "-i sine -t 10 -y " +
                OrvShellQuote(path),
            &status);
        if (status != 0) {
            return;
        }
        movie = XpMakeShared<BbContentsItem>(u"m", XpSharedPtr<BbContents>(), XpFromUtf8(path));
        movie->SetFileTypeAt(kXpFileTypeMp4Avc, 0);
        std::filesystem::create_directories(root + "/pictures");
        for (int i = 0; i < kFiles; ++i) {
            const std::string file = root + "/pictures/IMG_" + std::to_string(i) + ".JPG";
            // Opened and closed with nothing written, so each picture is an empty file. It can be
            // found by its path, but it could not be decoded.
            std::FILE* f = std::fopen(file.c_str(), "wb");
            if (f == nullptr) {
                return;
            }
            std::fclose(f);
            auto picture =
                XpMakeShared<BbContentsItem>(u"p", XpSharedPtr<BbContents>(), XpFromUtf8(file));
            picture->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
            pictures.push_back(picture);
        }
        ready = true;
    }
    // The items go first, then the application, then the folder: FfDestroyApplication still saves
    // the configuration, so the folders must exist until it returns.
    ~Fixture() {
        movie = XpSharedPtr<BbContents>();
        pictures.clear();
        if (FfGetApplication() != nullptr) {
            FfDestroyApplication();
        }
        if (!root.empty()) {
            std::filesystem::remove_all(root);
        }
    }
};

// Not owned. The benchmarks are plain functions that get their data through this pointer, so main
// sets it before they run and clears it before the fixture goes.
Fixture* g_fixture = nullptr;

void BM_ContentsTipOfAMovie(benchmark::State& state) {
    for (auto _ : state) {
        const XpStringT text = ToolTipCtrlForContents::ContentsText(g_fixture->movie);
        // Find gives a negative index when there is no tab, and such a text ends the benchmark
        // instead of being timed. SkipWithError does not leave the loop, hence the break.
        if (text.Find(u"\t") < 0) {
            state.SkipWithError("no text");
            break;
        }
        benchmark::DoNotOptimize(text.GetCStr());
    }
}
BENCHMARK(BM_ContentsTipOfAMovie)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_MoviePropertiesAndSize(benchmark::State& state) {
    // Fetched outside the loop and so not timed; the reader and the file object below are made
    // anew in each pass, and their cost counts.
    const XpStringT path = g_fixture->movie->GetFilePath();
    for (auto _ : state) {
        XpImageIoMovie reader(XpMovieHelperPriority::kNormal);
        const XpSharedPtr<XpMovieProperties> properties = reader.GetMovieProperties(path);
        BbFileIo fileIo;
        XpPointTemplate<int32_t> size;
        if (!properties || !fileIo.ReadImageSize(g_fixture->movie, &size)) {
            state.SkipWithError("the movie could not be read");
            break;
        }
        benchmark::DoNotOptimize(size);
    }
}
BENCHMARK(BM_MoviePropertiesAndSize)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_FillDataSource(benchmark::State& state) {
    BenchWindow window(
        XfMakeSharedView<BbUIViewContents>(FfGetApplication()->GetContentsFilterManagerShared()));
    for (auto _ : state) {
        // A fresh source in each pass, so the size test sees this pass's files alone: 999 entries
        // would already be an error.
        DropSourceForDelayRendering source;
        if (!window.FillDataSource(g_fixture->pictures, source) ||
            source.FileList().size() != static_cast<size_t>(kFiles)) {
            state.SkipWithError("the files did not go in");
            break;
        }
    }
}
BENCHMARK(BM_FillDataSource)->Repetitions(5)->Unit(benchmark::kMillisecond);

void BM_AvailabilityChecks(benchmark::State& state) {
    XpFileAvailableChecker checker(true);
    for (auto _ : state) {
        // Counts the hits instead of stopping at the first miss, so each pass makes all 1,000
        // checks.
        int available = 0;
        for (const XpSharedPtr<BbContents>& picture : g_fixture->pictures) {
            available += checker.IsFileAvailable(picture->GetFilePath(), 1) ? 1 : 0;
        }
        if (available != kFiles) {
            state.SkipWithError("a file was not found");
            break;
        }
    }
}
BENCHMARK(BM_AvailabilityChecks)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const char* programs = getenv("ORV_PROGRAM_DIR");
    HostApplicationOptions options;
    options.resourceFolder = std::string(programs != nullptr ? programs : ".") + "/resources/ui";
    auto fixture = std::make_unique<Fixture>();
    if (!fixture->ready) {
        std::fprintf(stderr, "the application or the files could not be made\n");
        return 1;
    }
    g_fixture = fixture.get();
    HostBenchApplication app("ToolTipBenchmark", options);
    benchmark::Initialize(&argc, argv);
    OrvBenchRatioReporter reporter(OrvBenchRatioReporter::Keep::kMedians);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0.0;
    // The results are looked up by function name, so renaming a benchmark means changing the
    // string here. Medians of 12 ms and 10 ms would print 1.20. The goals are only printed: the
    // exit code stays 0 when one is missed.
    if (reporter.Ratio("BM_ContentsTipOfAMovie", "BM_MoviePropertiesAndSize", &ratio)) {
        std::printf(
            "contents tip of a movie / properties + size read, medians = %.2f (goal: at "
            "most 1.20)\n",
            ratio);
    }
    if (reporter.Ratio("BM_FillDataSource", "BM_AvailabilityChecks", &ratio)) {
        std::printf(
            "data source of 1,000 files / 1,000 availability checks, medians = %.2f "
            "(goal: at most 1.50)\n",
            ratio);
    }
    benchmark::Shutdown();
    // Cleared first, so that the pointer does not outlive what it points to. The reset then takes
    // the application down while the HostBenchApplication above still exists.
    g_fixture = nullptr;
    fixture.reset();
    return 0;
}
