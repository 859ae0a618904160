#include "linux/x11/X11RunningApps.h"

#include <QFile>

#include "core/Log.h"
#include "linux/x11/X11Display.h"
#include "linux/x11/X11Properties.h"

// X11 last: its macros break Qt headers included after it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

RunningApps* installedApps = nullptr;
}  // namespace

RunningApps& RunningApps::shared() {
    if (installedApps) return *installedApps;
    // Never destroyed: at exit the X server may already be gone.
    static X11RunningApps* apps = new X11RunningApps;
    return *apps;
}

void RunningApps::setShared(RunningApps* apps) { installedApps = apps; }

X11RunningApps::~X11RunningApps() {
    if (display_) XCloseDisplay(display_);
}

bool X11RunningApps::ready() {
    if (!tried_) {
        tried_ = true;
        display_ = X11Display::open();
        if (!display_) slog(QStringLiteral("running apps: no X11 display, no call application is seen"));
    }
    return display_ != nullptr;
}

QString X11RunningApps::processName(qint64 pid) {
    if (pid <= 0) return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(comm.readAll()).trimmed();
}

QList<AppWindow> X11RunningApps::windows() {
    QList<AppWindow> out;
    if (!ready()) return out;
    const auto managed = X11Properties::longs(display_, DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW);
    for (unsigned long window : managed) {
        AppWindow row;
        // A window may go away between the list and its properties: it is left out then.
        const int error = X11Display::trapErrors(display_, [&] {
            const auto pid = X11Properties::longs(display_, Window(window), "_NET_WM_PID", XA_CARDINAL);
            if (!pid.empty()) row.pid = qint64(pid.front());
            XClassHint hint{nullptr, nullptr};
            if (XGetClassHint(display_, Window(window), &hint)) {
                row.instance = QString::fromLocal8Bit(hint.res_name ? hint.res_name : "");
                row.klass = QString::fromLocal8Bit(hint.res_class ? hint.res_class : "");
                if (hint.res_name) XFree(hint.res_name);
                if (hint.res_class) XFree(hint.res_class);
            }
        });
        if (error != 0) continue;
        row.process = processName(row.pid);
        out << row;
    }
    return out;
}
