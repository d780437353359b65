// Painting the back buffer of a browser view: a 1720 x 1080 BGR24 pixmap drawn 1:1 into an RGB32
// surface (what a window's backing store is) through HostCanvas::DrawPixmap, beside
// QPainter::drawImage of the same memory. The canvas should add no measurable cost. Qt may
// spread a large draw over its thread pool, so both report wall time and the CPU time of the
// whole process.
#include <benchmark/benchmark.h>

#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>

#include "host/qtdraw/HostCanvas.h"
#include "host/qtdraw/HostPixmapImage.h"
#include "host/qtdraw/bench/HostQtDrawBenchMain.h"
#include "imaging/XpPixmap.h"

namespace {

constexpr int kWidth = 1720;
constexpr int kHeight = 1080;

struct Fixture {
    Fixture() {
        if (back.Create(kWidth, kHeight) != kXpOk) {
            std::abort();
        }
        uint8_t* bytes = static_cast<uint8_t*>(back.GetPixelMemory());
        for (int64_t i = 0; i < back.GetByteCount(); ++i) {
            bytes[i] = static_cast<uint8_t>(i * 31);
        }
        surface = QImage(kWidth, kHeight, QImage::Format_RGB32);
        surface.fill(Qt::white);
    }
    XpPixmapBgr24 back;
    QImage surface;
};

Fixture& TheFixture() {
    static Fixture fixture;
    return fixture;
}

void BM_QPainterDrawImage(benchmark::State& state) {
    Fixture& f = TheFixture();
    const QImage view = HostPixmapConstImage(f.back);
    QPainter painter(&f.surface);
    for (auto _ : state) {
        painter.drawImage(QPoint(0, 0), view, QRect(0, 0, kWidth, kHeight));
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 3);
}
BENCHMARK(BM_QPainterDrawImage)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

void BM_HostCanvasDrawPixmap(benchmark::State& state) {
    Fixture& f = TheFixture();
    QPainter painter(&f.surface);
    auto canvas = HostCanvas::OverPainter(painter);
    for (auto _ : state) {
        canvas->DrawPixmap(XpPoint(0, 0), f.back, XpRect(0, 0, kWidth, kHeight));
    }
    state.SetBytesProcessed(state.iterations() * int64_t{kWidth} * kHeight * 3);
}
BENCHMARK(BM_HostCanvasDrawPixmap)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return HostQtDrawBenchMain(argc, argv, "host_qtdraw_bench");
}
