/*
 * Turns the analysis figures and the learning list into the short texts, counts and ranges the
 * vocabulary page shows. The functions keep no state: the caller passes in the list, the analysis
 * and the current time. Use counts come from VocabAnalysis::uses(), so they are as fresh as that
 * analysis's last refresh(). The threshold for owning a word is VocabStore::kOwnAfter throughout,
 * which keeps progress, label and learned count in step.
 */
#include "vocabulary/VocabPageText.h"

#include <QRegularExpression>
#include <algorithm>
#include <charconv>
#include <cmath>

namespace VocabPageText {

namespace {
constexpr int firstTimeShown = 18;
}

Trend trend(std::optional<double> thisWeek, std::optional<double> lastWeek) {
    if (!thisWeek || !lastWeek) return Trend::none;
    // Both comparisons are strict, so a change of exactly half a point gives none: 4.0 after 4.5
    // is none, 3.9 after 4.5 is fewer.
    if (*thisWeek < *lastWeek - 0.5) return Trend::fewer;
    if (*thisWeek > *lastWeek + 0.5) return Trend::creeping;
    return Trend::none;
}

QString firstTime(const QStringList& newThisWeek) {
    if (newThisWeek.isEmpty()) return {};
    QString line =
        QStringLiteral("First time this week: ") + newThisWeek.mid(0, firstTimeShown).join(QStringLiteral(", "));
    if (newThisWeek.size() > firstTimeShown) line += QChar(0x2026);
    return line;
}

// Capped so that a word used 7 times still reads 3/3 in addedLine().
int progress(int uses) { return std::min(uses, VocabStore::kOwnAfter); }

QString progressLabel(int uses) {
    if (uses >= VocabStore::kOwnAfter) return QStringLiteral("Yours");
    return QStringLiteral("%1 of %2").arg(uses).arg(VocabStore::kOwnAfter);
}

bool isLearning(const QList<LearnWord>& learning, const QString& word) {
    const QString lower = word.toLower();
    return std::any_of(learning.begin(), learning.end(), [&](const LearnWord& w) { return w.word.toLower() == lower; });
}

QList<LearnWord> addedThisWeek(const QList<LearnWord>& learning, const QDateTime& now) {
    // Two dates share an ISO week exactly when their Mondays are equal, which also holds for a
    // week that runs across New Year.
    const QDateTime week = VocabAnalysis::weekStart(now);
    QList<LearnWord> out;
    for (const LearnWord& w : learning)
        if (VocabAnalysis::weekStart(w.added) == week) out << w;
    return out;
}

QString addedLine(const QList<LearnWord>& learning, const VocabAnalysis& analysis, const QDateTime& now) {
    QStringList parts;
    for (const LearnWord& w : addedThisWeek(learning, now))
        parts << w.word + QLatin1Char(' ') + QString::number(progress(analysis.uses(w))) + QLatin1Char('/') +
                     QString::number(VocabStore::kOwnAfter);
    if (parts.isEmpty()) return {};
    return QStringLiteral("Added this week: ") + parts.join(QStringLiteral(" \u00b7 "));
}

int learned(const QList<LearnWord>& learning, const VocabAnalysis& analysis) {
    return int(std::count_if(learning.begin(), learning.end(),
                             [&](const LearnWord& w) { return analysis.uses(w) >= VocabStore::kOwnAfter; }));
}

QList<LearnWord> newestFirst(QList<LearnWord> learning) {
    std::stable_sort(learning.begin(), learning.end(),
                     [](const LearnWord& a, const LearnWord& b) { return a.added > b.added; });
    return learning;
}

QString fixed(double value, int decimals) {
    // to_chars ignores the locale. A value too long for the 64 characters comes back with an
    // error, and QString::number then formats it instead. Exact ties go to the even digit: 2.25
    // with one decimal gives 2.2.
    char out[64];
    const auto result = std::to_chars(out, out + sizeof out, value, std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return QString::number(value, 'f', decimals);
    return QString::fromLatin1(out, result.ptr - out);
}

QString weakHead(int count, double perThousand) {
    return QString::number(count) + QStringLiteral(" times \u00b7 ") + fixed(perThousand, 0) +
           QStringLiteral(" in every 1,000 words");
}

QString fluffHead(int count, double perThousand) {
    return QString::number(count) + QStringLiteral(" times \u00b7 ") + fixed(perThousand, 1) +
           QStringLiteral(" in every 1,000 words");
}

QString wholeVariety(double variety) { return QString::number(std::lround(variety)); }

Marked marked(const QString& example, const QString& phrase) {
    // The quotes go on before matching, so the ranges index the quoted text: a phrase that opens
    // the example starts at 1, not 0.
    Marked out{QStringLiteral("\u201c") + example + QStringLiteral("\u201d"), {}};
    const auto& rows = VocabAnalysis::fluffList();
    const auto row = std::find_if(rows.begin(), rows.end(), [&](const VocabAnalysis::FluffRow& r) {
        return QString::fromUtf8(r.phrase) == phrase;
    });
    if (row == rows.end()) return out;
    const QRegularExpression pattern(QStringLiteral("(?i)") + QString::fromUtf8(row->pattern),
                                     QRegularExpression::UseUnicodePropertiesOption);
    if (!pattern.isValid()) return out;
    for (auto it = pattern.globalMatch(out.text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // A pattern can match without consuming anything; such a match has nothing to mark.
        if (m.capturedLength() > 0) out.ranges.append({int(m.capturedStart()), int(m.capturedLength())});
    }
    return out;
}

}  // namespace VocabPageText
