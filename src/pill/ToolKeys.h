#pragma once
// The tools a shortcut can start, the one format their shortcuts are stored in ("toolKey." + id), and
// the readers that turn a stored string into key caps, a system-wide hot key or an entry for the
// modifier-tap watcher (RightCommand). Event loop only.
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include "input/TalkKey.h"

namespace ToolKeys {

struct Def {
    QString id;
    QString name;
    QString detail;
    QString def;  // the default shortcut string: "" (no shortcut) in every row
};

// The nine tools of the shortcut table; the row index fixes the hot-key id, 101 + index.
const QList<Def>& defs();
// Every tool a shortcut can be recorded for: the table, then print, save, sign, today and words, which
// take the hot-key ids 110 to 114 so that a shortcut recorded for them fires like any other.
const QList<Def>& all();
inline constexpr quint32 firstHotKey = 101;

struct Parsed {
    QString kind;  // "tap" or "twice"
    quint64 mods = 0;
};
struct Chord {
    quint64 mods;
    QString id;
};

// The stored string of a tool: the setting when it holds text, else its row's default, else "".
QString raw(const QString& id);
// A "rcmd|" string's key code (0 to 65535); none otherwise.
std::optional<quint16> rcCode(const QString& raw);
// A "tap|" or "twice|" string; none for anything else.
std::optional<Parsed> parse(const QString& raw);
// The stored string read as a key combination: none for "", "rcmd|", "tap|" and "twice|" strings.
std::optional<TalkKey> key(const QString& id);
// The hot-key modifier mask (GlobalShortcut::Mod) of modifier flags; other flags are dropped.
quint32 carbon(quint64 mods);
// One cap for each modifier present, in the order every key is shown (TalkKey::modifierCaps).
QStringList modCaps(quint64 mods);
// The key caps of a shortcut string.
QStringList caps(const QString& raw);
// A shortcut string written out: its caps joined by " + ", a double tap as the key twice ("Alt Alt").
QString written(const QString& raw);
// The tool's shortcut written out; none when it has no shortcut.
std::optional<QString> label(const QString& id);
// The tapped chords and double taps of the tools that own their keys, in table order.
QList<Chord> chords();
QList<Chord> doubles();
// The tool a letter key picks in the open tray.
std::optional<QString> toolFor(quint16 letter);
// The letter keys of the tray, in key-code order.
QList<quint16> trayLetters();

// What a shortcut string is pressed with, the same for every string that fires on the same keys (a
// label or a piece's form aside); none for a string that registers nothing.
std::optional<QString> keysOf(const QString& raw);
// The tools whose shortcut fires: switched on ("pill" always) with keys no tool before them in the
// table's order has. Of two tools on the same keys only the first gets them.
bool owns(const QString& id);
// The name of the tool that keeps the keys `id` has stored too, when `id` loses them to it; none when
// `id`'s keys are its own or it has none.
std::optional<QString> keptBy(const QString& id);

// Whether a recorded string can ever fire: a tapped chord with Shift cannot (the watcher ignores it).
bool storable(const QString& raw);
// Stores a recorded string for a tool and announces the change; false (nothing stored) when the string
// cannot fire.
bool store(const QString& id, const QString& raw);

// Once per installation, every tool of the table starts without a shortcut.
void migrate();
// Registers the shortcut of every tool that owns its keys: key combinations as hot keys, right-Super
// keys, chords and double taps through the watcher. `onFire` gets the tool id when one fires.
void registerAll(std::function<void(const QString&)> onFire);

// Posts parluneToolKeysChanged (AppNotices): shortcuts or tool switches changed, the controller registers
// everything again.
void announce();

}  // namespace ToolKeys
