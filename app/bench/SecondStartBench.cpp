// A second start of the program over a library of 10,000 camera-like pictures (eight 1600 x 1200
// JPEGs encoded by cjpeg and dated by exiftool, each under 1,250 names made by hard links),
// registered once by a first start that confirmed the question and left the program in the
// thumbnail grid of every contents. A start creates the frame as the program does (MainFrame,
// its database opened and prepared, the window created and shown, the last location restored)
// and lasts until the contents pane shows its first complete frame: every visible cell's
// thumbnail loaded, drawn into the back buffer with its picture's colour and the buffer painted.
// Beside it, in the same iterations and in turns first, the floor: one shell running the sqlite3
// shell over the same rows and `djpeg -scale 1/8` of the visible cells' files. The goal is at
// most twice the floor (start_per_floor, the median of the iterations' ratios). The counters
// also tell the floor's time, the time until the window was shown, whether the thumbnail disk
// cache had read its index by then, the visible cells and how many of their files had no entry
// in that cache when the frame was complete. The program's folder comes from ORV_PROGRAM_DIR
// (make bench sets it); the user's folders are temporary.
#include <benchmark/benchmark.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/BrowserView.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/bench/FirstStartDialogs.h"
#include "browser/core/BbDiskCache.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIView.h"
#include "contentdb/HxContentScanner.h"
#include "contentdb/HxDBContentData.h"
#include "framework/FfApplication.h"
#include "host/registry/HostRegistryXpStore.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostDialog.h"
#include "testing/OrvShell.h"

namespace {

namespace fs = std::filesystem;

constexpr int kModels = 8;
constexpr int kPictures = 10000;
constexpr int kWidth = 1600;
constexpr int kHeight = 1200;
constexpr int kTolerance = 24;  // per channel: the pictures' noise, the cache's JPEG
constexpr int kStartLimitMs = 60000;

// The colour of picture m, far from grey and from the pane's white.
uint32_t ModelColour(int m) {
    static const uint32_t colours[kModels] = {0xD02020, 0x20B030, 0x2040D0, 0xD0A010,
                                              0x10A0B0, 0xA020C0, 0x806010, 0x104060};
    return colours[m];
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift <= 16; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) -
                     static_cast<int>((b >> shift) & 0xFF)) > kTolerance) {
            return false;
        }
    }
    return true;
}

// Runs the event loop, testing `done` every millisecond, until it holds or `limitMs` passed.
bool RunUntil(const std::function<bool()>& done, int limitMs) {
    if (done()) {
        return true;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(1);
    bool met = false;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        met = done();
        if (met || elapsed.elapsed() > limitMs) {
            loop.quit();
        }
    });
    poll.start();
    (void)loop.exec();
    return met;
}

// The library: the user's folders (mkdtemp names need no quoting in a shell) and the pictures.
struct Library {
    std::string root;
    std::string pictures;
    std::string database;
    uint32_t expected[kModels] = {};
    bool ready = false;

