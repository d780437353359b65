// One estimate job of the conversion controller over ten 4000 x 3000 pictures at 640 x 640 and
// quality 70 (from the queueing to the job's last report), beside what the job cannot do
// without: decoding, resizing and encoding the same pictures directly through the imaging layer,
// in the same run. The controller adds only the tag reads and the queue's work, so the goal is at
// most 1.2 times the reference.
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "framework/FfApplication.h"
#include "framework/IXfNotificationObserver.h"
#include "framework/XfNotification.h"
#include "framework/XfNotificationManager.h"
#include "imaging/XpImageIoJpeg.h"
#include "imaging/XpPixmapResample.h"
#include "output/FfViewFileConversion.h"
#include "platform/XpFile.h"
#include "platform/XpMemoryFile.h"
#include "platform/XpRectTemplate.h"
#include "testing/OrvBenchRatioReporter.h"
#include "testing/OrvShell.h"

namespace {

constexpr int kPictures = 10;

// Counts the controller's job ends.
class JobEnds : public IXfNotificationObserver {
  public:
    // Other notifications pass through uncounted. WaitFor blocks its caller, so the end it waits
    // for has to be reported on another thread; hence the lock around the count.
    int32_t OnNotify(XpSharedPtr<XfNotification> n) override {
        if (n->GetId() == kFfNotifyConversionEnded) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++ended_;
            changed_.notify_all();
        }
        return 0;
    }
    // Takes a total since the fixture was made, not a number of further jobs: with 3 ended, the
    // next one is awaited with 4. The predicate is tested before sleeping, so a job that ended
    // before this call is not missed.
    void WaitFor(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [&] { return ended_ >= count; });
    }
    int Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return ended_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int ended_ = 0;
};

// Everything both benchmarks share, made once so that creating the pictures and preparing the
// batch stay out of the measured times. Each early return in the constructor leaves ready false,
// and main then runs nothing.
struct Fixture {
    std::string root;
    std::vector<std::string> paths;
    JobEnds ends;
    XpSharedPtr<FfViewFileConversion> controller;
    ConvertParameters estimate;
    bool ready = false;

    Fixture() {
        root = BbBenchApplicationFolder("orv-conversion", BbBenchProgramFolder::kInherited);
        if (root.empty() || !FfCreateApplication()) {
            return;
        }
        for (int i = 0; i < kPictures; ++i) {
            const std::string path = root + "/IMG_" + std::to_string(i) + ".JPG";
            // Starts as a failure, so a run that never sets it is not taken for success. The && in
            // the command makes the status cover both tools: the tags are written only after the
            // picture was made.
            int status = -1;
            OrvRunForOutput(
                "convert -size 4000x3000 gradient:red-blue -attenuate 0.3 "
                "+noise Gaussian -quality 92 " +
                    OrvShellQuote(path) +
                    " && exiftool -q -overwrite_original -Make=KIVO -Model=X1 "
                    "-DateTimeOriginal='2024:05:06 07:08:09' " +
                    OrvShellQuote(path),
                &status);
            if (status != 0) {
                return;
            }
            paths.push_back(path);
        }
        // Registered before the controller exists, so no job end can come before the counter
        // listens.
        XfGetNotificationManager()->AddObserver(&ends);
        controller =
            XfMakeSharedView<FfViewFileConversion>(FfViewFileConversion::Mode::kFileConversion);
        std::vector<XpSharedPtr<BbContents>> contents;
        for (const std::string& path : paths) {
            contents.push_back(XpSharedPtr<BbContents>(XpMakeShared<BbContentsItem>(
                XpStringT(u"1"), XpSharedPtr<BbContents>(), XpFromUtf8(path))));
        }
        controller->SetContents(contents);
        estimate = controller->GetPreset(kConvertPresetJpeg2);
        estimate.estimateOnly = true;
        // Preparation is done once here; the timed loop only queues the prepared estimate again.
        ready = controller->PrepareBatch(estimate) == 0;
    }
    // The controller goes first, while the application and the observer are still there. The
    // observer must be removed here because ends is a member and is destroyed after this body; the
    // manager would otherwise keep a dangling pointer. The picture folder goes last, when no job
    // needs it.
    ~Fixture() {
        controller = XpSharedPtr<FfViewFileConversion>();
        XfGetNotificationManager()->RemoveObserver(&ends);
        FfDestroyApplication();
        if (!root.empty()) {
            std::filesystem::remove_all(root);
        }
    }
};

Fixture* g_fixture = nullptr;

void BM_EstimateJob(benchmark::State& state) {
    for (auto _ : state) {
        // Read before queueing. Read afterwards, the count could already include this job, and the
        // wait would be for one more end that never comes.
        const int before = g_fixture->ends.Count();
        g_fixture->controller->Enqueue(g_fixture->estimate);
        g_fixture->ends.WaitFor(before + 1);
    }
    state.counters["bytes"] = static_cast<double>(g_fixture->controller->GetTotalSize());
}

// The reference handles the pictures one after another on the calling thread, with no controller
// or queue involved.
void BM_DecodeResizeEncode(benchmark::State& state) {
    for (auto _ : state) {
        int64_t total = 0;
        for (const std::string& path : g_fixture->paths) {
            XpFile file(XpFromUtf8(path));
            if (file.Open(kXpFileRead) != kXpOk) {
                state.SkipWithError("cannot open a picture");
                return;
            }
            XpImageIoJpeg reader;
            std::unique_ptr<XpPixmapBase> picture =
                reader.ReadReducedPixmap(file, 0, 1, nullptr, true, true);
            (void)file.Close();
            // The controller's 640 x 640 box becomes 640 x 480 here: 4000 x 3000 scaled by 640 /
            // 4000 = 0.16 gives 640 by 480. A null picture ends the test before it is
            // dereferenced.
            if (!picture || XpPixmapResize(*picture, 640, 480) != kXpOk) {
                state.SkipWithError("cannot decode or resize a picture");
                return;
            }
            XpMemoryFile memory;
            if (XpImageIoJpegEncode(*picture, memory, 70) == kXpOk) {
                total += memory.GetSize();
            }
        }
        // Keeps the sum observable, so the compiler cannot drop work whose result is otherwise
        // unused.
        benchmark::DoNotOptimize(total);
    }
}

// One iteration per repetition fixes the work at one whole job over all pictures, instead of
// letting the library pick a count; three repetitions give three separate times.
BENCHMARK(BM_EstimateJob)->Repetitions(3)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeResizeEncode)->Repetitions(3)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    auto fixture = std::make_unique<Fixture>();
    if (!fixture->ready) {
        std::fprintf(stderr, "the application or the pictures could not be made\n");
        return 1;
    }
    g_fixture = fixture.get();
    // The two names must match the functions registered above, since the ratio is formed from the
    // benchmarks found under them.
    const int code =
        OrvRunBenchmarksWithRatio(argc, argv, "BM_EstimateJob", "BM_DecodeResizeEncode",
                                  "estimate job / decode + resize + encode", 1.20);
    // Cleared before the fixture is destroyed, so the global never points at a dead object.
    g_fixture = nullptr;
    fixture.reset();
    return code;
}
