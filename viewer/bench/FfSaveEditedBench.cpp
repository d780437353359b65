// The viewer controller's SaveEdited of an edited 6000 x 4000 picture over its file, from the
// call to the saved report (20045: the JPEG written at quality 96 with its tags through a
// temporary file, the file replaced and the content's row updated), beside cjpeg -quality 96 of
// the same pixels as a PPM file, in the same run. The goal is at most 1.5 times the reference.
// Each save is preceded, outside the timing, by a sharpness edit committed as the tool's OK
// does, since a save ends the editing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>

#include "browser/core/BbCore.h"
#include "browser/core/BbDatabaseAccessorTrevaneDB.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "contentdb/HxDataBaseManager.h"
#include "framework/FfApplication.h"
#include "framework/FfConfiguration.h"
#include "framework/XfNotification.h"
#include "imaging/XpPixmap.h"
#include "platform/XpFileTypeCodes.h"
#include "testing/OrvBenchRatioReporter.h"
#include "testing/OrvShell.h"
#include "viewer/DecodeCompleteResult.h"
#include "viewer/FfContentsViewerController.h"
#include "viewer/FfContentsViewerControllerNotifier.h"
#include "viewer/bench/FfBenchJpegFolder.h"

namespace {

constexpr int kWidth = 6000;  // 24 megapixels
constexpr int kHeight = 4000;

// The saved reports the viewer's window hears.
class SavedReports {
  public:
    // The lock covers the counter and the flag together, so a waiter never sees one changed
    // without the other. Other ids change neither; they only wake the waiter, whose condition
    // sends it back to sleep.
    void Heard(int32_t id) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (id == kFfNotifySaved) {
            ++saved_;
        } else if (id == kFfNotifySaveFailed) {
            // Nothing clears this flag, so after one failed save each later WaitPast returns false
            // at once.
            failed_ = true;
        }
        changed_.notify_all();
    }
    // Waits for the save after `before` saves; false when a save failed.
    bool WaitPast(int before) {
        std::unique_lock<std::mutex> lock(mutex_);
        // The condition is tested before sleeping, so a report that came before this call is not
        // lost: with `before` at 3 and the save already counted, 4 > 3 holds and the wait ends
        // immediately.
        changed_.wait(lock, [&] { return saved_ > before || failed_; });
        return !failed_;
    }
    int Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return saved_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int saved_ = 0;
    bool failed_ = false;
};

// The application over a database holding the one picture, shown by a controller, and the
// picture's edited pixels as a PPM file for cjpeg.
struct Fixture {
    std::string root;
    std::unique_ptr<FfBenchJpegFolder> pictures;
    std::string ppm;
    // Handed to the notifier as a raw pointer. Declared before the controller, so it also outlives
    // it when the members are destroyed.
    SavedReports reports;
    std::unique_ptr<FfContentsViewerController> controller;
    // Set only by the constructor's last step. Each early return leaves it false, and main then
    // gives up before a benchmark runs.
    bool ready = false;

