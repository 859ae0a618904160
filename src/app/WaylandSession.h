#pragma once
// What a Wayland session gives the program in place of what X11 gives every program: the desktop's
// shortcut portal keeps the talk key, its remote-control portal sends the paste keys, the compositor's
// data-control protocol lends the clipboard, and the accessibility bus tells which program is in front.
// Each is installed as the platform service it stands for when the desktop has it; where it lacks one,
// the log says which feature is off and why, and the rest goes on (the talk command, the archive).
// Started once at launch, before the controller; the services live as long as it does.
#include <memory>

#include "platform/KeyWatch.h"

class AtspiApps;
class PortalKeySender;
class PortalKeyWatcher;
class WaylandClipboard;

class WaylandSession {
public:
    // Null outside a Wayland session. Waits a moment for the portals' first answers, so that the pages
    // built next say what works.
    static std::unique_ptr<WaylandSession> start();
    ~WaylandSession();

    PortalKeySender* typing() const { return typing_.get(); }

private:
    WaylandSession();

    std::unique_ptr<AtspiApps> apps_;
    std::unique_ptr<WaylandClipboard> clipboard_;
    std::unique_ptr<WaylandClipboard> selection_;
    std::unique_ptr<PortalKeySender> typing_;
    std::unique_ptr<PortalKeyWatcher> keys_;
    KeyWatch::Handle talk_;
};
