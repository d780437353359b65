// The main function of the drawing layer's benchmark programs: a QGuiApplication on the offscreen
// platform, named after the program, for the whole run of its benchmarks. Called once, from
// main, on the program's main thread.
#pragma once

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <string>

inline int HostQtDrawBenchMain(int argc, char** argv, const char* name) {
    // Qt keeps the arguments for the application's life.
    std::string program = name;
    int qtArgc = 1;
    char* qtArgv[] = {program.data(), nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
