// The registered-folder pane over 5,000 registered folders below two roots (50 folders of 50
// each, named so that logical order differs from code order): the tree built (every path split
// below its root, the dimmed levels, the children in logical order) and arranged in a pane of
// 300 x 1000, beside sorting the same 5,000 paths with XpStrCmpLogical in the same run; goal:
// within 5 times the sort. Over the program's real application in a folder of its own, which
// keeps the registered roots and the fold state. The tree reports its time as a fraction of the
// sort's ("of_logical_sort").
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "browser/core/BbProperty.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "browser/view/BbUIStyleRegisteredFolder.h"
#include "contentdb/HxContentScanner.h"
#include "framework/FfApplication.h"
#include "host/qtdraw/HostDrawTesting.h"
#include "platform/XpPathFunctions.h"

namespace {

constexpr int kOuter = 50;
constexpr int kInner = 50;
// The tree layout of the pane (group key 0x41001), the rows by name.
constexpr BbSortSpec kTree{0x41001, true};
constexpr BbSortSpec kByName{0x40001, true};
const XpRect kPane(0, 0, 300, 1000);

struct Fixture {
    std::string root = BbBenchApplicationFolder("bbfolders");
    std::vector<XpStringT> paths;
    XpSharedPtr<BbContentsVector> folders = XpMakeShared<BbContentsVector>();
    bool ready = false;

    Fixture() {
        if (root.empty() || !FfCreateApplication()) {
            return;
        }
        HostDrawTesting::EnsureGuiApplication();
        std::vector<XpStringT> roots;
        for (const char* name : {"Photos", "Scans"}) {
            const std::string folder = root + "/home/" + name;
            std::filesystem::create_directories(folder);
            roots.push_back(XpFromUtf8(folder));
        }
        if (!HxContentScanner::SaveRegisteredFolders(roots)) {
            return;
        }
        int32_t id = 1;
        for (int i = 0; i < kOuter; ++i) {
            for (int j = 0; j < kInner; ++j) {
                const std::string path = root + "/home/" + (i % 2 == 0 ? "Photos" : "Scans") +
                                         "/trip" + std::to_string(i) + "/img" + std::to_string(j);
                paths.push_back(XpFromUtf8(path));
                auto folder = XpMakeShared<BbContentsItem>(
                    XpFromUtf8("hxdb:///RegisteredFolder/" + std::to_string(id) + "/"),
                    XpSharedPtr<BbContents>(), paths.back());
                folder->SetContentId(id++);
                folders->push_back(folder);
            }
        }
        // The list in the database's order (by folder id), reversed so that nothing is sorted.
        std::reverse(folders->begin(), folders->end());
        ready = true;
    }
    ~Fixture() {
        folders = XpSharedPtr<BbContentsVector>();
        if (FfGetApplication() != nullptr) {
            FfDestroyApplication();
        }
        if (!root.empty()) {
            std::filesystem::remove_all(root);
        }
    }
};

double g_sortSeconds = 0.0;  // one sort, measured by the first benchmark

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_SortPathsLogically(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (!f.ready) {
        state.SkipWithError("no application");
        return;
    }
    const auto start = std::chrono::steady_clock::now();
    int64_t runs = 0;
    for (auto _ : state) {
        ++runs;
        std::vector<XpStringT> paths(f.paths.rbegin(), f.paths.rend());
        std::sort(paths.begin(), paths.end(),
                  [](const XpStringT& a, const XpStringT& b) { return XpStrCmpLogical(a, b) < 0; });
        benchmark::DoNotOptimize(paths.data());
    }
    g_sortSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
}
BENCHMARK(BM_SortPathsLogically)->Unit(benchmark::kMillisecond);

void BM_FolderTreeBuiltAndArranged(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (!f.ready) {
        state.SkipWithError("no application");
        return;
    }
    BbUIStyleRegisteredFolder style(kTree);
    style.BuildTree(f.folders);
    style.SetSortSpec(&kByName, nullptr);
    int64_t nodes = 0;
    const auto start = std::chrono::steady_clock::now();
    int64_t runs = 0;
    for (auto _ : state) {
        ++runs;
        style.BuildTree(f.folders);
        style.PrepareArrange(true);
        XpRect content;
        XpRect scroll;
        (void)style.Arrange(kPane, kPane, content, scroll, nullptr);
        const BbUIFolderRows& rows = style.GetFolderRows();
        nodes = 0;
        while (rows.ChildAt(-1, static_cast<int32_t>(nodes)) >= 0) {
            ++nodes;
        }
        benchmark::DoNotOptimize(content);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / runs;
    if (nodes != 2) {
        state.SkipWithError("the tree does not stand below its two roots");
    } else if (g_sortSeconds > 0.0) {
        state.counters["of_logical_sort"] = seconds / g_sortSeconds;
    }
}
BENCHMARK(BM_FolderTreeBuiltAndArranged)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
