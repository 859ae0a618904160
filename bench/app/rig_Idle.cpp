// What the real program costs while nothing happens: on the private desktop rig it launches, the tool
// tray opens and picks a tool over the application in front, the main window is closed, and a minute
// later its CPU time is read over 20 s, with its resident memory and its threads. Aims: under 0.3 % of
// a core and under 150 MB.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "RigMain.h"
#include "core/Settings.h"
#include "support/Desktop.h"
#include "support/ParluneApp.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"
#include "support/WaitFor.h"
#include "support/XDriver.h"

namespace {

// The process's user and system time in clock ticks (fields 14 and 15 of /proc/<pid>/stat).
long long cpuTicks(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // The name in parentheses may hold spaces: the fields are counted after its closing one.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return fields[11].toLongLong() + fields[12].toLongLong();
}

// A "Key:   value" line of /proc/<pid>/status, as a number.
double statusValue(qint64 pid, const QByteArray& key) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key + ':')) return line.mid(key.size() + 1).trimmed().split(' ').first().toDouble();
    return -1;
}

void BM_RigIdleAfterTheTools(benchmark::State& state) {
    Desktop& rig = *Desktop::current();
    if (!rig.audio()) {
        state.SkipWithError(qPrintable("no sound server: " + rig.error()));
        return;
    }
    for (auto _ : state) {
        TestHome::renew();
        Settings::shared().set("setupDone", true);
        Settings::shared().sync();
        ParluneApp parlune;
        if (!parlune.start({}, true) || !ParluneApp::waitForLine(QStringLiteral("launch: Parlune started"), 60)) {
            state.SkipWithError("the program did not start");
            return;
        }
        waitServing([&] { return rig.activePid() == parlune.pid(); }, 30);
        // The main window closed, as a user does with the window manager's key.
        XDriver::xdotool({"key", "alt+F4"});
        // A tool from the tray over the application in front.
        if (TargetApp* target = rig.target()) {
            waitServing([&] { return rig.activate(target->pid()) && rig.activePid() == target->pid(); }, 15);
            XDriver::xdotool({"key", "shift+super"});
            waitServing([] { return ParluneApp::logText().contains(" tool tray opened"); }, 30);
            XDriver::xdotool({"key", "c"});
            waitServing([] { return ParluneApp::logText().contains("tool tray: crux"); }, 15);
        }
        waitServing([] { return false; }, 60);

        const qint64 pid = parlune.pid();
        const long long before = cpuTicks(pid);
        QElapsedTimer wall;
        wall.start();
        waitServing([] { return false; }, 20);
        const long long after = cpuTicks(pid);
        const double seconds = double(wall.elapsed()) / 1000.0;
        state.SetIterationTime(seconds);
        state.counters["cpu_percent"] = double(after - before) / double(sysconf(_SC_CLK_TCK)) / seconds * 100.0;
        state.counters["resident_MB"] = statusValue(pid, "VmRSS") / 1024.0;
        state.counters["threads"] = statusValue(pid, "Threads");
    }
}
BENCHMARK(BM_RigIdleAfterTheTools)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    return Bench::rigMain(argc, argv, [](Desktop&) { benchmark::RunSpecifiedBenchmarks(); });
}
