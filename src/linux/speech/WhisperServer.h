#pragma once
// The speech server (whisper.cpp's whisper-server) as this program's own child on 127.0.0.1, run from a
// downloaded model in the data folder's "models". The server has no key of its own, answers any web page
// and lets a second server share its port, so every start gets a random request path that prefixes all
// its routes: only our own child answers under it. The rest of the process's life (free port, health
// wait on the socket our child holds, watchdog, leftover clean-up, idle stop) is the shared ChildServer's.
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "linux/process/ChildServer.h"
#include "platform/SpeechModels.h"

class PrivateNetwork;

class WhisperServer {
public:
    static WhisperServer& shared();
    WhisperServer();
    virtual ~WhisperServer();

    // The server executable: the `whisperBinary` setting, else "whisper-server" beside this program's
    // executable, else on PATH; none when no candidate is an executable file.
    std::optional<QString> binary() const;
    // The model to run: the `whisperModel` setting's when its file is there, else base.en, else the first
    // model whose file is there; none when no model file is present.
    std::optional<SpeechModel> installed() const;
    // True while a server that came up runs.
    bool running() const;
    // A server program and a model are both there.
    bool canRun() const;
    // Why Whisper cannot serve dictations with the program and model there now: its `--help` lacks an
    // option we need, or its last start failed (kept until the program or the model file changes); none
    // when it can, or has not been tried.
    std::optional<QString> problem() const;

    // The base address ("http://127.0.0.1:<port>/<secret>/") of our running server, starting it when
    // none runs; none when it cannot be started. Blocks while the model loads (worker threads).
    virtual std::optional<QString> ensureRunning();
    // The same, waiting `within` seconds at most (a start that takes longer goes on in the background).
    virtual std::optional<QString> ensureRunning(double within);
    // Ends the server (quit; a server that stopped answering, so the next dictation starts it afresh).
    virtual void stop();
    // The same without waiting for a stopped or wedged server to go: it is killed in the background.
    virtual void stopInBackground();
    // What a request to the server must connect through: the server runs in a network of its own,
    // reached only by sockets made in it. Empty when it shares the loopback (no helper there). With
    // `until` (on the shared clock), a helper that does not answer by then gives no socket.
    std::function<int()> connector() const;
    std::function<int()> connector(double until) const;

    // Why the last server started shares this computer's loopback, where other accounts can reach it
    // while it runs (its request path is on its command line, which every account can read): the
    // reason the helper gave, or that there is no helper. None when it had a network of its own, or
    // none has started.
    std::optional<QString> sharedLoopback() const;

    // Tests: the isolating helper to run instead of the one PrivateNetwork finds, with `environment`
    // ("NAME=value") added to what it gets; none goes back to that one.
    static void setHelperForTests(const std::optional<QString>& program, const QStringList& environment = {});

    // At launch: ends a server an earlier run left behind (found by its exact command line).
    static void cleanUpStale();

    // The options a start needs the program to list.
    static QStringList requiredOptions();
    // The server's command line after the program, for a model file, a port and a request path, made of
    // the options the program lists (`options`): the choices for one phrase go in its request instead.
    static QStringList arguments(const QString& model, int port, const QString& requestPath,
                                 const QSet<QString>& options);
    // True when the body of a health answer says the server is ready ({"status":"ok"}).
    static bool saysReady(const QByteArray& body);
    // A fresh request path: "/" and 32 random hexadecimal digits.
    static QString newRequestPath();

private:
    static ChildServer::Kind kind(WhisperServer* server);
    std::optional<ChildServer::Launch> prepare(int port);
    // The program's and the model's paths and modification times: a failure is kept while they hold.
    std::optional<QString> stamp() const;
    void noteProblem(const QString& why);
    void setSharedLoopback(const std::optional<QString>& why);
    // Keeps why a start failed, when `base` says it did.
    void noteFailure(const std::optional<QString>& base);

    std::unique_ptr<ChildServer> server_;
    mutable std::mutex networkLock_;
    std::shared_ptr<PrivateNetwork> network_;  // the last start's
    mutable std::mutex problemLock_;
    QString problemStamp_;
    QString problem_;
    std::optional<QString> sharedLoopback_;  // under problemLock_
};
