#include "linux/process/ChildServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <future>
#include <thread>

#include "core/Files.h"
#include "core/Log.h"
#include "core/Workers.h"
#include "linux/process/ChildProcess.h"

namespace {

// The watchdog's script around the program's process number.
const char* const scriptHead = "\"$0\" \"$@\" & c=$!; trap 'kill $c 2>/dev/null; exit 0' TERM INT HUP; while kill -0 ";
const char* const scriptTail = " 2>/dev/null && kill -0 $c 2>/dev/null; do sleep 5; done; kill $c 2>/dev/null";

bool isExecutableFile(const QString& path) {
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isExecutable();
}

}  // namespace

struct ChildServer::Background {
    std::mutex lock;
    std::condition_variable idle;
    int running = 0;  // guarded by `lock`
};

struct ChildServer::Start {
    std::promise<std::optional<QString>> promise;
    std::shared_future<std::optional<QString>> result = promise.get_future().share();
    std::stop_source cancel;
};

ChildServer::ChildServer(Kind kind)
    : kind_(std::move(kind)), lastUsed_(Clock::shared().now()), background_(std::make_shared<Background>()) {}

ChildServer::~ChildServer() {
    std::shared_ptr<ChildProcess> child;
    QStringList line;
    {
        std::lock_guard guard(lock_);
        idleTimer_.cancel();
        if (starting_) starting_->cancel.request_stop();
        child = std::move(process_);
        line = serverLine_;
    }
    // A start called off ends at its next look; an end takes the grace time at most.
    {
        std::unique_lock hold(background_->lock);
        background_->idle.wait(hold, [this] { return background_->running == 0; });
    }
    if (child) end(child, line, kind_.label);
}

std::optional<QString> ChildServer::findProgram(const QStringList& candidates, const QString& label) {
    for (const QString& candidate : candidates) {
        if (!isExecutableFile(candidate)) continue;
        const QString path = QFileInfo(candidate).absoluteFilePath();
        static std::mutex mutex;
        static QMap<QString, QString> noted;  // by label
        std::lock_guard guard(mutex);
        if (noted.value(label) != path) {
            noted.insert(label, path);
            slog(label + QStringLiteral(": using ") + path);
        }
        return path;
    }
    return std::nullopt;
}

std::optional<QString> ChildServer::ensureRunning() {
    std::shared_ptr<ChildProcess> child;
    QStringList line;
    std::optional<QString> base;
    int port = 0;
    std::function<bool(pid_t, int)> ours;
    {
        std::lock_guard guard(lock_);
        child = process_;
        line = serverLine_;
        base = base_;
        port = port_;
        ours = answersAreOurs_;
    }
    if (child && child->running()) {
        // Our server still holds its port: nothing else can be answering there.
        if (ours ? ours(child->pid(), port) : ChildProcess::holdsListener(child->pid(), port)) {
            touch();
            return base;
        }
        slog(kind_.label + QStringLiteral(" left its port; starting it again"));
        end(child, line, kind_.label);
        std::lock_guard guard(lock_);
        if (process_ == child) {
            process_.reset();
            base_.reset();
        }
    }

    bool mine = false;
    const std::shared_ptr<Start> start = joinStart(mine);
    if (mine) start->promise.set_value(this->start(*start));
    std::optional<QString> result = start->result.get();
    finishStart(start);
    return result;
}

std::optional<QString> ChildServer::ensureRunning(double within) {
    std::shared_ptr<ChildProcess> child;
    {
        std::lock_guard guard(lock_);
        child = process_;
    }
    // A server that runs answers at once; only a start can take long.
    if (child && child->running()) return ensureRunning();
    bool mine = false;
    const std::shared_ptr<Start> start = joinStart(mine);
    if (mine)
        inBackground([this, start] {
            start->promise.set_value(this->start(*start));
            finishStart(start);
        });
    if (start->result.wait_for(std::chrono::duration<double>(std::max(0.0, within))) != std::future_status::ready)
        return std::nullopt;
    std::optional<QString> result = start->result.get();
    finishStart(start);
    return result;
}

std::shared_ptr<ChildServer::Start> ChildServer::joinStart(bool& mine) {
    std::lock_guard guard(lock_);
    mine = !starting_;
    if (mine) starting_ = std::make_shared<Start>();
    return starting_;
}

