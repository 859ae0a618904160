#include "support/RigProcess.h"

#include <sys/prctl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <csignal>

namespace RigProcess {

// Each helper leads a process group of its own, so that what it spawns (the accessibility bus's own
// daemon and registry) is ended with it. A test killed for its time-out cannot end them itself, so
// each helper also goes when the test process does: a leftover server would hold the test's output
// open and keep the runner waiting.
void ownGroup() {
    ::setpgid(0, 0);
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

QProcess* startKept(std::vector<std::unique_ptr<QProcess>>& processes, std::unique_ptr<QProcess> process,
                    const QString& program, const QStringList& args, QString* error) {
    process->setChildProcessModifier(ownGroup);
    process->start(program, args);
    if (!process->waitForStarted(5000)) {
        *error = program + QStringLiteral(" did not start");
        return nullptr;
    }
    processes.push_back(std::move(process));
    return processes.back().get();
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer waited;
    waited.start();
    while (!condition()) {
        if (waited.elapsed() > timeoutMs) return false;
        if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

int run(const QString& program, const QStringList& args, QByteArray* output, const QByteArray& input, int timeoutMs,
        const QProcessEnvironment& env) {
    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setChildProcessModifier(ownGroup);
    if (!env.isEmpty()) process.setProcessEnvironment(env);
    process.start(program, args);
    if (!process.waitForStarted(5000)) return -1;
    if (!input.isEmpty()) process.write(input);
    process.closeWriteChannel();
    QByteArray got;
    const bool done = pumpUntil(
        [&] {
            got += process.readAllStandardOutput();
            return process.state() == QProcess::NotRunning;
        },
        timeoutMs);
    if (!done) {
        end(process);
        return -1;
    }
    got += process.readAllStandardOutput();
    if (output) *output = got;
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void end(QProcess& process) {
    if (process.state() == QProcess::NotRunning) return;
    const pid_t group = pid_t(process.processId());
    ::kill(-group, SIGTERM);
    process.terminate();
    if (!process.waitForFinished(3000)) {
        ::kill(-group, SIGKILL);
        process.kill();
        process.waitForFinished(1000);
    }
    ::kill(-group, SIGKILL);  // whatever the leader left behind in its group
}

}  // namespace RigProcess
