#include "input/Hotkey.h"

#include <algorithm>

#include "core/Log.h"
#include "platform/Keys.h"

namespace {
const QString rightOption = QStringLiteral("rightOption");
const QString fn = QStringLiteral("fn");

bool pausedFlag = false;
std::vector<Hotkey*>& live() {
    static std::vector<Hotkey*> watchers;
    return watchers;
}
}  // namespace

Hotkey::Hotkey(KeyWatch& watch) : watch_(watch), self_(std::make_shared<Hotkey*>(this)) { live().push_back(this); }

Hotkey::~Hotkey() {
    std::erase(live(), this);
    watchdog_.cancel();
    self_.reset();
}

bool Hotkey::paused() { return pausedFlag; }

void Hotkey::setPaused(bool paused) {
    if (paused == pausedFlag) return;
    pausedFlag = paused;
    for (Hotkey* watcher : live()) {
        if (paused)
            watcher->tap_.reset();
        else if (!watcher->monitors_.empty())
            watcher->installTap();
    }
}

void Hotkey::setKey(const TalkKey& key) {
    if (key == key_) return;
    key_ = key;
    install();
}

void Hotkey::install() {
    monitors_.clear();
    // Without a display the watch reports nothing; the platform has said so once already.
    std::weak_ptr<Hotkey*> weak = self_;
    monitors_.push_back(watch_.watch([weak](const KeyEvent& e) {
        if (auto self = weak.lock()) (*self)->event(e);
    }));
    if (key_.raw() == fn)
        slog(QStringLiteral("talk key: Fn sends no key event on this system, so an Fn talk key never fires"));
    // Before the tap: where the desktop keeps the shortcuts, the chord is taken once it is bound there.
    shortcut_.reset();
    shortcut_ = bindTalk(watch_, key_);
    installTap();
}

KeyWatch::Handle Hotkey::bindTalk(KeyWatch& watch, const TalkKey& key) {
    if (key.raw() == fn) return nullptr;
    const bool right = key.raw() == rightOption;
    return watch.bindShortcut(QStringLiteral("talk"), QStringLiteral("Talk (hold to dictate)"),
                              right ? std::nullopt : key.keyCode(),
                              right ? KeyFlag::Option | KeyFlag::RightOption : key.mods());
}

void Hotkey::installTap() {
    tap_.reset();
    const auto code = key_.keyCode();
    if (!code || pausedFlag || !watch_.available()) return;
    tap_ = watch_.swallow(*code, key_.mods() & KeyFlag::Chord);
    if (!tap_) slog(QStringLiteral("talk key: couldn't watch keys (the chord can't be taken)"));
}

void Hotkey::event(const KeyEvent& e) {
    if (e.modifier()) {
        // Modifiers the program itself presses for a shortcut it sends are not the user's.
        if (!e.ours) handle(e);
        return;
    }
    tapped(e);
    // Other keys are reported even while paused; the chord's own key never is.
    const auto code = key_.keyCode();
    if (e.down && (!code || e.keyCode != *code) && onOtherKey) onOtherKey(e.keyCode);
}

void Hotkey::handle(const KeyEvent& e) {
    if (pausedFlag || key_.keyCode()) return;
    if (key_.raw() == rightOption) {
        if (e.keyCode != Keys::RightOption) return;
        set((e.flags & KeyFlag::RightOption) != 0);
    } else if (key_.raw() == fn) {
        if (e.keyCode != Keys::Function) return;
        set((e.flags & KeyFlag::Function) != 0);
    } else {
        const quint64 mods = key_.mods();
        // A setting that names no modifier would be "held" whenever nothing is: never down.
        if (mods == 0) return;
        set((e.flags & KeyFlag::Watched) == mods);
    }
}

void Hotkey::tapped(const KeyEvent& e) {
    const auto code = key_.keyCode();
    // Without the swallowed chord (it couldn't be taken) the chord cannot go down.
    if (pausedFlag || !code || e.keyCode != *code || !tap_) return;
    if (!e.down) {
        set(false);
        return;
    }
    // The key with other modifiers is not the chord; auto-repeat of a held chord reports nothing.
    if ((e.flags & KeyFlag::Watched) != key_.mods() && !isDown_) return;
    if (e.repeat || isDown_) return;
    set(true);
}

void Hotkey::set(bool down) {
    if (down && !isDown_) {
        isDown_ = true;
        if (onDown) onDown();
        startWatchdog();
    } else if (!down && isDown_) {
        isDown_ = false;
        watchdog_.cancel();
        watchdog_ = Timer();
        if (onUp) onUp();
    }
}

void Hotkey::startWatchdog() {
    watchdog_.cancel();
    misses_ = 0;
    std::weak_ptr<Hotkey*> weak = self_;
    watchdog_ = Clock::shared().every(0.1, [weak] {
        if (auto self = weak.lock()) (*self)->tick();
    });
}

void Hotkey::tick() {
    if (!isDown_) {
        watchdog_.cancel();
        return;
    }
    if (reallyHeld()) {
        misses_ = 0;
        return;
    }
    if (++misses_ > 1) {
        slog(QStringLiteral("talk key: release was missed (focus moved?), finishing"));
        set(false);
    }
}

bool Hotkey::reallyHeld() {
    const KeyboardState now = watch_.state();
    if (const auto code = key_.keyCode()) return now.keys.contains(*code);
    if (key_.raw() == rightOption) return (now.flags & KeyFlag::RightOption) != 0;
    if (key_.raw() == fn) return (now.flags & KeyFlag::Function) != 0;
    const quint64 mods = key_.mods();
    return mods != 0 && (now.flags & mods) == mods;
}
