#pragma once
// A private desktop for tests that need real services, on free numbers and torn down after itself:
// an X server (Xvfb) with an EWMH window manager (openbox), a D-Bus session bus with the accessibility
// bus (at-spi-bus-launcher), and on demand the sound server with its virtual microphone (AudioRig) and
// the tests' own target application (TargetApp). start() points DISPLAY, DBUS_SESSION_BUS_ADDRESS and
// XDG_RUNTIME_DIR at the rig, and gives it XDG data and config folders of its own ahead of the system's,
// with the rig's programs as the handlers (a mail program for mailto, and the one xdg-open falls back on,
// with no mailcap entries); it drops what names the desktop the tests were started from, so the desktop
// tools (xdg-open, xdg-mime) take the same path on any machine.
// stop() or the destructor ends every process it started (each in a process group of its own, so
// helpers they spawned go too).
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AudioRig;
class TargetApp;

class Desktop {
public:
    Desktop();
    ~Desktop();
    Desktop(const Desktop&) = delete;
    Desktop& operator=(const Desktop&) = delete;

    // Starts the rig and points the environment at it. False with error() when a piece fails.
    bool start();
    void stop();
    QString display() const { return display_; }
    QString error() const { return error_; }

    // The rig of the running test process (set by start()), or null.
    static Desktop* current();

    // The target application, started on first use and waited for until its window is active with the
    // focus in its text box. Null (with error()) when it failed to come up.
    TargetApp* target();

    // The process behind the window the window manager calls active (0 for none), and asking the window
    // manager to activate a window of process `pid`, as a user's click would (both through xdotool).
    qint64 activePid();
    bool activate(qint64 pid);

    // The private sound server (a null sink whose monitor is the default source), started on first use;
    // call it before anything in the test opens audio. Null (with error()) when it failed to come up.
    AudioRig* audio();

    // Clipboard as another program sees it (xclip, while this process keeps serving its own clipboard):
    // the CLIPBOARD text, or none when nothing offers text.
    std::optional<QString> clipboardText();
    // Another program (xclip) takes the CLIPBOARD with `text`; true once it owns it.
    bool setClipboardElsewhere(const QString& text);
    // The same two for the PRIMARY selection (a highlight elsewhere).
    std::optional<QString> selectionText();
    bool setSelectionElsewhere(const QString& text);

    // Runs a helper to its end while this process keeps handling events (so it can answer requests for
    // its clipboard); the exit code, or -1 when it did not finish within `timeoutMs`.
    int run(const QString& program, const QStringList& args, QByteArray* output = nullptr, const QByteArray& input = {},
            int timeoutMs = 10000);

    // The addresses handed to the rig's mail program so far, oldest first; and the files and addresses
    // handed to the program xdg-open falls back on when no handler is set (all but mail).
    QStringList mailed() const { return handed(QStringLiteral("mailed")); }
    QStringList opened() const { return handed(QStringLiteral("opened")); }

    // Polls `condition` while handling events until it holds or `timeoutMs` pass.
    static bool waitFor(const std::function<bool()>& condition, int timeoutMs = 15000);

private:
    bool ownDesktopFolders();
    QStringList handed(const QString& name) const;
    bool startX();
    bool startWindowManager();
    bool startSessionBus();
    bool startAccessibilityBus();
    // `keepOutput` keeps its stdout readable; `quiet` drops its stderr (the session bus's chatter).
    QProcess* launch(const QString& program, const QStringList& args, bool keepOutput = false, bool quiet = false);
    static void end(QProcess& process);
    std::optional<QString> read(const QString& selection);
    bool own(std::unique_ptr<QProcess>& owner, const QString& selection, const QString& text);

    QString display_;
    QString error_;
    std::unique_ptr<QTemporaryDir> runtime_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    std::unique_ptr<AudioRig> audio_;
    std::unique_ptr<TargetApp> target_;
    std::unique_ptr<QProcess> clipboardOwner_;
    std::unique_ptr<QProcess> selectionOwner_;
};
