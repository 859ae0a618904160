/*
 * Runs a PulseAudio daemon and its command line tools as processes of their own. start() makes the
 * runtime folder and points the environment at it, then startServer() launches the daemon, waits
 * until it answers and sets the default devices. pactl and the players find the server through
 * that environment. stopServer() ends the players and the daemon but keeps the folder, so
 * restart() comes back at the same socket path, while stop() removes the folder as well. The
 * environment variables stay set after stop().
 */
#include "support/AudioRig.h"

#include <sys/stat.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <csignal>

AudioRig::~AudioRig() { stop(); }

namespace {
// Blocks until the program ends or the time is up. `out` and `err` may be null, and `out` is
// filled even when the exit code reports a failure.
bool run(const QString& program, const QStringList& args, int timeoutMs, QString* out, QString* err) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted(5000)) {
        if (err) *err = program + QStringLiteral(" did not start");
        return false;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(1000);
        if (err) *err = program + QStringLiteral(" timed out");
        return false;
    }
    if (out) *out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (err)
            *err = program + QLatin1Char(' ') + args.join(QLatin1Char(' ')) + QStringLiteral(": ") +
                   QString::fromUtf8(p.readAllStandardError()).trimmed();
        return false;
    }
    return true;
}

// Running, not merely a zombie waiting for whoever adopted it to reap it.
bool alive(qint64 pid) {
    // Signal 0 sends nothing and only asks whether the process exists. Zero and negative pids are
    // turned away first, because kill() takes them as process groups, and serverPid() gives 0 when
    // it finds no pid.
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0) return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return false;
    const QByteArray line = stat.readAll();
    // The program name stands in parentheses and may itself contain one, so the last is searched
    // for. The state letter follows after a space: "42 (pulseaudio) Z 1" gives Z.
    const int close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}
}  // namespace

bool AudioRig::pactl(const QStringList& args, QString* out) {
    // error_ is written on failure only, so text from a failed try stays there after a later
    // success.
    return run(QStringLiteral("pactl"), args, 15000, out, &error_);
}

bool AudioRig::start() {
    if (running_) return true;
    // A short path: the server's socket lives under it and socket paths are limited to 108 bytes.
    dir_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/parlune-pulse-XXXXXX"));
    if (!dir_->isValid()) {
        error_ = QStringLiteral("no runtime folder");
        return false;
    }
    ::chmod(QFile::encodeName(dir_->path()).constData(), 0700);
    // Child processes inherit these variables, so they must be set before the daemon or pactl is
    // started.
    qputenv("XDG_RUNTIME_DIR", dir_->path().toUtf8());
    qputenv("PULSE_SERVER", (QStringLiteral("unix:") + dir_->path() + QStringLiteral("/pulse/native")).toUtf8());
    // PulseAudio prefers this variable to XDG_RUNTIME_DIR, so an inherited value would lead away
    // from the private folder.
    qunsetenv("PULSE_RUNTIME_PATH");
    return startServer();
}

bool AudioRig::restart() {
    if (!dir_) return start();  // never started: there is nothing to restart
    stopServer();
    return startServer();
}

