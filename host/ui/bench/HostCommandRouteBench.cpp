// The cost of the command route at idle: one update pass over three docked tool bars of 30
// buttons, each id routed frame -> active view (its pane first, then its own table) -> the
// frame's table -> the application, where its update handler is (four table look-ups per id),
// beside calling the same 90 update handlers directly in the same run. The goal is at most 20
// times the direct calls; the pass allocates nothing. Each runs five times; the last line prints
// the ratio of their medians in the thread's CPU time: both are single-threaded and short, and on
// a loaded machine their wall times measure mostly how long the neighbours held the core (up to
// three times the CPU time under busy-suite's load beside compilers), not the route's cost.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <memory>

#include "host/ui/HostApplication.h"
#include "host/ui/HostFrameWindow.h"
#include "host/ui/HostToolBarCtrl.h"
#include "host/ui/bench/HostBenchApplication.h"
#include "testing/OrvBenchRatioReporter.h"

namespace {

constexpr uint32_t kFirst = 40000;
constexpr int kBars = 3;
constexpr int kButtons = 30;
constexpr int kIds = kBars * kButtons;

class Pane : public HostWindow {
  public:
    void OnNothing() {}

  protected:
    const HostCommandMapBase* Commands() const override { return &kCommands; }

  private:
    static const HostCommandMap<Pane> kCommands;
};

class View : public HostWindow {
  public:
    Pane pane;
    void OnNothing() {}
    bool RouteCommand(uint32_t id, HostCommandKind kind, HostCommandUi* ui) override {
        return pane.RouteCommand(id, kind, ui) || HostWindow::RouteCommand(id, kind, ui);
    }

  protected:
    const HostCommandMapBase* Commands() const override { return &kCommands; }

  private:
    static const HostCommandMap<View> kCommands;
};

class Frame : public HostFrameWindow {
  public:
    void OnNothing() {}

  protected:
    const HostCommandMapBase* Commands() const override { return &kCommands; }

  private:
    static const HostCommandMap<Frame> kCommands;
};

// The application's commands: the 90 update handlers.
class App : public HostCommandTarget {
  public:
    std::array<bool, kIds> enabled{};
    void OnNothing() {}
    // Not inlined, so that both runs pay the same call of each handler.
    [[gnu::noinline]] void OnUpdate(HostCommandUi& ui) { ui.Enable(enabled[ui.Id() - kFirst]); }

  protected:
    const HostCommandMapBase* Commands() const override { return &kCommands; }

  private:
    static const HostCommandMap<App> kCommands;
};

// Tables of 30 entries that never hold the bars' ids, so that each look-up searches in full.
#define ORV_FILLER(T)                                                                          \
    {1000, 1000, &T::OnNothing}, {1010, 1010, &T::OnNothing}, {1020, 1020, &T::OnNothing},     \
        {1030, 1030, &T::OnNothing}, {1040, 1040, &T::OnNothing}, {1050, 1059, &T::OnNothing}, \
        {2000, 2000, &T::OnNothing}, {2010, 2010, &T::OnNothing}, {2020, 2020, &T::OnNothing}, \
        {2030, 2030, &T::OnNothing}, {2040, 2040, &T::OnNothing}, {2050, 2059, &T::OnNothing}, \
        {3000, 3000, &T::OnNothing}, {3010, 3010, &T::OnNothing}, {3020, 3020, &T::OnNothing}, \
        {3030, 3030, &T::OnNothing}, {3040, 3040, &T::OnNothing}, {3050, 3059, &T::OnNothing}, \
        {50000, 50000, &T::OnNothing}, {50010, 50010, &T::OnNothing},                          \
        {50020, 50020, &T::OnNothing}, {50030, 50030, &T::OnNothing},                          \
        {50040, 50040, &T::OnNothing}, {50050, 50059, &T::OnNothing},                          \
        {60000, 60000, &T::OnNothing}, {60010, 60010, &T::OnNothing},                          \
        {60020, 60020, &T::OnNothing}, {60030, 60030, &T::OnNothing},                          \
        {60040, 60040, &T::OnNothing}, {                                                       \
        60050, 60059, &T::OnNothing                                                            \
    }

const HostCommandMap<Pane> Pane::kCommands = {ORV_FILLER(Pane)};
const HostCommandMap<View> View::kCommands = {ORV_FILLER(View)};
const HostCommandMap<Frame> Frame::kCommands = {ORV_FILLER(Frame)};
const HostCommandMap<App> App::kCommands = {
    ORV_FILLER(App),
    {kFirst, kFirst + kIds - 1, nullptr, nullptr, &App::OnUpdate},
};

struct Scene {
    Frame frame;
    View view;
    std::array<HostToolBarCtrl, kBars> bars;
    App app;

