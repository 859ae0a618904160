#pragma once
// A stand-in for a call application on the desktop rig: a plain top-level window with the WM_CLASS the
// test names, made and mapped through Xlib on a connection of its own (Qt gives every window of a
// program the program's own class).
#include <QString>

struct _XDisplay;

class CallAppWindow {
public:
    CallAppWindow() = default;
    ~CallAppWindow();
    CallAppWindow(const CallAppWindow&) = delete;
    CallAppWindow& operator=(const CallAppWindow&) = delete;

    // Maps a window of class (`instance`, `klass`); false when there is no X server.
    bool open(const QString& instance, const QString& klass);
    void close();

private:
    _XDisplay* display_ = nullptr;
    unsigned long window_ = 0;
};
