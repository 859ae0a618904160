#pragma once
// What kind of desktop session the program runs in. Watching keys and typing into other programs need
// X11; under Wayland the talk key is a command the user binds to a key in the desktop's own keyboard
// settings (`parlune --talk`), and the pages say so where the user looks.
#include <QString>

namespace Session {
// True in a Wayland session (also when the program itself runs on Xwayland there: other programs'
// keys and windows are out of reach all the same).
bool wayland();
// The one line the pages, the setup and the tray show under Wayland.
QString waylandNote();
// How to talk there and what still works, in the words of the desktop in use, for the longer notices.
QString waylandWorks();
// Where the desktop `desktop` (an XDG_CURRENT_DESKTOP value) binds a command to a key, in its own words.
QString shortcutSettings(const QString& desktop);
}  // namespace Session
