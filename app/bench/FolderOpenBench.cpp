// A folder of 100 real-size camera JPEGs (eight 4240 x 2832 pictures made by convert and cjpeg,
// each with a 96 x 64 EXIF thumbnail that exiftool writes, smaller than the picture in a
// 112-pixel cell, so every shown cell needs a fine read; the names are hard links) opened in the
// thumbnail grid of a 1720 x 1080 view, the pixmap and disk caches empty: the browser core with
// its file access, scheduler and decode pool, the grid style asking for its reads as the view
// does. Counters:
//   final_ms             until every cell on screen holds its decoded picture;
//   floor_ms             `djpeg -scale 1/8` of those cells' files on as many parallel processes
//                        as the decode pool has threads, in the same repetition;
//   final_per_floor      the median of the repetitions' ratios (goal <= 1.3);
//   cpu_s                the process's CPU time from the open until the scheduler drained;
//   idle_after_scroll_s  after 20 page steps through a folder of 2,000 (one every 150 ms), until
//                        the process uses under 2 % of a core (goal <= 3);
//   cpu_after_scroll_s   the process's CPU time from the last step until it was idle;
//   idle_floor_s         `djpeg -scale 1/8` of as many of the last band's files as were decoded
//                        after the last step, on as many parallel processes as the pool has
//                        threads, in the same repetition; idle_per_floor the median ratio (on a
//                        loaded machine the 3 s goal can lie below this floor: the ratio tells
//                        the program's own share);
//   decodes_after_scroll the fine reads begun after the last step, beside band_cells, the cells
//                        of the last screen and the margin the view reads ahead (goal: at most
//                        band_cells); decodes_outside_band the decodes that ended after the last
//                        step outside that band: the last step dropped every read queued for an
//                        earlier band, so these were already running then (at most one per pool
//                        thread) and are not counted as begun after it.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "browser/core/BbCommandScheduler.h"
#include "browser/core/BbContents.h"
#include "browser/core/BbCore.h"
#include "browser/core/BbDatabaseAccessorOnFileSystem.h"
#include "browser/core/BbDiskCache.h"
#include "browser/core/BbPixmapKeeper.h"
#include "browser/core/BbResult.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIStyleThumbnail.h"
#include "platform/XpFileTypeCodes.h"
#include "platform/XpSingleLock.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kModels = 8;
constexpr int kOpenCount = 100;
constexpr int kScrollCount = 2000;
constexpr int kWidth = 1720;
constexpr int kHeight = 1080;
constexpr int kPageSteps = 20;
constexpr auto kStepInterval = std::chrono::milliseconds(150);
constexpr auto kPoll = std::chrono::milliseconds(10);
constexpr auto kLimit = std::chrono::seconds(60);

