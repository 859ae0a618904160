/*
 * Wraps one child process so that its owner can start it, ask whether it still runs and stop it
 * more than once, with the destructor as the last stop.
 */
#pragma once
// A service program a probe test runs for itself, stopped (and reaped) when the test ends.
#include <QProcess>
#include <memory>

class ServiceProcess {
public:
    ~ServiceProcess() { stop(); }

    bool start(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
        process_ = std::make_unique<QProcess>();
        process_->setProcessEnvironment(env);
        process_->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_->start(program, args);
        return process_->waitForStarted(10000);
    }
    QProcess* process() const { return process_.get(); }
    bool running() const { return process_ && process_->state() == QProcess::Running; }

    void stop() {
        if (!process_) return;
        // The polite request comes first so the program can shut down in order; it is killed only
        // after five seconds without an exit.
        process_->terminate();
        if (!process_->waitForFinished(5000)) {
            process_->kill();
            process_->waitForFinished(2000);
        }
        process_.reset();
    }

private:
    std::unique_ptr<QProcess> process_;
};
