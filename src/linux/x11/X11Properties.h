#pragma once
// Window properties as the window manager stores them.
#include <vector>

#include "linux/x11/X11Display.h"

namespace X11Properties {
// A property of 32-bit items (CARDINAL, WINDOW, ATOM, …), one unsigned long an item holding its unsigned
// 32-bit value; `window` and `type` are an X Window and Atom. Empty when the window lacks the property, it has
// another type or format, or the window is gone. At most `maxItems` items are read.
std::vector<unsigned long> longs(XDisplayPtr display, unsigned long window, const char* name, unsigned long type,
                                 long maxItems = 4096);
}  // namespace X11Properties
