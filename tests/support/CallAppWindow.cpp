/*
 * Puts a bare X11 window with a chosen class on the screen and takes it down again, owning both
 * the window and its display connection.
 */
#include "support/CallAppWindow.h"

// X11 last: its macros break Qt headers included after it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

CallAppWindow::~CallAppWindow() { close(); }

bool CallAppWindow::open(const QString& instance, const QString& klass) {
    close();
    display_ = XOpenDisplay(nullptr);
    if (!display_) return false;
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 40, 40, 320, 200, 0, 0, 0xffffff);
    QByteArray name = instance.toLocal8Bit(), cls = klass.toLocal8Bit();
    XClassHint hint{name.data(), cls.data()};
    // The class is set before the window is mapped, so whoever sees it appear can already read it.
    XSetClassHint(display_, window_, &hint);
    XStoreName(display_, window_, "Call");
    XMapWindow(display_, window_);
    XSync(display_, False);
    return true;
}

void CallAppWindow::close() {
    if (!display_) return;
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
    display_ = nullptr;
    window_ = 0;
}
