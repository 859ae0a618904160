#pragma once
// How an application is known on this desktop, and which applications are terminals. Every rule that
// looks at an application's id (the paster's chord, the writing style, later ones) asks here, so the
// same window gives the same id and the same answer everywhere.
#include <QString>

#include "platform/TerminalPaste.h"

namespace AppId {

// The id of a window from its WM_CLASS: the class part ("Gnome-terminal", "firefox"), or the instance
// part when the class is empty.
QString fromWmClass(const QString& instance, const QString& klass);

// Whether `id` names a terminal emulator: compared in lower case, equal to a known terminal's id or
// starting with one followed by "." (reverse-DNS ids such as "dev.warp.Warp-Stable").
bool isTerminal(const QString& id);
// The paste key of the terminal `id` names (matched as isTerminal() matches), or NotATerminal.
TerminalPaste terminalPaste(const QString& id);

}  // namespace AppId
