#pragma once
// The tests' own target application (tests/support/target), driven through its stdin and watched
// through the state lines it writes (see target/TargetWindow.h for the protocol).
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <functional>

struct TargetState {
    QString box;
    QString password;
    QString focus;  // "box", "button", "password" or "none"
    int selectionStart = 0;
    int selectionEnd = 0;
    bool active = false;
    int pasted = 0;
    int copied = 0;
    int shortcuts = 0;
};

class TargetApp {
public:
    TargetApp() = default;
    ~TargetApp();
    TargetApp(const TargetApp&) = delete;
    TargetApp& operator=(const TargetApp&) = delete;

    // Starts the program on Qt's platform `platform` ("xcb" on the X11 rig, "wayland" on the Wayland one)
    // and waits for its first state line. False when it did not come up.
    bool start(const QString& platform = QStringLiteral("xcb"));
    qint64 pid() const;
    // Sends one command line ("focus button", "select 0 5", ...) and waits for the state it answers with.
    bool send(const QString& command);
    // Puts `text` in the box or the password field ("box" / "password").
    bool set(const QString& field, const QString& text);
    // The last reported state (events are handled first, so it is as fresh as the pipe allows).
    const TargetState& state();
    // Waits, handling events, until the reported state satisfies `condition`.
    bool waitFor(const std::function<bool(const TargetState&)>& condition, int timeoutMs = 15000);
    void stop();

private:
    void read();

    QProcess process_;
    QByteArray pending_;
    TargetState state_;
    int lines_ = 0;
};
