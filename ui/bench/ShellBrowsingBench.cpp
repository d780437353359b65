// The folder tree and view on large folders, each beside what the kernel alone needs for the
// same folder (readdir plus one stat per entry) in the same run: the tree's RefreshChildren of
// 2,000 sub-folders (goal: within 5 times the reference, and no icon looked up on the UI thread:
// the worker finds them, and the UI thread's lookups are counted), and the view's listing of
// 2,000 JPEGs up to its first paint (goal: within 3 times). The folders are made in a temporary
// home of the program's own.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "host/ui/HostWindow.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "testing/OrvBenchRatioReporter.h"
#include "ui/ShellIconManager.h"
#include "ui/ShellItem.h"
#include "ui/ShellSystemImageList.h"
#include "ui/ShellTree.h"
#include "ui/ShellView.h"

namespace {

constexpr int kEntries = 2000;

// The icon lookups the tree's RefreshChildren made on the UI thread; -1 before it ran.
int g_uiThreadLookups = -1;

class BenchHost final : public HostWindow {};

// The temporary home with a folder of 2,000 sub-folders and two of 2,000 JPEGs.
struct Folders {
    Folders() {
        char pattern[] = "/tmp/orv-shell-bench-XXXXXX";
        root = mkdtemp(pattern);
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        folders = root + "/folders";
        std::filesystem::create_directories(folders);
        for (int i = 0; i < kEntries; ++i) {
            std::filesystem::create_directory(folders + "/" + Name(i));
        }
        const std::string jpeg = root + "/one.jpg";
        if (std::system(("convert -size 64x48 xc:red " + jpeg).c_str()) != 0) {
            std::fprintf(stderr, "convert failed\n");
        }
        for (const char* side : {"/pictures-a", "/pictures-b"}) {
            std::filesystem::create_directories(root + side);
            for (int i = 0; i < kEntries; ++i) {
                std::filesystem::copy_file(jpeg, root + side + "/" + Name(i) + ".jpg");
            }
        }
    }
    ~Folders() { std::filesystem::remove_all(root); }
    static std::string Name(int i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%05d", i);
        return name;
    }
    std::string root;
    std::string folders;
};

Folders& TheFolders() {
    static Folders folders;
    return folders;
}

// What the kernel needs for the folder: its entries and one stat each.
int ReaddirAndStat(const std::string& folder) {
    int count = 0;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return 0;
    }
    while (const dirent* entry = readdir(dir)) {
        struct stat s {};
        if (entry->d_name[0] != '.' && stat((folder + "/" + entry->d_name).c_str(), &s) == 0) {
            ++count;
        }
    }
    closedir(dir);
    return count;
}

void BM_ReaddirAndStatOfTheSubFolders(benchmark::State& state) {
    const std::string folder = TheFolders().folders;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReaddirAndStat(folder));
    }
}
BENCHMARK(BM_ReaddirAndStatOfTheSubFolders)->Unit(benchmark::kMillisecond);

void BM_TreeRefreshChildrenOfTheSubFolders(benchmark::State& state) {
    BenchHost host;
    HostCreateParams p;
    p.rect = {0, 0, 400, 600};
    p.style = HostStyle::kOverlapped;
    if (!host.Create(p)) {
        state.SkipWithError("no window");
        return;
    }
    ShellIconManager icons;
    icons.StartWorker();
    ShellTree tree(nullptr);
    tree.Create({0, 0, 400, 600}, &host);
    tree.Populate(&icons);
    const HostTreeItem item = tree.InsertItem(
        HostTreeCtrl::kRoot,
        std::make_unique<ShellItem>(nullptr, nullptr, XpFromUtf8(TheFolders().folders)),
        HostTreeCtrl::kLast);
    int children = 0;
    const int lookupsBefore = ShellSystemImageList::LookupsOnThisThread();
    for (auto _ : state) {
        tree.RefreshChildren(item);
        state.PauseTiming();
        children = 0;
        for (HostTreeItem c = tree.GetChildItem(item); c != 0; c = tree.GetNextSiblingItem(c)) {
            ++children;
        }
        state.ResumeTiming();
    }
    // The goal's other half: the UI thread looked up no icon.
    const int lookups = ShellSystemImageList::LookupsOnThisThread() - lookupsBefore;
    state.counters["ui_thread_icon_lookups"] = lookups;
    g_uiThreadLookups = lookups;
    if (children != kEntries) {
        state.SkipWithError("not every folder was listed");
    } else if (lookups != 0) {
        state.SkipWithError("icons were looked up on the UI thread");
    }
    icons.StopWorker();
    tree.Destroy();
    host.Destroy();
}
BENCHMARK(BM_TreeRefreshChildrenOfTheSubFolders)->Unit(benchmark::kMillisecond);

void BM_ReaddirAndStatOfTheJpegs(benchmark::State& state) {
    const std::string folder = TheFolders().root + "/pictures-a";
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReaddirAndStat(folder));
    }
}
BENCHMARK(BM_ReaddirAndStatOfTheJpegs)->Unit(benchmark::kMillisecond);

void BM_ViewListingOfTheJpegsToFirstPaint(benchmark::State& state) {
    BenchHost host;
    HostCreateParams p;
    p.rect = {0, 0, 800, 600};
    p.style = HostStyle::kOverlapped;
    if (!host.Create(p)) {
        state.SkipWithError("no window");
        return;
    }
    ShellView view;
    view.Create({0, 0, 800, 600}, &host);
    host.Show(HostShow::Normal);
    host.UpdateNow();
    // Two folders of the same pictures in turn: the shown folder again would list nothing.
    const XpStringT sides[2] = {XpFromUtf8(TheFolders().root + "/pictures-a"),
                                XpFromUtf8(TheFolders().root + "/pictures-b")};
    int turn = 0;
    for (auto _ : state) {
        if (view.NavigateToPath(sides[turn]) != kShellOk) {
            state.SkipWithError("the folder was not listed");
            break;
        }
        view.UpdateNow();
        turn = 1 - turn;
    }
    if (view.GetItemNames().size() != static_cast<size_t>(kEntries)) {
        state.SkipWithError("not every picture was listed");
    }
    view.Destroy();
    host.Destroy();
}
BENCHMARK(BM_ViewListingOfTheJpegsToFirstPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    HostBenchApplication app("ui_shell_bench");
    TheFolders();
    benchmark::Initialize(&argc, argv);
    OrvBenchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0.0;
    if (reporter.Ratio("BM_TreeRefreshChildrenOfTheSubFolders", "BM_ReaddirAndStatOfTheSubFolders",
                       &ratio)) {
        std::printf("tree RefreshChildren / readdir+stat = %.2f (goal: at most 5)\n", ratio);
    }
    std::printf("icon lookups on the UI thread during RefreshChildren = %d (goal: 0)\n",
                g_uiThreadLookups);
    if (reporter.Ratio("BM_ViewListingOfTheJpegsToFirstPaint", "BM_ReaddirAndStatOfTheJpegs",
                       &ratio)) {
        std::printf("view listing to first paint / readdir+stat = %.2f (goal: at most 3)\n", ratio);
    }
    benchmark::Shutdown();
    return 0;
}
