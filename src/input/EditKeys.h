#pragma once
// The paste and copy shortcuts as the application in front expects them: Control+V / Control+C, and
// Control+Shift+V / Control+Shift+C in a terminal, where Control+C would interrupt the running program.
#include <QtGlobal>

namespace EditKeys {
// Sends the paste shortcut to the application in front with `tag` on its events. False when nothing
// could be sent.
bool paste(quint64 tag);
// Sends the copy shortcut, untagged.
bool copy();
}  // namespace EditKeys
