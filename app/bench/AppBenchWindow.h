// What the window benchmarks of this folder share: a borderless top-level frame of an exact
// client size, the event loop run until a window says it is done (its `waiting` loop is quit by
// the window, as in a paint), and Google Benchmark's start with the repetitions interleaved at
// random, so that the machine's load falls on the compared runs alike. Main thread only.
#pragma once

#include <benchmark/benchmark.h>

#include <vector>

#include "host/ui/HostModal.h"
#include "host/ui/HostWindow.h"

inline bool AppBenchCreateFrame(HostWindow& frame, int width, int height) {
    HostCreateParams top;
    top.rect = {0, 0, width, height};
    top.style = HostStyle::kPopup;
    if (!frame.Create(top)) {
        return false;
    }
    frame.SetClientSize(width, height);
    return true;
}

// Runs the event loop, once at least, until `done` holds; the window quits `waiting` when
// something happened.
template <class Window, class Done>
void AppBenchRunUntil(Window& window, Done done) {
    do {
        HostModalLoop loop;
        window.waiting = &loop;
        (void)loop.Run();
        window.waiting = nullptr;
    } while (!done());
}

inline void AppBenchInitializeInterleaved(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    static char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.push_back(interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
}
