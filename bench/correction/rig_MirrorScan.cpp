// The screen-word scan over the real accessibility bus: the tests' target application (Qt) on the
// private desktop rig shows 100 groups of 200 labels, 20,000 elements, and the scan walks its window as
// it does at a key-down. The aim is the scan's own time limit, 0.4 s, for the whole scan, having read as many
// texts as its element bound lets it (the labels beyond the bound are never read). And a GTK 3 list of as
// many rows, read through the Collection question.
#include <benchmark/benchmark.h>

#include <QProcess>

#include "RigMain.h"
#include "correction/Mirror.h"
#include "platform/Accessibility.h"
#include "support/Desktop.h"
#include "support/TargetApp.h"
#include "support/TestHome.h"

namespace {

TargetApp* crowded = nullptr;

// Scans the active window of `pid` as the program runs it: the whole scan on the accessibility thread.
void scanEach(benchmark::State& state, qint64 pid) {
    long terms = 0;
    for (auto _ : state) {
        const MirrorScan scan = Accessibility::shared()
                                    .ask<MirrorScan>([pid] { return Mirror::scan(pid, {}); }, 2.0)
                                    .value_or(MirrorScan{});
        terms = scan.terms.size();
        benchmark::DoNotOptimize(scan);
    }
    state.counters["terms"] = double(terms);
    // The texts the last scan read, as its log line says: the walk's element bound, not its clock, should end it.
    const QStringList lines = TestHome::logLinesStarting(QStringLiteral("mirror: "));
    if (!lines.isEmpty()) state.counters["texts"] = lines.last().section(QLatin1Char(' '), 1, 1).toDouble();
}

void BM_RigScanOfTwentyThousandLabels(benchmark::State& state) {
    if (!crowded) {
        state.SkipWithError("no target application on the rig");
        return;
    }
    scanEach(state, crowded->pid());
}
BENCHMARK(BM_RigScanOfTwentyThousandLabels)->Unit(benchmark::kMillisecond)->Iterations(10);

// A GTK 3 list of 20,000 rows (zenity), which answers the Collection question: the texts on screen are
// found in one call, the rows scrolled out of sight are not read.
void BM_RigScanOfAGtkListOfTwentyThousandRows(benchmark::State& state) {
    QProcess list;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("GNOME_ACCESSIBILITY", "1");
    env.remove("NO_AT_BRIDGE");
    list.setProcessEnvironment(env);
    list.start(QStringLiteral("zenity"), {"--list", "--title=Rows", "--column=Row", "--width=600", "--height=500"});
    if (!list.waitForStarted(30000)) {
        state.SkipWithError("zenity did not start");
        return;
    }
    QByteArray rows;
    for (int i = 0; i < 20000; ++i) rows += QStringLiteral("Row %1 went to McAllister\n").arg(i).toUtf8();
    list.write(rows);
    list.closeWriteChannel();
    const qint64 pid = list.processId();
    Desktop::waitFor([&] {
        if (Desktop::current()->activePid() != pid) Desktop::current()->activate(pid);
        return !Mirror::scan(pid, {}).terms.isEmpty();
    });
    scanEach(state, pid);
    list.kill();
    list.waitForFinished(10000);
}
BENCHMARK(BM_RigScanOfAGtkListOfTwentyThousandRows)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
    return Bench::rigMain(argc, argv, [](Desktop& rig) {
        Accessibility::shared().setTimeout(5.0);
        TargetApp* target = rig.target();
        if (target && target->set(QStringLiteral("box"), QStringLiteral("Hi Sarah, the Acme Corp rollout starts")) &&
            target->send(QStringLiteral("crowd 100 200"))) {
            // The window's accessibility appears shortly after start: wait until a scan finds its words.
            Desktop::waitFor([&] { return !Mirror::scan(target->pid(), {}).terms.isEmpty(); });
            crowded = target;
        } else {
            fprintf(stderr, "target application: %s\n", qPrintable(rig.error()));
        }
        benchmark::RunSpecifiedBenchmarks();
        // What the last scan read, as its log line says it.
        const QStringList lines = TestHome::logLinesStarting(QStringLiteral("mirror: "));
        if (!lines.isEmpty()) fprintf(stderr, "%s\n", qPrintable(lines.last()));
    });
}
