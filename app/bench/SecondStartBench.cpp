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
// in that cache when the frame was complete.
// Beside it, the same start over libraries in folders of 100 pictures, of 10,000 and of 100,000
// rows, each registered by a first start of a program of its own and each start made by a new
// program, as a user starts it: start_ms at each size (the median), their ratio
// start_100k_per_10k (goal at most 1.15), the peak resident size of a start at each (rss_mb, the
// process's VmHWM) and what the larger library adds (rss_100k_minus_10k_mb, goal at most 30).
// Each of those starts then scrolls from the first screen of every contents to the last, until
// every cell there holds its thumbnail and the animation ended (scroll_ms), and goes from one
// folder of 100 to the next, until that folder's grid is loaded (switch_ms), then back to the
// top of every contents for the next start: scroll_100k_per_10k and switch_100k_per_10k, goals
// at most 1.15.
// Beside them, the first start of a library without a database, of 2,000 and of 100,000 rows in
// folders of 100: the time to the first usable grid (the window shown while the registration
// runs, the first stored folder opened and its grid complete), first_grid_100k_per_2k, goal at
// most 1.5.
// Beside them, the calendar's start over the same two sizes: each library's first start ends in
// the calendar, and each start lasts until the calendar shows its first complete frame (every
// day of the shown period drawn with its picture); calendar_100k_per_10k, goal at most 1.15.
// The program's folder comes from ORV_PROGRAM_DIR (make bench sets it); the user's folders are
// temporary (kept with ORV_SECONDSTART_KEEP set, for a profiler).
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/BrowserView.h"
#include "app/MainFrame.h"
#include "app/MainView.h"
#include "app/bench/FirstStartDialogs.h"
#include "browser/core/BbDiskCache.h"
#include "browser/core/BbUrl.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "browser/view/BbUIObjectContents.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIStyleTimeNavigator.h"
#include "browser/view/BbUIView.h"
#include "contentdb/HxContentScanner.h"
#include "contentdb/HxDBContentData.h"
#include "contentdb/HxDBKeywordData.h"
#include "contentdb/bench/BenchSpawn.h"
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
// The first start's grid makes every visible thumbnail; at 100,000 rows on a loaded machine
// that can take longer than a start.
constexpr int kRegisterLimitMs = 300000;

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

