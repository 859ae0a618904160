#pragma once
// The forms of a text the answer guards compare: lower-cased, cut into words, reduced to letters and
// digits, its digit runs, its space-separated tokens.
#include <QSet>
#include <QString>
#include <QStringList>

namespace TextForms {

// Lower-cased with the full Unicode mapping.
QString lower(const QString& text);
// The lower form cut into maximal runs of letters, numbers and "'"; everything else separates.
QStringList words(const QString& text);
// As `words`, with "’" read as "'" and apostrophes stripped from both ends of each word.
QStringList plainWords(const QString& text);
// The lower form with everything but letters and numbers removed.
QString bare(const QString& text);
// The maximal runs of the digits 0-9.
QSet<QString> digitRuns(const QString& text);
// The text cut at the blank " " only, empty pieces dropped, case kept.
QStringList spaceTokens(const QString& text);
// Punctuation characters removed from both ends.
QString stripPunctuation(const QString& text);
// Only the letters, lower-cased.
QString lowerLetters(const QString& text);

}  // namespace TextForms
