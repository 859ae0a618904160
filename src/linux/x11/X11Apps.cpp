/*
 * Finds out which application is in front and brings one back to the front, by reading window
 * properties from the X server and sending the window manager a request. Methods that start a
 * query call ready() first, which opens the connection they share; the helpers activeWindow(),
 * windowOf() and title() rely on that having succeeded. A window can vanish between two requests,
 * so describing, reading titles and activating run under X11Display::trapErrors. An application is
 * recognised by its window first and by its process id second.
 */
#include "linux/x11/X11Apps.h"

#include "core/AppId.h"
#include "core/Log.h"
#include "linux/x11/X11Display.h"
#include "linux/x11/X11Properties.h"

// X11 last: its macros break Qt headers included after it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

// Not owned here; while it is null, shared() falls back to the X11 implementation.
Apps* installedApps = nullptr;

}  // namespace

bool Apps::isTerminal(const RunningApp& app) { return terminalPaste(app) != TerminalPaste::NotATerminal; }

// The id decides when it is recognised; the name is a second chance for an application whose id is
// not.
TerminalPaste Apps::terminalPaste(const RunningApp& app) {
    const TerminalPaste byId = AppId::terminalPaste(app.id);
    return byId != TerminalPaste::NotATerminal ? byId : AppId::terminalPaste(app.name);
}

Apps& Apps::shared() {
    if (installedApps) return *installedApps;
    // Never destroyed: at exit the X server may already be gone.
    static X11Apps* apps = new X11Apps;
    return *apps;
}

// Null brings the built-in instance back. The caller keeps ownership and must keep the object
// alive while it is installed.
void Apps::setShared(Apps* apps) { installedApps = apps; }

X11Apps::~X11Apps() {
    if (display_) XCloseDisplay(display_);
}

// Tries once and remembers the outcome, so a failed connection is logged a single time and not
// retried on later calls.
bool X11Apps::ready() {
    if (!tried_) {
        tried_ = true;
        display_ = X11Display::open();
        if (!display_) slog(QStringLiteral("apps: no X11 display, the application in front is unknown"));
    }
    return display_ != nullptr;
}

