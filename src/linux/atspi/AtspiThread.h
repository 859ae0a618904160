#pragma once
// The one thread that talks to the accessibility bus. Callers on any other thread hand it a piece of work
// and wait for the answer at most the time-out; work asked for on the thread itself runs at once. Every
// bus call made by a piece of work ends by that work's deadline (its post time plus the time-out), so a
// program that never answers costs a caller at most the time-out and never holds up the work behind it.
#include <chrono>
#include <functional>
#include <optional>

#include "platform/AskWithin.h"

namespace AtspiThread {

using Deadline = std::chrono::steady_clock::time_point;

// The time-out of a call, from now on; the thread is started here if it is not running yet.
void setTimeout(int ms);
int timeoutMs();
// Ends the thread for the program's end, within the running work's deadline: work not yet begun is
// dropped and later work refused, so none runs while the program's statics are destroyed.
void stop();

// Whether the caller is the accessibility thread.
bool onThread();
// The deadline of the work running now (on the thread); a past time point elsewhere.
Deadline deadline();

// Runs `work` on the thread with a deadline `ms` from now (the time-out when ms <= 0); returns at once.
// On the thread itself it runs at once, within the running work's deadline as well.
void post(std::function<void()> work, int ms = 0);

// Runs `work` on the thread and waits for its answer at most until its deadline and a little more;
// none when it did not answer in time.
template <typename T>
std::optional<T> ask(std::function<T()> work) {
    if (onThread()) return work();
    const int ms = timeoutMs();
    return askWithin<T>(ms, std::move(work), [ms](std::function<void()> run) { post(std::move(run), ms); });
}

// As ask(), with `fallback` for no answer.
template <typename T>
T call(const T& fallback, std::function<T()> work) {
    std::optional<T> answer = ask<T>(std::move(work));
    return answer ? std::move(*answer) : fallback;
}

}  // namespace AtspiThread
