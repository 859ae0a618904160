#pragma once
// One Parlune per data folder. The launch that holds the instance lock (InstanceLock) listens on a socket
// whose path it writes into the lock; a later launch asks it, over that socket, to bring its main window
// forward or to open a PDF on the Sign page, and ends. Both sides talk only to a peer of the same user
// (SO_PEERCRED). The running one closes a connection that says nothing within 2 s and serves a few at a time.
#include <QObject>
#include <QString>
#include <functional>

#include "core/Clock.h"

class QLocalServer;
class QLocalSocket;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    static constexpr double idleLimit = 2;  // seconds a connection may stay silent
    static constexpr int maxConnections = 8;

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Where this launch listens when it holds the instance lock.
    static QString serverName();

    // What a later launch asks for: the main window, a PDF on the Sign page, or a command.
    struct Request {
        QString signFile;  // empty: the main window (or the command)
        QString command;   // "talk" or a tool id (lower-case letters); empty for none
    };
    enum class HandOver { answered, tookOver, noAnswer };
    // A later launch: asks the running one for `request` until it answers or `seconds` have passed. While
    // waiting it tries `takeLock`, so a launch made while the running one quits becomes the next one
    // (tookOver). A socket whose owner is another user is never believed. `where` names the socket at each
    // try (the running one may write it down only after this launch began looking).
    static HandOver handOver(const Request& request, double seconds, const std::function<bool()>& takeLock,
                             const std::function<QString()>& where);
    static HandOver handOver(const Request& request, double seconds, const std::function<bool()>& takeLock,
                             const QString& name);

    // Becomes the running one; only the holder of the instance lock may call it, so a socket found at
    // the path is a dead run's (or a stranger's) and is replaced. False (with a log line) when it fails.
    bool listen(const QString& name = serverName());
    void close();
    // Connections being served now (tests).
    int connections() const { return connections_; }

signals:
    // A later launch asked for the main window.
    void reopen();
    // A later launch asked for `path` to be opened on the Sign page.
    void openSignFile(const QString& path);
    // A later launch asked for a command (`parlune --talk`, `parlune --tool NAME`).
    void command(const QString& command);

private:
    void serve(QLocalSocket* socket);
    void answer(QLocalSocket* socket);

    QLocalServer* server_ = nullptr;
    int connections_ = 0;
};