    Fixture() {
        root = BbBenchApplicationFolder("orv-save", BbBenchProgramFolder::kInherited);
        if (root.empty() || !FfCreateApplication()) {
            return;
        }
        FfApplication* app = FfGetApplication();
        // Every question is answered yes, as the user who saves over the file does.
        app->SetCallbacks(
            [](XpSharedPtr<XfNotification> notification, void*) {
                notification->SetAnswer(kXfButtonYes);
                return true;
            },
            nullptr, nullptr);
        pictures = std::make_unique<FfBenchJpegFolder>("orv-save-pictures", kWidth, kHeight, 97531,
                                                       std::vector<std::string>{"IMG_0001.JPG"});
        const std::string path = pictures->Paths().front();
        // The INSERT below needs the Content table to exist, so the database is opened once here;
        // the inner scope ends `maker` before the shell writes to the file and the application
        // opens it.
        const std::string database = root + "/hxdb.sd3";
        {
            HxDataBaseManager maker;
            if (!maker.Open(XpSharedPtr<IHxPathConverter>(), XpFromUtf8(database), nullptr)) {
                return;
            }
        }
        // Starts as a failure, so the check below passes only if the shell call really stored 0.
        int status = -1;
        (void)OrvSqliteShell(database,
                             "INSERT INTO Content (ContentID, ContentType, FullPath, FileSize, "
                             "Ranking, Width, Height) VALUES (1, " +
                                 std::to_string(static_cast<int32_t>(kXpFileTypeJpegPicture)) +
                                 ", '" + path + "', " +
                                 std::to_string(std::filesystem::file_size(path)) + ", 0, " +
                                 std::to_string(kWidth) + ", " + std::to_string(kHeight) + ");",
                             &status);
        app->GetConfiguration()->SetVisibleContentsRanking(0);
        if (status != 0 || !app->GetDataBaseManager()->Open(XpSharedPtr<IHxPathConverter>(),
                                                            XpFromUtf8(database), nullptr)) {
            return;
        }
        BbCore* core = app->GetCore();
        auto* accessor = dynamic_cast<BbDatabaseAccessorTrevaneDB*>(
            core->GetAccessorManager().FindAccessor(u"hxdb:///"));
        const XpSharedPtr<BbContents> all = core->FindContents(u"hxdb:///AllContents/");
        // Exactly one child is required because the picture is shown by index 0 below and the
        // saves are meant for that one row.
        if (accessor == nullptr || !all || accessor->EnumerateChildren(all, false) != 0 ||
            all->GetChildren()->size() != 1) {
            return;
        }
        controller = std::make_unique<FfContentsViewerController>();
        // The callback is set before Start so that no report can be missed. It holds the address
        // of `reports`, which is why the destructor takes it off again.
        controller->GetNotifier()->SetCallbacks(
            [](XpSharedPtr<XfNotification> notification, void* self) {
                static_cast<SavedReports*>(self)->Heard(notification->GetId());
                return true;
            },
            nullptr, &reports);
        // The short-circuit keeps the order: start on the list, show its first item, then edit it.
        // Edit itself waits for the thread before touching the picture.
        if (controller->Start(all->GetChildren()) != 0 ||
            controller->ShowContent(0, true, false, false) != 0 || !Edit()) {
            return;
        }
        ppm = root + "/edited.ppm";
        // Written after the edit, so cjpeg compresses the edited pixels and not those of the file
        // on disk.
        ready = WritePpm(*controller->GetCurrentPixmap(), ppm);
    }
    // Runs after a half-finished constructor too, hence the null checks. The order matters: the
    // controller is closed, cut off from `reports` and destroyed while the application still
    // exists, and the folders go last, when their users are gone.
    ~Fixture() {
        if (controller) {
            controller->Close();
            controller->GetNotifier()->SetCallbacks(nullptr, nullptr, nullptr);
            controller.reset();
        }
        if (FfGetApplication() != nullptr) {
            FfGetApplication()->SetCallbacks(nullptr, nullptr, nullptr);
            FfDestroyApplication();
        }
        pictures.reset();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // The sharpness tool moved and its OK pressed: the picture is edited and committed.
    bool Edit() {
        // Lets queued work, such as the decode started by ShowContent, finish before the sharpness
        // is set.
        controller->GetThreadForTesting().WaitIdle();
        if (controller->SetSharpness(60) != 0) {
            return false;
        }
        controller->CommitEdit();
        controller->GetThreadForTesting().WaitIdle();
        // Success is read from the controller's state after the commit has been worked off, since
        // CommitEdit's own outcome is not looked at.
        return (controller->GetState() & kFfStateEditing) != 0;
    }

    // Binary PPM: a short text header, here "P6", "6000 4000" and "255", then rows of three bytes
    // per pixel. The pixmap keeps blue first and PPM wants red first, so bytes 0 and 2 change
    // places. Rows are fetched one by one and only width * 3 bytes of each are written, 18000
    // here, so any padding between rows stays out of the file.
    static bool WritePpm(const XpPixmapBase& pixmap, const std::string& path) {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << pixmap.GetWidth() << " " << pixmap.GetHeight() << "\n255\n";
        std::string row(static_cast<size_t>(pixmap.GetWidth()) * 3, '\0');
        const XpPlaneBase* plane = pixmap.GetPlane(0);
        for (int y = 0; y < pixmap.GetHeight(); ++y) {
            const uint8_t* bgr = plane->Row(y);
            for (int x = 0; x < pixmap.GetWidth(); ++x) {
                row[3 * x] = static_cast<char>(bgr[3 * x + 2]);
                row[3 * x + 1] = static_cast<char>(bgr[3 * x + 1]);
                row[3 * x + 2] = static_cast<char>(bgr[3 * x]);
            }
            out.write(row.data(), static_cast<std::streamsize>(row.size()));
        }
        return static_cast<bool>(out);
    }
};

// Lent by main, which owns the fixture, because the registered benchmark functions receive nothing
// but the state.
Fixture* g_fixture = nullptr;

// Each pass runs the whole command, so the reference time includes starting the process, reading
// the PPM and writing the JPEG.
void BM_CjpegQuality96(benchmark::State& state) {
    const std::string command = "cjpeg -quality 96 -outfile " +
                                OrvShellQuote(g_fixture->root + "/cjpeg.jpg") + " " +
                                OrvShellQuote(g_fixture->ppm);
    for (auto _ : state) {
        int status = -1;
        (void)OrvRunForOutput(command, &status);
        if (status != 0) {
            state.SkipWithError("cjpeg failed");
            break;
        }
    }
}
// The iteration count is fixed, so both benchmarks do the same number of passes: 3 repetitions of
// 3, 9 in all.
BENCHMARK(BM_CjpegQuality96)->Repetitions(3)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_SaveEdited(benchmark::State& state) {
    FfContentsViewerController& controller = *g_fixture->controller;
    for (auto _ : state) {
        state.PauseTiming();
        // The first pass finds the edit made by the fixture and uses it; later passes must edit
        // again. Reusing the existing edit avoids sharpening twice before one save.
        if ((controller.GetState() & kFfStateEditing) == 0 && !g_fixture->Edit()) {
            state.SkipWithError("the picture could not be edited");
            break;
        }
        // Taken before SaveEdited: counted afterwards, a quick save could already be included and
        // WaitPast would wait for one more that never comes.
        const int before = g_fixture->reports.Count();
        state.ResumeTiming();
        // The return value only says that the save has started; waiting for the report brings the
        // rest of the work into the timing. If it did not start, the wait is skipped, as no report
        // would end it.
        if (controller.SaveEdited() != kFfSaveStarted || !g_fixture->reports.WaitPast(before)) {
            state.SkipWithError("the save failed");
            break;
        }
    }
}
BENCHMARK(BM_SaveEdited)->Repetitions(3)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    auto fixture = std::make_unique<Fixture>();
    if (!fixture->ready) {
        std::fprintf(stderr, "the application, its database or the picture could not be made\n");
        return 1;
    }
    g_fixture = fixture.get();
    const int code = OrvRunBenchmarksWithRatio(argc, argv, "BM_SaveEdited", "BM_CjpegQuality96",
                                               "SaveEdited / cjpeg -quality 96", 1.50);
    g_fixture = nullptr;
    // Torn down before returning, after the global pointer is cleared, so nothing can reach a
    // destroyed fixture through it.
    fixture.reset();
    return code;
}
