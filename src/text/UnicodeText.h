#pragma once
// Text trimmed and cased the way users see it: white space by the Unicode White_Space property,
// punctuation by the Unicode punctuation categories, case mapped in full (ß upper-cases to SS).
// (Lengths in user-perceived characters: `Characters::count`.)
#include <QString>
#include <QStringList>

namespace UnicodeText {

enum class Trim { whiteSpace, punctuation, whiteSpaceAndPunctuation };
// `text` without the code points of the given kind at both ends.
QString trimmed(const QString& text, Trim what = Trim::whiteSpace);
// `text` without spaces and tabs at both ends: what a one-line field trims (other blanks stay).
QString trimmedBlanks(const QString& text);
bool isWhiteSpace(char32_t c);
bool isPunctuation(char32_t c);
// True when `text` holds nothing but white space (or nothing at all).
bool isBlank(const QString& text);

// The non-empty runs between white-space characters (line breaks included).
QStringList words(const QString& text);

QString lower(const QString& text);
QString upper(const QString& text);
// `text` with its first user-perceived character upper-cased and the rest left as it is.
QString upperFirst(const QString& text);
// The first code point of `text` (0 for the empty text).
char32_t firstCodePoint(const QString& text);

}  // namespace UnicodeText
