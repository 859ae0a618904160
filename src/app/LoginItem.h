#pragma once
// "Open at login": an XDG autostart entry, $XDG_CONFIG_HOME/autostart/parlune.desktop, that starts this
// program's file when the user logs in.
#include <QString>

namespace LoginItem {
QString entryPath();
// An entry of ours is there and not switched off (Hidden=true or X-GNOME-Autostart-enabled=false).
bool enabled();
// Writes the entry for `program`; false when the file cannot be written.
bool enable(const QString& program);
bool disable();
// The Exec value for a program path: quoted and escaped as desktop entries require.
QString execLine(const QString& program);
}  // namespace LoginItem
