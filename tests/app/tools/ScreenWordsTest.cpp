// The Mirror message after a dictation that used words from the screen: the first three words, ten
// points a word, the streak or the level, and the level-up line; with the message switched off the
// score still counts.
#include <QLabel>

#include "app/ScreenWords.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "core/Settings.h"
#include "correction/MirrorStats.h"
#include "input/ui/HUD.h"
#include "support/ManualClock.h"
#include "support/TestHome.h"

namespace {

MirrorScan scanOf(const QStringList& words) {
    MirrorScan scan;
    for (const QString& w : words) scan.terms.append(MirrorTerm{w, {}});
    return scan;
}

class ScreenWordsTest : public HomeTest {
protected:
    // Says what the status panel shows once the message is due.
    QString after(const MirrorScan& scan, const QString& typed) {
        hud.label()->clear();
        words.delivered(scan, typed);
        clock.advance(0.3);
        EXPECT_TRUE(hud.label()->text().isEmpty()) << "shown 0.4 s after the text was typed";
        clock.advance(0.2);
        return hud.label()->text();
    }

    ManualClock clock;
    HUD hud;
    ScreenWords words{hud};
};

TEST_F(ScreenWordsTest, TheMessageCountsTheWordsAndNamesTheStreakOrTheLevel) {
    // The score so far: 7 words, some of them yesterday. (One score per run of the program: read here first.)
    const QString yesterday = clock.now().toLocalTime().date().addDays(-1).toString(QStringLiteral("yyyy-MM-dd"));
    ASSERT_TRUE(Files::writeAtomic(Paths::file(QStringLiteral("mirror.json")),
                                   QStringLiteral(R"({"total":7,"days":{"%1":7}})").arg(yesterday).toUtf8()));
    const MirrorScan scan = scanOf({"Grafana", "Loki", "Kubernetes", "Prometheus", "Tempo"});

    EXPECT_EQ(after(scan, QStringLiteral("ask Loki about Grafana")),
              QStringLiteral("Mirror caught Grafana, Loki · +20 · 2-day streak"));
    EXPECT_EQ(MirrorStats::shared().data().total, 9);
    // Four more take the total to 13: the next level, with the first three words only.
    EXPECT_EQ(after(scan, QStringLiteral("Prometheus, Tempo, Loki and Kubernetes")),
              QStringLiteral("Mirror · level up: Spotter! · caught Loki, Kubernetes, Prometheus"));
    // Days later the streak is broken: the level is named instead.
    clock.advance(3 * 86400);
    EXPECT_EQ(after(scan, QStringLiteral("tempo")), QStringLiteral("Mirror caught Tempo · +10 · Spotter"));
    // Words not on the screen's list say nothing.
    EXPECT_EQ(after(scan, QStringLiteral("nothing from there")), QString());

    Settings::shared().set(QStringLiteral("pillMirrorMessage"), false);
    EXPECT_EQ(after(scan, QStringLiteral("Grafana")), QString());
    EXPECT_EQ(MirrorStats::shared().data().total, 15);
    EXPECT_TRUE(TestHome::logLines().contains(QStringLiteral("mirror: used 1 word(s) from the screen")));
}

}  // namespace
