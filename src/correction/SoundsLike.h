#pragma once
// Words and short phrases of a finished text that sound like one of a list of known terms (names,
// project words, the user's words, words on the screen) but are written differently, the way a
// recogniser mishears an unfamiliar name. Stateless: every call prepares its terms afresh.
#include <QList>
#include <QString>
#include <QStringList>
#include <utility>

#include "correction/FixOffer.h"
#include "correction/TextRange.h"

namespace SoundsLike {

// One accepted match.
struct Hit {
    TextRange range;     // UTF-16 units, first word's start to last word's end
    QString heard;       // the text under `range` as it stands
    QString right;       // the term, trimmed, in its own spelling
    double sound = 0;    // similarity of the phonetic keys, 0 to 1
    double letters = 0;  // similarity of the letters, 0 to 1
    bool sure = false;   // may replace the text without asking

    bool operator==(const Hit&) const = default;
};

struct Token {
    QString word;
    TextRange range;
};

// The non-overlapping matches, in text order.
QList<Hit> hits(const QString& text, const QStringList& terms);
// The text with every sure match replaced by its term, and those matches (ranges of the text as given).
std::pair<QString, QList<Hit>> snap(const QString& text, const QStringList& terms);
// One open offer per match that is not sure, in text order.
QList<FixOffer> offers(const QString& text, const QStringList& terms);

// The phonetic key of a word or phrase (the same for words that sound alike).
QString key(const QString& word);
// Edit distance over characters, an adjacent transposition counting one.
int distance(const QString& a, const QString& b);
// A letter, then only letters, blanks, apostrophes and hyphens: the only form of outside text (words
// read from the screen) that may become a term, a fix option or words in an instruction.
bool plainTerm(const QString& term);
// The dictionary of the recogniser's language, else any English one.
QString spellLanguage();
// Whether the word counts as an ordinary dictionary word.
bool isWord(const QString& word);

// The words of a text: a letter, then letters, apostrophes and hyphens.
QList<Token> tokens(const QString& text);
// A crude stem for comparing inflected forms.
QString base(const QString& word);
// 1 − distance / longer length; 1 when both are empty.
double similarity(const QString& a, const QString& b);

}  // namespace SoundsLike
