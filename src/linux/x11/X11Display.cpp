#include "linux/x11/X11Display.h"

#include <map>
#include <mutex>

#include "core/Log.h"

// X11 last: its macros (Bool, Status) break Qt headers included after it.
#include <X11/Xlib.h>

namespace {

std::mutex trapMutex;
std::map<Display*, int> traps;  // displays inside trapErrors, with the first error seen (0 for none)

int onError(Display* display, XErrorEvent* error) {
    {
        std::lock_guard lock(trapMutex);
        auto it = traps.find(display);
        if (it != traps.end()) {
            if (it->second == 0) it->second = error->error_code;
            return 0;
        }
    }
    // The default handler ends the program; one failed request must not take dictation down with it.
    slog(QStringLiteral("x11: error %1 on request %2.%3")
             .arg(int(error->error_code))
             .arg(int(error->request_code))
             .arg(int(error->minor_code)));
    return 0;
}

}  // namespace

namespace X11Display {

XDisplayPtr open() {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) return nullptr;
    static const bool threads = [] {
        const bool ok = XInitThreads() != 0;
        XSetErrorHandler(onError);
        return ok;
    }();
    (void)threads;
    return XOpenDisplay(nullptr);
}

bool available() {
    XDisplayPtr display = open();
    if (!display) return false;
    XCloseDisplay(display);
    return true;
}

int trapErrors(XDisplayPtr display, const std::function<void()>& requests) {
    {
        std::lock_guard lock(trapMutex);
        traps[display] = 0;
    }
    // Qt's X connection installs a handler of its own; put ours back so the trap sees the error.
    XSetErrorHandler(onError);
    requests();
    XSync(display, False);
    std::lock_guard lock(trapMutex);
    const int code = traps[display];
    traps.erase(display);
    return code;
}

}  // namespace X11Display
