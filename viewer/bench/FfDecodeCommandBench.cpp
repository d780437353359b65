// The viewer's full decode of a 6000 x 4000 camera-like JPEG through its command thread (the
// decode command with its cancelling progress callback, the keeper's decode list), beside the
// JPEG reader's plain read of the same file in the same run. The counter "vsPlainRead" is the
// ratio of the two; the goal is at most 1.05.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "imaging/XpImageIoJpeg.h"
#include "testing/OrvBenchShare.h"
#include "viewer/FfContentsViewerControllerNotifier.h"
#include "viewer/FfContentsViewerControllerThread.h"
#include "viewer/FfContentsViewerPixmapKeeper.h"
#include "viewer/bench/FfBenchJpegFolder.h"

namespace {

constexpr int kWidth = 6000;  // 24 megapixels
constexpr int kHeight = 4000;

const std::string& Path() {
    static const FfBenchJpegFolder folder("ffdecode", kWidth, kHeight, 2468, {"IMG_0001.JPG"});
    return folder.Paths().front();
}

OrvBenchShare g_plainRead;

void BM_DecodeCommandFullRead(benchmark::State& state) {
    FfContentsViewerPixmapKeeper keeper;
    FfContentsViewerControllerNotifier notifier;
    FfContentsViewerControllerThread thread(&keeper, &notifier);
    if (!thread.Start()) {
        state.SkipWithError("the command thread could not be started");
        return;
    }
    auto content = XpMakeShared<BbContentsItem>(u"IMG_0001.JPG", nullptr, XpFromUtf8(Path()));
    content->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
    // A cached large image, as on a second visit: the full read is the command's only read.
    auto large = XpSharedPtr<XpPixmapBase>(XpMakeShared<XpPixmapBgr24NoHandle>());
    if (large->Create(kWidth / 8, kHeight / 8) != kXpOk) {
        state.SkipWithError("no memory");
        return;
    }
    content->SetLargeImage(large);
    int32_t index = 0;
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        keeper.SetIndex(++index);
        keeper.ClearDecodeList();
        thread.QueueDecode(index, index, 20041, XpSharedPtr<BbContents>(content));
        thread.WaitIdle();
        if (!keeper.GetDecoded(index)) {
            state.SkipWithError("the picture was not decoded");
            break;
        }
    }
    g_plainRead.Report(state, std::chrono::steady_clock::now() - start, "vsPlainRead");
    thread.Stop();
}

void BM_PlainJpegRead(benchmark::State& state) {
    const XpStringT path = XpFromUtf8(Path());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        XpImageIoJpeg reader;
        std::unique_ptr<XpPixmapBase> pixmap =
            reader.ReadReducedPixmapFromPath(path, 1, nullptr, true, true);
        if (!pixmap || pixmap->GetWidth() != kWidth) {
            state.SkipWithError("the picture was not read");
            break;
        }
    }
    g_plainRead.KeepReference(state, std::chrono::steady_clock::now() - start);
}

// The reference first, so that the command's share of it is known when it ends.
BENCHMARK(BM_PlainJpegRead)->Apply(OrvBenchShare::Repeated);
BENCHMARK(BM_DecodeCommandFullRead)->Apply(OrvBenchShare::Repeated);

}  // namespace

BENCHMARK_MAIN();
