/*
 * Checks the functions that turn vocabulary figures into the text and marks a page shows: weekly
 * trend, progress, rate heads, the line of newly added words, list order and quoted examples. Most
 * cases pass literals in and compare what comes back. The case about the current week also needs a
 * test home and a VocabAnalysis that has been refreshed first, because the use counts in its line
 * come from that analysis.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/Capture.h"
#include "support/TestHome.h"
#include "vocabulary/VocabPageText.h"

namespace {

using namespace VocabPageText;

TEST(VocabPageText, TrendNeedsMoreThanHalfAPointEitherWay) {
    struct Case {
        std::optional<double> thisWeek, lastWeek;
        Trend trend;
    };
    // The bound is strict: 4.0 against 3.5 is exactly half a point and gives none, while 2.9 is
    // 0.6 below and gives fewer. A week without a figure, on either side, gives none.
    for (const Case& c : QList<Case>{{3.0, 3.5, Trend::none},
                                     {2.9, 3.5, Trend::fewer},
                                     {4.1, 3.5, Trend::creeping},
                                     {4.0, 3.5, Trend::none},
                                     {3.6, 4.4, Trend::fewer},
                                     {3.0, std::nullopt, Trend::none},
                                     {std::nullopt, 3.0, Trend::none}})
        EXPECT_EQ(trend(c.thisWeek, c.lastWeek), c.trend)
            << c.thisWeek.value_or(-1) << " vs " << c.lastWeek.value_or(-1);
}

TEST(VocabPageText, FirstTimeShowsEighteenWordsThenAnEllipsis) {
    QStringList words;
    // Nineteen words, w00 to w18, are one past the limit, so the whole list must read like the
    // first eighteen plus an ellipsis.
    for (int i = 0; i < 19; ++i) words << QStringLiteral("w%1").arg(i, 2, 10, QLatin1Char('0'));
    EXPECT_EQ(firstTime({}), QString());
    const QString eighteen = firstTime(words.mid(0, 18));
    EXPECT_TRUE(eighteen.startsWith("First time this week: w00, w01, "));
    EXPECT_TRUE(eighteen.endsWith("w17"));
    EXPECT_EQ(firstTime(words), eighteen + QChar(0x2026));
}

TEST(VocabPageText, ProgressCountsToThreeUses) {
    struct Case {
        int uses;
        int dots;
        QString label;
    };
    for (const Case& c : QList<Case>{{0, 0, "0 of 3"}, {2, 2, "2 of 3"}, {3, 3, "Yours"}, {5, 3, "Yours"}}) {
        EXPECT_EQ(progress(c.uses), c.dots);
        EXPECT_EQ(progressLabel(c.uses), c.label);
    }
}

TEST(VocabPageText, HeadsRoundTheirRatesWithAFullStop) {
    EXPECT_EQ(weakHead(12, 8.4), "12 times \u00b7 8 in every 1,000 words");
    EXPECT_EQ(weakHead(12, 8.6), "12 times \u00b7 9 in every 1,000 words");
    // 3.25 is exact in binary, so this is a true tie and goes to the even digit, 3.2.
    EXPECT_EQ(fluffHead(1234, 3.25), "1234 times \u00b7 3.2 in every 1,000 words");
    EXPECT_EQ(fixed(2.5, 0), "2");  // as printf rounds: the nearest even
    // Variety rounds a half up, unlike fixed above, which would give 62 here.
    EXPECT_EQ(wholeVariety(62.5), "63");
    EXPECT_EQ(wholeVariety(62.49), "62");
}

class VocabPageWeekText : public HomeTest {};

TEST_F(VocabPageWeekText, AddedThisWeekStartsOnMondayAndCapsTheProgress) {
    const QDateTime monday(QDate(2026, 12, 14), QTime(0, 0));  // local midnight, as weeks are local
    const QDateTime now = monday.addDays(2);
    const QList<LearnWord> learning = {{"lucid", "", "", monday.addSecs(-1)},  // last Sunday
                                       {"terse", "", "", monday},
                                       {"brisk", "", "", now}};
    VocabAnalysis analysis;
    Capture used;
    // The capture is later than every added time, so its uses count: five of terse are capped at
    // 3, and brisk has one.
    used.at = now.addSecs(10);
    used.text = "terse terse terse terse terse, brisk";
    analysis.refresh({used}, {}, {}, now.addSecs(20));
    EXPECT_EQ(addedLine(learning, analysis, now), "Added this week: terse 3/3 \u00b7 brisk 1/3");
    EXPECT_EQ(addedLine(learning.mid(0, 1), analysis, now), QString());
    // A word is shown as typed, whatever place markers it holds.
    EXPECT_EQ(addedLine({{"Q%1", "", "", now}}, analysis, now), "Added this week: Q%1 0/3");
    // Only terse has reached three uses.
    EXPECT_EQ(learned(learning, analysis), 1);
    EXPECT_TRUE(isLearning(learning, "LUCID"));
    EXPECT_FALSE(isLearning(learning, "lucidity"));
}

TEST(VocabPageText, NewestFirstKeepsTiesInOrder) {
    const QDateTime t(QDate(2026, 1, 5), QTime(9, 0), QTimeZone::utc());
    // a and c share a time, so a sort that is not stable could swap them.
    const QList<LearnWord> sorted = newestFirst({{"a", "", "", t}, {"b", "", "", t.addSecs(5)}, {"c", "", "", t}});
    QStringList words;
    for (const LearnWord& w : sorted) words << w.word;
    EXPECT_EQ(words, (QStringList{"b", "a", "c"}));
}

TEST(VocabPageText, MarkedQuotesTheExampleAndFindsThePhrasesPattern) {
    const Marked um = marked("Um, I think so", "um / uh");
    EXPECT_EQ(um.text, "\u201cUm, I think so\u201d");
    // Ranges are start and length within the quoted text, so the opening quote moves everything by
    // one.
    EXPECT_EQ(um.ranges, (QList<QPair<int, int>>{{1, 2}}));
    const Marked none = marked("Um, I think so", "no such phrase");
    EXPECT_EQ(none.text, um.text);
    EXPECT_TRUE(none.ranges.isEmpty());
    EXPECT_EQ(marked("I think, I think", "I think").ranges, (QList<QPair<int, int>>{{1, 7}, {10, 7}}));
}

}  // namespace
