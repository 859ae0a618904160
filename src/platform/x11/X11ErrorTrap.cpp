#include "platform/x11/X11ErrorTrap.h"

#include <atomic>
#include <mutex>

#include <X11/Xlib.h>

namespace {
std::atomic<unsigned long> errors{0};

int countError(Display*, XErrorEvent*) {
    ++errors;
    return 0;
}
}  // namespace

namespace X11ErrorTrap {

void install() {
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(countError); });
}

unsigned long sync(Display* display) {
    if (display) XSync(display, False);
    return errors.load();
}

}  // namespace X11ErrorTrap
