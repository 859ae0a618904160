#include "platform/x11/X11Display.h"

#include <X11/Xlib.h>

namespace X11Display {

XDisplayPtr open() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return nullptr;
    static const bool threads = XInitThreads() != 0;
    (void)threads;
    return XOpenDisplay(nullptr);
}

bool available() {
    XDisplayPtr display = open();
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

}  // namespace X11Display
