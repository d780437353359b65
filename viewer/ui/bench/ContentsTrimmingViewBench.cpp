// The trimming view's drag on the offscreen platform: a hundred drag steps of the crop frame's
// corner over a 6000 x 4000 picture fitted into a 1200 x 900 view, each step painted at once, the
// view repainting only what the step changed (the band between the frames and their edges),
// beside the same steps with the whole visible part repainted after each, in the same run; goal:
// at most half the time. Each step is painted as the window layer paints an update region (a
// painter clipped to it over the view's surface). The last line prints the ratio.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include <QImage>
#include <QPainter>
#include <QRegion>

#include "host/qtdraw/HostCanvas.h"
#include "host/ui/HostWindow.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "host/uicore/HostKeys.h"
#include "testing/OrvBenchRatioReporter.h"
#include "viewer/ui/ContentsTrimmingView.h"

namespace {

constexpr int kPictureWidth = 6000;
constexpr int kPictureHeight = 4000;
constexpr int kViewWidth = 1200;
constexpr int kViewHeight = 900;
constexpr int kSteps = 100;

class BenchTrimmingView final : public ContentsTrimmingView {
  public:
    using ContentsTrimmingView::ContentsTrimmingView;
    void Press(HostPoint p) {
        HostMouse mouse;
        mouse.point = p;
        mouse.flags = HostModifiers::kLeftButton;
        OnMouseDown(HostMouseButton::Left, mouse);
    }
    void DragTo(HostPoint p) {
        HostMouse mouse;
        mouse.point = p;
        mouse.flags = HostModifiers::kLeftButton;
        OnMouseMove(mouse);
    }
    void Release(HostPoint p) {
        HostMouse mouse;
        mouse.point = p;
        OnMouseUp(HostMouseButton::Left, mouse);
    }
    void Paint(HostCanvas& canvas) { OnPaint(canvas); }
};

XpSharedPtr<XpPixmapBase> MakePicture() {
    auto picture = XpMakeShared<XpPixmapBgr24NoHandle>();
    if (picture->Create(kPictureWidth, kPictureHeight) != kXpOk) {
        return XpSharedPtr<XpPixmapBase>();
    }
    for (int y = 0; y < kPictureHeight; ++y) {
        uint8_t* row = picture->GetPlane(0)->Row(y);
        for (int x = 0; x < kPictureWidth; ++x) {
            row[x * 3] = static_cast<uint8_t>(x / 24);
            row[x * 3 + 1] = static_cast<uint8_t>(y / 16);
            row[x * 3 + 2] = static_cast<uint8_t>((x ^ y) >> 4);
        }
    }
    return XpSharedPtr<XpPixmapBase>(picture);
}

struct Fixture {
    HostWindow frame;
    std::unique_ptr<BenchTrimmingView> view;
    HostPoint corner;
    QImage surface{kViewWidth, kViewHeight, QImage::Format_RGB32};
    bool ready = false;

    Fixture() {
        HostCreateParams p;
        p.rect = {0, 0, kViewWidth + 40, kViewHeight + 40};
        p.style = HostStyle::kOverlapped;
        const XpSharedPtr<XpPixmapBase> picture = MakePicture();
        if (!picture || !frame.Create(p)) {
            return;
        }
        frame.SetClientSize(kViewWidth + 40, kViewHeight + 40);
        frame.Show(HostShow::Show);
        view = std::make_unique<BenchTrimmingView>(picture);
        if (!view->Create(frame)) {
            return;
        }
        view->Move({0, 0, kViewWidth, kViewHeight});
        const HostRect client = view->GetClientRect();
        view->Move({0, 0, 2 * kViewWidth - client.Width(), 2 * kViewHeight - client.Height()});
        view->SetCropRect(XpRect(1000, 1000, 5000, 3000));
        view->UpdateNow();
        const XpRect r = view->GetFrameRect();
        corner = {r.right, r.bottom};
        ready = view->GetClientRect().Width() == kViewWidth && view->GetShownSize().cx == 1200;
        if (!ready) {
            std::fprintf(stderr, "the view is %d wide, the picture shown %d wide\n",
                         view->GetClientRect().Width(), view->GetShownSize().cx);
        }
    }
    ~Fixture() {
        if (view) {
            view->Destroy();
        }
        frame.Destroy();
    }

    // A hundred steps of the frame's corner, out and back, each painted at once as the window
    // layer paints an update region: what the step invalidated, or the whole view.
    void Steps(bool whole) {
        view->Press(corner);
        HostPoint at = corner;
        for (int i = 1; i <= kSteps; ++i) {
            const int d = i <= kSteps / 2 ? i * 3 : (kSteps - i) * 3;
            const XpRect before = view->GetFrameRect();
            at = {corner.x + d, corner.y + d / 2};
            view->DragTo(at);
            QPainter painter(&surface);
            if (!whole) {
                QRegion region;
                for (const XpRect& r :
                     ContentsTrimmingView::ChangedParts(before, view->GetFrameRect())) {
                    region += QRect(r.left, r.top, r.GetWidth(), r.GetHeight());
                }
                painter.setClipRegion(region.intersected(QRect(0, 0, kViewWidth, kViewHeight)));
            }
            const std::unique_ptr<HostCanvas> canvas = HostCanvas::OverPainter(painter);
            view->Paint(*canvas);
        }
        view->Release(at);
    }
};

std::unique_ptr<Fixture> fixture;

Fixture& TheFixture() {
    if (!fixture) {
        fixture = std::make_unique<Fixture>();
    }
    return *fixture;
}

void BM_DragRepaintingTheChanges(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (!f.ready) {
        state.SkipWithError("no 1200 x 900 view of the picture");
        return;
    }
    for (auto _ : state) {
        f.Steps(false);
    }
}
BENCHMARK(BM_DragRepaintingTheChanges)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DragRepaintingTheWholeView(benchmark::State& state) {
    Fixture& f = TheFixture();
    if (!f.ready) {
        state.SkipWithError("no 1200 x 900 view of the picture");
        return;
    }
    for (auto _ : state) {
        f.Steps(true);
    }
}
BENCHMARK(BM_DragRepaintingTheWholeView)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    HostBenchApplication app("ContentsTrimmingViewBenchmark");
    benchmark::Initialize(&argc, argv);
    OrvBenchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    fixture.reset();
    double ratio = 0.0;
    if (reporter.Ratio("BM_DragRepaintingTheChanges/real_time",
                       "BM_DragRepaintingTheWholeView/real_time", &ratio)) {
        std::printf(
            "drag repainting the changes / repainting the whole view = %.3f (goal: at "
            "most 0.5)\n",
            ratio);
    }
    benchmark::Shutdown();
    return 0;
}
