#pragma once
// Watching the mouse buttons in every application: each press and release anywhere on the desktop,
// with where the pointer was. The X11 implementation reads XInput2 raw button events on a connection
// of its own and reports on the event loop.
#include <QPoint>
#include <functional>
#include <memory>

struct PointerEvent {
    int button = 1;  // 1 left, 2 middle, 3 right; 4 to 7 are the scroll wheel's steps
    bool down = false;
    QPoint at;  // the pointer on the desktop, in screen pixels from the top left

    bool scroll() const { return button >= 4 && button <= 7; }
};

class PointerWatch {
public:
    using Handler = std::function<void(const PointerEvent&)>;
    using Handle = std::shared_ptr<void>;

    virtual ~PointerWatch() = default;
    // False when there is nothing to watch (no X11 display); handlers are then never called.
    virtual bool available() = 0;
    // Calls `handler` on the event loop for every button event until the handle is dropped.
    virtual Handle watch(Handler handler) = 0;

    // The program's watcher (the X display's); tests install a double.
    static PointerWatch& shared();
    // Installs `watch` (not owned); nullptr goes back to the X11 watcher.
    static void setShared(PointerWatch* watch);
};