// Returns 0 when the property is missing or empty, and also when the window manager stores None in
// it.
quint64 X11Apps::activeWindow() {
    const auto active = X11Properties::longs(display_, DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    return active.empty() ? 0 : quint64(active.front());
}

std::optional<RunningApp> X11Apps::describe(quint64 window) {
    if (!ready() || window == 0) return std::nullopt;
    RunningApp app;
    app.window = window;
    // Without the trap, Xlib's default handler would end the program when the window is already
    // gone.
    const int error = X11Display::trapErrors(display_, [&] {
        const auto pid = X11Properties::longs(display_, Window(window), "_NET_WM_PID", XA_CARDINAL);
        if (!pid.empty()) app.pid = qint64(pid.front());
        // The server's answer fills in two strings allocated by Xlib, either of which may be null;
        // each is released with XFree. A window without a class keeps an empty id and name but is
        // still described.
        XClassHint hint{nullptr, nullptr};
        if (XGetClassHint(display_, Window(window), &hint)) {
            const QString instance = QString::fromLocal8Bit(hint.res_name ? hint.res_name : "");
            const QString klass = QString::fromLocal8Bit(hint.res_class ? hint.res_class : "");
            app.id = AppId::fromWmClass(instance, klass);
            app.name = app.id;
            if (hint.res_name) XFree(hint.res_name);
            if (hint.res_class) XFree(hint.res_class);
        }
    });
    if (error != 0) return std::nullopt;  // the window went away meanwhile
    return app;
}

std::optional<RunningApp> X11Apps::frontmost() {
    if (!ready()) return std::nullopt;
    return describe(activeWindow());
}

// The window itself is preferred; otherwise the first in the managed list with the same process id
// is taken.
quint64 X11Apps::windowOf(const RunningApp& app) {
    const auto managed = X11Properties::longs(display_, DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW);
    for (unsigned long window : managed)
        if (quint64(window) == app.window && app.window != 0) return app.window;
    if (app.pid <= 0) return 0;
    quint64 found = 0;
    X11Display::trapErrors(display_, [&] {
        for (unsigned long window : managed) {
            const auto pid = X11Properties::longs(display_, Window(window), "_NET_WM_PID", XA_CARDINAL);
            if (!pid.empty() && qint64(pid.front()) == app.pid) {
                found = quint64(window);
                // Leaves the lambda, not windowOf(): the search ends with the first match.
                return;
            }
        }
    });
    return found;
}

bool X11Apps::isActive(const RunningApp& app) {
    if (!ready()) return false;
    const quint64 active = activeWindow();
    if (active == 0) return false;
    if (active == app.window) return true;
    // An unknown process id must not be compared, or two windows that both lack one would pass for
    // the same application.
    if (app.pid <= 0) return false;
    const std::optional<RunningApp> front = describe(active);
    return front && front->pid == app.pid;
}

// Stricter than isActive(): another window of the same process does not count.
bool X11Apps::isFrontWindow(const RunningApp& app) {
    if (!ready() || app.window == 0) return false;
    return activeWindow() == app.window;
}

QString X11Apps::title(quint64 window) {
    QString out;
    X11Display::trapErrors(display_, [&] {
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
        const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
        // The length counts 32-bit units, so 4096 reads at most 16384 bytes of title.
        if (XGetWindowProperty(display_, Window(window), name, 0, 4096, False, utf8, &actualType, &format, &count,
                               &after, &data) == Success &&
            data && format == 8)
            out = QString::fromUtf8(reinterpret_cast<const char*>(data), int(count));
        // Freed outside the check above, since data may be returned even when its format is not 8.
        if (data) XFree(data);
        if (!out.isEmpty()) return;
        char* plain = nullptr;  // the older, Latin-1 title
        if (XFetchName(display_, Window(window), &plain) && plain) {
            out = QString::fromLatin1(plain);
            XFree(plain);
        }
    });
    return out;
}

std::optional<RunningApp> X11Apps::windowTitled(const RunningApp& app, const QString& wanted) {
    if (!ready()) return std::nullopt;
    const auto managed = X11Properties::longs(display_, DefaultRootWindow(display_), "_NET_CLIENT_LIST", XA_WINDOW);
    quint64 found = 0;
    for (unsigned long window : managed) {
        // The application's own window skips the process check, so it can match even without a
        // process id.
        if (app.window != quint64(window)) {
            if (app.pid <= 0) continue;
            const auto pid = X11Properties::longs(display_, Window(window), "_NET_WM_PID", XA_CARDINAL);
            if (pid.empty() || qint64(pid.front()) != app.pid) continue;
        }
        if (title(quint64(window)) != wanted) continue;
        // The own window wins even if another match came earlier in the list; among the others the
        // first is kept.
        if (quint64(window) == app.window) return app;
        if (found == 0) found = quint64(window);
    }
    if (found == 0) return std::nullopt;
    return describe(found);
}

// True means the request was sent without an X error. The window manager decides whether to follow
// it, so isActive() has to tell whether it worked.
bool X11Apps::activate(const RunningApp& app) {
    if (!ready()) return false;
    const quint64 window = windowOf(app);
    if (window == 0) return false;
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.serial = 0;
    event.xclient.send_event = True;
    event.xclient.display = display_;
    event.xclient.window = Window(window);
    event.xclient.message_type = XInternAtom(display_, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // from a pager: the user asked for it, so no focus-stealing guard applies
    event.xclient.data.l[1] = CurrentTime;
    event.xclient.data.l[2] = 0;
    return X11Display::trapErrors(display_, [&] {
               // Sent to the root window with the substructure masks, because that is where a
               // window manager listens for such requests.
               XSendEvent(display_, DefaultRootWindow(display_), False,
                          SubstructureRedirectMask | SubstructureNotifyMask, &event);
           }) == 0;
}
