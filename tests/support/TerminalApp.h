#pragma once
// A terminal emulator as Debian installs it (no settings or key bindings of ours), started on the rig
// with a program that writes every byte the terminal sends it to a file: what a paste or typing
// delivered is then read back exactly, control characters included.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

class TerminalApp {
public:
    // `program` is one of the terminals this knows how to start: "xterm", "urxvt", "stterm". `shown` is
    // printed on its first line before its program reads (something to highlight).
    explicit TerminalApp(QString program, QString shown = {});
    ~TerminalApp();
    TerminalApp(const TerminalApp&) = delete;
    TerminalApp& operator=(const TerminalApp&) = delete;

    // Starts it and waits until its window is the active one and its program reads. False when it did
    // not come up (error() says why).
    bool start();
    void stop();
    qint64 pid() const;
    QString error() const { return error_; }
    // Every byte the terminal has sent its program so far.
    QByteArray received() const;
    // Waits, handling events, until received() holds `text`.
    bool waitForReceived(const QByteArray& text, int timeoutMs = 15000) const;

private:
    QString program_;
    QString shown_;
    QString error_;
    QTemporaryDir dir_;
    QProcess process_;
};
