// The viewer's full decode of a 6000 x 4000 camera-like JPEG through its command thread (the
// decode command with its cancelling progress callback, the keeper's decode list), beside the
// JPEG reader's plain read of the same file in the same run. The counter "vsPlainRead" is the
// ratio of the two; the goal is at most 1.05.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <turbojpeg.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "browser/core/BbContents.h"
#include "imaging/XpImageIoJpeg.h"
#include "testing/OrvBenchShare.h"
#include "viewer/FfContentsViewerControllerNotifier.h"
#include "viewer/FfContentsViewerControllerThread.h"
#include "viewer/FfContentsViewerPixmapKeeper.h"

namespace {

constexpr int kWidth = 6000;  // 24 megapixels
constexpr int kHeight = 4000;

// Smooth gradients with sensor-like noise, encoded at quality 92 with 4:2:2 chroma.
struct Fixture {
    std::string folder;
    std::string path;

    Fixture() {
        std::string pattern =
            std::string(getenv("TMPDIR") ? getenv("TMPDIR") : "/tmp") + "/ffdecode-XXXXXX";
        folder = mkdtemp(pattern.data()) ? pattern : std::string();
        std::vector<unsigned char> rgb(static_cast<size_t>(kWidth) * kHeight * 3);
        std::mt19937 random(2468);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                unsigned char* p = &rgb[(static_cast<size_t>(y) * kWidth + x) * 3];
                const int noise = static_cast<int>(random() % 17) - 8;
                p[0] = static_cast<unsigned char>(std::clamp((x * 255) / kWidth + noise, 0, 255));
                p[1] = static_cast<unsigned char>(std::clamp((y * 255) / kHeight + noise, 0, 255));
                p[2] = static_cast<unsigned char>(std::clamp(((x + y) / 16) % 256 + noise, 0, 255));
            }
        }
        tjhandle encoder = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long size = 0;
        tjCompress2(encoder, rgb.data(), kWidth, 0, kHeight, TJPF_RGB, &jpeg, &size, TJSAMP_422, 92,
                    0);
        path = folder + "/IMG_0001.JPG";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(jpeg), size);
        tjFree(jpeg);
        tjDestroy(encoder);
    }
    ~Fixture() {
        if (!folder.empty()) {
            std::filesystem::remove_all(folder);
        }
    }
};

Fixture& File() {
    static Fixture fixture;
    return fixture;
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
    auto content = XpMakeShared<BbContentsItem>(u"IMG_0001.JPG", nullptr, XpFromUtf8(File().path));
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
    const XpStringT path = XpFromUtf8(File().path);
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
