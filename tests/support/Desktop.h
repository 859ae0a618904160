#pragma once
// A private desktop for tests that need real services: an X server (Xvfb) on a free display with an
// EWMH window manager (openbox). Everything it starts is stopped by stop() or the destructor.
#include <QProcess>
#include <QString>
#include <memory>
#include <vector>

class Desktop {
public:
    Desktop() = default;
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Starts the rig and points DISPLAY at it. False with error() when a piece fails.
    bool start();
    void stop();
    QString display() const { return display_; }
    QString error() const { return error_; }

private:
    bool startX();
    bool startWindowManager();
    QProcess* launch(const QString& program, const QStringList& args);

    QString display_;
    QString error_;
    std::vector<std::unique_ptr<QProcess>> processes_;
};
