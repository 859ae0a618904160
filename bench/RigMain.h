#pragma once
// The main of a benchmark on the tests' private desktop rig (tests/support: Desktop, TestHome).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>

#include "support/Desktop.h"
#include "support/TestHome.h"

namespace Bench {

// The tests' home, the rig and an application on its X server; `inside(rig)` runs the benchmarks and
// whatever goes around them. 1 when the rig does not start.
template <typename Inside>
int rigMain(int argc, char** argv, Inside inside) {
    TestHome::install();
    benchmark::Initialize(&argc, argv);
    Desktop rig;
    if (!rig.start()) {
        fprintf(stderr, "desktop rig failed to start: %s\n", qPrintable(rig.error()));
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    {
        QApplication app(argc, argv);
        inside(rig);
        benchmark::Shutdown();
    }
    rig.stop();
    return 0;
}

}  // namespace Bench
