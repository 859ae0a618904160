/*
 * Turns keys and chords into XTest events and remembers them so they can be recognised when they
 * come back. send() and key() build a list of presses; post() checks it against the keyboard
 * layout, then records and sends each one. Two bounded queues share the record: claim() removes
 * entries from one, sent() copies the other. These calls hold mutex_, and ready() must succeed
 * under it before the display or keymap is used.
 */
#include "linux/x11/X11KeySender.h"

#include <atomic>

#include "core/Clock.h"
#include "core/Log.h"
#include "platform/Keys.h"

// X11 last: its macros (Bool, Status) break Qt headers included after it.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {
// Cap of each queue. The oldest entry is dropped first, so events nobody claims can't pile up.
constexpr size_t recordSize = 64;
constexpr double claimWindow = 5.0;  // seconds an event may take to reach the watcher
std::atomic<KeySender*> installed{nullptr};

// Modifier keys pressed for a chord's flags, in press order.
const std::pair<quint64, quint16> chordKeys[] = {
    {KeyFlag::Control, Keys::Control},
    {KeyFlag::Option, Keys::Option},
    {KeyFlag::Shift, Keys::Shift},
    {KeyFlag::Command, Keys::Command},
};
}  // namespace

KeySender& KeySender::shared() {
    KeySender* sender = installed.load();
    return sender ? *sender : X11KeySender::instance();
}

void KeySender::setShared(KeySender* sender) { installed.store(sender); }

X11KeySender& X11KeySender::instance() {
    // Never destroyed: at exit the X server may already be gone, and closing a dead connection ends
    // the process with an I/O error.
    static X11KeySender* sender = new X11KeySender;
    return *sender;
}

X11KeySender::~X11KeySender() {
    if (display_) XCloseDisplay(display_);
}

// The connection is tried once: after a failed open or a missing XTest, display_ stays null and
// later calls return false.
bool X11KeySender::ready() {
    if (!tried_) {
        tried_ = true;
        display_ = X11Display::open();
        int event = 0, error = 0, major = 0, minor = 0;
        if (!display_) {
            slog(QStringLiteral("keys: no X11 display, synthetic keys are off"));
        } else if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
            slog(QStringLiteral("keys: the X server has no XTest, synthetic keys are off"));
            XCloseDisplay(display_);
            display_ = nullptr;
        } else {
            keymap_.load(display_);
        }
    }
    if (!display_) return false;
    // A keymap change reaches every client as MappingNotify; read it before choosing keycodes.
    bool remapped = false;
    while (XPending(display_)) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            remapped = true;
        }
    }
    if (remapped) keymap_.load(display_);
    return true;
}

// Control+Shift+key becomes six events: Control down, Shift down, key down, key up, Shift up,
// Control up. Each one records the flags of the whole chord.
bool X11KeySender::send(quint16 keyCode, quint64 flags, quint64 tag) {
    std::lock_guard lock(mutex_);
    if (!ready()) return false;
    flags &= KeyFlag::Chord;
    std::vector<Press> presses;
    auto add = [&](quint16 code, bool down) {
        presses.push_back({keymap_.x11Code(code), SentKey{code, down, flags, tag, 0}});
    };
    for (const auto& [flag, code] : chordKeys)
        if (flags & flag) add(code, true);
    add(keyCode, true);
    add(keyCode, false);
    for (auto it = std::rbegin(chordKeys); it != std::rend(chordKeys); ++it)
        if (flags & it->first) add(it->second, false);
    return post(presses);
}

bool X11KeySender::key(quint16 keyCode, bool down, quint64 tag) {
    std::lock_guard lock(mutex_);
    if (!ready()) return false;
    return post({{keymap_.x11Code(keyCode), SentKey{keyCode, down, 0, tag, 0}}});
}

// All or nothing: a key without a keycode stops the batch before its first event, so no modifier
// is left pressed.
bool X11KeySender::post(const std::vector<Press>& presses) {
    for (const Press& press : presses) {
        if (press.x11Code == 0) {
            slog(QStringLiteral("keys: key %1 is not on this keyboard layout, nothing sent").arg(press.event.keyCode));
            return false;
        }
    }
    // The batch shares one time and entries are added in order, so expired ones are all at the
    // front.
    const double now = Clock::shared().monotonic();
    while (!unclaimed_.empty() && now - unclaimed_.front().event.at > claimWindow) unclaimed_.pop_front();
    for (Press press : presses) {
        press.event.at = now;
        // Recorded before it is sent, so the watcher always finds it.
        unclaimed_.push_back(press);
        if (unclaimed_.size() > recordSize) unclaimed_.pop_front();
        sent_.push_back(press.event);
        if (sent_.size() > recordSize) sent_.pop_front();
        XTestFakeKeyEvent(display_, press.x11Code, press.event.down ? True : False, CurrentTime);
    }
    // Sends the buffered requests and waits until the server has processed them; it says nothing
    // about the target program having reacted.
    XSync(display_, False);
    return true;
}

QList<SentKey> X11KeySender::sent() const {
    std::lock_guard lock(mutex_);
    return QList<SentKey>(sent_.begin(), sent_.end());
}

// A match is removed, so two equal presses need two claims, and a press never answers for a
// release.
std::optional<SentKey> X11KeySender::claim(int x11Code, bool down) {
    std::lock_guard lock(mutex_);
    const double now = Clock::shared().monotonic();
    for (auto it = unclaimed_.begin(); it != unclaimed_.end(); ++it) {
        if (now - it->event.at > claimWindow) continue;
        if (it->x11Code == x11Code && it->event.down == down) {
            SentKey event = it->event;
            unclaimed_.erase(it);
            return event;
        }
    }
    return std::nullopt;
}
