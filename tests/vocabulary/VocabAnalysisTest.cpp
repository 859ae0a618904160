#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/Capture.h"
#include "vocabulary/VocabAnalysis.h"
#include "vocabulary/VocabStore.h"

namespace {

TEST(VocabAnalysisTokens, SplitsAtAllButLettersAndApostrophes) {
    const std::pair<const char*, QStringList> cases[] = {
        {"Don't stop\u2014it's 3D!", {"don't", "stop", "it's", "d"}},
        {"'Quoted' rock'n'roll", {"quoted", "rock'n'roll"}},
        {"it\u2019s well-known", {"it", "s", "well", "known"}},  // a typographic apostrophe splits
        {"''  ' 42", {}},
        {"\u00c9COLE caf\u00e9", {"\u00e9cole", "caf\u00e9"}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(VocabAnalysis::tokens(QString::fromUtf8(text)), expected) << text;
}

TEST(VocabAnalysisWeeks, NamesIsoWeeksAcrossYearEnds) {
    const std::pair<QDate, const char*> cases[] = {{QDate(2027, 1, 1), "2026-W53"},
                                                   {QDate(2025, 12, 29), "2026-W1"},
                                                   {QDate(2026, 3, 2), "2026-W10"},
                                                   {QDate(2026, 2, 15), "2026-W7"},
                                                   {QDate(2026, 12, 31), "2026-W53"}};
    for (const auto& [day, key] : cases) {
        for (const QTime time : {QTime(0, 0), QTime(23, 59, 59)}) {
            const QDateTime at(day, time);
            EXPECT_EQ(VocabAnalysis::weekKey(at), key) << day.toString(Qt::ISODate).toStdString();
            const QDateTime start = VocabAnalysis::weekStart(at);
            EXPECT_EQ(start.date().dayOfWeek(), 1);
            EXPECT_EQ(start.time(), QTime(0, 0));
            EXPECT_TRUE(start <= at && at < start.addDays(7));
        }
    }
}

TEST(VocabAnalysisUses, CountsWholeWordsFromTheInstantTheWordWasAdded) {
    const QDateTime added(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());
    auto text = [](const QDateTime& at, const QString& t) {
        Capture c;
        c.at = at;
        c.text = t;
        return c;
    };
    VocabAnalysis analysis;
    const LearnWord word{"serendipity", "", "", added};
    EXPECT_EQ(analysis.uses(word), 0);  // nothing analysed yet
    analysis.refresh({text(added.addSecs(-1), "serendipity"), text(added, "Serendipity!"),
                      text(added.addDays(3), "serendipity, serendipitous")});
    EXPECT_EQ(analysis.uses(word), 2);
    ASSERT_EQ(analysis.texts().size(), 3);
    EXPECT_EQ(analysis.texts()[0].at, added.addSecs(-1));  // oldest first
}

}  // namespace