    bool Build() {
        HostCreateParams p;
        p.rect = {0, 0, 1600, 900};
        p.style = HostStyle::kOverlapped;
        if (!frame.Create(p)) {
            return false;
        }
        for (int b = 0; b < kBars; ++b) {
            if (!bars[b].CreateBar(frame, 0xE800 + b)) {
                return false;
            }
            for (int i = 0; i < kButtons; ++i) {
                HostToolButton button;
                button.command = kFirst + b * kButtons + i;
                button.image = i;
                bars[b].AddButton(button);
            }
            frame.DockBar(bars[b], HostDockSide::Top);
        }
        HostCreateParams v;
        v.parent = &frame;
        v.style = HostStyle::kChild | HostStyle::kVisible;
        if (!view.Create(v)) {
            return false;
        }
        HostCreateParams c = v;
        c.parent = &view;
        if (!view.pane.Create(c)) {
            return false;
        }
        frame.SetView(&view);
        for (int i = 0; i < kIds; ++i) {
            app.enabled[i] = i % 3 != 0;
        }
        HostApplication::Instance()->SetCommandTarget(&app);
        return true;
    }
    ~Scene() {
        HostApplication::Instance()->SetCommandTarget(nullptr);
        frame.Destroy();
    }
};

void BM_IdlePassRoutedFrameViewTableApplication(benchmark::State& state) {
    Scene scene;
    if (!scene.Build()) {
        state.SkipWithError("no frame");
        return;
    }
    scene.frame.UpdateBarsCommandUi();  // the first pass changes the states; later ones do not
    for (auto _ : state) {
        scene.frame.UpdateBarsCommandUi();
    }
    benchmark::DoNotOptimize(scene.bars[0].IsButtonEnabled(kFirst + 1));
}
BENCHMARK(BM_IdlePassRoutedFrameViewTableApplication)->Repetitions(5);

void BM_TheSameHandlersCalledDirectly(benchmark::State& state) {
    App app;
    for (int i = 0; i < kIds; ++i) {
        app.enabled[i] = i % 3 != 0;
    }
    int enabled = 0;
    for (auto _ : state) {
        for (int i = 0; i < kIds; ++i) {
            HostCommandUi ui(kFirst + i, i);
            app.OnUpdate(ui);
            enabled += ui.IsEnabled() ? 1 : 0;
        }
        benchmark::DoNotOptimize(enabled);
    }
}
BENCHMARK(BM_TheSameHandlersCalledDirectly)->Repetitions(5);

}  // namespace

int main(int argc, char** argv) {
    HostBenchApplication app("host_ui_command_bench");
    benchmark::Initialize(&argc, argv);
    OrvBenchRatioReporter reporter(OrvBenchRatioReporter::Keep::kMedians);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0.0;
    if (reporter.CpuRatio("BM_IdlePassRoutedFrameViewTableApplication",
                          "BM_TheSameHandlersCalledDirectly", &ratio)) {
        std::printf("routed idle pass / direct handler calls, CPU time = %.2f (goal: at most 20)\n",
                    ratio);
    }
    benchmark::Shutdown();
    return 0;
}
