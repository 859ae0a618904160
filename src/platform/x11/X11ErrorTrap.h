#pragma once
// Xlib's default error handler ends the process, and a window may vanish between two requests about it.
// The services of this folder install this trap once: errors are counted instead, and a caller that
// wants to know syncs and compares the count.
struct _XDisplay;

namespace X11ErrorTrap {
// Installs the forgiving handler (once per process).
void install();
// Waits for every request on `display` so far and returns the number of errors reported in all.
unsigned long sync(_XDisplay* display);
}  // namespace X11ErrorTrap
