// The benchmark programs' console reporter that also keeps the times of the runs, so that a
// program can print, after its run, the ratio of a benchmark to the reference measured beside it
// (those lines are what the goals are read from). It keeps each run's mean real time in the
// benchmark's time unit, either of every run by the benchmark's whole name or of the median
// aggregates only by the benchmark's function name, and on request one counter's value beside
// it. Used on the program's main thread (Google Benchmark reports there).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class OrvBenchRatioReporter final : public benchmark::ConsoleReporter {
  public:
    enum class Keep {
        kEveryRun,  // every run, by benchmark_name() ("BM_X/iterations:1000")
        kMedians,   // the median aggregates only, by function name ("BM_X")
    };

    // `counter`, when not empty, names the counter whose value is kept in `counters`.
    explicit OrvBenchRatioReporter(Keep keep = Keep::kEveryRun, std::string counter = {})
        : keep_(keep), counter_(std::move(counter)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            std::string name;
            if (keep_ == Keep::kEveryRun) {
                name = run.benchmark_name();
            } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                name = run.run_name.function_name;
            } else {
                continue;
            }
            times[name] = run.GetAdjustedRealTime();
            cpuTimes[name] = run.GetAdjustedCPUTime();
            if (!counter_.empty()) {
                const auto found = run.counters.find(counter_);
                if (found != run.counters.end()) {
                    counters[name] = found->second.value;
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of `numerator` over that of `denominator`; false when either was not kept or the
    // denominator's is not above 0.
    bool Ratio(const std::string& numerator, const std::string& denominator, double* ratio) const {
        const auto top = times.find(numerator);
        const auto bottom = times.find(denominator);
        if (top == times.end() || bottom == times.end() || !(bottom->second > 0)) {
            return false;
        }
        *ratio = top->second / bottom->second;
        return true;
    }

    // The same of the CPU time the benchmark's thread spent (by default; MeasureProcessCPUTime:
    // the process's), without the time the machine's other work held the core.
    bool CpuRatio(const std::string& numerator, const std::string& denominator,
                  double* ratio) const {
        const auto top = cpuTimes.find(numerator);
        const auto bottom = cpuTimes.find(denominator);
        if (top == cpuTimes.end() || bottom == cpuTimes.end() || !(bottom->second > 0)) {
            return false;
        }
        *ratio = top->second / bottom->second;
        return true;
    }

    std::map<std::string, double> times;
    std::map<std::string, double> cpuTimes;
    std::map<std::string, double> counters;

  private:
    Keep keep_;
    std::string counter_;
};

// The main of a benchmark program with one goal: runs the registered benchmarks with a reporter
// that keeps the medians, then prints "<label>, medians = R (goal: at most G)" for the time of
// `measured` over that of `reference`. Returns the program's exit code.
inline int OrvRunBenchmarksWithRatio(int argc, char** argv, const char* measured,
                                     const char* reference, const char* label, double goal) {
    benchmark::Initialize(&argc, argv);
    OrvBenchRatioReporter reporter(OrvBenchRatioReporter::Keep::kMedians);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    double ratio = 0.0;
    if (reporter.Ratio(measured, reference, &ratio)) {
        std::printf("%s, medians = %.2f (goal: at most %.2f)\n", label, ratio, goal);
    }
    benchmark::Shutdown();
    return 0;
}
