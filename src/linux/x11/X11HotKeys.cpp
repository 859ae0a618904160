#include "linux/x11/X11HotKeys.h"

#include <QCoreApplication>
#include <algorithm>

#include "core/Log.h"
#include "platform/Keys.h"

// X11 last: its macros (Bool, Status) break Qt headers included after it.
#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {
HotKeys* installed = nullptr;
}

HotKeys& HotKeys::shared() { return installed ? *installed : X11HotKeys::instance(); }

void HotKeys::setShared(HotKeys* keys) { installed = keys; }

X11HotKeys& X11HotKeys::instance() {
    // Never destroyed: handles given out may outlive any owner; the connection goes with the process.
    static X11HotKeys* keys = new X11HotKeys;
    return *keys;
}

bool X11HotKeys::start() {
    if (started_) return display_ != nullptr;
    started_ = true;
    if (!(display_ = X11Display::open())) {
        slog(QStringLiteral("shortcut: no X11 display, so tool shortcuts are off"));
        return false;
    }
    // A held key then repeats as presses alone, without a release between them.
    int supported = 0;
    XkbSetDetectableAutoRepeat(display_, True, &supported);
    keymap_.load(display_);
    notifier_ = std::make_unique<QSocketNotifier>(ConnectionNumber(display_), QSocketNotifier::Read);
    if (QCoreApplication* app = QCoreApplication::instance()) notifier_->moveToThread(app->thread());
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { drain(); });
    return true;
}

void X11HotKeys::drain() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            keymap_.load(display_);
            continue;
        }
        if (event.type == KeyRelease) {
            down_.erase(int(event.xkey.keycode));
            continue;
        }
        if (event.type != KeyPress || event.xkey.send_event) continue;
        const int code = int(event.xkey.keycode);
        if (!down_.insert(code).second) continue;  // auto-repeat of a key already down
        // The eight modifier bits without the lock keys (button bits say nothing about the combination).
        const unsigned int state = event.xkey.state & 0xFFu & ~(unsigned(LockMask) | keymap_.numLockMask());
        for (const auto& weak : std::vector(entries_)) {
            auto entry = weak.lock();
            if (!entry || entry->code != code || entry->mods != state) continue;
            // A copy: the action may unregister this very key.
            auto pressed = entry->pressed;
            QMetaObject::invokeMethod(
                notifier_.get(), [pressed] { pressed(); }, Qt::QueuedConnection);
        }
    }
    std::erase_if(entries_, [](const auto& weak) { return weak.expired(); });
}

HotKeys::Grab X11HotKeys::grab(quint16 keyCode, quint64 flags, std::function<void()> pressed) {
    Grab result;
    if (!start()) {
        result.status = BadImplementation;
        return result;
    }
    auto entry = std::make_shared<Entry>();
    entry->pressed = std::move(pressed);
    entry->code = keymap_.x11Code(keyCode);
    if (entry->code == 0) {
        result.status = BadValue;
        return result;
    }
    for (quint64 flag : {KeyFlag::Shift, KeyFlag::Control, KeyFlag::Option, KeyFlag::Command}) {
        if (!(flags & flag)) continue;
        const unsigned int mask = keymap_.mask(flag);
        if (mask == 0) {
            result.status = BadValue;
            return result;
        }
        entry->mods |= mask;
    }
    const unsigned int numLock = keymap_.numLockMask();
    for (unsigned int variant : {0u, unsigned(LockMask), numLock, unsigned(LockMask) | numLock})
        if (std::find(entry->masks.begin(), entry->masks.end(), entry->mods | variant) == entry->masks.end())
            entry->masks.push_back(entry->mods | variant);
    const Window root = DefaultRootWindow(display_);
    const int error = X11Display::trapErrors(display_, [&] {
        for (unsigned int mask : entry->masks)
            XGrabKey(display_, entry->code, mask, root, False, GrabModeAsync, GrabModeAsync);
    });
    if (error != 0) {
        // Some variants may have been granted before the refusal: give them all back.
        for (unsigned int mask : entry->masks) XUngrabKey(display_, entry->code, mask, root);
        XFlush(display_);
        result.status = error;
        drain();
        return result;
    }
    entries_.push_back(entry);
    result.handle = std::shared_ptr<void>(new char(0), [this, entry](char* token) {
        delete token;
        release(entry);
    });
    // The trap's round trip may have queued events the notifier will not announce again.
    drain();
    return result;
}

void X11HotKeys::release(const std::shared_ptr<Entry>& entry) {
    entry->pressed = [] {};
    std::erase_if(entries_, [&](const auto& weak) { return weak.expired() || weak.lock() == entry; });
    if (!display_) return;
    // Another entry may still want the same combination (a tool registered twice): keep its grab.
    for (const auto& weak : entries_)
        if (auto other = weak.lock(); other && other->code == entry->code && other->mods == entry->mods) return;
    const Window root = DefaultRootWindow(display_);
    for (unsigned int mask : entry->masks) XUngrabKey(display_, entry->code, mask, root);
    XFlush(display_);
}
