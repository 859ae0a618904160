#include "linux/x11/X11ScreenWindows.h"

#include <algorithm>
#include <vector>

#include "linux/x11/X11Display.h"
#include "linux/x11/X11Properties.h"

// X11 last: its macros break Qt headers included after it.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

ScreenWindows* installed = nullptr;

using X11Properties::longs;

bool has(const std::vector<unsigned long>& values, Atom atom) {
    return std::find(values.begin(), values.end(), atom) != values.end();
}

}  // namespace

ScreenWindows& ScreenWindows::shared() {
    if (installed) return *installed;
    static X11ScreenWindows* windows = new X11ScreenWindows;  // never destroyed: the server may be gone at exit
    return *windows;
}

void ScreenWindows::setShared(ScreenWindows* windows) { installed = windows; }

X11ScreenWindows::~X11ScreenWindows() {
    if (display_) XCloseDisplay(display_);
}

bool X11ScreenWindows::ready() {
    if (!tried_) {
        tried_ = true;
        display_ = X11Display::open();
    }
    return display_ != nullptr;
}

std::optional<long> X11ScreenWindows::currentDesktop() {
    if (!ready()) return std::nullopt;
    const auto value = longs(display_, DefaultRootWindow(display_), "_NET_CURRENT_DESKTOP", XA_CARDINAL);
    if (value.empty()) return std::nullopt;
    return long(value.front());
}

std::optional<QList<ScreenWindow>> X11ScreenWindows::windows() {
    if (!ready()) return std::nullopt;
    const Window root = DefaultRootWindow(display_);
    auto stacking = longs(display_, root, "_NET_CLIENT_LIST_STACKING", XA_WINDOW);
    if (stacking.empty()) stacking = longs(display_, root, "_NET_CLIENT_LIST", XA_WINDOW);
    if (stacking.empty()) return std::nullopt;
    const Atom normal = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_NORMAL", False);
    const Atom dialog = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DIALOG", False);
    const Atom hiddenState = XInternAtom(display_, "_NET_WM_STATE_HIDDEN", False);
    QList<ScreenWindow> out;
    for (auto it = stacking.rbegin(); it != stacking.rend(); ++it) {
        const Window window = Window(*it);
        ScreenWindow entry;
        bool gone = false;
        const int error = X11Display::trapErrors(display_, [&] {
            XWindowAttributes attributes{};
            if (!XGetWindowAttributes(display_, window, &attributes)) {
                gone = true;
                return;
            }
            int x = 0, y = 0;
            Window child = 0;
            XTranslateCoordinates(display_, window, root, 0, 0, &x, &y, &child);
            QRect frame(x, y, attributes.width, attributes.height);
            const auto extents = longs(display_, window, "_NET_FRAME_EXTENTS", XA_CARDINAL);
            if (extents.size() == 4) frame.adjust(-int(extents[0]), -int(extents[2]), int(extents[1]), int(extents[3]));
            entry.frame = frame;
            const auto types = longs(display_, window, "_NET_WM_WINDOW_TYPE", XA_ATOM);
            // No type: a normal window, or a dialog when it is transient for another.
            entry.ordinary = types.empty() || has(types, normal) || has(types, dialog);
            entry.hidden = has(longs(display_, window, "_NET_WM_STATE", XA_ATOM), hiddenState) ||
                           attributes.map_state != IsViewable;
            const auto desktop = longs(display_, window, "_NET_WM_DESKTOP", XA_CARDINAL);
            if (!desktop.empty()) entry.desktop = desktop.front() == 0xFFFFFFFFul ? -1 : long(desktop.front());
            const auto pid = longs(display_, window, "_NET_WM_PID", XA_CARDINAL);
            if (!pid.empty()) entry.pid = qint64(pid.front());
        });
        if (error == 0 && !gone) out.append(entry);  // a window closed meanwhile is left out
    }
    return out;
}
