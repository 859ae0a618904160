#pragma once
// One Parlune per user and data folder. The first launch listens on a local socket in the runtime
// folder (only its user may connect); a later launch finds it there, asks it to bring its main window
// forward and ends. A socket left by a program that crashed answers nobody and is replaced.
#include <QObject>
#include <QString>

class QLocalServer;

class SingleInstance : public QObject {
    Q_OBJECT
public:
    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // The socket's path: the runtime folder, and a name that differs for each data folder.
    static QString serverName();
    // Asks a running Parlune to open its main window; true when it answered.
    static bool askRunning(int timeoutMs = 3000);
    // Becomes the running one; false (with a log line) when the socket cannot be made.
    bool listen();
    void close();

signals:
    // A later launch asked for the main window.
    void reopen();

private:
    QLocalServer* server_ = nullptr;
};