void ChildServer::finishStart(const std::shared_ptr<Start>& start) {
    // Only this start's marker: a newer start (after a stop) stays where it is.
    std::lock_guard guard(lock_);
    if (starting_ == start) starting_.reset();
}

std::optional<QString> ChildServer::start(const Start& start) {
    const int port = freePort();
    const std::optional<Launch> launch = kind_.prepare(port);
    if (!launch) return std::nullopt;
    const std::stop_token cancelled = start.cancel.get_token();
    auto failed = [this](const QString& why) {
        std::lock_guard guard(lock_);
        startFailure_ = why;
    };
    {
        std::lock_guard guard(lock_);
        startFailure_.reset();
    }

    const QStringList line = QStringList{launch->program} + launch->arguments;
    const QStringList arguments =
        QStringList{QStringLiteral("-c"), watchdogScript(QCoreApplication::applicationPid())} + line;
    Clock& clock = Clock::shared();
    const double began = clock.monotonic();
    // The last start's log is kept: after a crash and a fallback its reason is still there to read.
    const QString log = kind_.logFile();
    if (QFileInfo::exists(log)) {
        QFile::remove(log + QStringLiteral(".1"));
        QFile::rename(log, log + QStringLiteral(".1"));
    }
    QString error;
    const std::shared_ptr<ChildProcess> child = ChildProcess::launch(
        QStringLiteral("/bin/sh"), arguments, log, &error,
        ChildProcess::serverEnvironment(QStringList{QStringLiteral("OMP_WAIT_POLICY=PASSIVE")} + launch->environment),
        kind_.workingDir(), launch->passOn);
    if (launch->started) launch->started();
    if (!child) {
        slog(kind_.label + QStringLiteral(" failed to start: ") + error);
        failed(QStringLiteral("it failed to start (") + error + QLatin1Char(')'));
        return std::nullopt;
    }
    Files::writeAtomic(kind_.pidFile(), QByteArray::number(child->pid()));  // a failure only loses the leftover check

    bool strangerNoted = false, ended = false;
    for (int attempt = 0; attempt < healthAttempts && !cancelled.stop_requested(); ++attempt) {
        // A server that ended while loading (a model that is no model) is seen here at once, not at the
        // watchdog's next look seconds later.
        if (!child->running() || serverGone(*child, launch->program)) {
            ended = true;
            break;
        }
        if (kind_.healthy(launch->base, healthTimeout, cancelled)) {
            if (launch->answersAreOurs ? launch->answersAreOurs(child->pid(), port)
                                       : ChildProcess::holdsListener(child->pid(), port)) {
                {
                    std::lock_guard guard(lock_);
                    // A stop() that came during the start has called it off: the old model never comes up.
                    if (cancelled.stop_requested()) break;
                    process_ = child;
                    serverLine_ = line;
                    base_ = launch->base;
                    port_ = port;
                    answersAreOurs_ = launch->answersAreOurs;
                    lastUsed_ = clock.now();
                    startFailure_.reset();
                }
                slog(kind_.label +
                     QString::asprintf(" ready: %s in %.1fs", qPrintable(launch->name), clock.monotonic() - began));
                armIdleTimer();
                announce();
                return launch->base;
            }
            if (!strangerNoted) slog(kind_.label + QStringLiteral(": another program answers on port %1").arg(port));
            strangerNoted = true;
        }
        if (attempt + 1 < healthAttempts) clock.sleep(healthPause);
    }
    if (!cancelled.stop_requested()) {
        slog(kind_.label + QStringLiteral(" didn't come up (see ") + QFileInfo(log).fileName() + QLatin1Char(')'));
        failed(ended ? QStringLiteral("it ended while starting")
                     : QStringLiteral("it did not answer within %1 s").arg(healthAttempts * healthPause));
    }
    end(child, line, kind_.label);
    return std::nullopt;
}

std::pair<std::shared_ptr<ChildProcess>, QStringList> ChildServer::release() {
    std::lock_guard guard(lock_);
    std::shared_ptr<ChildProcess> child = std::move(process_);
    process_.reset();
    base_.reset();
    const std::shared_ptr<Start> start = std::move(starting_);
    starting_.reset();
    if (start) start->cancel.request_stop();
    idleTimer_.cancel();
    idleTimer_ = Timer();
    return {std::move(child), serverLine_};
}

