// One round of the information panel's reader for a JPEG with EXIF tags and an embedded colour
// profile (from the request that wakes the reader to its sending of the published rows), beside
// what the round cannot do without: the browser core's tag read and the profile read of the same
// file, in the same run. The rows add only text work, so the goal is at most 1.3 times the
// reference.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "app/FfViewProperty.h"
#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbFileIo.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "browser/core/browsers/BbBrowser.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIViewContents.h"
#include "framework/FfApplication.h"
#include "framework/XfNotification.h"
#include "imaging/XpIccProfile.h"
#include "imaging/XpImageIoFactory.h"
#include "platform/XpFileTypeCodes.h"
#include "testing/OrvBenchRatioReporter.h"
#include "testing/OrvShell.h"

namespace {

// The application in folders of its own, a browser whose view holds the one picture, selected.
struct Fixture {
    std::string root;
    std::string path;
    // The one picture, shared by the view, by the update notification in the reader's benchmark
    // and by the reference's tag read, so that both runs read the same file.
    XpSharedPtr<BbContents> contents;
    XpSharedPtr<BbBrowser> browser;
    XpSharedPtr<BbUIViewContents> view;
    bool ready = false;

    Fixture() {
        root = BbBenchApplicationFolder("orv-panel", BbBenchProgramFolder::kInherited);
        // The colour profile to embed comes from this folder, so without the variable the fixture
        // gives up before it creates the application.
        const char* program = getenv("ORV_PROGRAM_DIR");
        if (root.empty() || program == nullptr || !FfCreateApplication()) {
            return;
        }
        path = root + "/IMG_0001.JPG";
        // Starts as a failure, so that only a status of 0 written by the call lets the fixture go
        // on.
        int status = -1;
        // The shell runs exiftool only if cjpeg succeeded, so a status of 0 means that the picture
        // was both written and tagged. A tag name ending in # takes the raw number instead of its
        // printed form. The profile argument is quoted because the shell would otherwise read its
        // < as a redirection.
        OrvRunForOutput(
            "convert -size 1600x1200 gradient:red-blue ppm:- | cjpeg -quality 92 > " +
                OrvShellQuote(path) +
                " && exiftool -q -overwrite_original -Make=KIVO -Model=X1 "
                "-FNumber=2.8 -ExposureTime=1/125 -FocalLength=6.3 -ISO=200 "
                "-ExposureCompensation=-0.67 -EXIF:Flash#=25 -ExifVersion=0230 "
                "-DateTimeOriginal='2024:05:06 07:08:09' -GPSLatitude=35.6895 "
                "-GPSLatitudeRef=N -GPSLongitude=139.6917 -GPSLongitudeRef=E "
                "-GPSVersionID=2.2.0.0 -MeteringMode#=5 " +
                OrvShellQuote("-ICC_Profile<=" + std::string(program) + "/Kivo_sRGB.icc") + " " +
                OrvShellQuote(path),
            &status);
        if (status != 0) {
            return;
        }
        contents = XpMakeShared<BbContentsItem>(XpStringT(u"1"), XpSharedPtr<BbContents>(),
                                                XpFromUtf8(path));
        // The type, size and dimensions are set by hand on the new item. The dimensions must agree
        // with the 1600x1200 given to convert above.
        contents->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
        contents->SetFileSize(static_cast<int64_t>(std::filesystem::file_size(path)));
        contents->SetImageSize(XpPointTemplate<int32_t>{1600, 1200});  // as its record knows it
        FfApplication* app = FfGetApplication();
        browser = app->GetBrowserManager()->CreateBrowser();
        view = XfMakeSharedView<BbUIViewContents>(app->GetContentsFilterManagerShared());
        browser->SetView(view);
        if (!view->SwitchStyle(BbUIStyleType::kThumbnail, true)) {
            return;
        }
        view->SetContents(XpMakeShared<BbContentsVector>(BbContentsVector{contents}));
        // The two rectangles are there for the call to fill; nothing reads them afterwards.
        XpRect content;
        XpRect scroll;
        const XpRect window(0, 0, 800, 600);
        view->Arrange(window, window, content, scroll, nullptr);
        view->SelectContents(contents, true, false);
        // Asks the browser and not the view, so that ready also proves that the selection can be
        // reached through the browser, with exactly one picture in it.
        BbContentsVector selection;
        ready = browser->GetSelectedContents(selection) && selection.size() == 1;
    }
    // The view, the browser and the picture are let go before the application is destroyed, and
    // the folder is removed last. Null and empty checks cover a constructor that returned early.
    ~Fixture() {
        view = XpSharedPtr<BbUIViewContents>();
        if (browser) {
            FfGetApplication()->GetBrowserManager()->RemoveBrowser(browser.get());
            browser = XpSharedPtr<BbBrowser>();
        }
        contents = XpSharedPtr<BbContents>();
        FfDestroyApplication();
        if (!root.empty()) {
            std::filesystem::remove_all(root);
        }
    }
};

Fixture* g_fixture = nullptr;

// The window: it counts the published rounds, notes when the reader sent each (the callback
// runs on the reader's thread) and wakes the benchmark.
struct Window {
    // Guards rounds and sent, which the reader's thread writes and the benchmark's thread reads.
    std::mutex mutex;
    std::condition_variable published;
    int rounds = 0;
    std::chrono::steady_clock::time_point sent;

