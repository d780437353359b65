// The main window's browser navigating to a keyword of 10,000 contents (one of 20 registered
// folders) until both panes are filled and drawn: the keyword list in the folder pane, the
// keyword's contents in the grid, each pane arranged and ticked until its first frame. Beside it,
// in the same run, the two bare enumerations the navigation starts ("hxdb:///Tag/" and the
// keyword) through the core, waited for the same way. Each runs for some seconds, five times; the
// navigation reports its time as a share of the bare enumerations' ("of_enumerations", the goal
// is 1.5 or less).
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#include "browser/core/BbBrowserManager.h"
#include "browser/core/BbContentsNotification.h"
#include "browser/core/bench/BbContentDbBenchFixture.h"
#include "browser/core/browsers/BbBrowserForMainView.h"
#include "browser/core/browsers/BbFilterManagerForContents.h"
#include "browser/view/BbUIStyle.h"
#include "browser/view/BbUIViewContents.h"
#include "browser/view/BbUIViewFolder.h"
#include "host/qtdraw/HostDrawTesting.h"
#include "testing/OrvBenchShare.h"

namespace {

constexpr int kContents = 10000;
constexpr int kFolders = 20;
const XpRect kContentsClient(0, 0, 1440, 1000);
const XpRect kFolderClient(0, 0, 280, 1000);

// Keyword 5 holds every content; keywords 6 to 24 one each.
std::string FolderRows() {
    std::string rows = "INSERT INTO KeywordList (KeywordID, DisplayName, UIOrder) VALUES ";
    std::string folders = "INSERT INTO RegisteredFolders (FolderPath, KeywordID) VALUES ";
    std::string links = "INSERT INTO ContentKeywordRelation (ContentID, KeywordID) ";
    for (int k = 0; k < kFolders; ++k) {
        const std::string id = std::to_string(5 + k);
        rows += std::string(k == 0 ? "" : ",") + "(" + id + ", 'F" + id + "', " + id + ")";
        folders += std::string(k == 0 ? "" : ",") + "('%ROOT%/F" + id + "', " + id + ")";
    }
    links +=
        "SELECT ContentID, 5 FROM Content UNION ALL SELECT k - 5, k FROM (WITH RECURSIVE "
        "m(k) AS (SELECT 6 UNION ALL SELECT k + 1 FROM m WHERE k < " +
        std::to_string(4 + kFolders) + ") SELECT k FROM m);";
    return rows + "; " + folders + "; " + links;
}

// Counts the core's enumeration ends; registered after the browsers, so a counted end has been
// handled by them.
class EndCounter : public BbContentsObserver {
  public:
    void OnContentsNotification(const BbContentsNotification* n) override {
        if (n->GetKind() == kBbNotifyEnumeration && n->GetCode() >= kBbCodeEnd) {
            std::lock_guard<std::mutex> lock(mutex_);
            ++ends_;
            changed_.notify_all();
        }
    }
    int Count() {
        std::lock_guard<std::mutex> lock(mutex_);
        return ends_;
    }
    // False when `count` ends have not come within a minute.
    bool WaitFor(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::minutes(1), [&] { return ends_ >= count; });
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int ends_ = 0;
};

int32_t CountFrame(void* frames) {
    ++*static_cast<int*>(frames);
    return 0;
}

// Arranges the pane and ticks it until it draws a frame; false when it draws none.
bool DrawFirstFrame(BbUIView& view, const XpRect& client, int& frames) {
    const int before = frames;
    XpRect extent;
    XpRect scroll;
    view.Arrange(client, client, extent, scroll, nullptr);
    for (int tick = 0; tick < 10 && frames == before; ++tick) {
        view.OnTick(client);
    }
    view.SetRedrawPending(false);
    return frames != before;
}

struct Fixture {
    BbContentDbBenchFixture db{kContents, FolderRows()};
    EndCounter ends;
    bool ready = false;

