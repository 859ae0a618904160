#include "core/HeapTrim.h"

#include <malloc.h>
#include <unistd.h>

#include <QFile>
#include <QThreadPool>
#include <QTimer>
#include <cmath>
#include <mutex>

#include "core/Log.h"
#include "core/MainLoop.h"
#include "core/Workers.h"

namespace HeapTrim {
namespace {

struct Setup {
    std::mutex lock;
    std::function<void()> trimmer;
    double quiet = quietFor;
};

Setup& setup() {
    static Setup s;
    return s;
}

void trim() {
    std::function<void()> instead;
    {
        std::lock_guard guard(setup().lock);
        instead = setup().trimmer;
    }
    if (instead) {
        instead();
        return;
    }
    const double returned = now();
    // Only a trim that gave back something worth a line is logged.
    if (returned >= 1)
        slog(QStringLiteral("memory: %1 MB freed by finished work went back to the system (resident %2 MB)")
                 .arg(returned, 0, 'f', 1)
                 .arg(residentMegabytes(), 0, 'f', 1));
}

}  // namespace

double residentMegabytes() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? double(fields[1].toLongLong()) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

double now() {
    const double before = residentMegabytes();
    malloc_trim(0);
    return before - residentMegabytes();
}

void soon() {
    MainLoop::post([] {
        // One timer on the event loop's thread, started again by every ask.
        static QTimer* timer = [] {
            auto* t = new QTimer;
            t->setSingleShot(true);
            QObject::connect(t, &QTimer::timeout, [] { Workers::pool().start(trim); });  // not work that asks again
            return t;
        }();
        double quiet;
        {
            std::lock_guard guard(setup().lock);
            quiet = setup().quiet;
        }
        timer->start(int(std::lround(quiet * 1000)));
    });
}

void setTrimmer(std::function<void()> trimmer, double quiet) {
    std::lock_guard guard(setup().lock);
    setup().trimmer = std::move(trimmer);
    setup().quiet = quiet;
}

}  // namespace HeapTrim