void ChildServer::stop() {
    const auto [child, line] = release();
    if (child) end(child, line, kind_.label);
    QFile::remove(kind_.pidFile());
    announce();
}

void ChildServer::stopInBackground() {
    auto [child, line] = release();
    if (child) inBackground([child = std::move(child), line = line, label = kind_.label] { end(child, line, label); });
    QFile::remove(kind_.pidFile());
    announce();
}

void ChildServer::inBackground(std::function<void()> work) {
    const std::shared_ptr<Background> background = background_;
    {
        std::lock_guard hold(background->lock);
        ++background->running;
    }
    Workers::start([background, work = std::move(work)] {
        work();
        std::lock_guard hold(background->lock);
        if (--background->running == 0) background->idle.notify_all();
    });
}

bool ChildServer::running() const {
    std::shared_ptr<ChildProcess> child;
    {
        std::lock_guard guard(lock_);
        child = process_;
    }
    return child && child->running();
}

std::optional<QString> ChildServer::startFailure() const {
    std::lock_guard guard(lock_);
    return startFailure_;
}

bool ChildServer::serverGone(ChildProcess& watchdog, const QString& program) {
    // The script starts the server in the background before its first sleep, so a sleep that is the
    // watchdog's only live child means the server has ended; so does a server waiting to be reaped.
    const QList<pid_t> children = ChildProcess::children(watchdog.pid());
    if (children.size() == 1 &&
        ChildProcess::commandLine(children[0]) == QStringList{QStringLiteral("sleep"), QStringLiteral("5")})
        return true;
    return ChildProcess::hasEndedChild(watchdog.pid(), program);
}

void ChildServer::end(const std::shared_ptr<ChildProcess>& watchdog, const QStringList& server, const QString& label) {
    // The watchdog only runs its trap once its current sleep is over, which would leave the server up for
    // seconds more (two models loaded at once when the user switches). So its children go first: the
    // server (by its exact command line), the shell copy that has not become the server yet, and the
    // sleep. The watchdog is our own child and not reaped yet, so its number, and so its children, are ours.
    QList<pid_t> servers, helpers;
    if (watchdog->running()) {
        const QStringList shell = ChildProcess::commandLine(watchdog->pid());
        for (const pid_t pid : ChildProcess::children(watchdog->pid())) {
            const QStringList line = ChildProcess::commandLine(pid);
            if (!server.isEmpty() && line == server)
                servers.append(pid);
            else if (line == shell || line == QStringList{QStringLiteral("sleep"), QStringLiteral("5")})
                helpers.append(pid);
        }
    }
    for (const pid_t pid : helpers) ::kill(pid, SIGTERM);
    watchdog->terminate();
    endProcesses(servers, label);
    // A watchdog that is itself stopped never runs its trap.
    if (watchdog->running()) {
        watchdog->kill();
        for (const pid_t pid : helpers)
            if (ChildProcess::alive(pid)) ::kill(pid, SIGKILL);
    }
}

