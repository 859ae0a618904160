#include "input/ui/PanelWindow.h"

#include <QBitmap>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QRegion>
#include <QWindow>
#include <vector>

#include "core/Log.h"
#include "core/Session.h"
#include "linux/x11/X11Display.h"

// Xlib last: its macros (None, Bool, Status ...) clash with Qt's names.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shapeconst.h>
#undef Expose  // the X event's name hides Qt's QEvent::Expose
// clang-format on

namespace {
bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Asks the window manager (EWMH) to keep the window on every desktop, and above the others with `above`.
// Set on the window before it is mapped, as a window manager reads a new window's state then (and Qt adds
// its own states to what it finds).
void markSticky(QWidget* panel, bool above) {
    if (!onX11()) return;
    XDisplayPtr display = X11Display::open();
    if (!display) return;
    const Window window = Window(panel->winId());
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom desktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
    unsigned long states[] = {
        XInternAtom(display, "_NET_WM_STATE_STICKY", False), XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False),
        XInternAtom(display, "_NET_WM_STATE_SKIP_PAGER", False), XInternAtom(display, "_NET_WM_STATE_ABOVE", False)};
    XChangeProperty(display, window, state, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states), above ? 4 : 3);
    const unsigned long all = 0xFFFFFFFF;
    XChangeProperty(display, window, desktop, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&all), 1);
    XSync(display, False);  // before Qt maps the window on its own connection
    XCloseDisplay(display);
}

// The same asked of a mapped window, as the standard's client messages: covers a window manager that
// had not yet finished with an earlier unmap when the properties above were written.
void askSticky(QWidget* panel, bool above) {
    XDisplayPtr display = X11Display::open();
    if (!display) return;
    const Window window = Window(panel->winId());
    auto send = [&](const char* type, long a, long b, long c) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, type, False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = a;
        event.xclient.data.l[1] = b;
        event.xclient.data.l[2] = c;
        event.xclient.data.l[3] = 1;  // from a normal application
        XSendEvent(display, DefaultRootWindow(display), False, SubstructureRedirectMask | SubstructureNotifyMask,
                   &event);
    };
    send("_NET_WM_STATE", 1 /* add */, long(XInternAtom(display, "_NET_WM_STATE_STICKY", False)),
         above ? long(XInternAtom(display, "_NET_WM_STATE_ABOVE", False)) : 0L);
    send("_NET_WM_DESKTOP", long(0xFFFFFFFF), 1, 0);
    XFlush(display);
    XCloseDisplay(display);
}

// A window manager puts a frame around even a frameless window, and the frame catches the clicks that
// the panel's own empty input shape lets through: give the frames between the panel and the root an
// empty input shape as well, so clicks reach the window below.
void passClicksThroughFrame(QWidget* panel) {
    XDisplayPtr display = X11Display::open();
    if (!display) return;
    Window window = Window(panel->winId());
    const XserverRegion empty = XFixesCreateRegion(display, nullptr, 0);
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &root, &parent, &children, &count)) break;
        if (children) XFree(children);
        if (!parent || parent == root) break;
        XFixesSetWindowShapeRegion(display, parent, ShapeInput, 0, 0, empty);
        window = parent;
    }
    XFixesDestroyRegion(display, empty);
    XFlush(display);
    XCloseDisplay(display);
}

// Waits for the panel's next exposure (it is mapped then) and asks once.
class AskWhenMapped final : public QObject {
public:
    AskWhenMapped(QWidget* panel, bool above) : QObject(panel), panel_(panel), above_(above) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Expose && panel_->windowHandle() && panel_->windowHandle()->isExposed()) {
            askSticky(panel_, above_);
            if (panel_->windowFlags() & Qt::WindowTransparentForInput) passClicksThroughFrame(panel_);
            deleteLater();
        }
        return false;
    }

private:
    QWidget* panel_;
    bool above_;
};
}  // namespace

namespace PanelWindow {

void prepare(QWidget* panel) {
    panel->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus |
                          Qt::WindowTransparentForInput | Qt::NoDropShadowWindowHint);
    panel->setAttribute(Qt::WA_ShowWithoutActivating);
    panel->setAttribute(Qt::WA_TransparentForMouseEvents);
    panel->setFocusPolicy(Qt::NoFocus);
    if (compositing()) {
        panel->setAttribute(Qt::WA_TranslucentBackground);
        panel->setAutoFillBackground(false);
    }
}

void present(QWidget* panel) {
    // A Wayland compositor gives every new window the keyboard's focus, whatever the window asks: a
    // panel shown there would take the keys (the paste) from the program being dictated into.
    if (Session::wayland()) {
        static const bool said = [] {
            slog(QStringLiteral("panels: this Wayland desktop would give every new window the keys, so Parlune's "
                                "floating panels stay hidden; the main window and the tray show what it does"));
            return true;
        }();
        (void)said;
        return;
    }
    onEveryDesktop(panel, true);
    panel->show();
    panel->raise();
}

void onEveryDesktop(QWidget* window, bool above) {
    // A window manager drops the state of a window it no longer shows: give it again at every map.
    if (window->isVisible() || !onX11()) return;
    markSticky(window, above);
    if (QWindow* handle = window->windowHandle()) handle->installEventFilter(new AskWhenMapped(window, above));
}

bool compositing() {
    if (!onX11()) return false;
    static const bool running = [] {
        XDisplayPtr display = X11Display::open();
        if (!display) return false;
        const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
        const bool owned = XGetSelectionOwner(display, XInternAtom(display, name.constData(), False)) != None;
        XCloseDisplay(display);
        return owned;
    }();
    return running;
}

bool fullScreenInFront() {
    if (!onX11()) return false;
    XDisplayPtr display = X11Display::open();
    if (!display) return false;
    // Reads one property of 32-bit items; empty when missing.
    auto items = [&](Window w, const char* name, Atom type) {
        std::vector<unsigned long> out;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, w, XInternAtom(display, name, False), 0, 64, False, type, &actual, &format,
                               &count, &after, &data) == Success &&
            data && format == 32) {
            const auto* values = reinterpret_cast<const unsigned long*>(data);
            out.assign(values, values + count);
        }
        if (data) XFree(data);
        return out;
    };
    bool full = false;
    const std::vector<unsigned long> active = items(DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
    if (!active.empty() && active[0]) {
        const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
        std::vector<unsigned long> states;
        // The active window may be gone by now: its error is trapped, not fatal.
        X11Display::trapErrors(display, [&] { states = items(Window(active[0]), "_NET_WM_STATE", XA_ATOM); });
        for (const unsigned long state : states) full = full || state == fullscreen;
    }
    XCloseDisplay(display);
    return full;
}

void shape(QWidget* panel, const QPainterPath& path) {
    if (compositing()) return;
    QBitmap mask(panel->size());
    mask.fill(Qt::color0);
    QPainter p(&mask);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillPath(path, Qt::color1);
    p.end();
    panel->setMask(mask);
}

}  // namespace PanelWindow
