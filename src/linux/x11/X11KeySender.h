#pragma once
// The synthetic key sender on X11 (XTest), on a connection of its own. Keeps the events it sent until
// the key watcher claims them, so a watcher can tell our events from keys other programs synthesise
// (both come from the server's XTEST device).
#include <QList>
#include <deque>
#include <mutex>
#include <optional>

#include "platform/KeySender.h"
#include "linux/x11/X11Keymap.h"

class X11KeySender final : public KeySender {
public:
    X11KeySender() = default;
    ~X11KeySender() override;

    bool send(quint16 keyCode, quint64 flags = 0, quint64 tag = 0) override;
    bool key(quint16 keyCode, bool down, quint64 tag = 0) override;
    QList<SentKey> sent() const override;

    // For the watcher: the oldest event we sent on X keycode `x11Code` in that direction and not yet
    // claimed (events older than a few seconds no longer count). Callable from any thread.
    std::optional<SentKey> claim(int x11Code, bool down);

    // The sender the program uses (the one KeySender::shared() gives unless a test installed another).
    static X11KeySender& instance();

private:
    struct Press {
        int x11Code;
        SentKey event;
    };
    bool ready();  // opens the connection on first use; caller holds mutex_
    bool post(const std::vector<Press>& presses);

    mutable std::mutex mutex_;
    XDisplayPtr display_ = nullptr;
    bool tried_ = false;
    X11Keymap keymap_;
    std::deque<Press> unclaimed_;
    std::deque<SentKey> sent_;
};
