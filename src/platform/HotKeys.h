#pragma once
// System-wide hot keys: a key pressed with a set of modifiers reaches this program whichever
// application is in front, and no other application sees it. The X11 implementation grabs the key on
// the root window through a connection of its own.
#include <functional>
#include <memory>

class HotKeys {
public:
    using Handle = std::shared_ptr<void>;
    struct Grab {
        Handle handle;   // keeps the hot key; dropping it gives the combination back
        int status = 0;  // 0, or the server's refusal code (X's BadAccess is 10) with a null handle
    };

    virtual ~HotKeys() = default;
    // Makes `keyCode` (program key space) with exactly the modifiers `flags` (KeyFlag::Shift, Control,
    // Option, Command), whatever the lock keys, a hot key; `pressed` runs on the event loop once for each
    // press (a key held down and repeating counts once), never for a release.
    virtual Grab grab(quint16 keyCode, quint64 flags, std::function<void()> pressed) = 0;

    // The program's service (the X display's); tests install a double.
    static HotKeys& shared();
    // Installs `keys` (not owned); nullptr goes back to the X11 service.
    static void setShared(HotKeys* keys);
};
