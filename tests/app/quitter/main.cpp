// Adds one capture to the archive (its save still waiting out its quiet time), says "ready", and then,
// with "stuck", never lets its event loop run again. Otherwise it quits in order on a signal; with
// "slowend" the process's end after main then takes longer than the quit's limit.
#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstring>

#include "app/QuitSignals.h"
#include "core/CaptureStore.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "core/Uuid.h"

namespace {
// Destroyed with the statics, after main.
struct SlowEnd {
    ~SlowEnd() { QThread::sleep(7); }
};
}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const bool stuck = argc > 1 && std::strcmp(argv[1], "stuck") == 0;
    if (argc > 1 && std::strcmp(argv[1], "slowend") == 0) static SlowEnd slow;
    CaptureStore::shared();
    QuitSignals quit([] {
        CaptureStore::shared().writePendingNow();
        SLog::flush();
    });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, [] {
        QuitSignals::begin();
        CaptureStore::shared().flush();
        slog(QStringLiteral("quit: bye"));
        SLog::flush();
    });
    QTimer::singleShot(0, [stuck] {
        Capture capture;
        capture.id = Uuid::make();
        capture.at = Clock::shared().now();
        capture.app = QStringLiteral("Editor");
        capture.raw = capture.text = QStringLiteral("said just before the quit");
        capture.mode = QStringLiteral("groom");
        CaptureStore::shared().add(capture);
        std::puts("ready");
        std::fflush(stdout);
        while (stuck) QThread::sleep(1);
    });
    return app.exec();
}
