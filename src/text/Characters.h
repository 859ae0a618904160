#pragma once
// Counting what a person sees as characters (grapheme clusters), not UTF-16 units or bytes: an accented
// letter or an emoji counts once however it is encoded (composed or decomposed).
#include <QString>

namespace Characters {
int count(const QString& text);
// `text` without its first and last character.
QString dropFirstAndLast(const QString& text);
// `text` in its composed form (NFC), so that the two spellings of one character compare equal; the text
// itself when nothing in it can compose.
QString composed(const QString& text);
}  // namespace Characters
