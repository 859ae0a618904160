#pragma once
// Synthetic keys: presses a chord in the application in front, as if typed. Every event sent is kept in a
// record so that the key watcher (KeyWatch.h) can tell the program's own events from the user's; keys
// that other programs synthesise (test drivers included) still count as the user's.
#include <QList>
#include <QtGlobal>

struct SentKey {
    quint16 keyCode = 0;  // program key space (Keys.h)
    bool down = false;
    quint64 flags = 0;  // the chord's modifier flags (KeyFlag), also on the modifier keys' own events
    quint64 tag = 0;    // the caller's tag; 0 for none
    double at = 0;      // Clock::monotonic() when it was sent
};

class KeySender {
public:
    virtual ~KeySender() = default;

    // Presses the modifier keys of `flags` (KeyFlag::Shift, Control, Option, Command: left-hand keys;
    // Option is Alt, Command is Super), then `keyCode`, then releases them in reverse order. `tag` travels
    // with the events to the watcher (0 for none). False, with a log line, when there is no display or the
    // live keymap has no key for one of them; nothing is sent then.
    virtual bool send(quint16 keyCode, quint64 flags = 0, quint64 tag = 0) = 0;
    // One press or release of one key, for callers that hold a key across several sends.
    virtual bool key(quint16 keyCode, bool down, quint64 tag = 0) = 0;
    // The most recent events sent, oldest first (a bounded record; tests and diagnostics).
    virtual QList<SentKey> sent() const = 0;

    // The program's sender (XTest on the X display); tests may install a double.
    static KeySender& shared();
    // Installs `sender` (not owned) as the shared one; nullptr goes back to the X11 sender.
    static void setShared(KeySender* sender);
};
