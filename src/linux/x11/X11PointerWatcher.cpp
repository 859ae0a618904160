#include "linux/x11/X11PointerWatcher.h"

#include <QCoreApplication>

#include "core/Log.h"

// X11 last: its macros (Bool, Status) break Qt headers included after it.
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {
PointerWatch* installed = nullptr;
}

PointerWatch& PointerWatch::shared() { return installed ? *installed : X11PointerWatcher::instance(); }

void PointerWatch::setShared(PointerWatch* watch) { installed = watch; }

X11PointerWatcher& X11PointerWatcher::instance() {
    // Never destroyed: handles given out may outlive any owner; the connection goes with the process.
    static X11PointerWatcher* watcher = new X11PointerWatcher;
    return *watcher;
}

bool X11PointerWatcher::available() { return start(); }

bool X11PointerWatcher::start() {
    if (started_) return display_ != nullptr;
    started_ = true;
    if (!(display_ = X11Display::open())) return false;
    int event = 0, error = 0, major = 2, minor = 1;
    if (!XQueryExtension(display_, "XInputExtension", &xinput_, &event, &error) ||
        XIQueryVersion(display_, &major, &minor) != Success || (major == 2 && minor < 1)) {
        slog(QStringLiteral("pointer: the X server lacks XInput 2.1, so clicks elsewhere go unseen"));
        XCloseDisplay(display_);
        display_ = nullptr;
        return false;
    }
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawButtonPress);
    XISetMask(bits, XI_RawButtonRelease);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(display_, DefaultRootWindow(display_), &mask, 1);
    XFlush(display_);
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
    if (QCoreApplication* app = QCoreApplication::instance()) notifier_->moveToThread(app->thread());
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
    return true;
}

void X11PointerWatcher::drain() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != GenericEvent || event.xcookie.extension != xinput_) continue;
        if (!XGetEventData(display_, &event.xcookie)) continue;
        const int type = event.xcookie.evtype;
        if (type == XI_RawButtonPress || type == XI_RawButtonRelease) {
            const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
            PointerEvent report;
            report.button = raw->detail;
            report.down = type == XI_RawButtonPress;
            Window root = 0, child = 0;
            int rootX = 0, rootY = 0, x = 0, y = 0;
            unsigned int mask = 0;
            if (XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &rootX, &rootY, &x, &y, &mask))
                report.at = QPoint(rootX, rootY);
            const auto handlers = handlers_;
            for (const auto& weak : handlers)
                if (auto handler = weak.lock()) (*handler)(report);
        }
        XFreeEventData(display_, &event.xcookie);
    }
    std::erase_if(handlers_, [](const auto& weak) { return weak.expired(); });
}

PointerWatch::Handle X11PointerWatcher::watch(Handler handler) {
    auto shared = std::make_shared<Handler>(std::move(handler));
    start();
    handlers_.push_back(shared);
    return shared;
}
