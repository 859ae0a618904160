#pragma once
// Cutting and trimming by a fixed set of characters, where a pass names the exact characters (spaces
// and tabs, but not line breaks; full stops) rather than a Unicode class.
#include <QString>
#include <QStringList>
#include <QStringView>

namespace TextPieces {

// `text` without the characters of `set` at both ends.
QString trimmed(const QString& text, QStringView set);

// The pieces between any of the `marks`, each trimmed of spaces and tabs, empty ones dropped.
QStringList between(const QString& text, QStringView marks);

}  // namespace TextPieces
