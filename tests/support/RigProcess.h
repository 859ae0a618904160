#pragma once
// What the desktop rigs (X11 and Wayland) do with the programs they start: each leads a process group of
// its own that ends with the test process, waits that keep the test's event loop turning, running a
// helper to its end, and ending a program with everything it spawned.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace RigProcess {
// For QProcess::setChildProcessModifier: a group of its own, and gone when the test process is.
void ownGroup();
// Starts the prepared `process` (in a group of its own) and keeps it in `processes`; null, with
// `*error` set, when it did not start.
QProcess* startKept(std::vector<std::unique_ptr<QProcess>>& processes, std::unique_ptr<QProcess> process,
                    const QString& program, const QStringList& args, QString* error);
// Polls `condition` while handling events until it holds or `timeoutMs` pass.
bool pumpUntil(const std::function<bool()>& condition, int timeoutMs);
// Runs `program` to its end while this process keeps handling events; its exit code, or -1 when it did
// not start, crashed or did not finish within `timeoutMs`.
int run(const QString& program, const QStringList& args, QByteArray* output = nullptr, const QByteArray& input = {},
        int timeoutMs = 10000, const QProcessEnvironment& env = QProcessEnvironment());
// Ends `process` and its process group: SIGTERM, then SIGKILL for what is left after 3 s.
void end(QProcess& process);
}  // namespace RigProcess
