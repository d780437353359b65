// The delete question's network test over 10,000 selected contents in a folder location
// (MainViewSelectionHasNetworkFiles: every contents is looked up, none lies on the share, so the
// whole list is walked), beside one read of the same mount table and 10,000 longest-prefix
// lookups of the same paths, in the same run. The test is that read and those lookups and
// nothing more, so the goal is at most 1.5 times the reference. The repetitions of the two are
// interleaved at random, so that the machine's load falls on both alike.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <string>
#include <vector>

#include <stdlib.h>
#include <unistd.h>

#include "app/MainView.h"
#include "browser/core/BbContents.h"
#include "platform/XpMountTable.h"
#include "platform/XpStringT.h"
#include "testing/OrvBenchRatioReporter.h"

namespace {

constexpr int kContents = 10000;

BbContentsVector g_list;
std::vector<std::string> g_paths;

void BM_SelectionHasNetworkFiles(benchmark::State& state) {
    bool network = true;
    for (auto _ : state) {
        network = MainViewSelectionHasNetworkFiles(g_list, u"hxdb:///Tag/1/");
        benchmark::DoNotOptimize(network);
    }
    if (network) {
        state.SkipWithError("a local file was taken for a share");
    }
}
BENCHMARK(BM_SelectionHasNetworkFiles)->Repetitions(9)->Unit(benchmark::kMillisecond);

void BM_MountTableLookups(benchmark::State& state) {
    for (auto _ : state) {
        std::vector<XpMountEntry> mounts;
        if (XpReadMountTable(&mounts) != kXpOk) {
            state.SkipWithError("no mount table");
            return;
        }
        bool any = false;
        for (const std::string& path : g_paths) {
            const XpMountEntry* mount = XpFindMountOfPath(mounts, path);
            any = any || (mount != nullptr && XpIsNetworkFileSystemType(mount->fileSystemType));
        }
        benchmark::DoNotOptimize(any);
    }
}
BENCHMARK(BM_MountTableLookups)->Repetitions(9)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A mount table of the kernel's form with a share beside the local disks.
    char folder[] = "/tmp/orv-netbench-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        return 1;
    }
    const std::string table = std::string(folder) + "/mountinfo";
    {
        std::ofstream out(table);
        out << "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
               "23 22 8:2 / /home rw,relatime shared:2 - ext4 /dev/sda2 rw\n"
               "24 22 0:21 / /proc rw,nosuid shared:3 - proc proc rw\n"
               "36 22 0:32 / /srv/share rw,relatime shared:4 - nfs4 srv:/export rw\n";
    }
    setenv("ORV_MOUNTINFO", table.c_str(), 1);
    for (int i = 0; i < kContents; ++i) {
        g_paths.push_back("/home/user/Pictures/Holiday " + std::to_string(i % 97) + "/IMG_" +
                          std::to_string(100000 + i) + ".JPG");
        const XpStringT path = XpFromUtf8(g_paths.back());
        g_list.push_back(
            XpMakeShared<BbContentsItem>(XpStringT(u"item"), XpSharedPtr<BbContents>(), path));
    }
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    const int code = OrvRunBenchmarksWithRatio(
        static_cast<int>(args.size()), args.data(), "BM_SelectionHasNetworkFiles",
        "BM_MountTableLookups",
        "The network test of 10,000 contents in a folder / one mount-table read and 10,000 "
        "lookups",
        1.5);
    std::remove(table.c_str());
    rmdir(folder);
    return code;
}
