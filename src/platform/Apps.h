#pragma once
// Running applications on the desktop: which one is in front, and bringing one forward. An application
// is known by its window: the process behind it, its id (the window's class) and a name to show.
#include <QString>
#include <QtGlobal>
#include <optional>

#include "platform/TerminalPaste.h"

struct RunningApp {
    qint64 pid = 0;      // 0 when the window does not say
    QString id;          // the window's class, as "org.gnome.Terminal" or "firefox"
    QString name;        // a name to show ("?" is the caller's word when empty)
    quint64 window = 0;  // the top-level window it was seen by
};

class Apps {
public:
    virtual ~Apps() = default;
    // The application whose window is active, or none.
    virtual std::optional<RunningApp> frontmost() = 0;
    // Whether `app`'s window (or, when that is gone, any window of its process) is the active one.
    virtual bool isActive(const RunningApp& app) = 0;
    // Asks the window manager to activate `app`'s window (or another window of its process); false when
    // it has none or the request could not be sent. Activation itself follows asynchronously.
    virtual bool activate(const RunningApp& app) = 0;
    // Whether `app`'s own window (`app.window`) is the active one, not merely another window of its process.
    virtual bool isFrontWindow(const RunningApp& app) = 0;
    // `app` as seen by the window of its process titled `title` (its own window first, when that has the
    // title); none when no window of the process has it.
    virtual std::optional<RunningApp> windowTitled(const RunningApp& app, const QString& title) = 0;
    // Whether `app` is a terminal emulator (Control+C there interrupts the running program).
    static bool isTerminal(const RunningApp& app);
    // The paste key `app` answers to when it is a terminal, else NotATerminal.
    static TerminalPaste terminalPaste(const RunningApp& app);

    // The service in use (EWMH on X11 unless a test installed another).
    static Apps& shared();
    // Installs `apps` (not owned); nullptr goes back to the X11 service.
    static void setShared(Apps* apps);
};
