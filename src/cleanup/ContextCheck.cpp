#include "cleanup/ContextCheck.h"

#include <QSet>

#include "cleanup/MisheardCheck.h"
#include "cleanup/ModelGate.h"
#include "cleanup/OutputRecords.h"
#include "cleanup/PromptRules.h"
#include "cleanup/TextPieces.h"
#include "text/Graphemes.h"
#include "text/UnicodeText.h"

namespace Cleaner {

namespace {

constexpr int mostNamedWords = 40;
const QString blank = QStringLiteral("___");

QStringList sentences(const QString& text) { return TextPieces::between(text, u".?!\n"); }

struct Place {
    QString sentence;
    std::optional<QString> before;
};

// The first sentence holding the target (ignoring case) and the one before it; the target alone when
// no sentence holds it.
Place placeOf(const QString& target, const QStringList& all) {
    const QString lowTarget = UnicodeText::lower(target);
    for (qsizetype i = 0; i < all.size(); ++i)
        if (UnicodeText::lower(all[i]).contains(lowTarget))
            return {all[i], i > 0 ? std::optional<QString>(all[i - 1]) : std::nullopt};
    return {target, std::nullopt};
}

// `lowSentence` with the first `lowTarget` replaced (both already lower-cased).
QString replacedLower(const QString& lowSentence, const QString& lowTarget, const QString& option) {
    const qsizetype at = lowSentence.indexOf(lowTarget);
    if (at < 0) return lowSentence;
    return UnicodeText::lower(QString(lowSentence).replace(at, lowTarget.size(), option));
}

// The spot's answer without the model, or none when the model must judge it.
std::optional<int> decideAlone(const ContextSpot& spot, const Place& place, const QSet<QString>& wordSet,
                               const QStringList& phrases) {
    const QString s = UnicodeText::lower(place.sentence);
    const QString lowTarget = UnicodeText::lower(spot.target);
    for (qsizetype i = 0; i < spot.options.size(); ++i) {
        const QString r = replacedLower(s, lowTarget, spot.options[i]);
        for (const QString& phrase : phrases)
            if (r.contains(phrase) && !s.contains(phrase)) return int(i);
    }
    for (qsizetype i = 0; i < spot.options.size(); ++i) {
        if (!wordSet.contains(UnicodeText::lower(spot.options[i]))) continue;
        // A correctly spelled ordinary word may be what was meant: the sentence decides, not the list.
        const Graphemes::Chars chars = Graphemes::split(spot.target);
        const bool ordinary =
            !chars.empty() && QChar::isLower(Graphemes::first(chars.front())) && !misspelled(spot.target);
        if (ordinary) return std::nullopt;
        return int(i);
    }
    return std::nullopt;
}

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

QString blankLine(int number, const ContextSpot& spot, const Place& place) {
    QString line = QString::number(number) + QStringLiteral(". ");
    if (place.before) line += QStringLiteral("(after: ") + quoted(*place.before) + QStringLiteral(") ");
    QString sentence = place.sentence;
    const qsizetype at = sentence.indexOf(spot.target, 0, Qt::CaseInsensitive);
    if (at >= 0 && !spot.target.isEmpty()) sentence.replace(at, spot.target.size(), blank);
    QStringList choices{quoted(spot.target)};
    for (const QString& option : spot.options) choices << quoted(option);
    return line + quoted(sentence) + QStringLiteral("  \u2192  ") + choices.join(QStringLiteral(" or "));
}

}  // namespace

QList<std::optional<int>> fitsContext(const QString& text, const QList<ContextSpot>& spots, const QStringList& words,
                                      const Context& context) {
    return fitsContext(text, spots, words, boxContext(), context);
}

QList<std::optional<int>> fitsContext(const QString& text, const QList<ContextSpot>& spots, const QStringList& words,
                                      const std::optional<QString>& box, const Context& context) {
    if (spots.isEmpty()) return {};
    if (!modelGateOpen()) return QList<std::optional<int>>(spots.size(), 0);

    const QStringList all = sentences(text);
    QSet<QString> wordSet;
    QStringList phrases;
    for (const QString& word : words) {
        const QString low = UnicodeText::lower(word);
        wordSet.insert(low);
        if (low.contains(QLatin1Char(' '))) phrases << low;
    }

    QList<std::optional<int>> answers;
    QList<qsizetype> open;
    QStringList lines;
    for (qsizetype i = 0; i < spots.size(); ++i) {
        const Place place = placeOf(spots[i].target, all);
        answers << decideAlone(spots[i], place, wordSet, phrases);
        if (answers.last()) continue;
        open << i;
        lines << blankLine(int(open.size()), spots[i], place);
    }
    if (open.isEmpty()) return answers;

    const QString instructions =
        QStringLiteral(
            "Fill in each blank with the choice the speaker most likely said. The blank must read as a correct, "
            "sensible sentence, and fit what the whole message is about. Speech recognition sometimes turns the "
            "speaker's own names into ordinary words, so pick a name when the sentence is about that thing.\n"
            "The speaker's own names (apps, companies, people): ") +
        words.mid(0, mostNamedWords).join(QStringLiteral(", ")) +
        QStringLiteral(".\nAnswer with the chosen words, one per blank, in order, copied exactly.");
    QString prompt;
    if (box) prompt = QStringLiteral("Written earlier in the same box: ") + *box + QStringLiteral("\n\n");
    prompt +=
        QStringLiteral("Whole message: ") + text + QStringLiteral("\n\nBlanks:\n") + lines.join(QLatin1Char('\n'));

    std::optional<BlankPicks> answer = run<BlankPicks>(instructions, prompt, 0.0, 12 * int(open.size()) + 30, context);
    if (!answer || answer->picks.size() != open.size()) return answers;
    for (qsizetype k = 0; k < open.size(); ++k) {
        const ContextSpot& spot = spots[open[k]];
        const QString pick = UnicodeText::lower(TextPieces::trimmed(answer->picks[k], u"\"' ."));
        for (qsizetype i = 0; i < spot.options.size(); ++i)
            if (UnicodeText::lower(spot.options[i]) == pick) {
                answers[open[k]] = int(i);
                break;
            }
    }
    return answers;
}

}  // namespace Cleaner
