#pragma once
// A clock that only moves when the test says so. Timers fire, in due order, inside advance().
#include <QDateTime>
#include <QThread>
#include <QTimeZone>
#include <mutex>
#include <vector>

#include "core/Clock.h"

class ManualClock final : public Clock {
public:
    // Installs itself as the shared clock for its lifetime.
    explicit ManualClock(QDateTime start = QDateTime(QDate(2026, 12, 14), QTime(14, 54, 18), QTimeZone::utc()));
    ~ManualClock() override;

    QDateTime now() const override;
    double monotonic() const override;
    Timer after(double seconds, std::function<void()> fn) override;
    Timer every(double seconds, std::function<void()> fn) override;
    // Moves time on without running timers (a worker thread's wait).
    void sleep(double seconds) override;

    // Moves time on by `seconds`, running every timer that falls due on the way, on the calling thread.
    void advance(double seconds);
    void set(const QDateTime& when);
    int pendingTimers() const;

private:
    struct Entry {
        double due;
        std::shared_ptr<Timer::State> state;
        unsigned long order;
    };
    mutable std::mutex mutex_;
    double elapsed_ = 0;
    QDateTime start_;
    std::vector<Entry> entries_;
    unsigned long nextOrder_ = 0;
};

// The manual clock whose sleeps also pass in real time, so a real process has time to come up while
// the health poll runs; timers still fire only in advance().
class PacedClock final : public Clock {
public:
    PacedClock() { Clock::setShared(this); }
    ~PacedClock() override { Clock::setShared(&manual); }
    QDateTime now() const override { return manual.now(); }
    double monotonic() const override { return manual.monotonic(); }
    Timer after(double seconds, std::function<void()> fn) override { return manual.after(seconds, std::move(fn)); }
    Timer every(double seconds, std::function<void()> fn) override { return manual.every(seconds, std::move(fn)); }
    void sleep(double seconds) override {
        QThread::msleep(qint64(seconds * 1000));
        manual.sleep(seconds);
    }
    void advance(double seconds) { manual.advance(seconds); }

    ManualClock manual;
};
