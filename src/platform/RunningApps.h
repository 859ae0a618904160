#pragma once
// The applications with a window on the desktop, as the window manager lists them (oldest first): for
// each top-level window the two parts of its class and the name of the process behind it, so a table of
// known programs can match whichever of them the program is known by.
#include <QList>
#include <QString>
#include <QtGlobal>

struct AppWindow {
    QString instance;  // WM_CLASS's first part ("zoom", "crx_…" for a browser's installed web app)
    QString klass;     // WM_CLASS's second part ("zoom", "Google-chrome")
    QString process;   // the process's own name ("zoom", "CiscoCollabHost"); empty when unknown
    qint64 pid = 0;    // 0 when the window does not say
};

class RunningApps {
public:
    virtual ~RunningApps() = default;
    // One row per managed window, in the window manager's order; empty when the list cannot be read.
    virtual QList<AppWindow> windows() = 0;

    // The service in use (EWMH on X11 unless a test installed another).
    static RunningApps& shared();
    // Installs `apps` (not owned); nullptr goes back to the X11 service.
    static void setShared(RunningApps* apps);
};
