#pragma once
// The X display the platform services share. None under Wayland or without DISPLAY.
#include <QString>

struct _XDisplay;
using XDisplayPtr = _XDisplay*;

namespace X11Display {
// A connection of our own (not Qt's), opened on first use, for the calling service; each call opens a
// new one so a watcher thread and the event loop never share a connection. Null when there is no X server.
XDisplayPtr open();
// True when an X11 display is reachable (DISPLAY set and a server answers).
bool available();
}  // namespace X11Display
