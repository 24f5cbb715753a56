#pragma once

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace stagora::bench {

// Runs the registered benchmarks inside a Qt application, for those that await tasks or use
// worker threads through Qt.
inline int runQtBenchmarks(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace stagora::bench
