#include "input/ui/PanelWindow.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QPainter>
#include <QRegion>

#include "platform/x11/X11Display.h"

// Xlib last: its macros (None, Bool, Status ...) clash with Qt's names.
// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
// clang-format on

namespace {
bool onX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

// Asks the window manager (EWMH) to keep the window on every desktop and above the others.
void markStickyAbove(QWidget* panel) {
    if (!onX11()) return;
    XDisplayPtr display = X11Display::open();
    if (!display) return;
    const Window window = Window(panel->winId());
    const Window root = DefaultRootWindow(display);
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom sticky = XInternAtom(display, "_NET_WM_STATE_STICKY", False);
    const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    const Atom desktop = XInternAtom(display, "_NET_WM_DESKTOP", False);
    auto send = [&](Atom type, long a, long b, long c) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = type;
        event.xclient.format = 32;
        event.xclient.data.l[0] = a;
        event.xclient.data.l[1] = b;
        event.xclient.data.l[2] = c;
        event.xclient.data.l[3] = 1;  // from a normal application
        XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    };
    send(state, 1 /* add */, long(sticky), long(above));
    send(desktop, long(0xFFFFFFFF), 1, 0);
    XFlush(display);
    XCloseDisplay(display);
}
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
    const bool first = !panel->isVisible();
    panel->show();
    panel->raise();
    if (first) markStickyAbove(panel);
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
