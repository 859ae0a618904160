#include "core/Workers.h"

#include <QThreadPool>
#include <chrono>
#include <cmath>

#include "core/HeapTrim.h"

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

void start(std::function<void()> work) {
    pool().start([work = std::move(work)] {
        const auto began = std::chrono::steady_clock::now();
        work();
        // Long work (a recognition, a recording's guide, a meeting's transcript) leaves freed memory behind.
        if (std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count() >= HeapTrim::longWork)
            HeapTrim::soon();
    });
}

bool waitForDone(double seconds) {
    return pool().waitForDone(seconds < 0 ? -1 : int(std::ceil(seconds * 1000)));
}

}  // namespace Workers
