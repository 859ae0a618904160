#pragma once
// The X display the platform services share. None under Wayland or without DISPLAY.
#include <QString>
#include <functional>

struct _XDisplay;
using XDisplayPtr = _XDisplay*;

namespace X11Display {
// A connection of our own (not Qt's), opened on first use, for the calling service; each call opens a
// new one so a watcher thread and the event loop never share a connection. Null when there is no X server.
XDisplayPtr open();
// True when an X11 display is reachable (DISPLAY set and a server answers).
bool available();
// Runs `requests` on `display`, waits until the server has answered them and returns the first X error
// code they caused (0 for none). X errors outside such a trap are logged, never fatal.
int trapErrors(XDisplayPtr display, const std::function<void()>& requests);
}  // namespace X11Display
