#pragma once
// The real parlune program, started by a test in the test's own home: offscreen, or on the desktop
// rig when one runs (the environment then points at it). Killed at the end unless it ended already.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

class ParluneApp {
public:
    ParluneApp() = default;
    ~ParluneApp();
    ParluneApp(const ParluneApp&) = delete;
    ParluneApp& operator=(const ParluneApp&) = delete;

    static QString binary();
    // The whole log file so far.
    static QString logText();
    // Whether a log line (without its time stamp) was written.
    static bool logged(const QString& line);

    // Starts the program with the test's environment plus `extra`, and `arguments`; offscreen unless
    // `onDesktop`. True once it logged that it started.
    bool start(const QProcessEnvironment& extra = {}, bool onDesktop = false, const QStringList& arguments = {});
    // Waits (real time) until `line` was logged.
    static bool waitForLine(const QString& line, double seconds = 60);
    // Waits for the program to end; its exit code, or -1 when it did not end normally in time.
    int waitForExit(double seconds = 60);
    qint64 pid() const { return process_.processId(); }
    QProcess& process() { return process_; }

private:
    QProcess process_;
};
