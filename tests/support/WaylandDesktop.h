#pragma once
// A private Wayland desktop for tests: a headless KDE session, on a runtime folder and session bus of
// its own, torn down after itself. kwin_wayland draws on a virtual output (a copy of the installed
// program, which carries a file capability the container cannot grant); xdg-desktop-portal with its KDE
// backend serves the portals (GlobalShortcuts, RemoteDesktop, Screenshot, ScreenCast); the accessibility
// bus is on, so Qt programs started later show their widgets on it too; PipeWire only when asked.
// start() points the test process's environment at it (XDG_RUNTIME_DIR, WAYLAND_DISPLAY as a full path,
// DBUS_SESSION_BUS_ADDRESS, a KDE Wayland session; no DISPLAY), so a program the test starts afterwards
// (the real parlune) runs in it. The session's own programs keep a home of their own (their settings,
// the shortcuts the desktop keeps), apart from the test's.
//
// Keys are pressed the way the desktop takes them from a remote-control client: through the
// RemoteDesktop portal (evdev key codes), which a program outside a sandbox may use without a dialog.
// What a program shows is read back on the accessibility bus.
//
// stop() or the destructor ends every process of the session by its pid: those it started, and those
// the session bus started on demand (the document portal, the permission store, the accessibility
// bus, clipboard servers), found by the runtime folder in their environment.
#include <QDBusConnection>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>
#include <vector>

class TargetApp;

class WaylandDesktop {
public:
    struct Options {
        bool pipewire = false;   // PipeWire and WirePlumber (screen casts need them)
        bool shortcuts = true;   // false: a portal without GlobalShortcuts, as on a desktop that has none
    };

    WaylandDesktop();
    ~WaylandDesktop();
    WaylandDesktop(const WaylandDesktop&) = delete;
    WaylandDesktop& operator=(const WaylandDesktop&) = delete;

    // Starts the session and points the environment at it. False with error() when a piece fails.
    bool start(const Options& options);
    bool start() { return start(Options()); }
    void stop();
    QString error() const { return error_; }
    // The session's runtime folder and the home its own programs use.
    QString runtime() const;
    QString home() const;
    // The session bus, on a connection of the rig's own.
    QDBusConnection bus() const;

    // The rig of the running test process (set by start()), or null.
    static WaylandDesktop* current();

    // Presses evdev key `code` (29 left Ctrl, 56 left Alt, 32 D, ...) or lets it go, through the rig's
    // RemoteDesktop session (opened on first use).
    bool key(int code, bool down);
    // Presses the keys in order and lets them go in reverse.
    bool press(const QList<int>& codes);
    // Drags with the left button from `from` to `to` (the desktop's coordinates) through the same session's
    // pointer. Its moves are relative (absolute ones need a shared screen): the pointer is first pushed
    // into the top-left corner, where it stops.
    bool drag(QPoint from, QPoint to);

    // Starts a program in the session (Wayland clients: GDK_BACKEND and QT_QPA_PLATFORM say so) and
    // returns its pid, or 0. It ends with the rig.
    qint64 launch(const QString& program, const QStringList& args);
    // The Qt 6 target program (tests/support/target) as a Wayland client, waited for until its box has
    // the focus. Null (with error()) when it did not come up.
    TargetApp* qtTarget();
    // A GTK 4 text editor as a Wayland client, waited for until its text view has the focus on the
    // accessibility bus; its pid, or 0 (with error()).
    qint64 gtkEditor();

    // The text of the focused text box of process `pid` as the accessibility bus reads it; none when the
    // process shows no focused text box.
    std::optional<QString> focusedText(qint64 pid);
    // Asks the compositor to make a window of process `pid` the active one (through its scripting).
    bool activate(qint64 pid);

    // The clipboard as another program sees it (wl-paste): the text, or none.
    std::optional<QString> clipboardText();
    // The MIME types the clipboard offers now.
    QStringList clipboardTypes();
    // Another program (wl-copy) takes the clipboard with `data` as `mime`; true once it offers it.
    bool setClipboardElsewhere(const QByteArray& data, const QString& mime = QStringLiteral("text/plain;charset=utf-8"));

    // The environment of the session's programs (their own home).
    QProcessEnvironment sessionEnvironment() const;

private:
    QProcess* spawn(const QString& program, const QStringList& args, const QProcessEnvironment& env,
                    const QString& logName);
    bool startBus(const Options& options);
    bool startCompositor();
    bool startPortals(const Options& options);
    bool startAccessibility();
    bool nameOwned(const QString& name);
    bool waitForName(const QString& name, QProcess* owner, int timeoutMs);
    bool openKeys();
    bool notify(const QString& method, const QVariantList& args);
    void endStragglers();

    QString error_;
    std::unique_ptr<QTemporaryDir> root_;
    QString busAddress_;
    QString keysSession_;
    std::vector<std::unique_ptr<QProcess>> processes_;
    std::unique_ptr<TargetApp> qtTarget_;
    std::unique_ptr<QProcess> clipboardOwner_;
};
