#include "cleanup/MisheardCheck.h"

#include <unicode/uchar.h>

#include <QSet>

#include "cleanup/ModelGate.h"
#include "cleanup/OutputRecords.h"
#include "cleanup/TextPieces.h"
#include "text/Characters.h"
#include "text/Graphemes.h"
#include "text/StopWords.h"
#include "text/UnicodeText.h"
#include "input/Transcriber.h"
#include "platform/SpellChecker.h"

namespace Cleaner {

namespace {

constexpr int mostDoubts = 6;
constexpr int mostNamedWords = 40;
constexpr int wordsBefore = 5;
constexpr int wordsAfter = 4;
constexpr int mostResults = 4;

// Words here are cut at single spaces only: a line break stays inside a word.
QStringList spaceWords(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

QSet<QString> lowered(const QStringList& words) {
    QSet<QString> out;
    for (const QString& word : words) out.insert(UnicodeText::lower(word));
    return out;
}

// `version` in the place of the doubt's heard phrase, with a few words of the text either side, so the
// versions of one spot differ only there.
QString inContext(const QString& text, const QString& heard, const QString& version) {
    const qsizetype at = text.indexOf(heard);
    if (at < 0) return version;
    const QStringList before = spaceWords(text.left(at));
    const QStringList after = spaceWords(text.mid(at + heard.size()));
    return TextPieces::trimmed(before.mid(std::max<qsizetype>(0, before.size() - wordsBefore)).join(QLatin1Char(' ')) +
                                   QLatin1Char(' ') + version + QLatin1Char(' ') +
                                   after.mid(0, wordsAfter).join(QLatin1Char(' ')),
                               u" \t");
}

QString spotLine(int number, const QString& text, const SpeechDoubt& doubt) {
    QStringList versions;
    const QStringList all = QStringList{doubt.heard} + doubt.options;
    for (qsizetype i = 0; i < all.size(); ++i)
        versions << QStringLiteral("(%1) \"").arg(QChar(char16_t(u'A' + i))) + inContext(text, doubt.heard, all[i]) +
                        QLatin1Char('"');
    return QString::number(number) + QStringLiteral(". ") + versions.join(QStringLiteral("  "));
}

// The option a pick names (1 for "B"), or none for "A", a blank or unreadable pick, or a letter past the
// options.
std::optional<int> pickedOption(const QString& pick, qsizetype optionCount) {
    const Graphemes::Chars chars = Graphemes::split(pick);
    size_t start = 0, end = chars.size();
    while (start < end && !Graphemes::isLetter(chars[start])) ++start;
    while (end > start && !Graphemes::isLetter(chars[end - 1])) --end;
    if (start == end) return std::nullopt;
    const QString first = UnicodeText::upper(Graphemes::text(chars[start]));
    const char16_t c = first.isEmpty() ? 0 : first[0].unicode();
    if (first.size() != 1 || c < u'A' || c > u'Z') return std::nullopt;
    const int k = c - u'A';
    if (k < 1 || k > optionCount) return std::nullopt;
    return k;
}

bool hasNumeric(const QString& text) {
    for (char32_t c : text.toUcs4())
        if (u_getNumericValue(UChar32(c)) != U_NO_NUMERIC_VALUE) return true;
    return false;
}

}  // namespace

bool misspelled(const QString& text) {
    const QString language = Transcriber::localeID().replace(QLatin1Char('-'), QLatin1Char('_'));
    return !SpellChecker::shared().noMisspelling(text, language);
}

QList<MisheardWord> misheard(const QString& text, const QList<SpeechDoubt>& doubts, const QStringList& words,
                             const Context& context) {
    const QList<SpeechDoubt> considered = doubts.mid(0, mostDoubts);
    if (considered.isEmpty()) return {};
    const QSet<QString> wordSet = lowered(words);
    QList<MisheardWord> found;

    // A wording the recogniser offered that is one of the user's own words wins outright.
    QList<SpeechDoubt> asked;
    for (const SpeechDoubt& doubt : considered) {
        auto own = std::find_if(doubt.options.begin(), doubt.options.end(),
                                [&](const QString& option) { return wordSet.contains(UnicodeText::lower(option)); });
        if (own != doubt.options.end())
            found << MisheardWord{doubt.heard, *own};
        else
            asked << doubt;
    }

    if (!asked.isEmpty() && modelGateOpen()) {
        QStringList lines;
        for (qsizetype i = 0; i < asked.size(); ++i) lines << spotLine(int(i) + 1, text, asked[i]);
        const QString instructions =
            QStringLiteral(
                "Speech recognition wasn't sure what was said at a few spots. For each numbered spot, choose the "
                "version that makes most sense for what the whole text is about: a real, sensible phrase beats an "
                "odd one. Answer with just the letter for each spot, in order.\nNames the speaker often uses: ") +
            words.mid(0, mostNamedWords).join(QStringLiteral(", ")) + QLatin1Char('.');
        const QString prompt =
            QStringLiteral("Whole text: ") + text + QStringLiteral("\n\nSpots:\n") + lines.join(QLatin1Char('\n'));
        std::optional<DoubtPicks> answer =
            run<DoubtPicks>(instructions, prompt, 0.0, 8 * int(asked.size()) + 30, context);
        // A miscounted answer cannot be matched to the spots: all of it is ignored.
        if (answer && answer->picks.size() == asked.size())
            for (qsizetype i = 0; i < asked.size(); ++i)
                if (std::optional<int> k = pickedOption(answer->picks[i], asked[i].options.size()))
                    found << MisheardWord{asked[i].heard, asked[i].options[*k - 1]};
    }

    for (const SpeechDoubt& doubt : considered) {
        const bool reported = std::any_of(found.begin(), found.end(),
                                          [&](const MisheardWord& word) { return word.heard == doubt.heard; });
        if (reported || spaceWords(doubt.heard).size() != 1 || wordSet.contains(UnicodeText::lower(doubt.heard)))
            continue;
        if (misspelled(doubt.heard))
            found << MisheardWord{doubt.heard, nearest(doubt.heard, words).value_or(QString())};
    }
    return found.mid(0, mostResults);
}

std::optional<QString> nearest(const QString& word, const QStringList& words) {
    QStringList candidates;
    QSet<QString> seen;
    for (const QString& entry : words)
        for (const QString& piece : spaceWords(entry))
            if (Characters::count(piece) >= 4 && !seen.contains(piece)) {
                seen.insert(piece);
                candidates << piece;
            }
    const Graphemes::Chars heard = Graphemes::split(UnicodeText::lower(word));
    std::optional<QString> best;
    int bestDistance = 0;
    for (const QString& candidate : candidates) {
        const int d = Graphemes::levenshtein(heard, Graphemes::split(UnicodeText::lower(candidate)));
        if (!best || d < bestDistance) {
            best = candidate;
            bestDistance = d;
        }
    }
    const int length = int(heard.size());
    const int bound = length <= 5 ? 2 : length / 3;
    if (!best || bestDistance > bound) return std::nullopt;
    return best;
}

bool isUnusual(const QString& word) {
    const QString w = UnicodeText::trimmed(word);
    if (w.isEmpty()) return false;
    const QString lower = UnicodeText::lower(w);
    if (StopWords::stop().contains(lower)) return false;
    const Graphemes::Chars chars = Graphemes::split(w);
    if (Graphemes::isUpper(chars.front())) {
        // A short everyday word capitalised at a sentence start is not a name.
        const bool restLower = std::all_of(chars.begin() + 1, chars.end(),
                                           [](Graphemes::Char c) { return QChar::isLower(Graphemes::first(c)); });
        const bool ordinary = chars.size() <= 4 && !hasNumeric(w) && restLower && !misspelled(lower);
        return !ordinary;
    }
    if (hasNumeric(w) || w.contains(QLatin1Char(' '))) return true;
    return misspelled(w);
}

}  // namespace Cleaner
