#pragma once
// The built-in engine: the local inference server the program runs as a child process from a downloaded
// model file, reached over loopback HTTP with a per-launch key. Every local chat asks `ensureRunning()`
// for the server's base address first.
//
// The child process itself is not started yet: `canRun()` is false and `ensureRunning()` gives none, so
// callers take their fall-backs. What is already real: the catalogue lookup of the installed model, the
// models folder, the access key and its key file, and `lastUsed`. Tests install a double with `setShared`.
#include <QDateTime>
#include <QObject>
#include <QString>
#include <mutex>
#include <optional>

#include "model/ModelChoice.h"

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
    // Stops the server if one runs (event loop).
    virtual void stop();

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

    ~BuiltInEngine() override = default;

signals:
    void changed();

protected:
    BuiltInEngine();

private:
    mutable std::mutex lock_;
    QDateTime lastUsed_;
};
