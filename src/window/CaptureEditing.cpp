#include "window/CaptureEditing.h"

#include "text/IcuRegex.h"

namespace {

// A literal for an ICU pattern: every character outside letters, digits and blanks escaped.
QString literal(const QString& text) {
    QString out;
    for (QChar c : text) {
        if (!c.isLetterOrNumber() && c != u' ') out += u'\\';
        out += c;
    }
    return out;
}

QChar asShown(QChar c) {
    if (c == QChar::Nbsp) return u' ';
    if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == u'\r') return u'\n';
    return c;
}

// How many units of `draft` from `at` the box shows as the unit of `shown` at `to`; 0 when it shows
// something else.
int shownFrom(const QString& draft, qsizetype at, const QString& shown, qsizetype to) {
    if (draft[at] == u'\r' && at + 1 < draft.size() && draft[at + 1] == u'\n' && shown[to] == u'\n') return 2;
    return asShown(draft[at]) == shown[to] ? 1 : 0;
}

// The same, backwards: the units of `draft` ending at `end` shown as the unit before `last`.
int shownUntil(const QString& draft, qsizetype start, qsizetype end, const QString& shown, qsizetype last) {
    if (end - start >= 2 && draft[end - 2] == u'\r' && draft[end - 1] == u'\n' && shown[last - 1] == u'\n') return 2;
    return asShown(draft[end - 1]) == shown[last - 1] ? 1 : 0;
}

}  // namespace

namespace CaptureEditing {

QString edited(const QString& draft, const QString& shown) {
    // What is alike at both ends was not touched; only the middle is taken from the box.
    qsizetype from = 0, to = 0;
    while (from < draft.size() && to < shown.size()) {
        const int n = shownFrom(draft, from, shown, to);
        if (n == 0) break;
        from += n;
        ++to;
    }
    qsizetype end = draft.size(), last = shown.size();
    while (end > from && last > to) {
        const int n = shownUntil(draft, from, end, shown, last);
        if (n == 0) break;
        end -= n;
        --last;
    }
    if (from == end && to == last) return draft;
    return draft.left(from) + shown.mid(to, last - to) + draft.mid(end);
}

bool shows(const QString& shown, const QString& draft) { return edited(draft, shown) == draft; }

Replaced fixWord(const QString& draft, const QString& heard, const QString& meant) {
    if (heard.isEmpty()) return {draft, false};
    const IcuRegex pattern(QStringLiteral("(?i)(?<![\\p{L}\\p{N}])") + literal(heard) +
                           QStringLiteral("(?![\\p{L}\\p{N}])"));
    if (!pattern.isValid() || !pattern.first(draft)) return {draft, false};
    return {pattern.replaceAll(draft, meant), true};
}

bool holds(const WordStore& store, const QString& word, const QString& heard) {
    const QString form = heard.trimmed().toLower();
    const QString spelling = word.trimmed();
    for (const Word& w : store.words()) {
        if (w.word.compare(spelling, Qt::CaseInsensitive) != 0) continue;
        if (form.isEmpty() || form == spelling.toLower() || w.heardAs.contains(form)) return true;
    }
    return false;
}

QString fixMessage(const QString& heard, const QString& meant, bool found, bool learned) {
    const QString pair = QStringLiteral("“") + heard + QStringLiteral("” → ") + meant;
    if (learned)
        return found ? QStringLiteral("Fixed and learned: ") + pair
                     : QStringLiteral("Learned for next time: ") + pair +
                           QStringLiteral(" (the write-up had already reworded it)");
    // The store refused the pair (an everyday word, or an empty spelling): say so, never "learned".
    return (found ? QStringLiteral("Fixed, not learned: ") : QStringLiteral("Not learned: ")) + pair +
           QStringLiteral(" (it would change an everyday word)");
}

QString learnMessage(const LearnedFix& fix, bool learned) {
    const QString pair = u'"' + fix.heardAs + QStringLiteral("\" → ") + fix.word;
    return learned ? QStringLiteral("Learned: ") + pair
                   : QStringLiteral("Not learned: ") + pair + QStringLiteral(" (it would change an everyday word)");
}

QString nothingToLearn() { return QStringLiteral("Fix one word or name in the text above first"); }

QString language(const QString& translateTo) { return translateTo.isEmpty() ? QStringLiteral("Italian") : translateTo; }

QString translateHelp(const QString& translateTo) {
    return translateTo.isEmpty() ? QStringLiteral("Translates to Italian. Pick another language in Settings.")
                                 : QStringLiteral("Translate to ") + translateTo;
}

}  // namespace CaptureEditing
