#include "linux/x11/X11Properties.h"

// X11 last: its macros break Qt headers included after it.
#include <X11/Xlib.h>

namespace X11Properties {

std::vector<unsigned long> longs(XDisplayPtr display, unsigned long window, const char* name, unsigned long type,
                                 long maxItems) {
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> values;
    if (XGetWindowProperty(display, Window(window), XInternAtom(display, name, False), 0, maxItems, False, Atom(type),
                           &actualType, &format, &count, &after, &data) == Success &&
        data && format == 32) {
        // Xlib hands 32-bit items over as longs, sign-extended on 64-bit machines: 0xFFFFFFFF ("every
        // desktop") would otherwise not compare equal to itself.
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values.reserve(count);
        for (unsigned long i = 0; i < count; ++i) values.push_back(items[i] & 0xFFFFFFFFul);
    }
    if (data) XFree(data);
    return values;
}

}  // namespace X11Properties
