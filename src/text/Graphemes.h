#pragma once
// User-perceived characters (extended grapheme clusters) as numbers, so that lengths, prefixes and edit
// distances count what a reader sees as one character. A one-code-point character is its code point; a
// longer cluster gets an id above the code-point range, the same id for the same cluster on this thread.
#include <QString>
#include <vector>

namespace Graphemes {

using Char = char32_t;
using Chars = std::vector<Char>;

Chars split(const QString& text);  // counted without splitting: `Characters::count`
QString text(const Chars& chars);
QString text(Char c);

// Properties of a character are those of its first code point.
char32_t first(Char c);
bool isLetter(Char c);  // general category L*
bool isNumber(Char c);  // general category N*
bool isUpper(Char c);   // the Uppercase property, or unchanged by upper-casing and changed by lower-casing

// Whether the text's first character is upper case (judged by its first code point).
bool startsUpper(const QString& text);

// Only the characters that are letters.
Chars letters(const Chars& chars);
QString letters(const QString& text);
// The first n characters (the whole text when shorter).
QString prefix(const QString& text, qsizetype n);

// Optimal string alignment distance (adjacent transpositions cost one, never edited again).
int osaDistance(const Chars& a, const Chars& b);
// As above, but once the distance is sure to exceed `limit` it answers limit + 1 without finishing.
int osaDistance(const Chars& a, const Chars& b, int limit);
// Levenshtein distance (no transpositions).
int levenshtein(const Chars& a, const Chars& b);

}  // namespace Graphemes
