#pragma once
// The program's one source of "now", of timers and of sleeps. The app runs on the real clock (timers on the
// Qt event loop); tests install a manual clock they advance, so long waits are tested without waiting.
#include <QDateTime>
#include <atomic>
#include <functional>
#include <memory>

class Timer {
public:
    struct State;
    Timer() = default;
    explicit Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}
    // Stops the timer; a callback already running finishes. Safe to call on an empty or fired timer.
    void cancel();
    bool active() const;
    explicit operator bool() const { return active(); }

private:
    std::shared_ptr<State> state_;
};

class Clock {
public:
    virtual ~Clock() = default;
    // Wall-clock time in UTC.
    virtual QDateTime now() const = 0;
    // Seconds on a steady clock, for measuring durations.
    virtual double monotonic() const = 0;
    // Runs `fn` once on the event loop after `seconds`. Callable from any thread.
    virtual Timer after(double seconds, std::function<void()> fn) = 0;
    // Runs `fn` on the event loop every `seconds` until cancelled. Callable from any thread.
    virtual Timer every(double seconds, std::function<void()> fn) = 0;
    // Blocks the calling (worker) thread for `seconds`.
    virtual void sleep(double seconds) = 0;

    // The clock in use; the real one unless a test installed another.
    static Clock& shared();
    // Installs `clock` (not owned) as the shared clock; nullptr goes back to the real clock.
    static void setShared(Clock* clock);
};

class RealClock final : public Clock {
public:
    QDateTime now() const override;
    double monotonic() const override;
    Timer after(double seconds, std::function<void()> fn) override;
    Timer every(double seconds, std::function<void()> fn) override;
    void sleep(double seconds) override;
};

struct Timer::State {
    std::function<void()> fn;
    double interval = 0;  // 0 for a one-shot timer
    std::atomic<bool> cancelled{false};
    std::atomic<bool> fired{false};
};
