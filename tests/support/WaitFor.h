#pragma once
// Waiting for a condition in tests that must wait for real (another process, a real service): polls
// `done` for up to `seconds`, generous on a loaded machine. True when it came.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <functional>

inline bool waitFor(const std::function<bool()>& done, double seconds = 60) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > qint64(seconds * 1000)) return false;
        QThread::msleep(20);
    }
    return true;
}

// The same, serving the event loop meanwhile, for conditions that need it (windows, queued signals).
inline bool waitServing(const std::function<bool()>& done, double seconds = 60) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > qint64(seconds * 1000)) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}
