#include "core/Workers.h"

#include <QThreadPool>
#include <cmath>

namespace Workers {

QThreadPool& pool() {
    static QThreadPool* threads = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(most);
        p->setObjectName(QStringLiteral("Workers"));
        return p;
    }();
    // Never destroyed: work the quit gave up waiting for may still end during the process's end.
    return *threads;
}

void start(std::function<void()> work) { pool().start(std::move(work)); }

bool waitForDone(double seconds) {
    return pool().waitForDone(seconds < 0 ? -1 : int(std::ceil(seconds * 1000)));
}

}  // namespace Workers
