#pragma once
// Drives the test desktop from outside the program, as the user would: xdotool on the rig's X server
// (its keys come through XTest, like any other program's synthetic keys), and bringing a window of the
// test process itself to the front.
#include <QStringList>

class QWidget;

namespace XDriver {
// Runs `xdotool args...` to its end on the rig; false when it fails.
bool xdotool(const QStringList& args);
// Shows `window` and makes it the active window, asking again while the window manager is slow to
// answer (a loaded machine); false after 90 s.
bool activate(QWidget& window);
}  // namespace XDriver
