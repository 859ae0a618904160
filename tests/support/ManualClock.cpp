#include "support/ManualClock.h"

#include <QTimeZone>
#include <algorithm>

ManualClock::ManualClock(QDateTime start) : start_(std::move(start)) { Clock::setShared(this); }

ManualClock::~ManualClock() { Clock::setShared(nullptr); }

QDateTime ManualClock::now() const {
    std::lock_guard lock(mutex_);
    return start_.addMSecs(qint64(elapsed_ * 1000.0 + 0.5)).toUTC();
}

double ManualClock::monotonic() const {
    std::lock_guard lock(mutex_);
    return 1000.0 + elapsed_;
}

Timer ManualClock::after(double seconds, std::function<void()> fn) {
    auto state = std::make_shared<Timer::State>();
    state->fn = std::move(fn);
    std::lock_guard lock(mutex_);
    entries_.push_back({elapsed_ + std::max(0.0, seconds), state, nextOrder_++});
    return Timer(state);
}

Timer ManualClock::every(double seconds, std::function<void()> fn) {
    auto state = std::make_shared<Timer::State>();
    state->fn = std::move(fn);
    state->interval = seconds > 0 ? seconds : 0.001;
    std::lock_guard lock(mutex_);
    entries_.push_back({elapsed_ + state->interval, state, nextOrder_++});
    return Timer(state);
}

void ManualClock::sleep(double seconds) {
    std::lock_guard lock(mutex_);
    elapsed_ += std::max(0.0, seconds);
}

void ManualClock::advance(double seconds) {
    double target;
    {
        std::lock_guard lock(mutex_);
        target = elapsed_ + std::max(0.0, seconds);
    }
    for (;;) {
        std::shared_ptr<Timer::State> state;
        {
            std::lock_guard lock(mutex_);
            std::erase_if(entries_, [](const Entry& e) { return e.state->cancelled.load(); });
            auto next = std::min_element(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                return a.due != b.due ? a.due < b.due : a.order < b.order;
            });
            if (next == entries_.end() || next->due > target + 1e-9) break;
            elapsed_ = std::max(elapsed_, next->due);
            state = next->state;
            if (state->interval > 0) {
                next->due += state->interval;
                next->order = nextOrder_++;
            } else {
                state->fired = true;
                entries_.erase(next);
            }
        }
        state->fn();
    }
    std::lock_guard lock(mutex_);
    elapsed_ = std::max(elapsed_, target);
}

void ManualClock::set(const QDateTime& when) {
    std::lock_guard lock(mutex_);
    start_ = when.addMSecs(-qint64(elapsed_ * 1000.0 + 0.5));
}

int ManualClock::pendingTimers() const {
    std::lock_guard lock(mutex_);
    return int(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.state->cancelled; }));
}
