// The cost of one deferred layout pass of a tree shaped like the viewer's window (border layouts
// four deep, one split, two expansion layouts, 25 real windows on the offscreen platform), beside
// moving the same 25 windows to the same rectangles directly in one HostDeferredPositions batch
// in the same run. Each iteration switches between two window sizes, so every window moves. The
// goal is at most 1.5 times the direct batch: the size queries cost nothing beside the moves.
// The last line prints the ratio.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/ui/HostDeferredPositions.h"
#include "host/ui/HostWindow.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "testing/OrvBenchRatioReporter.h"
#include "ui/layout/SfDLBorderLayout.h"
#include "ui/layout/SfDLExpansionLayout.h"
#include "ui/layout/SfDLHorizSplitLayout.h"
#include "ui/layout/SfDLHostWindow.h"
#include "ui/layout/SfDLRoot.h"
#include "ui/layout/SfDLWindowItem.h"

namespace {

constexpr int kWindows = 25;
constexpr std::array<HostSize, 2> kSizes = {HostSize{1600, 1000}, HostSize{1280, 800}};

struct Scene {
    HostWindow host;
    std::array<HostWindow, kWindows> children;
    std::unique_ptr<SfDLRoot> root;
    int next = 0;
    // The children's rectangles after a pass at each size.
    std::array<std::vector<HostRect>, 2> placed;

    XpSharedPtr<SfDLItem> Leaf() {
        return XpMakeShared<SfDLWindowItem>(
            XpSharedPtr<ISfDLWindow>(XpMakeShared<SfDLHostWindow>(children[next++])), true, false);
    }
    // A border layout with the four sides as leaves and the given center.
    XpSharedPtr<SfDLBorderLayout> Sides(XpSharedPtr<SfDLItem> center) {
        auto border = XpMakeShared<SfDLBorderLayout>();
        for (int32_t region : {kSfDLNorth, kSfDLWest, kSfDLEast, kSfDLSouth}) {
            border->SetItem(region, Leaf(), 0);
        }
        border->SetItem(kSfDLCenter, std::move(center), 0);
        return border;
    }
    bool Build() {
        HostCreateParams p;
        p.rect = {0, 0, kSizes[0].cx, kSizes[0].cy};
        p.style = HostStyle::kOverlapped;
        if (!host.Create(p)) {
            return false;
        }
        for (HostWindow& child : children) {
            HostCreateParams c;
            c.parent = &host;
            c.rect = {0, 0, 20, 16};
            c.style = HostStyle::kChild | HostStyle::kVisible;
            if (!child.Create(c)) {
                return false;
            }
        }
        // Each pane of the split: two borders deep around one window, pushed out by 2 pixels.
        auto left = XpMakeShared<SfDLExpansionLayout>(Sides(Sides(Leaf())), 2, 2, 2, 2);
        auto right = XpMakeShared<SfDLExpansionLayout>(Sides(Sides(Leaf())), 2, 2, 2, 2);
        auto split = XpMakeShared<SfDLHorizSplitLayout>(5);
        split->SetLeft(left, 300, 0);
        split->SetRight(right);
        auto middle = XpMakeShared<SfDLBorderLayout>();
        middle->SetItem(kSfDLNorth, Leaf(), 0);
        middle->SetItem(kSfDLSouth, Leaf(), 0);
        middle->SetItem(kSfDLWest, Leaf(), 0);
        middle->SetItem(kSfDLCenter, split, 0);
        auto top = XpMakeShared<SfDLBorderLayout>();
        top->SetItem(kSfDLNorth, Leaf(), 0);
        top->SetItem(kSfDLSouth, Leaf(), 0);
        top->SetItem(kSfDLCenter, middle, 0);
        if (next != kWindows - 2) {
            return false;
        }
        top->SetItem(kSfDLWest, Leaf(), 0);
        top->SetItem(kSfDLEast, Leaf(), 0);
        root = std::make_unique<SfDLRoot>(top, SfDLHostBeginDefer());
        host.Show(HostShow::Show);
        for (size_t s = 0; s < kSizes.size(); ++s) {
            root->Layout(kSizes[s].cx, kSizes[s].cy, true);
            for (HostWindow& child : children) {
                const HostRect screen = child.GetWindowRect();
                const HostPoint at = host.ScreenToClient({screen.left, screen.top});
                placed[s].push_back({at.x, at.y, at.x + screen.Width(), at.y + screen.Height()});
            }
        }
        return top->CountWindows() == kWindows;
    }
};

// Made in main, after the application and gone before it.
std::unique_ptr<Scene> g_scene;

Scene& TheScene() {
    return *g_scene;
}

void BM_LayoutPassDeferred(benchmark::State& state) {
    Scene& scene = TheScene();
    size_t s = 0;
    for (auto _ : state) {
        s ^= 1;
        scene.root->Layout(kSizes[s].cx, kSizes[s].cy, true);
    }
}
BENCHMARK(BM_LayoutPassDeferred);

void BM_TheSameMovesInOneBatch(benchmark::State& state) {
    Scene& scene = TheScene();
    size_t s = 0;
    for (auto _ : state) {
        s ^= 1;
        HostDeferredPositions batch;
        for (int i = 0; i < kWindows; ++i) {
            batch.Add(&scene.children[i], scene.placed[s][i]);
        }
        batch.End();
    }
}
BENCHMARK(BM_TheSameMovesInOneBatch);

}  // namespace

int main(int argc, char** argv) {
    HostBenchApplication app("ui_layout_bench");
    g_scene = std::make_unique<Scene>();
    if (!g_scene->Build()) {
        std::fprintf(stderr, "the scene could not be built\n");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    OrvBenchRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0.0;
    if (reporter.Ratio("BM_LayoutPassDeferred", "BM_TheSameMovesInOneBatch", &ratio)) {
        std::printf(
            "deferred layout pass / direct batch of the same moves = %.2f (goal: at most "
            "1.5)\n",
            ratio);
    }
    benchmark::Shutdown();
    g_scene.reset();
    return 0;
}
