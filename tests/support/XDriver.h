#pragma once
// Drives the test desktop's keyboard from outside the program, as the user would: xdotool on the
// private X server (its keys come through XTest, like any other program's synthetic keys).
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

namespace XDriver {
// Runs `xdotool args...` and waits for it; false when it fails or takes longer than 10 s.
bool xdotool(const QStringList& args);
// Shows `window` and makes it the active window, asking again while the window manager is slow to
// answer (a loaded machine); false after 30 s.
bool activate(QWidget& window);
// Waits (processing events) until `done` holds, up to `ms`.
bool processUntil(const std::function<bool()>& done, int ms = 10000);
}  // namespace XDriver
