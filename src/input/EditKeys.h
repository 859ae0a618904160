#pragma once
// The paste and copy shortcuts as the application in front expects them: Control+V / Control+C, and in
// a terminal, where Control+C would interrupt the running program, the keys it answers to as installed:
// Shift+Insert (the primary selection) or Control+Shift+V to paste. A terminal that pastes with Shift+Insert
// has no copy key to send (xterm and rxvt pass Control+Shift+C to the program as ^C): its highlight is the
// primary selection already.
#include <QtGlobal>
#include <optional>

#include "platform/Apps.h"

namespace EditKeys {
// Sends the paste shortcut for `front` (the application in front, or none) with `tag` on its events.
// False when nothing could be sent.
bool paste(const std::optional<RunningApp>& front, quint64 tag);
// Whether a highlight in `front` is read from the primary selection rather than copied with a key.
bool copiesBySelection(const std::optional<RunningApp>& front);
// Sends the copy shortcut for `front` (a program that copiesBySelection() is sent none), untagged. False
// when nothing was sent.
bool copy(const std::optional<RunningApp>& front);
}  // namespace EditKeys
