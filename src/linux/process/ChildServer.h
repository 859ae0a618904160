#pragma once
// A local server program (the language engine, the speech server) run as this program's own child on a
// loopback port: a free port per start, a shell watchdog that ends the server once this program is gone,
// a readiness wait that only trusts an answer from the socket our own child holds, one start shared by
// every caller, an idle stop, a stop that ends the server at once, and the clean-up at launch of a
// server an earlier run left behind. What differs between servers (the command line, what "ready"
// means, how our own command line is recognised, the words of the log lines) comes in a `Kind`.
#include <sys/types.h>

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

#include "core/Clock.h"
#include "core/Http.h"

class ChildProcess;

class ChildServer {
public:
    // One start of the server.
    struct Launch {
        QString program;                // the server executable
        QStringList arguments;          // its own arguments
        QString base;                   // the address it answers at once ready
        QString name;                   // what it serves (the model's name), for the ready line
        QStringList environment;        // "NAME=value" entries it gets besides serverEnvironment()'s
        int passOn = -1;                // a descriptor the server's side gets as its 3
        std::function<void()> started;  // told once the process is started (or failed to be)
        // True when the answer at the port can only be our own child's; unset: the child must hold the
        // socket listening there.
        std::function<bool(pid_t watchdog, int port)> answersAreOurs;
    };
    struct Kind {
        QString label;  // starts the log lines: "built-in engine"
        // Files in the data folder, found at each use (the folder can change under tests): the watchdog's
        // process number, for the clean-up at the next launch; the server's standard error, begun anew at
        // every start with the last start's kept beside it (".1"); the server's working folder (empty:
        // inherited).
        std::function<QString()> pidFile;
        std::function<QString()> logFile;
        std::function<QString()> workingDir = [] { return QString(); };
        double idleLimit = 1800;
        // The start for a server on `port`; none when nothing can run (no program, no model).
        std::function<std::optional<Launch>(int port)> prepare;
        // True when the server at `base` answers as ready, within `timeout` seconds or until `stop`.
        std::function<bool(const QString& base, double timeout, std::stop_token stop)> healthy;
        // True when a process's command line is one of our servers on this data folder's files.
        std::function<bool(const QStringList& commandLine)> isOurServer;
    };

    static constexpr int healthAttempts = 240;
    static constexpr double healthPause = 0.25;
    static constexpr double healthTimeout = 1;
    static constexpr double idleCheckEvery = 60;
    // Seconds a server has to end after the terminate signal; one that has not (stopped, or wedged) is
    // continued and killed.
    static constexpr double endGrace = 2;
    static constexpr double killWait = 1;  // seconds then waited for a killed server to be gone
    static constexpr int fallbackPort = 39217;

    explicit ChildServer(Kind kind);
    ~ChildServer();  // ends a running server
    ChildServer(const ChildServer&) = delete;
    ChildServer& operator=(const ChildServer&) = delete;

    // The base address of a running server that answered as ready from our own child's socket, starting
    // one when none runs; none when it cannot be started. Concurrent callers share one start. Blocks
    // while the server loads: call it from a worker thread.
    std::optional<QString> ensureRunning();
    // The same, waiting `within` seconds at most: a start that takes longer goes on in the background
    // (a later call finds it) and this gives none.
    std::optional<QString> ensureRunning(double within);
    // Ends the server (the watchdog and the server itself, at once) and calls off a start in flight.
    void stop();
    // The same without waiting for the processes to go: one that is stopped or wedged is killed after
    // the grace time in the background.
    void stopInBackground();
    // True while a server that came up still runs.
    bool running() const;
    // Why the last start failed ("it ended while starting", ...); none after a start that came up.
    std::optional<QString> startFailure() const;

    // Moves the idle clock's last use to now.
    void touch();
    QDateTime lastUsed() const;

    // Told when the server became ready and when it was stopped (on the thread that did it).
    std::function<void()> onChange;

    // At launch: ends the watchdog named in `kind.pidFile` when it is really ours (with its server), and
    // any server of ours whose watchdog is already gone; removes the pid file when it held a number.
    static void cleanUpStale(const Kind& kind);

    // The first candidate that is an executable file (absolute); the log names it the first time and
    // whenever it changes, after `label`.
    static std::optional<QString> findProgram(const QStringList& candidates, const QString& label);
    // GET `base` + "health", without any key: what a server's readiness check asks.
    static Http::Reply health(const QString& base, double timeout, std::stop_token stop);
    // A server's processor threads for `processors` active processors: half of them from 8 on, else 4.
    static int threadCount(int processors);
    // The threads a server gets on this computer: threadCount() of its processors, never more than its
    // physical cores (a thread per logical processor only makes siblings wait on each other).
    static int threads();
    // A loopback port free at the moment of asking (39217 when the system gives none).
    static int freePort();
    // The watchdog's script for a program whose process number is `parent`.
    static QString watchdogScript(qint64 parent);
    // True when a command line is our watchdog's ("/bin/sh", "-c", its script, ...).
    static bool isWatchdog(const QStringList& commandLine);

private:
    struct Start;
    std::optional<QString> start(const Start& start);
    // The start in flight, or a new one (`mine` then says so).
    std::shared_ptr<Start> joinStart(bool& mine);
    void finishStart(const std::shared_ptr<Start>& start);
    // Runs `work` on one of the program's workers.
    void inBackground(std::function<void()> work);
    // Takes the running server out of the fields (and calls off a start); what is to be ended.
    std::pair<std::shared_ptr<ChildProcess>, QStringList> release();
    // True when the watchdog runs on but the server it started has ended.
    static bool serverGone(ChildProcess& watchdog, const QString& program);
    // Ends `watchdog` and the children its script started: the terminate signal, and for whatever is still
    // there after the grace time a continue and a kill; says in the log how each ended.
    static void end(const std::shared_ptr<ChildProcess>& watchdog, const QStringList& server, const QString& label);
    // Ends the processes `pids` as end() does; the log lines name them after `label`.
    static void endProcesses(const QList<pid_t>& pids, const QString& label);
    void armIdleTimer();
    void idleTick();
    void announce();

    const Kind kind_;
    mutable std::mutex lock_;  // guards the fields below; never held across a wait
    std::shared_ptr<ChildProcess> process_;
    QStringList serverLine_;  // the running server's command line
    std::optional<QString> base_;
    int port_ = 0;
    std::function<bool(pid_t watchdog, int port)> answersAreOurs_;
    std::shared_ptr<Start> starting_;
    std::optional<QString> startFailure_;
    QDateTime lastUsed_;
    Timer idleTimer_;
    // Starts and ends that nobody waits for, run on the program's workers so the quit waits for them
    // (bounded) before the process's end; the object's end waits for its own.
    struct Background;
    std::shared_ptr<Background> background_;
};
