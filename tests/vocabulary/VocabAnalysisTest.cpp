/*
 * Checks how dictated captures and the user's own meeting lines become vocabulary figures: tokens,
 * weeks, uses of a word, variety, keywords, weak words, names and filler phrases. The refresh
 * tests hand over made-up texts, usually with a fixed present, and then read the fields that
 * refresh fills in. A capture carries two wordings: the word figures read its text, and the filler
 * figures read its raw words. Calling refresh without arguments takes the meetings from the shared
 * store instead. The closing test refreshes one analysis repeatedly and compares it with new ones.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "core/Capture.h"
#include "meetings/MeetingStore.h"
#include "support/TestHome.h"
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
        // A decomposed accent stays with its letter, and both spellings give the same word.
        {"CAFE\u0301 au lait", {"caf\u00e9", "au", "lait"}},
        {"\u0301x -\u0301 q\u0303i", {"x", "q\u0303i"}},
        {"\U0001D400\U0001D401c d\U0001F600e", {"\U0001D400\U0001D401c", "d", "e"}},  // astral letters, an emoji
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(VocabAnalysis::tokens(QString::fromUtf8(text)), expected) << text;
}

// The year in a key is the ISO week's year, not the date's: 29 December 2025 is in 2026-W1 and 1
// January 2027 in 2026-W53. The number is not padded, so keys do not sort as text: W10 would come
// before W7.
TEST(VocabAnalysisWeeks, NamesIsoWeeksAcrossYearEnds) {
    const std::pair<QDate, const char*> cases[] = {{QDate(2027, 1, 1), "2026-W53"},
                                                   {QDate(2025, 12, 29), "2026-W1"},
                                                   {QDate(2026, 3, 2), "2026-W10"},
                                                   {QDate(2026, 2, 15), "2026-W7"},
                                                   {QDate(2026, 12, 31), "2026-W53"}};
    for (const auto& [day, key] : cases) {
        // Both ends of the day are tried, since a week runs from Monday 00:00 up to, but not
        // including, the next Monday 00:00.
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

// The start is inclusive: the capture at the very instant of adding counts, and the one a second
// earlier does not. "serendipitous" is another word, so the total is two.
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

// raw falls back to text when it is null, not when it is merely empty. The mode matters: captures
// made by a text tool such as "proofread" are left out of the analysis.
Capture said(const QDateTime& at, const QString& text, const QString& raw = QString()) {
    Capture c;
    c.at = at;
    c.text = text;
    c.raw = raw.isNull() ? text : raw;
    c.mode = "groom";
    return c;
}

QString repeat(const QString& word, int n) { return QStringList(n, word).join(' '); }

// Its week starts on Monday 14 December, so addDays(-7) falls in the week before, and weeks.last()
// is the week holding this day.
const QDateTime kNow(QDate(2026, 12, 16), QTime(12, 0));  // a Wednesday

// Below fifty tokens the score is distinct words over all words, as a percentage: 7 of 49 here. An
// empty list gives 0 rather than a division by zero.
TEST(VocabAnalysisVariety, UsesWindowsOfFiftyFromFiftyTokens) {
    QStringList distinct;
    for (int i = 0; i < 50; ++i) distinct << QString("w%1").arg(i);
    QStringList seven;
    for (int i = 0; i < 49; ++i) seven << QString("w%1").arg(i % 7);
    EXPECT_DOUBLE_EQ(VocabAnalysis::varietyOf(seven), 7.0 / 49.0 * 100.0);
    EXPECT_DOUBLE_EQ(VocabAnalysis::varietyOf({}), 0);
    QStringList fiftyNine = distinct + QStringList(9, "w0");
    EXPECT_DOUBLE_EQ(VocabAnalysis::varietyOf(fiftyNine), 100.0);  // one window, positions 0 to 49
    QStringList sixty = distinct + QStringList(10, "w0");
    // Windows start ten tokens apart, so sixty tokens make two. The first holds 50 different
    // words; the second, positions 10 to 59, holds w10 to w49 and ten times w0, which is 41 of 50.
    // The mean is 91.
    EXPECT_DOUBLE_EQ(VocabAnalysis::varietyOf(sixty), (1.0 + 41.0 / 50.0) / 2.0 * 100.0);
}

// The refresh slides its windows along rather than counting each afresh: the scores must be the same,
// overall and per week, whatever the length.
TEST(VocabAnalysisVariety, TheRefreshScoresAsTheWindowsDo) {
    // The lengths sit around the edges: 49 is too short for a window, 59 is the last length with
    // one window, and 60 is the first with two.
    for (const int n : {1, 49, 50, 59, 60, 61, 127, 333}) {
        QStringList words;
        for (int i = 0; i < n; ++i) {
            const int k = (i * 7919 + i / 3) % 37;  // repeats at uneven distances
            // Letters stand in for numbers because these words pass through tokens(), which would
            // cut "w12" down to "w". The two letters keep all 37 values of k apart: 0 gives "waa"
            // and 27 gives "wbb".
            words << QString("w") + QChar('a' + k % 26) + QChar('a' + k / 26);
        }
        QList<Capture> captures;
        // Two weeks of texts, split unevenly, so a week's run starts mid-list.
        captures << said(kNow.addDays(-7), words.mid(0, n / 3).join(' ')) << said(kNow, words.mid(n / 3).join(' '));
        VocabAnalysis a;
        a.refresh(captures, {}, {}, kNow);
        QStringList all;
        for (const QString& w : words) all += VocabAnalysis::tokens(w);
        // The overall score runs over both captures as one list, so windows cross from one text
        // into the next; the weekly score below starts afresh at the week's first token.
        EXPECT_DOUBLE_EQ(a.variety, VocabAnalysis::varietyOf(all)) << n;
        EXPECT_DOUBLE_EQ(a.weeks.last().variety, VocabAnalysis::varietyOf(VocabAnalysis::tokens(captures[1].text)))
            << n;
        EXPECT_EQ(a.totalWords, all.size());
    }
}

TEST(VocabAnalysisRefresh, KeywordsSkipEverydayShortAndWeakWords) {
    VocabAnalysis a;
    a.refresh({said(kNow, "The lantern, the lantern. It it very very harbour"),
               said(kNow.addSecs(-60), "lantern beacon beacon")},
              {}, {}, kNow);
    // Counts add up across captures, two and one for "lantern". "the" is an everyday word, "it" is
    // too short, "very" is a weak word and "harbour" is said once, yet all of them count in the
    // totals below.
    EXPECT_EQ(a.keywords, (QList<QPair<QString, int>>{{"lantern", 3}, {"beacon", 2}}));
    EXPECT_EQ(a.totalWords, 12);
    EXPECT_EQ(a.differentWords, 6);
}

// Counts are of characters: both spellings of an accented word are one word, and a word needs three
// characters, not three UTF-16 units, to be a keyword.
TEST(VocabAnalysisRefresh, KeywordsAreCountedInCharacters) {
    VocabAnalysis a;
    a.refresh({said(kNow, QString::fromUtf8("caf\u00e9 cafe\u0301 q\u0303i q\u0303i \U0001D400\U0001D401 "
                                            "\U0001D400\U0001D401 \U0001D49C\U0001D4B7\U0001D4B8 "
                                            "\U0001D49C\U0001D4B7\U0001D4B8"))},
              {}, {}, kNow);
    EXPECT_EQ(a.keywords, (QList<QPair<QString, int>>{{QString::fromUtf8("caf\u00e9"), 2},
                                                      {QString::fromUtf8("\U0001D49C\U0001D4B7\U0001D4B8"), 2}}));
    EXPECT_EQ(a.differentWords, 4);
    EXPECT_EQ(a.uses({QString::fromUtf8("cafe\u0301"), "", "", kNow.addDays(-1)}), 2);
    EXPECT_EQ(a.uses({"cafe", "", "", kNow.addDays(-1)}), 0);
}

TEST(VocabAnalysisRefresh, WeakWordsNeedThreePerThousand) {
    // Three uses in 1000 words just reach the rate, and three in 1001 miss it. Two in 102 are far
    // above the rate but still not listed, so a minimum number of uses applies as well.
    const std::tuple<int, int, bool> cases[] = {{3, 997, true}, {3, 998, false}, {2, 100, false}};
    for (const auto& [uses, rest, listed] : cases) {
        VocabAnalysis a;
        a.refresh({said(kNow, repeat("very", uses) + " " + repeat("alpha", rest))}, {}, {}, kNow);
        EXPECT_EQ(!a.weak.isEmpty(), listed) << uses << " in " << uses + rest;
    }
    // The example is the first sentence holding the word as plain text, so "supervisor" wins.
    VocabAnalysis a;
    QList<Capture> captures;
    for (int i = 0; i < 5; ++i)
        captures << said(kNow.addSecs(i), QString("The supervisor left%1. It was super.").arg(QString(i, 'x')));
    a.refresh(captures, {}, {}, kNow);
    ASSERT_EQ(a.weak.size(), 1);
    EXPECT_EQ(a.weak[0].word, "super");
    EXPECT_EQ(a.weak[0].count, 5);
    // Five captures match but four examples are kept, and the oldest, with plain "left", is the
    // one missing. The count above stays at whole words: "supervisor" adds nothing to it.
    EXPECT_EQ(a.weak[0].examples, (QStringList{"The supervisor leftx", "The supervisor leftxx",
                                               "The supervisor leftxxx", "The supervisor leftxxxx"}));
}

TEST(VocabAnalysisRefresh, SpotsNamesNotAtSentenceStartsNorListenedFor) {
    VocabAnalysis a;
    // Of the Lisbons, those after "reached" and "and" count; the two that open a sentence do not.
    // Monday is a day name and "Al" is too short. Gdansk and Porto are already listened for, Porto
    // as part of a longer phrase.
    a.refresh({said(kNow, "We reached Lisbon. Lisbon agreed, and Lisbon paid"),
               said(kNow, "Monday Monday Al met Al on Monday, Gdansk Gdansk"), said(kNow, "Lisbon is first here"),
               said(kNow, "saw Porto and Porto")},
              {}, {"Gdansk", "the Porto team"}, kNow);
    EXPECT_EQ(a.spotted, (QList<VocabAnalysis::Spotted>{{"Lisbon", 2}}));

    // Capitals and lengths are those of characters: an astral capital starts a name; two characters
    // in three units are too short; both spellings of a name are one name.
    VocabAnalysis b;
    b.refresh({said(kNow, QString::fromUtf8("we met \U0001D400lex and \U0001D400lex, Q\u0303i and Q\u0303i")),
               said(kNow, QString::fromUtf8("saw Zoe\u0308 and Zo\u00eb"))},
              {}, {}, kNow);
    EXPECT_EQ(b.spotted, (QList<VocabAnalysis::Spotted>{{QString::fromUtf8("Zo\u00eb"), 2},
                                                        {QString::fromUtf8("\U0001D400lex"), 2}}));
}

TEST(VocabAnalysisRefresh, WeeksCountNewWordsAfterTheFirstWeekWithWords) {
    VocabAnalysis empty;
    empty.refresh({}, {}, {}, kNow);
    ASSERT_EQ(empty.weeks.size(), 8);
    EXPECT_EQ(empty.weeks.last().start, VocabAnalysis::weekStart(kNow));
    for (const auto& w : empty.weeks) EXPECT_EQ(w.newWords, 0);

    VocabAnalysis a;
    // A line of the user's 90 seconds into a meeting begun on Sunday 23:59 belongs to the next week.
    const QDateTime sunday(QDate(2026, 12, 13), QTime(23, 59));
    // The line falls at 00:00:30 on Monday the 14th, so "quasar" is new this week along with
    // "beacon" and "zephyr". Dated by the meeting's start it would land in weeks[6]. "harbour" and
    // "lantern" were said two weeks before, and "the" is not counted as new.
    a.refresh({said(kNow.addDays(-14), "harbour lantern"), said(kNow, "harbour beacon zephyr the")},
              {{sunday.addSecs(90), "lantern quasar"}}, {}, kNow);
    EXPECT_EQ(a.weeks[5].newWords, 0);  // first week with words
    EXPECT_EQ(a.weeks[7].newWords, 3);
    EXPECT_EQ(a.newThisWeek, (QStringList{"beacon", "quasar", "zephyr"}));
}

// The refresh the vocabulary page runs reads the meeting store itself: the user's own lines count as
// their wording, each dated within its meeting, while the other side's lines are never read.
class VocabAnalysisMeetings : public HomeTest {};

TEST_F(VocabAnalysisMeetings, TheUsersOwnLinesAreAnalysedAndTheOtherSidesAreNot) {
    // refresh() without arguments is given no fixed present, so the meeting is dated from the real
    // clock.
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
    Meeting m;
    m.id = QUuid::createUuid();
    m.start = start;
    m.status = "done";
    // The other side's words are full of fillers and weak words, so reading them by mistake would
    // show up in each of the figures checked below.
    m.segments = {{QUuid::createUuid(), "Them", 5, "Zephyr zephyr, um, quasar um. Very very very nice"},
                  {QUuid::createUuid(), "them", 8, "zephyr"}};  // the label must be exactly "You"
    MeetingStore::shared().add(m);
    VocabAnalysis a;
    a.refresh();
    EXPECT_EQ(a.totalWords, 0);
    EXPECT_TRUE(a.fluff.isEmpty());
    EXPECT_TRUE(a.weak.isEmpty());

    MeetingStore::shared().update(m.id, [](Meeting& held) {
        // A segment's number is its offset in seconds from the meeting's start, fraction included:
        // 30.5 becomes 30500 ms in the text's time.
        held.segments.insert(1, {QUuid::createUuid(), "You", 30.5, "The harbour lantern, um, glowed"});
        held.segments.append({QUuid::createUuid(), "You", 90, "Harbour again"});
    });
    a.refresh();
    EXPECT_EQ(a.totalWords, 7);
    EXPECT_TRUE(a.everyWord.contains("harbour"));
    EXPECT_FALSE(a.everyWord.contains("zephyr"));
    EXPECT_EQ(a.keywords, (QList<QPair<QString, int>>{{"harbour", 2}}));
    ASSERT_EQ(a.texts().size(), 2);
    EXPECT_EQ(a.texts()[0].at, start.addMSecs(30500));
    EXPECT_EQ(a.texts()[1].at, start.addSecs(90));
    ASSERT_EQ(a.fluff.size(), 1);  // only the user's own "um"
    EXPECT_EQ(a.fluff[0].phrase, "um / uh");
    EXPECT_EQ(a.fluff[0].count, 1);
    // The practised-word count reads the same texts: a meeting line is a use.
    EXPECT_EQ(a.uses({"harbour", "", "", start}), 2);
    EXPECT_EQ(a.uses({"harbour", "", "", start.addSecs(60)}), 1);
    EXPECT_EQ(a.uses({"zephyr", "", "", start}), 0);
}

// ownLines does no sorting: the newer meeting stays first, and "second" at 2 seconds stays ahead
// of "first" at 1. Putting texts in order of time is left to refresh.
TEST(VocabAnalysisMeetingLines, FollowTheStoreAndTranscriptOrder) {
    const QDateTime monday(QDate(2026, 12, 14), QTime(9, 0), QTimeZone::utc());
    Meeting newer, older;
    newer.start = monday.addDays(1);
    newer.segments = {{{}, "You", 2, "second"}, {{}, "Them", 1, "theirs"}, {{}, "You", 1, "first"}};
    older.start = monday;
    older.segments = {{{}, "You", 0, "oldest"}};
    const QList<VocabAnalysis::Text> lines = VocabAnalysis::ownLines({newer, older});
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0].text, "second");
    EXPECT_EQ(lines[0].at, newer.start.addSecs(2));
    EXPECT_EQ(lines[1].text, "first");
    EXPECT_EQ(lines[2].text, "oldest");
    EXPECT_EQ(lines[2].at, monday);
}

TEST(VocabAnalysisRefresh, TextToolCapturesAreNotTheUsersWords) {
    VocabAnalysis a;
    Capture proofread = said(kNow, "beacon beacon beacon");
    proofread.mode = "proofread";
    Capture typedLater = said(kNow, "beacon beacon");
    // The mode is not compared with "groom" as a whole: this longer one still counts as the user's
    // own dictation, and its two words are the total.
    typedLater.mode = "groom · not typed (no text box)";
    a.refresh({proofread, typedLater}, {}, {}, kNow);
    EXPECT_EQ(a.totalWords, 2);
}

TEST(VocabFluff, CountsEachKindInTheHeardWords) {
    const std::tuple<const char*, const char*, int> cases[] = {
        {"Erm, hmmm", "um / uh", 2},
        {"You know what I mean", "you know", 0},
        {"It works, you know", "you know", 1},
        {"bread and stuff like that.", "and stuff / whatnot", 1},
        {"and stuff happened", "and stuff / whatnot", 0},
        {"a little bit of salt and a bit more", "a bit / a little bit", 2},
    };
    for (const auto& [text, phrase, n] : cases) {
        VocabAnalysis a;
        a.refresh({said(kNow, "clean", text)}, {}, {}, kNow);
        // A phrase that was not heard has no entry in the list, so the count stays 0 for the cases
        // that expect none.
        int count = 0;
        for (const auto& f : a.fluff)
            if (f.phrase == phrase) count = f.count;
        EXPECT_EQ(count, n) << text;
    }
}

// The sentence lengths here are 6, 7, 4 and 23 words. The last two get no example but are still
// counted, so the phrase is listed without one. The suggestion takes the filler out, along with
// one of its commas, and raises the first letter again.
TEST(VocabFluff, ExamplesAreTidiedSentencesOfFiveToTwentyTwoWords) {
    const std::tuple<const char*, const char*, std::optional<QString>, std::optional<QString>> cases[] = {
        {"I think we should ship it", "I think", "I think we should ship it", "We should ship it"},
        {"So, like, we ship it on Monday", "like", "So, like, we ship it on Monday", "So, we ship it on Monday"},
        {"I think we ship", "I think", std::nullopt, std::nullopt},
        {"I think a b c d e f g h i j k l m n o p q r s t u", "I think", std::nullopt, std::nullopt},  // 23
    };
    for (const auto& [text, phrase, example, tidy] : cases) {
        VocabAnalysis a;
        a.refresh({said(kNow, "", text)}, {}, {}, kNow);
        ASSERT_FALSE(a.fluff.isEmpty()) << text;
        EXPECT_EQ(a.fluff[0].phrase, phrase);
        EXPECT_EQ(a.fluff[0].said, example) << text;
        EXPECT_EQ(a.fluff[0].tryIt, tidy) << text;
    }
}

TEST(VocabFluff, RatesOverallAndPerWeek) {
    VocabAnalysis none;
    none.refresh({}, {}, {}, kNow);
    EXPECT_TRUE(none.fluff.isEmpty());
    EXPECT_EQ(none.fluffRate, 0);
    EXPECT_FALSE(none.fluffThisWeek);

    VocabAnalysis a;
    // Ties keep table order: "just" before "really".
    a.refresh({said(kNow, "", "really just " + repeat("alpha", 97)),              // 99 words this week
               said(kNow.addDays(-7), "", "just really " + repeat("alpha", 98)),  // 100 last week
               said(kNow.addDays(-30), "", "just really")},
              {}, {}, kNow);
    ASSERT_EQ(a.fluff.size(), 2);
    EXPECT_EQ(a.fluff[0].phrase, "just");
    EXPECT_EQ(a.fluff[1].phrase, "really");
    // The rate is per thousand raw words: six fillers in 99 + 100 + 2 words, about 29.9. The texts
    // are empty, so the divisor cannot come from them.
    EXPECT_DOUBLE_EQ(a.fluffRate, 6 * 1000.0 / 201);
    // A week needs 100 words before it gets a rate. This one has 99 and gets none, while last week
    // has exactly 100 and gets 20.
    EXPECT_FALSE(a.fluffThisWeek);
    EXPECT_EQ(a.fluffLastWeek, 2 * 1000.0 / 100);
}

}  // namespace

namespace {

// A refresh works out each text once and keeps it: after captures come, change and go, every figure is
// what a first refresh over the same archive gives.
TEST(VocabAnalysisRefresh, AKeptAnalysisAgreesWithAFreshOneAsTheArchiveChanges) {
    QList<Capture> archive;
    for (int i = 0; i < 40; ++i)
        archive << said(kNow.addDays(-i), QString("Um we met Lisbon people %1, it was really very good. I think "
                                                  "the Kestrel plan is kind of great, and stuff like that")
                                              .arg(i % 7 ? QString("again") : QString("quietly")));
    QList<VocabAnalysis::Text> lines = {{kNow.addSecs(-90), "you know the Lisbon crew is very good"}};
    VocabAnalysis kept;
    // Refreshes the long-lived analysis and a new one with the same input and compares them. lines
    // is captured by reference, so the edit made to it further down is seen.
    auto same = [&](const QList<Capture>& now, const char* step) {
        kept.refresh(now, lines, {"Kestrel"}, kNow);
        VocabAnalysis fresh;
        fresh.refresh(now, lines, {"Kestrel"}, kNow);
        EXPECT_EQ(kept.totalWords, fresh.totalWords) << step;
        EXPECT_EQ(kept.differentWords, fresh.differentWords) << step;
        EXPECT_DOUBLE_EQ(kept.variety, fresh.variety) << step;
        EXPECT_EQ(kept.keywords, fresh.keywords) << step;
        EXPECT_EQ(kept.weak, fresh.weak) << step;
        EXPECT_EQ(kept.fluff, fresh.fluff) << step;
        EXPECT_DOUBLE_EQ(kept.fluffRate, fresh.fluffRate) << step;
        EXPECT_EQ(kept.fluffThisWeek, fresh.fluffThisWeek) << step;
        EXPECT_EQ(kept.spotted, fresh.spotted) << step;
        EXPECT_EQ(kept.weeks, fresh.weeks) << step;
        EXPECT_EQ(kept.newThisWeek, fresh.newThisWeek) << step;
        // The order of everyWord is not part of the agreement, so both copies are sorted first.
        QStringList a = kept.everyWord, b = fresh.everyWord;
        a.sort();
        b.sort();
        EXPECT_EQ(a, b) << step;
        const LearnWord word{"lisbon", "", "", kNow.addDays(-100)};
        EXPECT_EQ(kept.uses(word), fresh.uses(word)) << step;
    };
    same(archive, "first");
    archive.prepend(said(kNow, "A brand new zephyr note, totally amazing, totally, Zephyr and Zephyr"));
    same(archive, "a new capture");
    // raw keeps the old words here, so the word figures change while the filler figures for this
    // capture must not.
    archive[5].text = "An edited text about Porto and Porto";
    same(archive, "an edited capture");
    archive.remove(10, 20);
    same(archive, "captures deleted");
    // Changed where it lies, to the same length: the kept analysis of the old words must not be found.
    archive[2].text[0] = QLatin1Char('Z');
    archive[2].raw[0] = QLatin1Char('Z');
    // Here raw alone changes, again to the same length, so a lookup that went by text or by length
    // would return stale fillers.
    archive[3].raw.replace(QStringLiteral("Um"), QStringLiteral("So"));
    same(archive, "texts changed in place");
    lines[0].text = "I mean the Porto crew is kind of basically done, you know";
    same(archive, "an edited meeting line");
    // Taking a capture out and putting the same one back checks that its words leave the figures
    // and return once.
    const Capture gone = archive.takeFirst();
    same(archive, "the newest capture deleted");
    archive.prepend(gone);
    same(archive, "the same capture back");
    // Two empty analyses would also agree, so this makes sure there was something to compare.
    EXPECT_GT(kept.totalWords, 0);
}

}  // namespace
