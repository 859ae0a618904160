#pragma once
// The paste and copy shortcuts as the application in front expects them: Control+V / Control+C, and in
// a terminal, where Control+C would interrupt the running program, the keys it answers to as installed:
// Shift+Insert (the primary selection) or Control+Shift+V to paste, Control+Shift+C to copy.
#include <QtGlobal>
#include <optional>

#include "platform/Apps.h"

namespace EditKeys {
// Sends the paste shortcut for `front` (the application in front, or none) with `tag` on its events.
// False when nothing could be sent.
bool paste(const std::optional<RunningApp>& front, quint64 tag);
// Sends the copy shortcut to the application in front, untagged.
bool copy();
}  // namespace EditKeys
