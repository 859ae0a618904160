#include <gtest/gtest.h>

#include <QUuid>

#include "window/MetricsFigures.h"

namespace {

const QTimeZone zone("Europe/London");
const QDateTime now(QDate(2026, 3, 12), QTime(15, 45), zone);

Capture capture(const QString& text, const QDateTime& at = now, std::optional<double> seconds = {},
                const QString& mode = "groom", const QString& app = "Notes") {
    Capture c;
    c.id = QUuid::createUuid();
    c.at = at.toUTC();
    c.app = app;
    c.raw = text;
    c.text = text;
    c.mode = mode;
    c.seconds = seconds;
    return c;
}

QString words(int n) { return QString("w ").repeated(n).trimmed(); }

TEST(MetricsFiguresTest, DurationsAndTileTexts) {
    const struct {
        double minutes;
        const char* shown;
    } cases[] = {{0, "0s"},      {0.5, "30s"},   {13.0 / 60, "13s"}, {0.999, "60s"}, {1, "1 min"},
                 {2.4, "2 min"}, {2.5, "3 min"}, {59.6, "60 min"},   {60, "1.0 h"},  {90, "1.5 h"}};
    for (const auto& c : cases) EXPECT_EQ(Metrics::fmtMinutes(c.minutes), c.shown) << c.minutes;
    EXPECT_EQ(Metrics::speed(0), "–");
    EXPECT_EQ(Metrics::speed(1), "1");
    EXPECT_EQ(Metrics::streak(0), "0 days");
    EXPECT_EQ(Metrics::streak(1), "1 day");
    EXPECT_EQ(Metrics::streak(2), "2 days");
    EXPECT_EQ(Metrics::markEvery(14), 2);
    EXPECT_EQ(Metrics::markEvery(30), 5);
    EXPECT_EQ(Metrics::markEvery(90), 14);
}

TEST(MetricsFiguresTest, EmptyArchive) {
    const MetricsFigures f = Metrics::figures({}, now, 14, zone);
    EXPECT_EQ(f.totalWords, 0);
    EXPECT_EQ(f.recordings, 0);
    EXPECT_EQ(f.averageWords, 0);
    EXPECT_EQ(f.wordsPerMinute, 0);
    EXPECT_EQ(f.streak, 0);
    EXPECT_EQ(Metrics::fmtMinutes(f.minutesSaved), "0s");
    ASSERT_EQ(f.days.size(), 14);
    EXPECT_EQ(f.days.last(), (DayCount{QDate(2026, 3, 12), 0}));
    EXPECT_TRUE(f.apps.isEmpty());
    EXPECT_EQ(Metrics::share(0, 0), 0);
}

TEST(MetricsFiguresTest, SpeedCountsHeardWordsOfRecordingsLongerThanASecond) {
    Capture a = capture(words(5), now, 60);
    a.raw = words(90);  // the heard words give the speed
    Capture oneSecond = capture(words(3), now, 1);
    oneSecond.raw = words(100);
    const MetricsFigures f = Metrics::figures({a, oneSecond, capture(words(2))}, now, 14, zone);
    EXPECT_EQ(f.wordsPerMinute, 90);
    EXPECT_EQ(f.totalWords, 10);
    EXPECT_DOUBLE_EQ(f.totalSeconds, 61);  // the one-second recording counts as time spoken
    EXPECT_EQ(f.averageWords, 3);
}

TEST(MetricsFiguresTest, TimeSavedIsTypingTimeLessSpeakingTime) {
    EXPECT_EQ(Metrics::fmtMinutes(Metrics::figures({capture(words(400), now, 300)}, now, 14, zone).minutesSaved),
              "5 min");
    EXPECT_EQ(Metrics::fmtMinutes(Metrics::figures({capture(words(100), now, 600)}, now, 14, zone).minutesSaved), "0s");
}

TEST(MetricsFiguresTest, StreakStaysAliveUntilMidnight) {
    const QDateTime day = now.addSecs(-3600);
    const struct {
        const char* name;
        QList<int> daysAgo;
        int streak;
    } cases[] = {{"today and two before", {0, 1, 2}, 3},
                 {"yesterday and before", {1, 2}, 2},
                 {"a gap", {0, 2, 3}, 1},
                 {"two days ago", {2, 3}, 0},
                 {"none", {}, 0}};
    for (const auto& c : cases) {
        QList<Capture> all;
        for (int ago : c.daysAgo) all << capture("x", day.addDays(-ago));
        EXPECT_EQ(Metrics::figures(all, now, 14, zone).streak, c.streak) << c.name;
    }
}

TEST(MetricsFiguresTest, LastSevenDaysStartsAtThisTimeOfDayAWeekAgo) {
    const QList<Capture> all = {capture(words(3), now.addDays(-7).addSecs(-60)),
                                capture(words(5), now.addDays(-7).addSecs(60)), capture(words(7), now)};
    EXPECT_EQ(Metrics::figures(all, now, 14, zone).lastSevenDays, 12);
}

TEST(MetricsFiguresTest, WordsADayCoverTheRangeEndingToday) {
    const QList<Capture> all = {capture(words(2), now), capture(words(3), now.addSecs(-3600)),
                                capture(words(4), now.addDays(-13)), capture(words(5), now.addDays(-14)),
                                capture(words(6), now.addDays(-89))};
    const MetricsFigures f14 = Metrics::figures(all, now, 14, zone);
    ASSERT_EQ(f14.days.size(), 14);
    EXPECT_EQ(f14.days.first(), (DayCount{QDate(2026, 2, 27), 4}));
    EXPECT_EQ(f14.days.last(), (DayCount{QDate(2026, 3, 12), 5}));
    const MetricsFigures f90 = Metrics::figures(all, now, 90, zone);
    ASSERT_EQ(f90.days.size(), 90);
    EXPECT_EQ(f90.days.first().words, 6);
    qint64 sum = 0;
    for (const DayCount& d : f90.days) sum += d.words;
    EXPECT_EQ(sum, 20);
}

TEST(MetricsFiguresTest, ApplicationsSortedByWordsAndCappedBySix) {
    QList<Capture> all;
    for (int i = 0; i < 7; ++i) all << capture(words(i + 1), now, {}, "groom", QString("App %1").arg(i));
    all << capture("", now, {}, "groom", "Silent");
    const MetricsFigures f = Metrics::figures(all, now, 14, zone);
    ASSERT_EQ(f.apps.size(), 8);
    EXPECT_EQ(f.apps.first(), (AppCount{"App 6", 7}));
    EXPECT_EQ(f.apps[5], (AppCount{"App 1", 2}));
    EXPECT_EQ(f.apps.last(), (AppCount{"Silent", 0}));
    EXPECT_EQ(Metrics::appsShown, 6);
}

TEST(MetricsFiguresTest, WriteUpModes) {
    Capture translated = capture("ciao", now, {}, "groom · not typed (no text box)");
    translated.translation = "hello";
    const QList<Capture> all = {translated, capture("a", now, {}, "punctuate"), capture("b", now, {}, "off"),
                                capture("c", now, {}, "proofread"), capture("d", now, {}, "groom")};
    const MetricsFigures f = Metrics::figures(all, now, 14, zone);
    EXPECT_EQ(f.groomed, 2);
    EXPECT_EQ(f.punctuated, 1);
    EXPECT_EQ(f.asHeard, 2);
    EXPECT_EQ(f.translated, 1);
    EXPECT_DOUBLE_EQ(Metrics::share(f.groomed, f.recordings), 0.4);
}

}  // namespace
