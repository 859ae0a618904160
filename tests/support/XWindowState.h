#pragma once
// What the window manager and the X server say of a window on the desktop rig: its EWMH states and
// desktop, the active window, its input hint and where it is on the root window. Header only: a test
// that includes it links X11.
#include <algorithm>
#include <vector>

// clang-format off
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// clang-format on

class XWindowState {
public:
    XWindowState() : display_(XOpenDisplay(nullptr)) {}
    ~XWindowState() {
        if (display_) XCloseDisplay(display_);
    }
    XWindowState(const XWindowState&) = delete;
    XWindowState& operator=(const XWindowState&) = delete;

    Display* display() const { return display_; }
    Atom atom(const char* name) const { return XInternAtom(display_, name, False); }
    std::vector<unsigned long> property(Window w, const char* name, Atom type) const {
        std::vector<unsigned long> out;
        Atom actual;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display_, w, atom(name), 0, 64, False, type, &actual, &format, &count, &after, &data) ==
                Success &&
            data && format == 32) {
            auto* values = reinterpret_cast<unsigned long*>(data);
            out.assign(values, values + count);
        }
        if (data) XFree(data);
        return out;
    }
    bool hasState(Window w, const char* state) const {
        const auto states = property(w, "_NET_WM_STATE", XA_ATOM);
        return std::find(states.begin(), states.end(), atom(state)) != states.end();
    }
    // On every desktop: the sticky state, or (as some window managers say it) desktop "all".
    bool everywhere(Window w) const {
        const auto desktop = property(w, "_NET_WM_DESKTOP", XA_CARDINAL);
        return hasState(w, "_NET_WM_STATE_STICKY") || (!desktop.empty() && (desktop[0] & 0xFFFFFFFFul) == 0xFFFFFFFFul);
    }
    Window active() const {
        const auto v = property(DefaultRootWindow(display_), "_NET_ACTIVE_WINDOW", XA_WINDOW);
        return v.empty() ? 0 : Window(v[0]);
    }
    bool windowManagerRuns() const {
        return !property(DefaultRootWindow(display_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty();
    }
    // The window asks for no keyboard input (its WM hints say so).
    bool refusesInput(Window w) const {
        XWMHints* hints = XGetWMHints(display_, w);
        if (!hints) return false;
        const bool refuses = (hints->flags & InputHint) && !hints->input;
        XFree(hints);
        return refuses;
    }
    bool viewable(Window w) const {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display_, w, &attributes) && attributes.map_state == IsViewable;
    }
    // The window's top-left corner on the root window.
    void origin(Window w, int* x, int* y) const {
        Window child;
        XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, x, y, &child);
    }

private:
    Display* display_;
};
