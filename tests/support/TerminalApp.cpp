#include "support/TerminalApp.h"

#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <QFile>

#include "support/Desktop.h"

namespace {
// The terminal's program: raw input (every byte as it comes, nothing taken as a signal), copied to the
// file; "shown" is printed (from the environment, so it needs no quoting) and "ready" written first, so
// the caller knows the program is reading.
QString recorder(const QString& file, const QString& ready) {
    return QStringLiteral("printf %s \"$SHOWN\"; stty raw -echo; : > '%1'; exec cat > '%2'").arg(ready, file);
}
}  // namespace

TerminalApp::TerminalApp(QString program, QString shown) : program_(std::move(program)), shown_(std::move(shown)) {}

TerminalApp::~TerminalApp() { stop(); }

bool TerminalApp::start() {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no folder for the terminal");
        return false;
    }
    const QString file = dir_.filePath(QStringLiteral("received"));
    const QString ready = dir_.filePath(QStringLiteral("ready"));
    const QString command = recorder(file, ready);
    // xterm, rxvt and st take the rest of the line after -e as the command and its arguments.
    const QStringList args = {QStringLiteral("-e"), QStringLiteral("sh"), QStringLiteral("-c"), command};
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("SHOWN"), shown_);
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setChildProcessModifier([] {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    });
    process_.start(program_, args);
    if (!process_.waitForStarted(5000)) {
        error_ = program_ + QStringLiteral(" did not start");
        return false;
    }
    Desktop* desktop = Desktop::current();
    const bool up =
        Desktop::waitFor([&] { return QFile::exists(ready) && desktop && desktop->activePid() == pid(); }, 30000);
    if (!up) error_ = program_ + QStringLiteral(" did not come to the front with its program reading");
    return up;
}

void TerminalApp::stop() {
    if (process_.state() == QProcess::NotRunning) return;
    const pid_t group = pid_t(process_.processId());
    ::kill(-group, SIGTERM);
    if (!process_.waitForFinished(3000)) {
        ::kill(-group, SIGKILL);
        process_.waitForFinished(1000);
    }
}

qint64 TerminalApp::pid() const { return process_.processId(); }

QByteArray TerminalApp::received() const {
    QFile file(dir_.filePath(QStringLiteral("received")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool TerminalApp::waitForReceived(const QByteArray& text, int timeoutMs) const {
    return Desktop::waitFor([&] { return received().contains(text); }, timeoutMs);
}
