#pragma once
// Hot keys on X11: XGrabKey on the root window through a connection of its own, read on the event loop.
// Each combination is grabbed with its Caps Lock and Num Lock variants; a held key's auto-repeat counts
// as one press; events another client sent (send_event) are ignored, so a synthetic key from elsewhere
// cannot start a tool that reads the user's highlight.
#include <QObject>
#include <QSocketNotifier>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "platform/HotKeys.h"
#include "linux/x11/X11Display.h"
#include "linux/x11/X11Keymap.h"

class X11HotKeys final : public HotKeys {
public:
    Grab grab(quint16 keyCode, quint64 flags, std::function<void()> pressed) override;

    static X11HotKeys& instance();

private:
    struct Entry {
        int code = 0;
        unsigned int mods = 0;
        std::vector<unsigned int> masks;
        std::function<void()> pressed;
    };
    X11HotKeys() = default;
    bool start();
    void drain();  // reads every queued event
    void release(const std::shared_ptr<Entry>& entry);

    bool started_ = false;
    XDisplayPtr display_ = nullptr;
    X11Keymap keymap_;
    std::unique_ptr<QSocketNotifier> notifier_;
    std::vector<std::weak_ptr<Entry>> entries_;
    std::set<int> down_;  // X keycodes whose press fired and whose release has not come
};