    // Static, with the window passed as self, because SetCallbacks is given a function and a
    // separate pointer. It answers false whether or not the notification was the one counted.
    static bool Notify(XpSharedPtr<XfNotification> notification, void* self) {
        auto* window = static_cast<Window*>(self);
        if (notification->GetId() == kFfNotifyPropertyPublished) {
            // Taken before the lock, so that waiting for the mutex does not add to the measured
            // round.
            const auto now = std::chrono::steady_clock::now();
            std::lock_guard<std::mutex> lock(window->mutex);
            window->sent = now;
            ++window->rounds;
            window->published.notify_all();
        }
        return false;
    }
    // Waits for a running total, not for the next signal: a round published before the wait began
    // is seen at once and not missed. After 30 seconds without it the answer is false, so a stuck
    // reader cannot hang the benchmark.
    bool WaitFor(int count) {
        std::unique_lock<std::mutex> lock(mutex);
        return published.wait_for(lock, std::chrono::seconds(30), [&] { return rounds >= count; });
    }
};

void BM_PanelReaderRound(benchmark::State& state) {
    const XpSharedPtr<FfViewProperty> panel = XfMakeSharedView<FfViewProperty>();
    Window window;
    panel->SetCallbacks(&Window::Notify, nullptr, &window);
    // The first round makes the picture the shown one.
    panel->PostDeferredUpdate();
    if (!window.WaitFor(1)) {
        state.SkipWithError("no first round");
    }
    // The first round is already in the window's total, so the first timed iteration waits for the
    // total to reach 2.
    int rounds = 1;
    const BbContentsNotification rotated(kBbNotifyUpdated, kBbCodeDone, g_fixture->contents, 0x401,
                                         XpStringT());
    // The window's request as the bus delivers it: the reader is woken from here.
    const XpSharedPtr<XfNotification> request = XpMakeShared<XfNotificationInternal>(
        XpSharedPtr<XfDocument>(), XpMakeShared<XfPointer>(panel.get()), kFfNotifyPropertyReadNow,
        XpSharedPtr<XfObject>(), false, true);
    for (auto _ : state) {
        // Tells the panel that its picture was updated, before the clock is read, so that this
        // call is not part of the round.
        panel->OnContentsNotification(&rotated);
        const auto start = std::chrono::steady_clock::now();
        (void)panel->OnNotify(request);
        if (!window.WaitFor(++rounds)) {
            state.SkipWithError("a round did not publish");
            break;
        }
        // The round ends at the time noted on the reader's thread, so the delay until this thread
        // wakes is left out. The lock is needed because that thread writes the value.
        std::lock_guard<std::mutex> lock(window.mutex);
        state.SetIterationTime(std::chrono::duration<double>(window.sent - start).count());
    }
    // The rows belong to the panel that the reader's thread publishes to, so they are read between
    // Lock and Unlock.
    panel->Lock();
    const size_t exifRows = panel->GetGroup(kFfPropertyGroupExif).items.size();
    panel->Unlock();
    // Guards against a round that is fast because it read nothing. The number goes with the tags
    // the fixture writes, so check it again when those change.
    if (exifRows != 25) {
        state.SkipWithError("the round did not read the picture's tags");
    }
    // The window is declared after the panel and so is destroyed first; without this the panel
    // would still hold a pointer to it while shutting down.
    panel->SetCallbacks(nullptr, nullptr, nullptr);
}
// With manual time the result is what SetIterationTime was given, not the length of the loop's
// body, which also holds the update notification and the wait.
BENCHMARK(BM_PanelReaderRound)->UseManualTime()->Repetitions(5)->Unit(benchmark::kMillisecond);

// The reference: the tags through the browser core and the profile through an image reader made
// anew in each iteration, both from the fixture's file.
void BM_TagsAndProfileRead(benchmark::State& state) {
    BbFileIo fileIo;
    const XpStringT path = XpFromUtf8(g_fixture->path);
    for (auto _ : state) {
        const XpSharedPtr<XpTiffTagManager> tags = fileIo.ReadTiffTags(g_fixture->contents, 0);
        // If no reader can be made for the path, the profile stays null and the check below
        // reports it together with a failed read.
        const XpSharedPtr<XpImageIo> reader = XpImageIoCreateForPath(path);
        const std::unique_ptr<icc_profile> profile =
            reader ? reader->ReadIccProfileFromPath(path) : nullptr;
        if (!tags || !profile) {
            state.SkipWithError("the tags or the profile could not be read");
            break;
        }
        benchmark::DoNotOptimize(profile.get());
    }
}
BENCHMARK(BM_TagsAndProfileRead)->Repetitions(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    auto fixture = std::make_unique<Fixture>();
    if (!fixture->ready) {
        std::fprintf(stderr, "the application or the picture could not be made\n");
        return 1;
    }
    g_fixture = fixture.get();
    // The names must match the two registered functions. The result is held until the fixture is
    // gone and then becomes the exit code.
    const int code =
        OrvRunBenchmarksWithRatio(argc, argv, "BM_PanelReaderRound", "BM_TagsAndProfileRead",
                                  "panel reader round / tag read + profile read", 1.30);
    g_fixture = nullptr;
    fixture.reset();
    return code;
}
