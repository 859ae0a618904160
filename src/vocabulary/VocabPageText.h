#pragma once
// The vocabulary page's figures and lines, worked out from the analysis and the store without drawing
// anything, so that the page only lays them out.
#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <optional>

#include "vocabulary/VocabAnalysis.h"
#include "vocabulary/VocabStore.h"

namespace VocabPageText {

// Below this many analysed words the page asks the user to talk a bit more.
constexpr int enoughWords = 40;

enum class Trend { none, fewer, creeping };
// This week's fluff rate against last week's, more than half a point apart to count.
Trend trend(std::optional<double> thisWeek, std::optional<double> lastWeek);

// "First time this week: " and at most 18 of the words, "…" after them when there are more; empty
// without words.
QString firstTime(const QStringList& newThisWeek);

// Uses of a learning word towards owning it, at most three.
int progress(int uses);
// "Yours" from the third use on, else "n of 3".
QString progressLabel(int uses);

// Whether a word is in the learning list, ignoring letter case.
bool isLearning(const QList<LearnWord>& learning, const QString& word);
// The words of the learning list added in the ISO week of `now`, in list order.
QList<LearnWord> addedThisWeek(const QList<LearnWord>& learning, const QDateTime& now);
// "Added this week: " and each such word with its progress ("lucid 2/3"), joined by " · "; empty when
// none was added this week.
QString addedLine(const QList<LearnWord>& learning, const VocabAnalysis& analysis, const QDateTime& now);
// Learning words with three uses or more.
int learned(const QList<LearnWord>& learning, const VocabAnalysis& analysis);

// The learning words newest first; words added at the same moment keep their order.
QList<LearnWord> newestFirst(QList<LearnWord> learning);

// A rate with `decimals` decimals, rounded as printf rounds, with a full stop whatever the locale.
QString fixed(double value, int decimals);
// "%lld times · %.0f in every 1,000 words" of a weak word.
QString weakHead(int count, double perThousand);
// "%lld times · %.1f in every 1,000 words" of a fluff phrase.
QString fluffHead(int count, double perThousand);
// The variety score as a whole number, halves away from zero.
QString wholeVariety(double variety);

// The example between curly quotes, and where the fluff phrase's own pattern matches in it (start and
// length in that quoted text). No ranges when the phrase is not in the fluff table.
struct Marked {
    QString text;
    QList<QPair<int, int>> ranges;
};
Marked marked(const QString& example, const QString& phrase);

}  // namespace VocabPageText
