#pragma once
// The built-in engine: the local inference server (llama-server) the program runs as a child process from
// a downloaded model file, reached over loopback HTTP with a per-launch key. Every local chat asks
// `ensureRunning()` for the server's base address first. The process's life (watchdog, readiness, one
// start at a time, the stop after 30 minutes without use) is the shared ChildServer's. Tests install a
// double with `setShared`.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>

#include "model/ModelChoice.h"
#include "linux/process/ChildServer.h"

class BuiltInEngine : public QObject {
    Q_OBJECT
public:
    static BuiltInEngine& shared();
    // Installs `engine` (not owned) in place of the program's own; nullptr goes back to it (tests).
    static void setShared(BuiltInEngine* engine);

    // True when a built-in engine can be offered: a server executable and an installed model.
    virtual bool canRun() const;
    // The base address ("http://127.0.0.1:<port>/") of a running server that has answered its health check,
    // starting one when none runs; none when it cannot be started. Called from worker threads.
    virtual std::optional<QString> ensureRunning();
    // Stops the server if one runs, and calls off a start in flight (event loop: quit, a change of the
    // chosen model, the idle timer).
    virtual void stop();

    // At launch: ends a server an earlier run left behind (only a process that is really our watchdog
    // or our server), and removes the pid file.
    static void cleanUpStale();

    // The server executable: the `engineBinary` setting, else "llama-server" beside this program's
    // executable, else on PATH; none when no candidate is an executable file.
    std::optional<QString> binary() const;

    // The model to run: the chosen one when its file is there, else the recommended one, else the first
    // catalogue model whose file is there; none when no model file is present.
    std::optional<ModelChoice> installed() const;

    // Moves `lastUsed` to now (every built-in chat does).
    void touch();
    QDateTime lastUsed() const;

    // The "models" folder in the data folder, created on first use.
    static QString modelsDir();
    // This run's access key: two fresh UUIDs in upper-case text, one after the other (72 characters). Never logged.
    static QString apiKey();
    // Writes the key to "engine.key" (0600) and gives its path.
    static QString keyFile();

    // The server's processor threads for `processors` active processors: half of them from 8 on, else 4.
    static int threadCount(int processors);
    // A loopback port free at the moment of asking (39217 when the system gives none).
    static int freePort();
    // The watchdog's script for a program whose process number is `parent`.
    static QString watchdogScript(qint64 parent);

    ~BuiltInEngine() override;

signals:
    // The server became ready, or was stopped (delivered on the event loop).
    void changed();

protected:
    BuiltInEngine();

private:
    // What makes the shared server this engine: its command line, its readiness, its files, its words.
    static ChildServer::Kind kind(const BuiltInEngine* engine);
    std::optional<ChildServer::Launch> prepare(int port) const;
    void announce();

    std::unique_ptr<ChildServer> server_;
};
