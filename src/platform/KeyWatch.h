#pragma once
// Watching the keyboard in every application: each key press and release anywhere on the desktop,
// the keyboard's state right now, and swallowing a chord so the application in front never sees it.
// The X11 implementation watches on a thread of its own and reports on the event loop.
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/Keys.h"

struct KeyEvent {
    quint16 keyCode = 0;  // program key space (Keys.h); Keys::Unknown for a key outside the table
    bool down = false;
    bool repeat = false;  // a press of a key already held (auto-repeat)
    quint64 flags = 0;    // modifiers held with it (KeyFlag, with the right-Option device bit); for a
                          // modifier key, the state after its own change
    QString text;         // what the key types without modifiers (empty for none)
    bool ours = false;    // sent by this program's KeySender (keys of other programs are the user's)
    quint64 tag = 0;      // the tag the sender gave it (ours only)

    // A modifier key: its events are flag changes.
    bool modifier() const { return Keys::isModifier(keyCode); }
};

// What is held right now, read from the keyboard itself rather than the event stream.
struct KeyboardState {
    quint64 flags = 0;   // KeyFlag bits of the modifier keys down, with the right-Option device bit
    QSet<quint16> keys;  // every key down that the key table knows
};

class KeyWatch {
public:
    using Handler = std::function<void(const KeyEvent&)>;
    // Keeps a watch or a swallowed chord alive; dropping it ends it.
    using Handle = std::shared_ptr<void>;

    virtual ~KeyWatch() = default;
    // False when there is nothing to watch (no X11 display; Wayland without a shortcut portal): then
    // handlers are never called.
    virtual bool available() = 0;
    // Calls `handler` on the event loop for every key event, in order, until the handle is dropped.
    virtual Handle watch(Handler handler) = 0;
    // Calls `handler` on the event loop with the button (1 left, 2 middle, 3 right) of every mouse-button
    // press anywhere on the desktop, until the handle is dropped. Wheel steps are not presses.
    virtual Handle watchClicks(std::function<void(int button)> handler) = 0;
    virtual KeyboardState state() = 0;
    // Takes every press and release of `keyCode` while exactly the modifiers `flags` (KeyFlag::Shift,
    // Control, Option, Command) are held, whatever the lock keys, so they reach no application; the
    // events are still reported to watchers. Null, with a log line, when that cannot be done (another
    // program holds the chord, or the layout has no such key or modifier).
    virtual Handle swallow(quint16 keyCode, quint64 flags) = 0;
    // Where the desktop, not this program, decides which keys are shortcuts (a Wayland session, through
    // its shortcut portal): asks it for the shortcut `id`, shown to the user as `description`, on the
    // chord `keyCode` with the modifiers `flags` (a chord of modifiers alone is asked for with no key, for
    // the user to bind in the desktop's settings). While the handle lives, the shortcut's presses and
    // releases reach every watcher as the chord's own events. Null where keys are watched directly
    // (X11), which needs no such thing.
    virtual Handle bindShortcut(const QString& id, const QString& description, std::optional<quint16> keyCode,
                                quint64 flags) {
        Q_UNUSED(id);
        Q_UNUSED(description);
        Q_UNUSED(keyCode);
        Q_UNUSED(flags);
        return nullptr;
    }

    // The program's watcher (the X display's); tests install a double.
    static KeyWatch& shared();
    // Installs `watch` (not owned) as the shared one; nullptr goes back to the X11 watcher.
    static void setShared(KeyWatch* watch);
};
