#pragma once
// What kind of desktop session the program runs in. On X11 the program watches keys and types into other
// programs itself; under Wayland the desktop's portals do it for the program where the desktop has them
// (a shortcut the desktop keeps for the talk key, keys sent through its remote control), and where it
// lacks the shortcut portal the talk key is a command the user binds to a key in the desktop's own
// keyboard settings (`parlune --talk`); the pages say so where the user looks.
#include <QString>

namespace Session {
// True in a Wayland session (also when the program itself runs on Xwayland there: other programs'
// keys and windows are out of reach all the same).
bool wayland();

// What a Wayland session's desktop gave the program at launch.
struct Desktop {
    bool keys = false;       // its shortcut portal holds the talk key, on a key
    bool typing = false;     // its remote-control portal sends the paste keys
};
void setDesktop(const Desktop& desktop);
// Whether the talk key is a command the user binds (a Wayland session whose desktop holds no talk key
// for the program): what the notes of the pages are about.
bool talkByCommand();
// The one line the pages, the setup and the tray show under Wayland.
QString waylandNote();
// How to talk there and what still works, in the words of the desktop in use, for the longer notices.
QString waylandWorks();
// Where the desktop `desktop` (an XDG_CURRENT_DESKTOP value) binds a command to a key, in its own words.
QString shortcutSettings(const QString& desktop);
}  // namespace Session