bool AudioRig::startServer() {
    QString err;
    // With --daemonize the launched process exits once the daemon is up, so run() can wait for it.
    // The daemon is then no child of this process and is reached later through its pid file.
    if (!run(QStringLiteral("pulseaudio"),
             {QStringLiteral("-n"), QStringLiteral("--daemonize=yes"), QStringLiteral("--exit-idle-time=-1"),
              QStringLiteral("--disallow-exit"), QStringLiteral("--disable-shm=yes"), QStringLiteral("-L"),
              QStringLiteral("module-native-protocol-unix"), QStringLiteral("-L"),
              QStringLiteral("module-null-sink sink_name=virt"), QStringLiteral("-L"),
              QStringLiteral("module-remap-source master=virt.monitor source_name=virtmic")},
             30000, nullptr, &err)) {
        error_ = err;
        return false;
    }
    // Set before the checks below, so that a daemon which started but never answers is still ended
    // by stopServer().
    running_ = true;
    // The daemon answers once its socket is up.
    QElapsedTimer waited;
    waited.start();
    while (!pactl({QStringLiteral("info")})) {
        if (waited.elapsed() > 20000) return false;
        QThread::msleep(50);
    }
    QString modules;
    if (!pactl({QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("modules")}, &modules)) return false;
    // The columns are separated by tabs with the module's index first: "3", "module-remap-source"
    // and so on keeps "3" for removeMicrophone().
    for (const QString& line : modules.split(QLatin1Char('\n')))
        if (line.contains(QStringLiteral("module-remap-source"))) remapModule_ = line.section(QLatin1Char('\t'), 0, 0);
    return pactl({QStringLiteral("set-default-source"), QStringLiteral("virtmic")}) &&
           pactl({QStringLiteral("set-default-sink"), QStringLiteral("virt")});
}

qint64 AudioRig::serverPid() const {
    if (!dir_) return 0;
    QFile file(dir_->path() + QStringLiteral("/pulse/pid"));
    if (!file.open(QIODevice::ReadOnly)) return 0;
    return QString::fromLatin1(file.readAll()).trimmed().toLongLong();
}

bool AudioRig::play(const QString& wav) {
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(QStringLiteral("paplay"), {QStringLiteral("-d"), QStringLiteral("virt"), wav});
    if (!p->waitForStarted(5000)) {
        error_ = QStringLiteral("paplay did not start");
        return false;
    }
    // The process object must outlive this call, because destroying a QProcess kills the program
    // it runs.
    players_.push_back(std::move(p));
    return true;
}

bool AudioRig::waitPlayed(double seconds) {
    QElapsedTimer waited;
    waited.start();
    for (auto& p : players_) {
        // All players share one deadline: with 30 seconds given and 12 gone, the next may take
        // 18000 ms. The floor of 1 ms matters because waitForFinished() takes -1 as no limit.
        const qint64 left = qint64(seconds * 1000) - waited.elapsed();
        if (p->state() != QProcess::NotRunning && !p->waitForFinished(int(std::max<qint64>(left, 1)))) return false;
    }
    return true;
}

bool AudioRig::removeMicrophone() {
    if (remapModule_.isEmpty()) {
        error_ = QStringLiteral("no microphone module");
        return false;
    }
    return pactl({QStringLiteral("unload-module"), remapModule_});
}

bool AudioRig::speak(const QString& text, const QString& wav) {
    return run(QStringLiteral("espeak-ng"), {QStringLiteral("-w"), wav, text}, 30000, nullptr, nullptr);
}

void AudioRig::stop() {
    // The daemon goes first, since its pid is read from a file in the folder that is removed next.
    stopServer();
    dir_.reset();
}

void AudioRig::stopServer() {
    for (auto& p : players_) {
        if (p->state() != QProcess::NotRunning) {
            p->kill();
            p->waitForFinished(2000);
        }
    }
    players_.clear();
    if (!running_) return;
    // --disallow-exit refuses "pactl exit": end the daemon by its pid.
    const qint64 pid = serverPid();
    if (alive(pid)) {
        ::kill(pid_t(pid), SIGTERM);
        QElapsedTimer waited;
        waited.start();
        while (alive(pid) && waited.elapsed() < 5000) QThread::msleep(20);
        if (alive(pid)) ::kill(pid_t(pid), SIGKILL);
    }
    running_ = false;
    remapModule_.clear();
}

int AudioRig::sinkInputs() {
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"),
                {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sink-inputs")});
    if (!pactl.waitForFinished(5000)) return -1;
    // One line is one stream; skipping empty parts keeps the final line break from counting, and
    // no output gives 0.
    return int(QString::fromUtf8(pactl.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts).size());
}
