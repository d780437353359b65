// The content view window's costs on the offscreen platform, over the program's real application
// in a folder of its own. First its paint: BaseView::OnPaint of a 1720 x 1080 back buffer into an
// RGB32 surface (what a window's backing store is), beside QPainter::drawImage of a QImage over
// the same memory in the same run; goal: within 10%. Then idle: the process's CPU time
// (/proc/self/stat) over 10 seconds of a window with two settled ticking views, beside the same
// window once its tick threads are stopped; goal: under 1% of one core above it, since a settled
// view draws nothing. The last lines print both ratios.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QTimer>

#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/BaseView.h"
#include "browser/core/BbContents.h"
#include "browser/core/bench/BbBenchApplicationFolder.h"
#include "browser/view/BbUIStyleThumbnail.h"
#include "browser/view/BbUIView.h"
#include "framework/FfApplication.h"
#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostPixmapImage.h"
#include "host/ui/HostApplication.h"
#include "host/ui/HostWindow.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "platform/XpFileTypeCodes.h"
#include "testing/OrvBenchRatioReporter.h"

namespace {

constexpr int kWidth = 1720;
constexpr int kHeight = 1080;
constexpr int kIdleSeconds = 10;

// A thumbnail grid over pictures whose files do not exist (their placeholders are drawn).
class GridView final : public BbUIView {
  public:
    explicit GridView(int count) {
        SetViewKind(BbUIViewKind::kThumbnailList);
        AddStyle(std::make_unique<BbUIStyleThumbnail>(BbUIListMode::kGrid), true);
        auto list = XpMakeShared<BbContentsVector>();
        for (int i = 0; i < count; ++i) {
            const XpStringT name = XpFromUtf8("p" + std::to_string(i) + ".jpg");
            XpSharedPtr<BbContents> contents = XpMakeShared<BbContentsItem>(
                XpStringT(u"hxdb:///AllContents/") + name, XpSharedPtr<BbContents>(),
                XpStringT(u"/nonexistent/") + name);
            contents->SetFileTypeAt(kXpFileTypeJpegPicture, 0);
            contents->SetImageSize(XpPoint(640, 480));
            contents->SetContentId(i + 1);
            list->push_back(contents);
        }
        SetContents(list);
    }
};

class BenchWindow final : public BaseView {
  public:
    using BaseView::BaseView;
    ~BenchWindow() override { Destroy(); }
    void Paint(HostCanvas& canvas) { OnPaint(canvas); }
    void StopTicks() { StopTickThread(); }
};

// The application in folders of its own, made before the first benchmark; removed at the end.
struct Application {
    std::string root = BbBenchApplicationFolder("bview");
    bool ready = !root.empty() && FfCreateApplication();
    ~Application() {
        if (FfGetApplication() != nullptr) {
            FfDestroyApplication();
        }
        if (!root.empty()) {
            std::filesystem::remove_all(root);
        }
    }
};

// A top-level frame of the window's size holding the views side by side.
struct Frame {
    HostWindow frame;
    std::vector<XpSharedPtr<GridView>> views;
    std::vector<std::unique_ptr<BenchWindow>> windows;
    bool ready = false;

