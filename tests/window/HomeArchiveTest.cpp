#include <gtest/gtest.h>

#include <QUuid>

#include "window/HomeArchive.h"

namespace {

const QTimeZone zone("Europe/London");
// A quarter to four in the afternoon, London time.
const QDateTime now(QDate(2026, 3, 12), QTime(15, 45), zone);

Capture capture(const QString& text, const QDateTime& at = now, const QString& mode = "groom") {
    Capture c;
    c.id = QUuid::createUuid();
    c.at = at.toUTC();
    c.app = "Notes";
    c.raw = text;
    c.text = text;
    c.mode = mode;
    return c;
}

QStringList texts(const QList<Capture>& all, const QList<qsizetype>& rows) {
    QStringList out;
    for (qsizetype row : rows) out << all[row].text;
    return out;
}

TEST(HomeArchiveTest, WordsAreRunsOfNonWhiteSpace) {
    const struct {
        const char* text;
        int words;
    } cases[] = {{"", 0},
                 {"   ", 0},
                 {"one", 1},
                 {"  two  words ", 2},
                 {"a\tb\nc\r\nd", 4},
                 {"no\u00A0break", 2},
                 {"em\u2003space", 2},
                 {"don't-stop", 1},
                 {"…", 1}};
    for (const auto& c : cases) EXPECT_EQ(HomeArchive::words(QString::fromUtf8(c.text)), c.words) << c.text;
}

TEST(HomeArchiveTest, SearchTrimsTheQueryAndLooksInTextHeardTextAppAndTranslation) {
    QList<Capture> all = {
        capture("Meet Alice at noon"),          capture("buy milk"), capture("a proofread text", now, "proofread"),
        capture("a crux of milk", now, "crux"), capture("ciao"),     capture("nothing")};
    all[1].app = "Firefox";
    all[4].translation = "hello there";
    all[5].raw = "said MILK first";
    const struct {
        const char* query;
        QStringList found;
    } cases[] = {
        {"", {"Meet Alice at noon", "buy milk", "ciao", "nothing"}},
        {"  alice \t", {"Meet Alice at noon"}},
        {"MILK", {"buy milk", "nothing"}},  // the crux one is never listed
        {"fire", {"buy milk"}},             // the application's name
        {"hello", {"ciao"}},                // only the translation holds it
        {"proofread", {}},
        {"zebra", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(texts(all, HomeArchive::filtered(all, QString::fromUtf8(c.query))), c.found) << c.query;
}

TEST(HomeArchiveTest, NothingMatchesRepeatsTheQueryAsTyped) {
    EXPECT_EQ(HomeArchive::nothingMatches("  zebra "), "Nothing matches \"  zebra \"");
}

TEST(HomeArchiveTest, DayLabelsFollowTheLocalesOwnOrder) {
    const QDate today(2026, 3, 12);  // a Thursday
    EXPECT_EQ(HomeArchive::dayLabel(today, today, QLocale("en_GB")), "Today");
    EXPECT_EQ(HomeArchive::dayLabel(today.addDays(-1), today, QLocale("en_GB")), "Yesterday");
    EXPECT_EQ(HomeArchive::dayLabel(QDate(2026, 3, 9), today, QLocale("en_GB")), "Monday, 9 March");
    EXPECT_EQ(HomeArchive::dayLabel(QDate(2026, 3, 9), today, QLocale("en_US")), "Monday, March 9");
    // No year, even for a date of an earlier year.
    EXPECT_EQ(HomeArchive::dayLabel(QDate(2025, 12, 25), today, QLocale("en_GB")), "Thursday, 25 December");
}

TEST(HomeArchiveTest, GroupsRunFromNewestDayAndMergeOnlyNeighbours) {
    const QDateTime midnight(QDate(2026, 3, 12), QTime(0, 0), zone);
    QList<Capture> all = {capture("late", now),
                          capture("just after midnight", midnight.addSecs(60)),
                          capture("just before midnight", midnight.addSecs(-60)),
                          capture("monday", midnight.addDays(-3).addSecs(3600)),
                          capture("sunday", midnight.addDays(-4).addSecs(3600)),
                          capture("monday again", midnight.addDays(-3).addSecs(7200))};
    const QList<qsizetype> rows = HomeArchive::filtered(all, {});
    const QList<HomeArchive::DayGroup> groups = HomeArchive::groups(all, rows, now, zone, QLocale("en_GB"));
    const QList<HomeArchive::DayGroup> expected = {{"Today", {0, 1}},
                                                   {"Yesterday", {2}},
                                                   {"Monday, 9 March", {3}},
                                                   {"Sunday, 8 March", {4}},
                                                   {"Monday, 9 March", {5}}};
    EXPECT_EQ(groups, expected);
}

TEST(HomeArchiveTest, GroupsUseTheCalendarDayOfTheZone) {
    // 23:30 UTC on the 11th is already the 12th in Tokyo.
    const QList<Capture> all = {capture("late", QDateTime(QDate(2026, 3, 11), QTime(23, 30), QTimeZone::utc()))};
    const QDateTime tokyoNoon(QDate(2026, 3, 12), QTime(12, 0), QTimeZone("Asia/Tokyo"));
    EXPECT_EQ(HomeArchive::groups(all, {0}, tokyoNoon, QTimeZone("Asia/Tokyo")).first().label, "Today");
    EXPECT_EQ(HomeArchive::groups(all, {0}, tokyoNoon, QTimeZone::utc()).first().label, "Yesterday");
}

TEST(HomeArchiveTest, CountsTileByTile) {
    auto timed = [](const QString& text, const QString& raw, std::optional<double> seconds, QDateTime at = now) {
        Capture c = capture(text, at);
        c.raw = raw;
        c.seconds = seconds;
        return c;
    };
    const QString ten = "w w w w w w w w w w";
    const struct {
        const char* name;
        QList<Capture> captures;
        QStringList values;
    } cases[] = {
        {"empty archive", {}, {"0", "0", "–", "0 min"}},
        // 10 words and 120 s: 0.25 − 2 < 0.
        {"negative saving", {timed(ten, ten, 120)}, {"10", "10", "5", "0 min"}},
        // 100 words and 30 s: 2.5 − 0.5 = 2.
        {"saving", {timed(QString(ten + " ").repeated(10), "", 30)}, {"100", "100", "–", "2 min"}},
        // 110 words without a recording: 2.75 rounds to 3; exactly 2.5 rounds away from zero.
        {"rounded", {timed(QString(ten + " ").repeated(11), "", std::nullopt)}, {"110", "110", "–", "3 min"}},
        {"half rounds up", {timed(QString(ten + " ").repeated(10), "", std::nullopt)}, {"100", "100", "–", "3 min"}},
        // 50 heard words over 59 s: 50.8… truncated.
        {"truncated speed", {timed("done", QString("w ").repeated(50), 59)}, {"1", "1", "50", "0 min"}},
        // A recording of exactly 1 s gives no speed; it still counts as time spoken.
        {"one second", {timed(QString(ten + " ").repeated(2), ten, 1)}, {"20", "20", "–", "0 min"}},
        {"earlier days",
         {timed("today", "", {}), timed("two words", "", {}, now.addDays(-1))},
         {"1", "3", "–", "0 min"}},
        {"proofread counts", {capture("a b c", now, "proofread")}, {"3", "3", "–", "0 min"}},
    };
    for (const auto& c : cases) {
        QStringList values;
        for (const HomeArchive::Tile& tile : HomeArchive::tiles(HomeArchive::counts(c.captures, now, zone)))
            values << tile.value;
        EXPECT_EQ(values, c.values) << c.name;
    }
    QStringList labels;
    for (const HomeArchive::Tile& tile : HomeArchive::tiles({})) labels << tile.label;
    EXPECT_EQ(labels, QStringList({"words today", "words in total", "words a minute", "saved vs typing"}));
}

TEST(HomeArchiveTest, FirstNameIsTheFirstPieceOrThere) {
    EXPECT_EQ(HomeArchive::firstName("  Ada   Lovelace "), "Ada");
    EXPECT_EQ(HomeArchive::firstName(""), "there");
    EXPECT_EQ(HomeArchive::firstName("   "), "there");
}

}  // namespace

#include "window/CaptureFacts.h"

namespace {

TEST(CaptureFactsTest, RowFacts) {
    Capture c = capture("");
    c.raw = "as heard";
    EXPECT_EQ(CaptureFacts::body(c), "as heard");
    EXPECT_FALSE(CaptureFacts::translation(c));
    EXPECT_FALSE(CaptureFacts::length(c));
    EXPECT_FALSE(CaptureFacts::badge(c));
    c.translationLang = "Italian";  // even without the translation itself
    EXPECT_EQ(CaptureFacts::translation(c), "+ Italian");
    for (auto [seconds, shown] : {std::pair{12.5, "13s"}, {12.4, "12s"}, {0.4, "0s"}}) {
        c.seconds = seconds;
        EXPECT_EQ(CaptureFacts::length(c), shown);
    }
    c.unsure = QStringList{};
    EXPECT_FALSE(CaptureFacts::badge(c));
    c.unsure = QStringList{"a"};
    EXPECT_EQ(CaptureFacts::badge(c), "Check 1 word");
    c.unsure = QStringList{"a", "b", "c"};
    EXPECT_EQ(CaptureFacts::badge(c), "Check 3 words");
    EXPECT_EQ(CaptureFacts::badgeHelp(c), "May be misheard: a, b, c");
}

}  // namespace
