#include "core/Clock.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <thread>

void Timer::cancel() {
    if (state_) state_->cancelled = true;
}

bool Timer::active() const {
    return state_ && !state_->cancelled && (state_->interval > 0 || !state_->fired);
}

namespace {
std::atomic<Clock*> installed{nullptr};

}  // namespace

Clock& Clock::shared() {
    static RealClock real;
    Clock* clock = installed.load();
    return clock ? *clock : real;
}

void Clock::setShared(Clock* clock) { installed = clock; }

QDateTime RealClock::now() const { return QDateTime::currentDateTimeUtc(); }

double RealClock::monotonic() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

static Timer schedule(double seconds, double interval, std::function<void()> fn) {
    auto state = std::make_shared<Timer::State>();
    state->fn = std::move(fn);
    state->interval = interval;
    const int ms = std::max(0, int(seconds * 1000.0 + 0.5));
    auto start = [state, ms] {
        auto* timer = new QTimer(QCoreApplication::instance());
        timer->setTimerType(Qt::PreciseTimer);
        timer->setSingleShot(state->interval <= 0);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, state] {
            if (state->cancelled) {
                timer->stop();
                timer->deleteLater();
                return;
            }
            if (state->interval <= 0) {
                state->fired = true;
                timer->deleteLater();
            }
            state->fn();
        });
        timer->start(ms);
    };
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return Timer(state);
    if (QThread::currentThread() == app->thread())
        start();
    else
        QMetaObject::invokeMethod(app, start, Qt::QueuedConnection);
    return Timer(state);
}

Timer RealClock::after(double seconds, std::function<void()> fn) { return schedule(seconds, 0, std::move(fn)); }

Timer RealClock::every(double seconds, std::function<void()> fn) {
    return schedule(seconds, seconds > 0 ? seconds : 0.001, std::move(fn));
}

void RealClock::sleep(double seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}