    // Views of the given widths over `pictures` pictures each, each as tall as the frame.
    Frame(const std::vector<int>& widths, int pictures) {
        HostCreateParams p;
        p.rect = {0, 0, kWidth, kHeight};
        p.style = HostStyle::kPopup | HostStyle::kOpaquePaint;
        if (!frame.Create(p)) {
            return;
        }
        frame.SetClientSize(kWidth, kHeight);
        int x = 0;
        for (const int width : widths) {
            views.push_back(XfMakeSharedView<GridView>(pictures));
            windows.push_back(std::make_unique<BenchWindow>(views.back()));
            if (!windows.back()->Create({x, 0, x + width, kHeight}, &frame, 1 + x) ||
                views.back()->CreateScreen(width, kHeight) != kXpOk) {
                return;
            }
            x += width;
        }
        frame.Show(HostShow::Normal);
        for (const auto& window : windows) {
            window->UpdateLayout();
        }
        ready = true;
    }
    ~Frame() {
        windows.clear();
        views.clear();
        frame.Destroy();
    }
};

void RunLoopFor(int milliseconds) {
    QEventLoop loop;
    // A precise timer: a coarse one may end the run 5% early.
    QTimer::singleShot(milliseconds, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The process's user and system time in seconds.
double ProcessCpuSeconds() {
    std::ifstream in("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name, which ends at the last ')'; utime and stime are the
    // 14th and 15th fields of the line.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i >= 14) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The paint benchmarks' window: one view filling the frame, its back buffer filled with a
// pattern, and the surface painted into.
struct PaintFixture {
    Frame frame{{kWidth}, 12};  // the pictures fit: no scroll bar
    QImage surface{kWidth, kHeight, QImage::Format_RGB32};
    bool ready = false;
    PaintFixture() {
        if (!frame.ready) {
            return;
        }
        const HostRect c = frame.windows[0]->GetClientRect();
        XpPixmapBgr24* back = frame.views[0]->GetScreen().GetPixmap();
        if (c.Width() != kWidth || c.Height() != kHeight || back == nullptr) {
            return;
        }
        uint8_t* bytes = static_cast<uint8_t*>(back->GetPixelMemory());
        for (int64_t i = 0; i < back->GetByteCount(); ++i) {
            bytes[i] = static_cast<uint8_t>(i * 31);
        }
        surface.fill(Qt::white);
        ready = true;
    }
};

// The fixtures, made by the first benchmark that needs them and destroyed by main before the
// window layer goes.
std::unique_ptr<PaintFixture> paintFixture;
std::unique_ptr<Frame> idleFrame;

PaintFixture& ThePaintFixture() {
    if (!paintFixture) {
        paintFixture = std::make_unique<PaintFixture>();
    }
    return *paintFixture;
}

void BM_QPainterDrawImage(benchmark::State& state) {
    PaintFixture& f = ThePaintFixture();
    if (!f.ready) {
        state.SkipWithError("no window of 1720 x 1080");
        return;
    }
    const QImage image = HostPixmapConstImage(*f.frame.views[0]->GetScreen().GetPixmap());
    QPainter painter(&f.surface);
    for (auto _ : state) {
        painter.drawImage(QPoint(0, 0), image, QRect(0, 0, kWidth, kHeight));
    }
}
BENCHMARK(BM_QPainterDrawImage)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_BaseViewOnPaint(benchmark::State& state) {
    PaintFixture& f = ThePaintFixture();
    if (!f.ready) {
        state.SkipWithError("no window of 1720 x 1080");
        return;
    }
    QPainter painter(&f.surface);
    const std::unique_ptr<HostCanvas> canvas = HostCanvas::OverPainter(painter);
    for (auto _ : state) {
        f.frame.windows[0]->Paint(*canvas);
    }
}
BENCHMARK(BM_BaseViewOnPaint)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

// The idle window: a folder pane and a contents pane, settled before the first measurement.
Frame& TheIdleFrame() {
    if (!idleFrame) {
        idleFrame = std::make_unique<Frame>(std::vector<int>{400, kWidth - 400}, 200);
        RunLoopFor(3000);
    }
    return *idleFrame;
}

void MeasureIdle(benchmark::State& state) {
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        const auto start = std::chrono::steady_clock::now();
        RunLoopFor(kIdleSeconds * 1000);
        const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
        state.counters["core_percent"] = (ProcessCpuSeconds() - before) * 100.0 / wall.count();
    }
}

void BM_IdleWindowTwoTickingViews(benchmark::State& state) {
    Frame& frame = TheIdleFrame();
    if (!frame.ready || !frame.windows[0]->IsTickThreadRunning()) {
        state.SkipWithError("no idle window");
        return;
    }
    MeasureIdle(state);
}
BENCHMARK(BM_IdleWindowTwoTickingViews)->Iterations(1)->Unit(benchmark::kSecond);

void BM_IdleWindowTicksStopped(benchmark::State& state) {
    Frame& frame = TheIdleFrame();
    if (!frame.ready) {
        state.SkipWithError("no idle window");
        return;
    }
    for (const auto& window : frame.windows) {
        window->StopTicks();
    }
    MeasureIdle(state);
}
BENCHMARK(BM_IdleWindowTicksStopped)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) {
    // The window resources of the program folder the benchmarks are started from.
    const char* programs = getenv("ORV_PROGRAM_DIR");
    HostApplicationOptions options;
    options.resourceFolder = std::string(programs != nullptr ? programs : ".") + "/resources/ui";
    Application application;
    if (!application.ready) {
        std::fprintf(stderr, "no application\n");
        return 1;
    }
    HostBenchApplication app("BaseViewBenchmark", options);
    benchmark::Initialize(&argc, argv);
    OrvBenchRatioReporter reporter(OrvBenchRatioReporter::Keep::kEveryRun, "core_percent");
    benchmark::RunSpecifiedBenchmarks(&reporter);
    paintFixture.reset();
    idleFrame.reset();
    double ratio = 0.0;
    if (reporter.Ratio("BM_BaseViewOnPaint/process_time/real_time",
                       "BM_QPainterDrawImage/process_time/real_time", &ratio)) {
        std::printf("OnPaint / drawImage = %.3f (goal: within 1.10)\n", ratio);
    }
    const auto ticking = reporter.counters.find("BM_IdleWindowTwoTickingViews/iterations:1");
    const auto stopped = reporter.counters.find("BM_IdleWindowTicksStopped/iterations:1");
    if (ticking != reporter.counters.end() && stopped != reporter.counters.end()) {
        std::printf(
            "idle CPU: %.2f%% of a core ticking, %.2f%% stopped, %.2f%% above "
            "(goal: under 1%%)\n",
            ticking->second, stopped->second, ticking->second - stopped->second);
    }
    benchmark::Shutdown();
    FfDestroyApplication();  // before the window layer goes
    return 0;
}