    Fixture() {
        if (!db.ready) {
            return;
        }
        for (int k = 0; k < kFolders; ++k) {
            std::filesystem::create_directories(db.root + "/F" + std::to_string(5 + k));
        }
        HostDrawTesting::EnsureGuiApplication();
        ready = true;
    }
    ~Fixture() {
        if (FfGetApplication() != nullptr) {
            FfGetApplication()->GetCore()->RemoveContentsObserver(&ends);
        }
    }
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

// The last bare enumerations' time per run, for the navigation's share.
OrvBenchShare g_enumerations;

void BM_BareEnumerationsOfTheKeywordListAndTheKeyword(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    if (!fixture.ready) {
        state.SkipWithError("the database could not be made");
        return;
    }
    BbCore* core = FfGetApplication()->GetCore();
    core->RemoveContentsObserver(&fixture.ends);
    core->AddContentsObserver(&fixture.ends);
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        const int want = fixture.ends.Count() + 2;
        const auto start = std::chrono::steady_clock::now();
        if (core->Enumerate(u"hxdb:///Tag/") != 0 || core->Enumerate(u"hxdb:///Tag/5/") != 0 ||
            !fixture.ends.WaitFor(want)) {
            state.SkipWithError("the enumerations failed");
            break;
        }
        spent += std::chrono::steady_clock::now() - start;
    }
    g_enumerations.KeepReference(state, spent);
    state.counters["contents/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kContents, benchmark::Counter::kIsRate);
}

void BM_NavigateToTheKeywordUntilBothPanesAreDrawn(benchmark::State& state) {
    Fixture& fixture = TheFixture();
    if (!fixture.ready) {
        state.SkipWithError("the database could not be made");
        return;
    }
    FfApplication* application = FfGetApplication();
    BbBrowserManager* manager = application->GetBrowserManager();
    BbCore* core = application->GetCore();
    std::chrono::steady_clock::duration spent{};
    // The last run's browser and panes, released untimed.
    XpSharedPtr<BbBrowser> browser;
    XpSharedPtr<BbUIViewContents> contents;
    XpSharedPtr<BbUIViewFolder> folders;
    for (auto _ : state) {
        // A fresh browser and panes, as the main window makes them (not timed).
        state.PauseTiming();
        browser.Reset();
        contents.Reset();
        folders.Reset();
        browser = manager->CreateBrowserForMainView();
        contents =
            XfMakeSharedView<BbUIViewContents>(application->GetContentsFilterManagerShared());
        folders = XfMakeSharedView<BbUIViewFolder>(BbSortSpec{0x40009, true});
        browser->SetView(contents);
        browser->SetSecondView(folders);
        int frames = 0;
        contents->SetCallbacks(nullptr, &CountFrame, &frames);
        folders->SetCallbacks(nullptr, &CountFrame, &frames);
        bool made =
            contents->CreateScreen(kContentsClient.GetWidth(), kContentsClient.GetHeight()) == 0 &&
            folders->CreateScreen(kFolderClient.GetWidth(), kFolderClient.GetHeight()) == 0;
        // The counter hears the core after the browser.
        core->RemoveContentsObserver(&fixture.ends);
        core->AddContentsObserver(&fixture.ends);
        const int want = fixture.ends.Count() + 2;
        state.ResumeTiming();

        const auto start = std::chrono::steady_clock::now();
        (void)browser->Navigate(u"hxdb:///Tag/5/", true);
        const bool loaded = fixture.ends.WaitFor(want);
        const bool drawn = loaded && DrawFirstFrame(*contents, kContentsClient, frames) &&
                           DrawFirstFrame(*folders, kFolderClient, frames);
        spent += std::chrono::steady_clock::now() - start;

        state.PauseTiming();
        made = made && contents->CountContents(0, true) == kContents &&
               folders->GetStyleType() == BbUIStyleType::kRegisteredFolder;
        contents->SetCallbacks(nullptr, nullptr, nullptr);
        folders->SetCallbacks(nullptr, nullptr, nullptr);
        static_cast<XfView*>(browser.get())->Unpublish();
        manager->RemoveBrowser(browser.get());
        state.ResumeTiming();
        if (!made || !drawn) {
            state.SkipWithError("the panes were not filled and drawn");
            break;
        }
    }
    g_enumerations.Report(state, spent, "of_enumerations");
    state.counters["contents/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * kContents, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_BareEnumerationsOfTheKeywordListAndTheKeyword)
    ->Apply(OrvBenchShare::Repeated)
    ->Repetitions(5);
BENCHMARK(BM_NavigateToTheKeywordUntilBothPanesAreDrawn)
    ->Apply(OrvBenchShare::Repeated)
    ->Repetitions(5);

BENCHMARK_MAIN();