void ChildServer::endProcesses(const QList<pid_t>& pids, const QString& label) {
    if (pids.isEmpty()) return;
    for (const pid_t pid : pids) ::kill(pid, SIGTERM);
    auto waitGone = [&pids](double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        for (;;) {
            const bool any = std::any_of(pids.begin(), pids.end(), [](pid_t pid) { return ChildProcess::alive(pid); });
            if (!any || std::chrono::steady_clock::now() >= until) return !any;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    if (waitGone(endGrace)) {
        slog(label + QStringLiteral(" ended"));
        return;
    }
    // Stopped or wedged: a stopped process acts on no signal but a kill, and is continued so it goes at once.
    QStringList killed;
    for (const pid_t pid : pids) {
        if (!ChildProcess::alive(pid)) continue;
        ::kill(pid, SIGCONT);
        ::kill(pid, SIGKILL);
        killed << QString::number(pid);
    }
    slog(label + QStringLiteral(" did not end within %1 s of the terminate signal; killed (%2)")
                     .arg(endGrace)
                     .arg(killed.join(QStringLiteral(", "))));
    if (waitGone(killWait)) return;
    QStringList left;
    for (const pid_t pid : pids)
        if (ChildProcess::alive(pid)) left << QString::number(pid);
    slog(label + QStringLiteral(" still there after the kill (%1)").arg(left.join(QStringLiteral(", "))));
}

void ChildServer::armIdleTimer() {
    std::lock_guard guard(lock_);
    idleTimer_.cancel();
    idleTimer_ = Clock::shared().every(idleCheckEvery, [this] { idleTick(); });
}

void ChildServer::idleTick() {
    double idle = 0;
    {
        std::lock_guard guard(lock_);
        idle = lastUsed_.msecsTo(Clock::shared().now()) / 1000.0;
    }
    if (idle <= kind_.idleLimit) return;
    stop();
    slog(kind_.label + QStringLiteral(" stopped after %1 idle minutes (frees memory)").arg(kind_.idleLimit / 60));
}

void ChildServer::announce() {
    if (onChange) onChange();
}

void ChildServer::touch() {
    const QDateTime now = Clock::shared().now();
    std::lock_guard guard(lock_);
    lastUsed_ = now;
}

QDateTime ChildServer::lastUsed() const {
    std::lock_guard guard(lock_);
    return lastUsed_;
}

bool ChildServer::isWatchdog(const QStringList& arguments) {
    if (arguments.size() < 3 || arguments[0] != QLatin1String("/bin/sh") || arguments[1] != QLatin1String("-c"))
        return false;
    const QString& script = arguments[2];
    const QLatin1String head(scriptHead), tail(scriptTail);
    if (!script.startsWith(head) || !script.endsWith(tail) || script.size() <= head.size() + tail.size()) return false;
    const QString number = script.mid(head.size(), script.size() - head.size() - tail.size());
    return std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); });
}

void ChildServer::cleanUpStale(const Kind& kind) {
    QList<pid_t> ended;
    auto leftover = [&](pid_t pid) {
        ended.append(pid);
        slog(QStringLiteral("stopped a leftover ") + kind.label + QStringLiteral(" (%1)").arg(pid));
    };
    if (const std::optional<QByteArray> text = Files::read(kind.pidFile())) {
        bool ok = false;
        const qint32 pid = QString::fromUtf8(*text).trimmed().toInt(&ok);
        // Only a live process that is really our watchdog or our server, started on this data folder's
        // files, is ended: a number reused by any other program is left alone. Not a number: the file is kept.
        if (ok && pid > 0 && pid != ::getpid() && ChildProcess::alive(pid)) {
            const QStringList line = ChildProcess::commandLine(pid);
            const bool watchdog = isWatchdog(line) && kind.isOurServer(line.mid(3));
            if (watchdog || kind.isOurServer(line)) {
                // The watchdog's own server goes at once, not after the watchdog's next look.
                if (watchdog)
                    for (const pid_t child : ChildProcess::children(pid))
                        if (ChildProcess::commandLine(child) == line.mid(3)) ended.append(child);
                leftover(pid);
            }
        }
        if (ok) QFile::remove(kind.pidFile());
    }
    // A server whose watchdog was killed with it (or whose pid file is gone) runs on with no one to end
    // it: found by its exact command line on our files.
    for (const pid_t pid : ChildProcess::others()) {
        if (!ended.contains(pid) && kind.isOurServer(ChildProcess::commandLine(pid))) leftover(pid);
    }
    // A leftover that was stopped must not keep its port and memory either.
    endProcesses(ended, QStringLiteral("leftover ") + kind.label);
}

Http::Reply ChildServer::health(const QString& base, double timeout, std::stop_token stop) {
    Http::Request request;
    request.url = base + QStringLiteral("health");
    request.timeout = timeout;
    request.stop = stop;
    return Http::send(request);
}

int ChildServer::threadCount(int processors) { return processors >= 8 ? processors / 2 : 4; }

int ChildServer::threads() { return std::min(threadCount(QThread::idealThreadCount()), ChildProcess::physicalCores()); }

int ChildServer::freePort() {
    int port = 0;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            port = ntohs(address.sin_port);
        ::close(fd);
    }
    return port == 0 ? fallbackPort : port;
}

QString ChildServer::watchdogScript(qint64 parent) {
    // Runs the server in the background; ends it on a terminate, interrupt or hang-up, and once this
    // program is gone (checked every 5 s); exits when the server ends by itself. Only the number is
    // put into the text: the program and its arguments reach it as "$0" and "$@".
    return QLatin1String(scriptHead) + QString::number(parent) + QLatin1String(scriptTail);
}
