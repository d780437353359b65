// The cost the window layer adds to a paint: a thread asks for a redraw of a window whose
// OnPaint draws a 1720 x 1080 BGR24 back buffer through the canvas (the content views' way),
// each request pumped to its one paint; beside it, in the same run, QWidget::repaint of a bare
// widget that draws the same buffer as a QImage. Both on the offscreen platform. The goal is at
// most 1.5 times the bare repaint: the layer adds no copy and no extra paint. The last line prints
// the ratio.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostPixmapImage.h"
#include "host/ui/HostWindow.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "imaging/XpPixmap.h"
#include "imaging/XpPixmapDraw.h"
#include "testing/OrvBenchRatioReporter.h"

namespace {

constexpr int kWidth = 1720;
constexpr int kHeight = 1080;

XpPixmapBgr24& Buffer() {
    static XpPixmapBgr24 buffer;
    if (buffer.GetWidth() == 0) {
        if (buffer.Create(kWidth, kHeight) != kXpOk) {
            std::abort();
        }
        std::unique_ptr<HostCanvas> c = HostCanvas::ForPixmap(buffer);
        c->FillGradientV(XpRect(0, 0, kWidth, kHeight), 0x00F0E0D0, 0x00302010);
    }
    return buffer;
}

class BufferWindow final : public HostWindow {
  public:
    std::atomic<int> paints{0};

  protected:
    void OnPaint(HostCanvas& canvas) override {
        canvas.DrawPixmap(XpPoint(0, 0), Buffer(), XpRect(0, 0, kWidth, kHeight));
        ++paints;
    }
};

class BareWidget final : public QWidget {
  public:
    BareWidget() : image_(HostPixmapImage(Buffer())) { setAttribute(Qt::WA_OpaquePaintEvent); }
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.setClipRegion(event->region());
        painter.drawImage(0, 0, image_);
        ++paints;
    }

  private:
    QImage image_;
};

// A thread that asks for one redraw each time it is released.
class Requester {
  public:
    explicit Requester(HostWindowHandle window) : window_(window), thread_([this] { Run(); }) {}
    ~Requester() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void Release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++requests_;
        }
        changed_.notify_all();
    }

  private:
    void Run() {
        std::unique_lock<std::mutex> lock(mutex_);
        while (true) {
            changed_.wait(lock, [this] { return stop_ || requests_ > 0; });
            if (stop_) {
                return;
            }
            --requests_;
            lock.unlock();
            HostWindow::InvalidateFromAnyThread(window_);
            lock.lock();
        }
    }
    HostWindowHandle window_;
    std::mutex mutex_;
    std::condition_variable changed_;
    int requests_ = 0;
    bool stop_ = false;
    std::thread thread_;
};

void BM_LayerInvalidateFromAnyThreadToPaint(benchmark::State& state) {
    BufferWindow window;
    HostCreateParams p;
    p.rect = {0, 0, kWidth, kHeight};
    p.style = HostStyle::kPopup | HostStyle::kOpaquePaint;
    if (!window.Create(p)) {
        state.SkipWithError("no window");
        return;
    }
    window.SetClientSize(kWidth, kHeight);
    window.Show(HostShow::Normal);
    QCoreApplication::processEvents();
    Requester requester(window.Handle());
    for (auto _ : state) {
        const int target = window.paints + 1;
        requester.Release();
        while (window.paints < target) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    window.Destroy();
}
BENCHMARK(BM_LayerInvalidateFromAnyThreadToPaint)->Iterations(1000)->Unit(benchmark::kMicrosecond);

void BM_QtRepaintOfABareWidget(benchmark::State& state) {
    BareWidget widget;
    widget.setWindowFlag(Qt::FramelessWindowHint);
    widget.resize(kWidth, kHeight);
    widget.show();
    QCoreApplication::processEvents();
    for (auto _ : state) {
        widget.repaint();
    }
    benchmark::DoNotOptimize(widget.paints);
}
BENCHMARK(BM_QtRepaintOfABareWidget)->Iterations(1000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    HostBenchApplication app("host_ui_bench");
    benchmark::Initialize(&argc, argv);
    OrvBenchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0.0;
    if (reporter.Ratio("BM_LayerInvalidateFromAnyThreadToPaint/iterations:1000",
                       "BM_QtRepaintOfABareWidget/iterations:1000", &ratio)) {
        std::printf("layer paint / bare repaint = %.2f (goal: at most 1.5)\n", ratio);
    }
    benchmark::Shutdown();
    return 0;
}
