#pragma once
// What kind of desktop session the program runs in. The talk key, typing into other programs and
// reading their text need X11; under Wayland they are off and the pages say so where the user looks.
#include <QString>

namespace Session {
// True in a Wayland session (also when the program itself runs on Xwayland there: other programs'
// keys and windows are out of reach all the same).
bool wayland();
// The one line the pages, the setup and the tray show under Wayland.
QString waylandNote();
// What still works there, for the longer notices.
QString waylandWorks();
}  // namespace Session
