#pragma once
// The system-wide talk-key watcher. It reports three things: the chord went down, the chord came up,
// and some other key was pressed; what a tap, a hold or a double tap means is the owner's business.
// Modifier-only chords follow the modifier keys' events; a chord with an ordinary key is swallowed so it
// types nothing in the application in front. A 0.1 s watchdog catches a release the events missed.
// Everything runs on the event loop.
#include <functional>
#include <memory>
#include <vector>

#include "core/Clock.h"
#include "input/TalkKey.h"
#include "platform/KeyWatch.h"

class Hotkey {
public:
    explicit Hotkey(KeyWatch& watch = KeyWatch::shared());
    ~Hotkey();
    Hotkey(const Hotkey&) = delete;
    Hotkey& operator=(const Hotkey&) = delete;

    const TalkKey& key() const { return key_; }
    // A different chord reinstalls at once; an equal one changes nothing.
    void setKey(const TalkKey& key);

    std::function<void()> onDown;
    std::function<void()> onUp;
    std::function<void(quint16)> onOtherKey;

    bool isDown() const { return isDown_; }
    // False where no key can be watched (no X display, a Wayland session): the key never goes down.
    bool heard() { return watch_.available(); }
    int misses() const { return misses_; }

    // Drops what was installed before and watches the current chord. Any number of calls.
    void install();

    // Asks `watch` for the desktop's shortcut of the talk key `key` (where the desktop keeps them), as
    // install() does; the launch asks it early so the pages know whether the desktop gave it a key.
    static KeyWatch::Handle bindTalk(KeyWatch& watch, const TalkKey& key);

    // Set while a recorder listens for a new chord: the chord then never goes down or up, and a
    // swallowed chord is given back to the applications so the recorder can hear it.
    static bool paused();
    static void setPaused(bool paused);

private:
    void event(const KeyEvent& event);
    void handle(const KeyEvent& event);  // modifier-chord rule
    void tapped(const KeyEvent& event);  // key-code chord rule
    void installTap();
    void set(bool down);
    void startWatchdog();
    void tick();
    bool reallyHeld();

    KeyWatch& watch_;
    TalkKey key_;
    std::vector<KeyWatch::Handle> monitors_;
    KeyWatch::Handle tap_;
    KeyWatch::Handle shortcut_;  // the desktop's shortcut for the chord, where the desktop keeps them
    Timer watchdog_;
    bool isDown_ = false;
    int misses_ = 0;
    std::shared_ptr<Hotkey*> self_;  // handlers hold it weakly and do nothing once the watcher is gone
};
