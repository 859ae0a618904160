#pragma once
// SIGTERM, SIGINT and SIGHUP quit the program in order, as the menu's Quit does; and no quit can hang.
// A watch thread of its own takes the signals, so they are heard even while the event loop is stuck:
// the first asks the event loop to quit and starts the quit's time limit; a second signal, or the
// limit passing, ends the process at once after `lastWords` (writing what the stores still hold), with
// `forcedStatus` and a log line saying why: it was not a clean quit. A quit begun any other way starts
// the limit through begin(). Once the object is gone (main is over, the quit was in order) a forced
// end only ends the process, with status 0.
#include <functional>

class QuitSignals {
public:
    static constexpr double limit = 5;     // seconds from the first signal or the start of the quit
    static constexpr int forcedStatus = 1;  // the exit status of a forced end

    // `lastWords` runs on the watch thread before a forced end; it may not wait for the event loop.
    explicit QuitSignals(std::function<void()> lastWords);
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // The quit has begun (any thread; async-signal-safe): the time limit runs from now, once.
    static void begin();
    // Seconds left of the limit, or the whole limit when no quit has begun.
    static double remaining();
    // Ends the process now with `forcedStatus` after the last words (ran at most once), `why` logged.
    [[noreturn]] static void forceExit(const char* why);

private:
    static void handle(int signal);
};
