#include "window/CaptureEditing.h"

#include "core/text/IcuRegex.h"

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

}  // namespace

namespace CaptureEditing {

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
