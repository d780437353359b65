// A benchmark measured beside its reference in the same run of a benchmark program: the
// reference keeps its wall time per iteration (timed by the benchmark itself), and the measured
// benchmark reports its own as a share of it in a counter (none when the reference has not run).
// Both are registered to run alike (Repeated). Used on the benchmarks' thread.
#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

class OrvBenchShare {
  public:
    // At the end of the reference: `spent` over its iterations.
    void KeepReference(const benchmark::State& state, std::chrono::steady_clock::duration spent) {
        referenceSeconds_ = SecondsPerIteration(state, spent);
    }
    // At the end of the measured benchmark: its time per iteration over the reference's, in the
    // counter `name`.
    void Report(benchmark::State& state, std::chrono::steady_clock::duration spent,
                const char* name) const {
        const double seconds = SecondsPerIteration(state, spent);
        if (referenceSeconds_ > 0.0) {
            state.counters[name] = seconds / referenceSeconds_;
        }
    }

    // How the reference and the benchmark beside it run, applied to their registrations
    // (BENCHMARK(BM_X)->Apply(OrvBenchShare::Repeated)): each for two seconds at least, three
    // times, reporting the aggregates only, in milliseconds of wall time.
    static void Repeated(benchmark::internal::Benchmark* registration) {
        registration->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(2.0)
            ->Repetitions(3)
            ->ReportAggregatesOnly(true);
    }

  private:
    static double SecondsPerIteration(const benchmark::State& state,
                                      std::chrono::steady_clock::duration spent) {
        return std::chrono::duration<double>(spent).count() / state.iterations();
    }

    double referenceSeconds_ = 0.0;
};
