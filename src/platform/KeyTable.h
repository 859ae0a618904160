#pragma once
// The one table between the program's key codes (Keys.h) and X11 keysyms. Keysyms are plain numbers
// here so that callers need no X11 header; the keycodes that carry them come from the live keymap
// (the X11 implementation looks them up whenever it sends or watches a key).
#include <QList>
#include <QString>
#include <optional>

namespace KeyTable {
// The keysym of a key code: its unshifted symbol on a US layout (lower-case letters). None for a key
// X11 has no keysym for (Fn) or a code outside the table.
std::optional<quint32> keysym(quint16 keyCode);
// The key code of a keysym: either case of a letter, shifted or unshifted symbols of the same key, both
// names of the right Alt key (Alt_R, ISO_Level3_Shift), Meta as Alt. None for keysyms outside the table.
std::optional<quint16> keyCode(quint32 keysym);
// The characters a keysym types without modifiers (Latin-1 and Unicode keysyms, keypad digits and
// operators); empty for keys that type nothing (arrows, modifiers, function keys).
QString text(quint32 keysym);
// Every key code in the table, in ascending order.
QList<quint16> keyCodes();
}  // namespace KeyTable
