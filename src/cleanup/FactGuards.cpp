#include "cleanup/FactGuards.h"

#include "cleanup/TextForms.h"
#include "core/WordStore.h"
#include "text/Characters.h"
#include "text/Graphemes.h"

namespace Cleaner {

namespace {

// "may" is left out on purpose: it is far more often the verb.
const QStringList& daysAndMonths() {
    static const QStringList names{"monday", "tuesday", "wednesday", "thursday", "friday",   "saturday",
                                   "sunday", "january", "february",  "march",    "april",    "june",
                                   "july",   "august",  "september", "october",  "november", "december"};
    return names;
}

QStringList namesIn(const QString& lowered) {
    QStringList found;
    for (const QString& name : daysAndMonths())
        if (lowered.contains(name)) found << name;
    return found;
}

bool endsSentence(const QString& token) {
    return token.endsWith(QLatin1Char('.')) || token.endsWith(QLatin1Char('?')) || token.endsWith(QLatin1Char('!'));
}

// The caller's words, then the learned words and the words being practised, lower-cased.
QStringList checkedWords(const QStringList& words) {
    QStringList all;
    for (const QString& w : words + WordStore::shared().vocabulary()) all << TextForms::lower(w);
    return all;
}

}  // namespace

bool keepsFacts(const QString& original, const QString& rewrite, const QStringList& words) {
    const QString from = TextForms::lower(original);
    const QString to = TextForms::lower(rewrite);
    for (const QString& w : words) {
        const QString word = TextForms::lower(w);
        if (from.contains(word) && !to.contains(word)) return false;
    }
    const QSet<QString> kept = TextForms::digitRuns(rewrite);
    for (const QString& run : TextForms::digitRuns(original))
        if (!kept.contains(run)) return false;

    const QStringList before = namesIn(from);
    const QStringList after = namesIn(to);
    for (const QString& name : after)
        if (!before.contains(name)) return false;
    if (after.isEmpty() && !before.isEmpty()) return false;

    const QStringList tokens = TextForms::spaceTokens(original);
    for (qsizetype i = 1; i < tokens.size(); ++i) {
        if (!Graphemes::startsUpper(tokens[i]) || endsSentence(tokens[i - 1])) continue;
        const QString name = TextForms::lower(TextForms::stripPunctuation(tokens[i]));
        if (name.startsWith(QLatin1String("i'")) || name.startsWith(QStringLiteral("i\u2019"))) continue;
        if (Characters::count(name) < 2 || name == QLatin1String("i")) continue;
        if (!to.contains(name)) return false;
    }
    return true;
}

bool factsOK(const QString& original, const QString& rewrite, const QStringList& words) {
    const QSet<QString> had = TextForms::digitRuns(original);
    for (const QString& run : TextForms::digitRuns(rewrite))
        if (!had.contains(run)) return false;
    const QString from = TextForms::lower(original);
    const QString to = TextForms::lower(rewrite);
    for (const QString& word : checkedWords(words))
        if (!from.contains(word) && to.contains(word)) return false;
    if (keepsFacts(original, rewrite, words)) return true;

    // A rewrite that still opens with a greeting had no reason to drop the original's.
    static const QSet<QString> openers{"hey", "hi", "hello", "dear", "gday", "morning", "afternoon"};
    const QStringList tokens = TextForms::spaceTokens(rewrite);
    if (!tokens.isEmpty() && openers.contains(TextForms::lowerLetters(tokens.first()))) return false;
    return keepsFacts(dropGreeting(original), rewrite, words);
}

QString dropGreeting(const QString& text) {
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0 && TextForms::spaceTokens(text.left(comma)).size() <= 3) {
        // Blanks and tabs go; line breaks stay.
        const QString rest = text.mid(comma + 1);
        auto blank = [](QChar c) { return c == QLatin1Char('\t') || c.category() == QChar::Separator_Space; };
        qsizetype from = 0, to = rest.size();
        while (from < to && blank(rest.at(from))) ++from;
        while (to > from && blank(rest.at(to - 1))) --to;
        return rest.mid(from, to - from);
    }
    static const QSet<QString> fillers{"um", "uh", "ok", "okay", "so"};
    static const QSet<QString> greetings{"hey", "hi", "hello", "dear", "morning", "g'day"};
    QStringList tokens = TextForms::spaceTokens(text);
    while (!tokens.isEmpty() && fillers.contains(TextForms::lowerLetters(tokens.first()))) tokens.removeFirst();
    if (tokens.isEmpty() || !greetings.contains(TextForms::lower(TextForms::stripPunctuation(tokens.first()))))
        return text;
    tokens.removeFirst();
    while (!tokens.isEmpty() && Graphemes::startsUpper(tokens.first())) tokens.removeFirst();
    // Nothing but a greeting and names: nothing to check again without them.
    if (tokens.isEmpty()) return text;
    return tokens.join(QLatin1Char(' '));
}

bool namesKept(const QString& original, const QString& rewrite, const QStringList& words) {
    const QString from = TextForms::lower(original);
    const QString to = TextForms::lower(rewrite);
    for (const QString& word : checkedWords(words))
        if (from.contains(word) != to.contains(word)) return false;
    return true;
}

QSet<QString> wordPairs(const QString& text) {
    const QStringList words = TextForms::words(text);
    if (words.size() == 1) return {words.first()};
    QSet<QString> pairs;
    for (qsizetype i = 0; i + 1 < words.size(); ++i) pairs.insert(words[i] + QLatin1Char(' ') + words[i + 1]);
    return pairs;
}

bool reworded(const QString& original, const QString& rewrite) {
    const QSet<QString> before = wordPairs(original);
    const QSet<QString> after = wordPairs(rewrite);
    if (before.isEmpty() || after.isEmpty()) return false;
    qsizetype repeated = 0;
    for (const QString& pair : after)
        if (before.contains(pair)) ++repeated;
    return double(repeated) / double(after.size()) < 0.7;
}

bool same(const QString& a, const QString& b) { return TextForms::bare(a) == TextForms::bare(b); }

}  // namespace Cleaner