    Library() {
        root = BbBenchApplicationFolder("secondstart", BbBenchProgramFolder::kInherited);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (root.empty()) {
            return;
        }
        pictures = root + "/home/Pictures";
        database = root + "/data/Kivo Corporation/Orvanta/hxdb.sd3";
        ready = MakePictures();
    }
    ~Library() {
        if (!root.empty()) {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    }

    // Picture m: its colour with a pixel noise of +-12 (so that it encodes like a photograph).
    bool MakeModel(int m, const std::string& jpeg) {
        const std::string ppmFile = root + "/model.ppm";
        std::string ppm =
            "P6\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n255\n";
        const uint32_t colour = ModelColour(m);
        uint32_t seed = 12345u + static_cast<uint32_t>(m);
        ppm.reserve(ppm.size() + static_cast<size_t>(kWidth) * kHeight * 3);
        for (int i = 0; i < kWidth * kHeight; ++i) {
            for (int shift = 16; shift >= 0; shift -= 8) {
                seed = seed * 1103515245u + 12345u;
                const int value = static_cast<int>((colour >> shift) & 0xFF) +
                                  static_cast<int>((seed >> 16) % 25) - 12;
                ppm += static_cast<char>(std::clamp(value, 0, 255));
            }
        }
        if (FILE* out = std::fopen(ppmFile.c_str(), "wb")) {
            std::fwrite(ppm.data(), 1, ppm.size(), out);
            std::fclose(out);
        } else {
            return false;
        }
        char date[32];
        std::snprintf(date, sizeof date, "2024:05:%02d 10:%02d:00", m + 1, m * 5);
        const std::string command =
            "cjpeg -quality 90 -outfile " + jpeg + " " + ppmFile +
            " && exiftool -q -overwrite_original '-DateTimeOriginal=" + date +
            "' -Make=Kivo '-Model=Snapvex 100' -ISO=200 " + jpeg;
        return std::system(command.c_str()) == 0;
    }

    bool MakePictures() {
        fs::create_directories(pictures);
        for (int m = 0; m < kModels; ++m) {
            const std::string model = root + "/model" + std::to_string(m) + ".jpg";
            if (!MakeModel(m, model)) {
                return false;
            }
            expected[m] = OrvDjpegCentre(model);
            if (!Near(expected[m], ModelColour(m))) {
                return false;
            }
        }
        for (int i = 0; i < kPictures; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/IMG_%05d.JPG", i);
            std::error_code error;
            fs::create_hard_link(root + "/model" + std::to_string(i % kModels) + ".jpg",
                                 pictures + name, error);
            if (error) {
                return false;
            }
        }
        return true;
    }

    // The picture a file is a link of, from its number; -1 for another file.
    int ModelOf(const std::string& file) const {
        int number = -1;
        const size_t slash = file.rfind('/');
        if (slash == std::string::npos ||
            std::sscanf(file.c_str() + slash + 1, "IMG_%d.JPG", &number) != 1) {
            return -1;
        }
        return number % kModels;
    }
};

Library* g_library = nullptr;
// The visible cells' files of the untimed second start after the first.
std::vector<std::string> g_warmFiles;

// The contents pane's first complete frame: the grid of thumbnails, every object of it that
// lies in the view with its thumbnail loaded, each cell whose centre is in view drawn in its
// picture's colour in the back buffer, and that buffer painted. The visible cells' files go to
// `files`.
bool ShowsCompleteFrame(MainFrame& frame, std::vector<std::string>* files) {
    MainView* view = frame.GetMainView();
    if (view == nullptr || view->GetContentsPane() == nullptr || !view->GetBrowser() ||
        !view->GetBrowser()->IsThumbnailView()) {
        return false;
    }
    BbUIView& engine = view->GetContentsPane()->View();
    // A frame drawn and not yet painted is not shown yet; the pane's animation may still go
    // on after the first frame that shows everything.
    if (engine.IsRedrawPending()) {
        return false;
    }
    engine.Lock();
    bool complete = false;
    BbUIStyle* style = engine.GetStyle();
    const XpPixmapBgr24* buffer = engine.GetScreen().GetPixmap();
    if (style != nullptr && style->GetLayer3() && buffer != nullptr) {
        const XpRect visible = style->GetViewRect();
        std::vector<std::string> shown;
        complete = !visible.IsEmpty();
        for (const XpSharedPtr<BbUIObject>& o : style->GetLayer3()->GetChildVector()) {
            const auto* object = dynamic_cast<const BbUIObjectContents*>(o.get());
            if (object == nullptr) {
                continue;
            }
            const XpRect& cell = object->GetDrawRect();
            XpRect inside;
            if (!inside.Intersect(cell, visible)) {
                continue;
            }
            BbContents* contents = object->GetContentsPointer();
            const std::string file = XpToUtf8(contents->GetFilePath());
            const int model = g_library->ModelOf(file);
            if (contents->GetThumbnailState() != 1 || model < 0) {
                complete = false;
                break;
            }
            const int x = (cell.left + cell.right) / 2 - visible.left;
            const int y = (cell.top + cell.bottom) / 2 - visible.top;
            if (x >= 0 && y >= 0 && x < buffer->GetWidth() && y < buffer->GetHeight()) {
                const uint8_t* p = buffer->GetPlane(0)->Row(y) + x * 3;
                const uint32_t pixel =
                    static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
                if (!Near(pixel, g_library->expected[model])) {
                    complete = false;
                    break;
                }
            }
            shown.push_back(file);
        }
        complete = complete && !shown.empty();
        if (complete && files != nullptr) {
            *files = std::move(shown);
        }
    }
    engine.Unlock();
    return complete;
}

// The files without an entry in the thumbnail disk cache.
int CountUncached(const std::vector<std::string>& files) {
    BbDiskCache* cache = FfGetApplication()->GetDiskCache();
    int count = 0;
    for (const std::string& file : files) {
        count += cache != nullptr && cache->HasThumbnail(XpFromUtf8(file)) ? 0 : 1;
    }
    return count;
}

// What a start showed.
struct StartResult {
    std::vector<std::string> files;
    int uncached = 0;
    std::chrono::steady_clock::duration window{};  // until the window was shown
    bool cacheLoaded = false;  // the disk cache's index read when the window was shown
};

// A start as the program makes it, up to the first complete frame; false when it failed.
bool Start(std::unique_ptr<MainFrame>& frame, StartResult* result) {
    const auto begin = std::chrono::steady_clock::now();
    frame = std::make_unique<MainFrame>();
    if (!frame->Created() || !frame->OpenContentDatabase() || !frame->PrepareContentDatabase() ||
        !frame->CreateAndShow()) {
        return false;
    }
    if (result != nullptr) {
        result->window = std::chrono::steady_clock::now() - begin;
        const BbDiskCache* cache = FfGetApplication()->GetDiskCache();
        result->cacheLoaded = cache != nullptr && cache->IsLoaded();
    }
    return RunUntil(
        [&] { return ShowsCompleteFrame(*frame, result != nullptr ? &result->files : nullptr); },
        kStartLimitMs);
}

void Stop(std::unique_ptr<MainFrame>& frame) {
    if (frame) {
        frame->Destroy();
        frame.reset();
    }
}

// The first start: the question confirmed, the pictures registered with the progress dialog,
// then the grid of every contents, shown until complete (its thumbnails go to the disk cache);
// the frame saves that location for the next start. Then one second start, untimed.
bool RegisterAtFirstStart() {
    std::unique_ptr<MainFrame> frame = std::make_unique<MainFrame>();
    if (!frame->Created() || !frame->OpenContentDatabase() || !frame->PrepareContentDatabase() ||
        !frame->CreateAndShow()) {
        return false;
    }
    HxContentScanner scanner(FfGetApplication()->GetDataBaseManager());
    if (scanner.GetContentCount() != kPictures) {
        std::fprintf(stderr, "registered %d of %d pictures\n",
                     static_cast<int>(scanner.GetContentCount()), kPictures);
        return false;
    }
    const XpSharedPtr<BbBrowserForMainView>& browser = frame->GetMainView()->GetBrowser();
    (void)browser->RestoreViewState(u"1/1");
    // Shown until the disk cache holds every visible cell's thumbnail, so that the later starts
    // read them from there, as a second start of the program does.
    std::vector<std::string> files;
    if (browser->Navigate(u"hxdb:///AllContents/", true) != kXpOk ||
        !RunUntil([&] { return ShowsCompleteFrame(*frame, &files) && CountUncached(files) == 0; },
                  kStartLimitMs)) {
        return false;
    }
    Stop(frame);
    StartResult warm;
    const bool again = Start(frame, &warm);
    Stop(frame);
    g_warmFiles = warm.files;
    return again;
}

// The floor: the same rows read by the sqlite3 shell and the visible cells' files decoded by
// djpeg at 1/8, in one shell.
bool RunFloor(const std::vector<std::string>& files, std::chrono::steady_clock::duration* spent) {
    std::string script = "sqlite3 -batch '" + g_library->database + "' 'SELECT " +
                         HxDBContentAllColumns() + " FROM Content;' > /dev/null";
    for (const std::string& file : files) {
        script += " && djpeg -scale 1/8 " + file + " > /dev/null";
    }
    const auto start = std::chrono::steady_clock::now();
    const int status = std::system(script.c_str());
    *spent += std::chrono::steady_clock::now() - start;
    return status == 0;
}

void BM_SecondStartBesideTheFloor(benchmark::State& state) {
    if (!g_library->ready) {
        state.SkipWithError("the pictures could not be made (cjpeg, exiftool, djpeg)");
        return;
    }
    bool unexpected = false;
    AnswerFirstStartDialogs(unexpected);
    static bool registered = RegisterAtFirstStart();
    if (!registered || unexpected) {
        HostDialog::SetModalObserverForTesting({});
        state.SkipWithError("the first start did not register and show the library");
        return;
    }
    using Duration = std::chrono::steady_clock::duration;
    std::vector<double> ratios;
    Duration floorTime{};
    Duration windowTime{};
    int uncached = 0;
    int cacheLoaded = 0;
    // The floor decodes the files of the cells the last start showed.
    std::vector<std::string> files = g_warmFiles;
    bool startFirst = true;
    for (auto _ : state) {
        Duration start{};
        Duration floor{};
        StartResult result;
        const auto startFrame = [&] {
            std::unique_ptr<MainFrame> frame;
            const auto begin = std::chrono::steady_clock::now();
            const bool shown = Start(frame, &result);
            start = std::chrono::steady_clock::now() - begin;
            if (shown) {
                result.uncached = CountUncached(result.files);
            }
            Stop(frame);
            return shown;
        };
        const bool done = startFirst ? startFrame() && RunFloor(result.files, &floor)
                                     : RunFloor(files, &floor) && startFrame();
        if (!done || unexpected) {
            state.SkipWithError("a start or the floor failed");
            break;
        }
        files = result.files;
        startFirst = !startFirst;
        floorTime += floor;
        windowTime += result.window;
        uncached += result.uncached;
        cacheLoaded += result.cacheLoaded ? 1 : 0;
        ratios.push_back(std::chrono::duration<double>(start).count() /
                         std::chrono::duration<double>(floor).count());
        state.SetIterationTime(std::chrono::duration<double>(start).count());
    }
    HostDialog::SetModalObserverForTesting({});
    if (ratios.empty()) {
        return;
    }
    std::sort(ratios.begin(), ratios.end());
    state.counters["floor_ms"] = std::chrono::duration<double, std::milli>(floorTime).count() /
                                 static_cast<double>(ratios.size());
    state.counters["window_ms"] = std::chrono::duration<double, std::milli>(windowTime).count() /
                                  static_cast<double>(ratios.size());
    state.counters["cache_loaded_at_window"] =
        static_cast<double>(cacheLoaded) / static_cast<double>(ratios.size());
    state.counters["visible_cells"] = static_cast<double>(files.size());
    state.counters["uncached_cells"] =
        static_cast<double>(uncached) / static_cast<double>(ratios.size());
    state.counters["start_per_floor"] = ratios[ratios.size() / 2];
}
BENCHMARK(BM_SecondStartBesideTheFloor)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(12)
    ->UseManualTime();

}  // namespace

int main(int argc, char** argv) {
    Library library;
    g_library = &library;
    HostApplication application(argc, argv);
    HostRegistryXpStore::Install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_library = nullptr;
    return 0;
}