// Runs the event loop, testing `done` every `everyMs` milliseconds, until it holds or `limitMs`
// passed.
bool RunUntil(const std::function<bool()>& done, int limitMs, int everyMs = 1) {
    if (done()) {
        return true;
    }
    QElapsedTimer elapsed;
    elapsed.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(everyMs);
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

// The library: the user's folders (mkdtemp names need no quoting in a shell) and the pictures,
// `rows` of them, all in Pictures or in folders of `perFolder` below it.
struct Library {
    std::string root;
    std::string pictures;
    std::string database;
    int rows = kPictures;
    int perFolder = 0;
    uint32_t expected[kModels] = {};
    bool ready = false;
    bool owned = true;  // removed at the end

    // A new library in a temporary folder; `useNow` points this program's environment at it.
    Library(int rowCount, int folderSize, bool useNow) : rows(rowCount), perFolder(folderSize) {
        root = useNow ? BbBenchApplicationFolder("secondstart", BbBenchProgramFolder::kInherited)
                      : BbBenchTemporaryFolder("secondstart");
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        if (root.empty()) {
            return;
        }
        SetPaths();
        ready = MakePictures();
    }
    // The library an earlier program made there, this program's environment pointed at it.
    Library(const std::string& at, int rowCount, int folderSize)
        : root(at), rows(rowCount), perFolder(folderSize), owned(false) {
        BbBenchUseApplicationFolder(root, BbBenchProgramFolder::kInherited);
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        SetPaths();
        ready = true;
        for (int m = 0; m < kModels; ++m) {
            expected[m] = OrvDjpegCentre(root + "/model" + std::to_string(m) + ".jpg");
        }
    }
    ~Library() {
        if (!root.empty() && owned) {
            std::error_code ignored;
            fs::remove_all(root, ignored);
        }
    }
    void SetPaths() {
        pictures = root + "/home/Pictures";
        database = root + "/data/Kivo Corporation/Orvanta/hxdb.sd3";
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
        for (int i = 0; i < rows; ++i) {
            char name[48];
            if (perFolder > 0) {
                std::snprintf(name, sizeof name, "%s/IMG_%05d.JPG",
                              FolderName(i / perFolder).c_str(), i);
                if (i % perFolder == 0) {
                    fs::create_directories(pictures + FolderName(i / perFolder));
                }
            } else {
                std::snprintf(name, sizeof name, "/IMG_%05d.JPG", i);
            }
            std::error_code error;
            fs::create_hard_link(root + "/model" + std::to_string(i % kModels) + ".jpg",
                                 pictures + name, error);
            if (error) {
                return false;
            }
        }
        return true;
    }

    // The folder of the pictures of one folder number, from the pictures' folder: "/F0001".
    static std::string FolderName(int folder) {
        char name[16];
        std::snprintf(name, sizeof name, "/F%04d", folder);
        return name;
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

// The calendar's first complete frame: the calendar shown and painted, and every contents
// object it shows in the view (one per day with pictures in the year and month views) with its
// thumbnail loaded and drawn in its picture's colour at its centre.
bool ShowsCompleteCalendar(MainFrame& frame) {
    MainView* view = frame.GetMainView();
    if (view == nullptr || view->GetContentsPane() == nullptr || !view->GetBrowser() ||
        !view->GetBrowser()->IsCalendarView()) {
        return false;
    }
    BbUIView& engine = view->GetContentsPane()->View();
    if (engine.IsRedrawPending()) {
        return false;
    }
    engine.Lock();
    BbUIStyle* style = engine.GetStyle();
    const XpPixmapBgr24* buffer = engine.GetScreen().GetPixmap();
    bool complete = style != nullptr && style->IsReady() && style->GetLayer3() && buffer != nullptr;
    int shown = 0;
    if (complete) {
        const XpRect visible = style->GetViewRect();
        for (const XpSharedPtr<BbUIObject>& o : style->GetLayer3()->GetChildVector()) {
            const auto* object = dynamic_cast<const BbUIObjectContents*>(o.get());
            XpRect inside;
            if (object == nullptr || object->GetOpacity() < 255 ||
                !inside.Intersect(object->GetDrawRect(), visible)) {
                continue;
            }
            BbContents* contents = object->GetContentsPointer();
            const int model = g_library->ModelOf(XpToUtf8(contents->GetFilePath()));
            if (contents->GetThumbnailState() != 1 || model < 0) {
                complete = false;
                break;
            }
            const XpRect& cell = object->GetDrawRect();
            const int x = (cell.left + cell.right) / 2 - visible.left;
            const int y = (cell.top + cell.bottom) / 2 - visible.top;
            if (x < 0 || y < 0 || x >= buffer->GetWidth() || y >= buffer->GetHeight()) {
                continue;
            }
            const uint8_t* p = buffer->GetPlane(0)->Row(y) + x * 3;
            const uint32_t pixel =
                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[1]) << 8 | p[0];
            if (!Near(pixel, g_library->expected[model])) {
                complete = false;
                break;
            }
            ++shown;
        }
    }
    engine.Unlock();
    return complete && shown > 0;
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

// A start as the program makes it, up to the first complete frame of the grid (of the calendar
// with `calendar`); false when it failed.
bool Start(std::unique_ptr<MainFrame>& frame, StartResult* result, bool calendar = false) {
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
    if (calendar) {
        return RunUntil([&] { return ShowsCompleteCalendar(*frame); }, kStartLimitMs);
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

// The first start: the question confirmed, the pictures registered beside the window, then the
// grid of every contents, shown until complete (its thumbnails go to the disk cache);
// the frame saves that location for the next start (with `calendar`, the calendar is shown
// complete after it, and that is the location saved). Then one second start, untimed.
bool RegisterAtFirstStart(bool calendar = false) {
    std::unique_ptr<MainFrame> frame = std::make_unique<MainFrame>();
    if (!frame->Created() || !frame->OpenContentDatabase() || !frame->PrepareContentDatabase() ||
        !frame->CreateAndShow() ||
        !RunUntil([&] { return !frame->IsRegistering(); }, kRegisterLimitMs)) {
        return false;
    }
    HxContentScanner scanner(FfGetApplication()->GetDataBaseManager());
    if (scanner.GetContentCount() != g_library->rows) {
        std::fprintf(stderr, "registered %d of %d pictures\n",
                     static_cast<int>(scanner.GetContentCount()), g_library->rows);
        return false;
    }
    const XpSharedPtr<BbBrowserForMainView>& browser = frame->GetMainView()->GetBrowser();
    (void)browser->RestoreViewState(u"1/1");
    // Shown until the disk cache holds every visible cell's thumbnail, so that the later starts
    // read them from there, as a second start of the program does.
    std::vector<std::string> files;
    if (browser->Navigate(u"hxdb:///AllContents/", true) != kXpOk ||
        !RunUntil([&] { return ShowsCompleteFrame(*frame, &files) && CountUncached(files) == 0; },
                  kRegisterLimitMs)) {
        std::fprintf(stderr, "the grid of every contents was not shown complete\n");
        return false;
    }
    // As the navigator's year row sends it: the year view of the pictures' year.
    if (calendar && (browser->Navigate(BbUIStyleTimeNavigator::MakeCalendarLocation(
                                           BbUIArrangeType::kCalendarYear, 2024, 1),
                                       true) != kXpOk ||
                     !RunUntil([&] { return ShowsCompleteCalendar(*frame); }, kRegisterLimitMs))) {
        std::fprintf(stderr, "the calendar was not shown complete\n");
        return false;
    }
    // The location the frame saves, and the next start restores.
    const XpStringT location = BbUrlRemoveQuery(browser->GetLocation());
    if (location != XpStringT(calendar ? u"hxdb:///Calendar/" : u"hxdb:///AllContents/")) {
        std::fprintf(stderr, "the first start left the location at %s\n",
                     XpToUtf8(location).c_str());
        return false;
    }
    Stop(frame);
    StartResult warm;
    const bool again = Start(frame, &warm, calendar);
    if (!again) {
        std::fprintf(stderr, "the start after the first was not shown complete\n");
    }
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

// The peak resident size of this program in megabytes (VmHWM of /proc/self/status).
double PeakResidentMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atof(line.c_str() + 6) / 1024.0;
        }
    }
    return 0.0;
}

// The figures of the starts of the libraries of one size, each a program of its own.
struct ScaleFigures {
    double startMs = 0.0;
    double windowMs = 0.0;
    double rssMb = 0.0;
    double scrollMs = 0.0;  // after a start into the grid of every contents
    double switchMs = 0.0;
    bool ok = false;
};

// This program again, as the child `role` ("register" or "start", of the calendar with the
// prefix "calendar-") over the library at `root`;
// the child writes its figures to `out`.
bool RunChild(const std::string& role, const Library& library, const std::string& out) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) {
        return false;
    }
    self[length] = 0;
    return BenchSpawn(
               {"env", "ORV_SECONDSTART_CHILD=" + role, "ORV_SECONDSTART_ROOT=" + library.root,
                "ORV_SECONDSTART_ROWS=" + std::to_string(library.rows),
                "ORV_SECONDSTART_OUT=" + out, self},
               false) == 0;
}

// A library of `rows` in folders of 100, registered by one program, then started `starts`
// times by new programs: the medians of their start and window times and of their peaks. With
// `calendar`, the library's location is the calendar and each start waits for its frame.
ScaleFigures MeasureScale(int rows, int starts, bool calendar = false) {
    const std::string prefix = calendar ? "calendar-" : "";
    ScaleFigures figures;
    Library library(rows, 100, false);
    if (!library.ready) {
        return figures;
    }
    // Kept for a profiler's run of a start (ORV_SECONDSTART_CHILD=start over that folder).
    if (getenv("ORV_SECONDSTART_KEEP") != nullptr) {
        library.owned = false;
        std::fprintf(stderr, "library of %d rows kept in %s\n", rows, library.root.c_str());
    }
    const std::string out = library.root + "/figures.txt";
    if (!RunChild(prefix + "register", library, out)) {
        std::fprintf(stderr, "the first start over %d rows failed\n", rows);
        return figures;
    }
    std::vector<double> startMs;
    std::vector<double> windowMs;
    std::vector<double> rssMb;
    std::vector<double> scrollMs;
    std::vector<double> switchMs;
    for (int i = 0; i < starts; ++i) {
        if (!RunChild(prefix + "start", library, out)) {
            std::fprintf(stderr, "a start over %d rows failed\n", rows);
            return figures;
        }
        std::ifstream in(out);
        double start = 0.0;
        double window = 0.0;
        double rss = 0.0;
        double scroll = 0.0;
        double change = 0.0;
        if (!(in >> start >> window >> rss >> scroll >> change)) {
            return figures;
        }
        startMs.push_back(start);
        windowMs.push_back(window);
        rssMb.push_back(rss);
        scrollMs.push_back(scroll);
        switchMs.push_back(change);
    }
    const auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    figures.startMs = median(startMs);
    figures.windowMs = median(windowMs);
    figures.rssMb = median(rssMb);
    figures.scrollMs = median(scrollMs);
    figures.switchMs = median(switchMs);
    figures.ok = true;
    return figures;
}

// Five starts over each of the 10,000- and 100,000-row libraries (into the calendar when
// `calendar`); false, with the benchmark skipped, when a library could not be made or started.
bool MeasureBothScales(benchmark::State& state, bool calendar, ScaleFigures& small,
                       ScaleFigures& large) {
    for (auto _ : state) {
        small = MeasureScale(10000, 5, calendar);
        large = MeasureScale(100000, 5, calendar);
        if (!small.ok || !large.ok) {
            state.SkipWithError("a library could not be made, registered or started");
            return false;
        }
        state.SetIterationTime((small.startMs + large.startMs) / 1000.0);
    }
    return true;
}

void BM_SecondStartAtScale(benchmark::State& state) {
    ScaleFigures small;
    ScaleFigures large;
    if (!MeasureBothScales(state, false, small, large)) {
        return;
    }
    state.counters["start_ms_10k"] = small.startMs;
    state.counters["start_ms_100k"] = large.startMs;
    state.counters["start_100k_per_10k"] = large.startMs / small.startMs;
    state.counters["window_ms_10k"] = small.windowMs;
    state.counters["window_ms_100k"] = large.windowMs;
    state.counters["rss_mb_10k"] = small.rssMb;
    state.counters["rss_mb_100k"] = large.rssMb;
    state.counters["rss_100k_minus_10k_mb"] = large.rssMb - small.rssMb;
    state.counters["scroll_ms_10k"] = small.scrollMs;
    state.counters["scroll_ms_100k"] = large.scrollMs;
    state.counters["scroll_100k_per_10k"] = large.scrollMs / small.scrollMs;
    state.counters["switch_ms_10k"] = small.switchMs;
    state.counters["switch_ms_100k"] = large.switchMs;
    state.counters["switch_100k_per_10k"] = large.switchMs / small.switchMs;
}
BENCHMARK(BM_SecondStartAtScale)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

void BM_CalendarStartAtScale(benchmark::State& state) {
    ScaleFigures small;
    ScaleFigures large;
    if (!MeasureBothScales(state, true, small, large)) {
        return;
    }
    state.counters["calendar_ms_10k"] = small.startMs;
    state.counters["calendar_ms_100k"] = large.startMs;
    state.counters["calendar_100k_per_10k"] = large.startMs / small.startMs;
    state.counters["calendar_rss_mb_10k"] = small.rssMb;
    state.counters["calendar_rss_mb_100k"] = large.rssMb;
}
BENCHMARK(BM_CalendarStartAtScale)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// A first start over a library without a database, as the program makes it, up to the first
// usable grid: the question confirmed, the window shown while the registration runs, and once
// the first folder with pictures is stored, that folder opened as the folder pane opens it,
// until its grid shows its first complete frame. The frame is closed then, with the
// registration still running. False when a step failed.
bool FirstGrid(std::chrono::steady_clock::duration* spent) {
    const auto begin = std::chrono::steady_clock::now();
    std::unique_ptr<MainFrame> frame = std::make_unique<MainFrame>();
    if (!frame->Created() || !frame->OpenContentDatabase() || !frame->PrepareContentDatabase() ||
        !frame->CreateAndShow()) {
        return false;
    }
    HxContentScanner scanner(FfGetApplication()->GetDataBaseManager());
    if (!RunUntil([&] { return scanner.GetContentCount() > 0; }, kStartLimitMs)) {
        return false;
    }
    const std::string keyword = OrvSqliteShell(
        g_library->database, "SELECT KeywordID FROM ContentKeywordRelation LIMIT 1;");
    const XpSharedPtr<BbBrowserForMainView>& browser = frame->GetMainView()->GetBrowser();
    if (keyword.empty() ||
        browser->Navigate(XpFromUtf8("hxdb:///Tag/" + keyword.substr(0, keyword.size() - 1) + "/"),
                          true) != kXpOk ||
        !RunUntil([&] { return ShowsCompleteFrame(*frame, nullptr); }, kStartLimitMs)) {
        return false;
    }
    *spent = std::chrono::steady_clock::now() - begin;
    Stop(frame);
    return true;
}

// Three first starts over a library of `rows` in folders of 100, each a new program over the
// pictures without a database or settings: the median of their times to the first usable grid,
// 0 when one failed.
double MeasureFirstGrid(int rows) {
    Library library(rows, 100, false);
    if (!library.ready) {
        return 0.0;
    }
    const std::string out = library.root + "/figures.txt";
    std::vector<double> times;
    for (int i = 0; i < 3; ++i) {
        for (const char* name : {"config", "data", "cache", "runtime", "registry"}) {
            std::error_code ignored;
            fs::remove_all(library.root + "/" + name, ignored);
        }
        double ms = 0.0;
        std::ifstream in;
        if (!RunChild("first-grid", library, out) || (in.open(out), !(in >> ms))) {
            std::fprintf(stderr, "a first start over %d rows failed\n", rows);
            return 0.0;
        }
        times.push_back(ms);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// The time to the first usable grid of a first start over 2,000 and over 100,000 pictures;
// first_grid_100k_per_2k, goal at most 1.5.
void BM_FirstUsableGridAtScale(benchmark::State& state) {
    double small = 0.0;
    double large = 0.0;
    for (auto _ : state) {
        small = MeasureFirstGrid(2000);
        large = MeasureFirstGrid(100000);
        if (small <= 0.0 || large <= 0.0) {
            state.SkipWithError("a library could not be made or started for the first time");
            return;
        }
        state.SetIterationTime((small + large) / 1000.0);
    }
    state.counters["first_grid_ms_2k"] = small;
    state.counters["first_grid_ms_100k"] = large;
    state.counters["first_grid_100k_per_2k"] = large / small;
}
BENCHMARK(BM_FirstUsableGridAtScale)->Unit(benchmark::kMillisecond)->Iterations(1)->UseManualTime();

// At the scroll position the pane reports: every cell in view holds its loaded thumbnail, the
// animation has ended and the last frame is painted; the cells' files go to `files`.
bool ShowsLoadedFrameAtScroll(MainFrame& frame, std::vector<std::string>* files) {
    BrowserView* pane = frame.GetMainView()->GetContentsPane();
    BbUIView& engine = pane->View();
    if (!engine.IsSettled() || engine.IsRedrawPending()) {
        return false;
    }
    engine.Lock();
    BbUIStyle* style = engine.GetStyle();
    bool loaded = style != nullptr && style->GetLayer3() &&
                  style->GetViewRect().top == pane->GetVertScrollPos();
    files->clear();
    if (loaded) {
        // The cells of layer 3 stand where they are drawn, relative to the view's corner.
        const XpRect& view = style->GetViewRect();
        const XpRect visible(0, 0, view.GetWidth(), view.GetHeight());
        for (const XpSharedPtr<BbUIObject>& o : style->GetLayer3()->GetChildVector()) {
            const auto* object = dynamic_cast<const BbUIObjectContents*>(o.get());
            XpRect inside;
            if (object == nullptr || !inside.Intersect(object->GetDrawRect(), visible)) {
                continue;
            }
            BbContents* contents = object->GetContentsPointer();
            if (contents->GetThumbnailState() != 1) {
                loaded = false;
                break;
            }
            files->push_back(XpToUtf8(contents->GetFilePath()));
        }
    }
    engine.Unlock();
    return loaded && !files->empty();
}

// The location of folder `folder` of the library as the folder pane opens it, the folder's
// keyword read from the database by the sqlite3 shell; empty when it has none.
XpStringT FolderLocation(int folder) {
    const std::string name = Library::FolderName(folder).substr(1);
    std::string keyword =
        OrvSqliteShell(g_library->database, "SELECT KeywordID FROM KeywordList WHERE KeywordType=" +
                                                std::to_string(kHxKeywordTypeFolder) +
                                                " AND DisplayName='" + name + "';");
    while (!keyword.empty() && (keyword.back() == '\n' || keyword.back() == '\r')) {
        keyword.pop_back();
    }
    if (keyword.empty() || keyword.find_first_not_of("0123456789") != std::string::npos) {
        return XpStringT();
    }
    return XpFromUtf8("hxdb:///Tag/" + keyword + "/");
}

// After a start into the grid of every contents: a scroll from the first screen to the last,
// until the last screen is shown loaded; then from one folder of 100 to the next, until the
// second one's grid holds its 100 contents and is shown loaded; then back to the top of every
// contents, the location the frame saves for the next start. Milliseconds of each.
bool ScrollAndSwitch(MainFrame& frame, double* scrollMs, double* switchMs) {
    using Clock = std::chrono::steady_clock;
    const auto ms = [](Clock::duration d) {
        return std::chrono::duration<double, std::milli>(d).count();
    };
    BrowserView* pane = frame.GetMainView()->GetContentsPane();
    // The grid shows its first rows before the rest is read: the scroll goes over all of them,
    // laid out.
    const XpSharedPtr<BbBrowserForMainView>& shown = frame.GetMainView()->GetBrowser();
    BbUIView& engine = pane->View();
    if (!RunUntil(
            [&] {
                return shown->QueryStyle32(0, 0) == g_library->rows && engine.IsSettled() &&
                       !engine.IsRedrawPending();
            },
            kStartLimitMs)) {
        std::fprintf(stderr, "the grid never held every row\n");
        return false;
    }
    auto begin = Clock::now();
    pane->ScrollBy(0, pane->ContentSize().cy);
    std::vector<std::string> files;
    if (!RunUntil([&] { return ShowsLoadedFrameAtScroll(frame, &files); }, kStartLimitMs) ||
        pane->GetVertScrollPos() == 0) {
        engine.Lock();
        BbUIStyle* st = engine.GetStyle();
        std::fprintf(stderr,
                     "the last screen was not shown loaded (scroll %d, view top %d, settled %d, "
                     "redraw %d, awaiting %d, rows %d, content %d)\n",
                     pane->GetVertScrollPos(), st != nullptr ? st->GetViewRect().top : -1,
                     engine.IsSettled() ? 1 : 0, engine.IsRedrawPending() ? 1 : 0,
                     engine.IsAwaitingRows() ? 1 : 0, shown->QueryStyle32(0, 0),
                     pane->ContentSize().cy);
        engine.Unlock();
        return false;
    }
    *scrollMs = ms(Clock::now() - begin);
    const XpSharedPtr<BbBrowserForMainView>& browser = frame.GetMainView()->GetBrowser();
    // The grid holds `count` contents and shows them loaded, every visible one in `dir` when
    // it is not empty.
    const auto showsLoaded = [&](int count, const std::string& dir) {
        return browser->QueryStyle32(0, 0) == count && ShowsLoadedFrameAtScroll(frame, &files) &&
               std::all_of(files.begin(), files.end(), [&](const std::string& file) {
                   return dir.empty() || file.rfind(dir, 0) == 0;
               });
    };
    const auto folderDir = [](int folder) {
        return g_library->pictures + Library::FolderName(folder) + "/";
    };
    const XpStringT first = FolderLocation(0);
    const XpStringT second = FolderLocation(1);
    if (first.IsEmpty() || second.IsEmpty()) {
        std::fprintf(stderr, "the folders' keywords were not found\n");
        return false;
    }
    if (browser->Navigate(first, true) != kXpOk ||
        !RunUntil([&] { return showsLoaded(g_library->perFolder, folderDir(0)); }, kStartLimitMs,
                  10)) {
        std::fprintf(stderr, "the first folder was not shown loaded (%zu files, %s)\n",
                     files.size(), files.empty() ? "" : files.front().c_str());
        return false;
    }
    begin = Clock::now();
    if (browser->Navigate(second, true) != kXpOk ||
        !RunUntil([&] { return showsLoaded(g_library->perFolder, folderDir(1)); }, kStartLimitMs)) {
        std::fprintf(stderr, "the second folder was not shown loaded\n");
        return false;
    }
    *switchMs = ms(Clock::now() - begin);
    // Back to the top of every contents, the location the next start restores.
    if (browser->Navigate(u"hxdb:///AllContents/", true) != kXpOk ||
        !RunUntil([&] { return showsLoaded(g_library->rows, std::string()); }, kStartLimitMs, 10)) {
        std::fprintf(stderr, "the grid of every contents was not shown again\n");
        return false;
    }
    if (pane->GetVertScrollPos() != 0) {
        pane->ScrollBy(0, -pane->ContentSize().cy);
    }
    return RunUntil(
        [&] {
            return pane->GetVertScrollPos() == 0 && showsLoaded(g_library->rows, std::string());
        },
        kStartLimitMs, 10);
}

// A child program of BM_SecondStartAtScale: the first start of its library, or one timed start
// whose figures (start and window milliseconds, peak megabytes) go to the file it was given; of
// BM_FirstUsableGridAtScale: a first start's time to its first usable grid.
int RunAsChild(const std::string& role, int argc, char** argv) {
    Library library(getenv("ORV_SECONDSTART_ROOT"), std::atoi(getenv("ORV_SECONDSTART_ROWS")), 100);
    g_library = &library;
    HostApplication application(argc, argv);
    HostRegistryXpStore::Install();
    bool unexpected = false;
    AnswerFirstStartDialogs(unexpected);
    bool done = false;
    const bool calendar = role.rfind("calendar-", 0) == 0;
    if (role == "register" || role == "calendar-register") {
        done = RegisterAtFirstStart(calendar);
    } else if (role == "first-grid") {
        std::chrono::steady_clock::duration spent{};
        done = FirstGrid(&spent);
        if (done) {
            std::ofstream(getenv("ORV_SECONDSTART_OUT"))
                << std::chrono::duration<double, std::milli>(spent).count() << '\n';
        }
    } else {
        std::unique_ptr<MainFrame> frame;
        StartResult result;
        const auto begin = std::chrono::steady_clock::now();
        done = Start(frame, &result, calendar);
        const auto spent = std::chrono::steady_clock::now() - begin;
        const double rss = PeakResidentMb();
        double scrollMs = 0.0;
        double switchMs = 0.0;
        if (done && !calendar) {
            done = ScrollAndSwitch(*frame, &scrollMs, &switchMs);
        }
        Stop(frame);
        if (done) {
            std::ofstream out(getenv("ORV_SECONDSTART_OUT"));
            out << std::chrono::duration<double, std::milli>(spent).count() << ' '
                << std::chrono::duration<double, std::milli>(result.window).count() << ' ' << rss
                << ' ' << scrollMs << ' ' << switchMs << '\n';
        }
    }
    HostDialog::SetModalObserverForTesting({});
    g_library = nullptr;
    if (!done || unexpected) {
        std::fprintf(stderr, "the %s program failed%s\n", role.c_str(),
                     unexpected ? " (a dialog no start shows)" : "");
    }
    return done && !unexpected ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (const char* role = getenv("ORV_SECONDSTART_CHILD")) {
        return RunAsChild(role, argc, argv);
    }
    Library library(kPictures, 0, true);
    g_library = &library;
    HostApplication application(argc, argv);
    HostRegistryXpStore::Install();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_library = nullptr;
    return 0;
}