double ProcessCpuSeconds() {
    rusage usage{};
    (void)getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// The pictures: eight models and the folders of hard links to them.
struct Pictures {
    std::string root;
    std::vector<std::string> open;
    std::vector<std::string> scroll;
    bool ready = false;

    Pictures() {
        std::string pattern =
            std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/folderopen-XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        root = pattern;
        ready = Make();
    }
    ~Pictures() {
        if (!root.empty()) {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    }

    bool Make() {
        for (int m = 0; m < kModels; ++m) {
            const std::string model = root + "/model" + std::to_string(m) + ".jpg";
            const std::string colours[kModels] = {"red",    "green", "blue",  "orange",
                                                  "purple", "teal",  "brown", "navy"};
            const std::string command =
                "convert -size 4240x2832 gradient:" + colours[m] + "-white -attenuate 0.4 " +
                "+noise Gaussian " + root + "/m.ppm && cjpeg -quality 92 -outfile " + model + " " +
                root + "/m.ppm && convert " + model + " -resize 96x64 " + root +
                "/t.jpg && exiftool -q " +
                "-overwrite_original -Make=Kivo '-ThumbnailImage<=" + root + "/t.jpg' " + model;
            if (std::system(command.c_str()) != 0) {
                return false;
            }
        }
        return Links("open", kOpenCount, open) && Links("scroll", kScrollCount, scroll);
    }

    bool Links(const std::string& folder, int count, std::vector<std::string>& out) {
        fs::create_directories(root + "/" + folder);
        for (int i = 0; i < count; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/IMG_%05d.JPG", i);
            const std::string path = root + "/" + folder + name;
            std::error_code error;
            fs::create_hard_link(root + "/model" + std::to_string(i % kModels) + ".jpg", path,
                                 error);
            if (error) {
                return false;
            }
            out.push_back(path);
        }
        return true;
    }
};

Pictures* g_pictures = nullptr;

// The file access of the browser over plain files, under the scheme "bench".
class FileAccessor : public BbDatabaseAccessorOnFileSystem {
  public:
    using BbDatabaseAccessorOnFileSystem::BbDatabaseAccessorOnFileSystem;
    XpStringT GetScheme() const override { return u"bench"; }
    bool IsAvailable() const override { return true; }
    bool IsLocationAvailable(const XpStringT&) override { return true; }
    int32_t Enumerate(const XpStringT&, bool) override { return kBbFailed; }
    int32_t EnumerateChildren(XpSharedPtr<BbContents>, bool) override { return kBbFailed; }
    int32_t GetChildrenDifference(XpSharedPtr<BbContents>, XpSharedPtr<BbContentsVector>,
                                  XpSharedPtr<BbContentsVector>,
                                  XpSharedPtr<BbContentsVector>) override {
        return kBbFailed;
    }
    int32_t SetComment(XpSharedPtr<BbContents>, const XpStringT&) override { return kBbFailed; }
    int32_t SavePhotoContents(XpSharedPtr<BbContents>, XpSharedPtr<XpPixmapBase>,
                              XpSharedPtr<BbCreateContentsInfo>, XpRectTemplate<int32_t>) override {
        return kBbFailed;
    }
    int32_t CreatePhotoContents(XpSharedPtr<BbContents>&, XpSharedPtr<XpPixmapBase>,
                                const XpStringT&, XpSharedPtr<BbContents>,
                                XpSharedPtr<BbCreateContentsInfo>,
                                XpRectTemplate<int32_t>) override {
        return kBbFailed;
    }
};

class BenchCore : public BbCore {
  public:
    int32_t Initialize() override {
        return RegisterAccessor(std::make_unique<FileAccessor>(*this));
    }
};

// One open of a folder: a core with empty caches and the grid over the folder's pictures.
class OpenFolder {
  public:
    explicit OpenFolder(const std::vector<std::string>& files, const std::string& cacheFolder)
        : cache_(XpFromUtf8(cacheFolder), u"Thumb", u"112", u"BrowserDiskCache", {112, 112}) {
        (void)core_.Initialize();
        core_.SetDiskCache(&cache_);
        BbSetCore(&core_);
        list_ = XpMakeShared<BbContentsVector>();
        int32_t id = 0;
        for (const std::string& file : files) {
            const XpStringT name = XpFromUtf8(file.substr(file.rfind('/') + 1));
            XpSharedPtr<BbContents> contents = XpMakeShared<BbContentsItem>(
                XpStringT(u"bench:///Folder/") + name, XpSharedPtr<BbContents>(), XpFromUtf8(file));
            contents->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
            contents->SetImageSize(XpPoint(4240, 2832));
            contents->SetContentId(++id);
            contents->SetPixmapKeeper(core_.GetPixmapKeeper());
            list_->push_back(contents);
        }
        style_.BuildTree(list_);
        style_.PrepareArrange(true);
    }
    ~OpenFolder() {
        core_.GetCommandScheduler().Stop();
        BbSetCore(nullptr);
        core_.SetDiskCache(nullptr);
        core_.Stop();
    }

    // The first arrangement, which asks for the visible reads.
    XpRect Open() {
        XpRect content;
        XpRect scroll;
        const XpRect view(0, 0, kWidth, kHeight);
        (void)style_.Arrange(view, view, content, scroll, nullptr);
        return content;
    }
    void ScrollTo(int32_t top) { (void)style_.SetViewRect(XpRect(0, top, kWidth, top + kHeight)); }

    // Runs until `done` holds, stepping the view.
    bool RunUntil(const std::function<bool()>& done) {
        const auto deadline = Clock::now() + kLimit;
        while (!done()) {
            if (Clock::now() > deadline) {
                return false;
            }
            Step();
            std::this_thread::sleep_for(kPoll);
        }
        return true;
    }
    // What a redraw after a read does: the view asks again for what its cells still need (the
    // fine read after the embedded thumbnail) whenever a cell on screen changed.
    void Step() {
        int shown = 0;
        for (BbContents* contents : Cells(true)) {
            shown += (contents->GetThumbnailState() != 0 ? 1 : 0) +
                     (contents->IsThumbnailDecoded() ? 1 : 0);
        }
        if (shown != shown_) {
            shown_ = shown;
            style_.UpdateVisible();
        }
    }
    bool Drained() { return core_.GetCommandScheduler().GetOutstandingCount() == 0; }

    // The cells of layer 3 (the screen and the margin read ahead) and those on screen.
    std::vector<BbContents*> Cells(bool onScreenOnly) {
        std::vector<BbContents*> cells;
        XpSingleLock lock(&style_.GetLock());
        const XpRect screen(0, 0, kWidth, kHeight);
        for (const XpSharedPtr<BbUIObject>& o : style_.GetLayer3()->GetChildVector()) {
            const auto* object = dynamic_cast<const BbUIObjectContents*>(o.get());
            if (object != nullptr &&
                (!onScreenOnly || XpRect::Intersects(object->GetRect(), screen))) {
                cells.push_back(object->GetContentsPointer());
            }
        }
        return cells;
    }
    bool FinalOnScreen() {
        for (BbContents* contents : Cells(true)) {
            if (!contents->IsThumbnailDecoded() || !contents->GetThumbnail()) {
                return false;
            }
        }
        return true;
    }
    int DecodedCount() {
        int count = 0;
        for (const XpSharedPtr<BbContents>& contents : *list_) {
            count += contents->IsThumbnailDecoded() ? 1 : 0;
        }
        return count;
    }
    // The contents decoded by now.
    std::vector<const BbContents*> Decoded() {
        std::vector<const BbContents*> decoded;
        for (const XpSharedPtr<BbContents>& contents : *list_) {
            if (contents->IsThumbnailDecoded()) {
                decoded.push_back(contents.get());
            }
        }
        return decoded;
    }
    size_t DecodeThreads() { return core_.GetCommandScheduler().GetDecodeThreadCount(); }

  private:
    BenchCore core_;
    BbDiskCache cache_;
    XpSharedPtr<BbContentsVector> list_;
    BbUIStyleThumbnail style_{BbUIListMode::kGrid};
    int shown_ = 0;
};

// The floor: the files decoded at 1/8 by djpeg, `parallel` processes at a time.
bool RunFloor(const std::vector<std::string>& files, size_t parallel, Clock::duration* spent) {
    const std::string list = g_pictures->root + "/floor.txt";
    if (FILE* out = std::fopen(list.c_str(), "w")) {
        for (const std::string& file : files) {
            std::fprintf(out, "%s\n", file.c_str());
        }
        std::fclose(out);
    } else {
        return false;
    }
    const std::string script = "xargs -P " + std::to_string(parallel) +
                               " -I{} djpeg -scale 1/8 -outfile /dev/null {} < " + list;
    const auto start = Clock::now();
    const int status = std::system(script.c_str());
    *spent = Clock::now() - start;
    return status == 0;
}

std::string NewCacheFolder(int n) {
    const std::string folder = g_pictures->root + "/cache" + std::to_string(n);
    fs::create_directories(folder);
    return folder;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

void BM_FolderOpenBesideTheFloor(benchmark::State& state) {
    if (!g_pictures->ready) {
        state.SkipWithError("the pictures could not be made (convert, cjpeg, exiftool)");
        return;
    }
    static int caches = 0;
    std::vector<double> ratios;
    std::vector<double> finals;
    std::vector<double> floors;
    std::vector<double> cpus;
    size_t threads = 0;
    for (auto _ : state) {
        OpenFolder folder(g_pictures->open, NewCacheFolder(++caches));
        threads = folder.DecodeThreads();
        const double cpuBefore = ProcessCpuSeconds();
        const auto begin = Clock::now();
        (void)folder.Open();
        if (!folder.RunUntil([&] { return folder.FinalOnScreen(); })) {
            state.SkipWithError("the visible cells did not get their pictures");
            return;
        }
        const auto final = Clock::now() - begin;
        if (!folder.RunUntil([&] { return folder.Drained(); })) {
            state.SkipWithError("the scheduler did not drain");
            return;
        }
        cpus.push_back(ProcessCpuSeconds() - cpuBefore);
        std::vector<std::string> files;
        for (BbContents* contents : folder.Cells(true)) {
            files.push_back(XpToUtf8(contents->GetFilePath()));
        }
        Clock::duration floor{};
        if (!RunFloor(files, threads, &floor)) {
            state.SkipWithError("djpeg failed");
            return;
        }
        finals.push_back(Seconds(final) * 1000);
        floors.push_back(Seconds(floor) * 1000);
        ratios.push_back(Seconds(final) / Seconds(floor));
        state.SetIterationTime(Seconds(final));
    }
    state.counters["final_ms"] = Median(finals);
    state.counters["floor_ms"] = Median(floors);
    state.counters["final_per_floor"] = Median(ratios);
    state.counters["cpu_s"] = Median(cpus);
    state.counters["decode_threads"] = static_cast<double>(threads);
}
BENCHMARK(BM_FolderOpenBesideTheFloor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

void BM_IdleAfterTwentyPageSteps(benchmark::State& state) {
    if (!g_pictures->ready) {
        state.SkipWithError("the pictures could not be made (convert, cjpeg, exiftool)");
        return;
    }
    static int caches = 100;
    std::vector<double> idles;
    std::vector<double> idleFloors;
    std::vector<double> outsides;
    std::vector<double> idleRatios;
    std::vector<double> cpuAfter;
    std::vector<double> decodes;
    std::vector<double> bands;
    for (auto _ : state) {
        OpenFolder folder(g_pictures->scroll, NewCacheFolder(++caches));
        const XpRect content = folder.Open();
        const int32_t step = (content.GetHeight() - kHeight) / kPageSteps;
        for (int s = 1; s <= kPageSteps; ++s) {
            const auto next = Clock::now() + kStepInterval;
            while (Clock::now() < next) {
                folder.Step();
                std::this_thread::sleep_for(kPoll);
            }
            folder.ScrollTo(s * step);
        }
        const auto last = Clock::now();
        const double cpuAtLast = ProcessCpuSeconds();
        const int decodedAtLast = folder.DecodedCount();
        const std::vector<const BbContents*> decodedBefore = folder.Decoded();
        // Idle: a window of 250 ms in which the process used under 2 % of a core.
        constexpr auto kWindow = std::chrono::milliseconds(250);
        Clock::time_point windowStart = Clock::now();
        double cpuAtWindow = ProcessCpuSeconds();
        double idleAfter = -1;
        while (Clock::now() - last < kLimit) {
            folder.Step();
            std::this_thread::sleep_for(kPoll);
            const auto now = Clock::now();
            if (now - windowStart >= kWindow) {
                const double used = ProcessCpuSeconds() - cpuAtWindow;
                if (used < 0.02 * Seconds(now - windowStart)) {
                    idleAfter = Seconds(windowStart - last);
                    cpuAfter.push_back(cpuAtWindow - cpuAtLast);
                    break;
                }
                windowStart = now;
                cpuAtWindow = ProcessCpuSeconds();
            }
        }
        if (idleAfter < 0) {
            state.SkipWithError("the process did not become idle");
            return;
        }
        // The floor: djpeg at 1/8 of the pictures decoded after the last step (those of the
        // band where the scroll stopped), as many at a time as the pool decodes.
        std::vector<std::string> band;
        for (BbContents* contents : folder.Cells(false)) {
            band.push_back(XpToUtf8(contents->GetFilePath()));
        }
        band.resize(
            std::min(band.size(), static_cast<size_t>(folder.DecodedCount() - decodedAtLast)));
        Clock::duration floor{};
        if (!RunFloor(band, folder.DecodeThreads(), &floor)) {
            state.SkipWithError("djpeg failed");
            return;
        }
        idleFloors.push_back(Seconds(floor));
        idleRatios.push_back(idleAfter / Seconds(floor));
        idles.push_back(idleAfter);
        // Those outside the last band: decodes that were already running at the last step.
        const std::vector<BbContents*> lastBand = folder.Cells(false);
        int outside = 0;
        for (const BbContents* contents : folder.Decoded()) {
            outside +=
                std::find(decodedBefore.begin(), decodedBefore.end(), contents) ==
                            decodedBefore.end() &&
                        std::find(lastBand.begin(), lastBand.end(), contents) == lastBand.end()
                    ? 1
                    : 0;
        }
        outsides.push_back(outside);
        decodes.push_back(folder.DecodedCount() - decodedAtLast - outside);
        bands.push_back(static_cast<double>(folder.Cells(false).size()));
        state.SetIterationTime(idleAfter);
    }
    state.counters["idle_after_scroll_s"] = Median(idles);
    state.counters["cpu_after_scroll_s"] = Median(cpuAfter);
    state.counters["idle_floor_s"] = Median(idleFloors);
    state.counters["idle_per_floor"] = Median(idleRatios);
    state.counters["decodes_after_scroll"] = Median(decodes);
    state.counters["decodes_outside_band"] = Median(outsides);
    state.counters["band_cells"] = Median(bands);
}
BENCHMARK(BM_IdleAfterTwentyPageSteps)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    Pictures pictures;
    g_pictures = &pictures;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_pictures = nullptr;
    return 0;
}
