// The main of the benchmark program: isolate the environment like the tests, then run.

#include "testenv.h"

#include <QApplication>

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
    testenv::Isolate();
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    ::benchmark::Shutdown();
    testenv::Cleanup();
    return 0;
}
