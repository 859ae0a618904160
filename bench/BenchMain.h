#pragma once
// The set-up the benchmark mains share.
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QTemporaryDir>

namespace Bench {

// Points HOME and the XDG data and config folders at a temporary folder that lasts the run: nothing
// touches the user's data folder.
inline void privateHome() {
    static QTemporaryDir home;
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME"}) qputenv(name, home.path().toUtf8());
}

// Runs the benchmarks the command line asks for; the caller made its application first.
inline int run(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The whole main of a benchmark of windows: an offscreen `App` (a QApplication) on a private home.
template <typename App>
int offscreenMain(int argc, char** argv) {
    privateHome();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    return run(argc, argv);
}

}  // namespace Bench
