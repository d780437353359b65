// The window layer's application of a benchmark program that draws: the drawing environment
// made reproducible first (HostDrawTesting::PrepareEnvironment), then a HostApplication named
// after the program that installs no display (a benchmark installs its own, or none). Made once,
// on the program's main thread, before the benchmarks run.
#pragma once

#include <string>
#include <utility>

#include "host/qtdraw/HostDrawTesting.h"
#include "host/ui/HostApplication.h"

class HostBenchApplication {
  public:
    explicit HostBenchApplication(const char* name, HostApplicationOptions options = {})
        : name_(Prepared(name)), application_(argc_, argv_, WithoutDisplay(std::move(options))) {}
    HostBenchApplication(const HostBenchApplication&) = delete;
    HostBenchApplication& operator=(const HostBenchApplication&) = delete;

  private:
    static std::string Prepared(const char* name) {
        HostDrawTesting::PrepareEnvironment();
        return name;
    }
    static HostApplicationOptions WithoutDisplay(HostApplicationOptions options) {
        options.installDisplay = false;
        return options;
    }

    // Qt keeps the arguments for the application's life.
    int argc_ = 1;
    std::string name_;
    char* argv_[2] = {name_.data(), nullptr};
    HostApplication application_;
};
