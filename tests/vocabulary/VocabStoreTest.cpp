/*
 * Exercises the store of words being learned: its JSON form, how it treats a damaged file, how
 * words enter and leave the list, and how uses are counted and marked in a text. Cases write
 * through a VocabStore on a file in the test home, then look at the store's data, at the file
 * itself or at a second store. Counting depends on order in time, so the captures are placed some
 * seconds before or after the manual clock's now, which is also the time a learned word gets.
 * VocabAnalysis and WordUses are run beside the store to check that their counts agree with it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTimeZone>
#include <thread>

#include "core/Capture.h"
#include "core/Files.h"
#include "core/Paths.h"
#include "support/ManualClock.h"
#include "support/StoreFaults.h"
#include "support/TestHome.h"
#include "vocabulary/VocabAnalysis.h"
#include "vocabulary/VocabStore.h"
#include "vocabulary/WordUses.h"

namespace {

// Times in the file are seconds counted from this instant, so 1500 ms after it is written as 1.5.
const QDateTime kEpoch(QDate(2001, 1, 1), QTime(0, 0), QTimeZone::utc());

// Worked out at each call and not kept in a constant, which would be set before a fixture has
// prepared its home.
QString file() { return Paths::file(QStringLiteral("vocabulary.json")); }
QStringList asideFiles() { return QDir(Paths::dir()).entryList({"vocabulary.unreadable-*.json"}, QDir::Files); }

Capture capture(const QDateTime& at, const QString& text) {
    Capture c;
    c.at = at;
    c.text = text;
    return c;
}

class VocabStoreTest : public HomeTest {
protected:
    // The shared clock is replaced so that the time the store gives a learned word is the one
    // now() returns here.
    void SetUp() override {
        HomeTest::SetUp();
        Clock::setShared(&clock);
    }
    // The shared clock must let go of the member before the fixture is destroyed, or later code
    // would read a dead object.
    void TearDown() override { Clock::setShared(nullptr); }
    QDateTime now() const { return clock.now(); }

    ManualClock clock;
};

TEST_F(VocabStoreTest, WritesTheCompactDocumentAndReadsItBack) {
    VocabStore::Saved saved;
    saved.learning = {{"lucid", "clear", "A lucid talk.", kEpoch.addMSecs(1500)}};
    saved.ideas = {{"good", {"fine", "sound"}}};
    saved.suggestions = {{"terse", "brief", "Be terse."}};
    saved.suggestedWeek = "2026-W51";
    const QByteArray bytes = VocabStore::encode(saved);
    // Compared byte for byte, so the order of the keys, the lack of blanks and the seconds as a
    // plain number are all part of the format. Ideas form an object keyed by the weak word, not a
    // list.
    EXPECT_EQ(bytes, QByteArray(R"({"learning":[{"word":"lucid","meaning":"clear","example":"A lucid talk.",)"
                                R"("added":1.5}],"ideas":{"good":["fine","sound"]},)"
                                R"("suggestions":[{"word":"terse","meaning":"brief","example":"Be terse."}],)"
                                R"("suggestedWeek":"2026-W51"})"));
    EXPECT_EQ(VocabStore::decode(bytes), saved);

    // Through the file: a store made later reads what an earlier one saved.
    {
        VocabStore store(file());
        // The word loses the blanks and the newline around it, while the meaning keeps its own.
        // The inner scope ends this store before the next one reads the file.
        store.learn("  serendipity \n", " luck ", "");
    }
    VocabStore again(file());
    ASSERT_EQ(again.data().learning.size(), 1);
    EXPECT_EQ(again.data().learning[0], (LearnWord{"serendipity", " luck ", "", now()}));
}

TEST_F(VocabStoreTest, ADocumentMissingAnythingIsUnreadableAsAWhole) {
    // Seven texts, each to be refused whole and not read in part. Adjacent literals join, so the
    // lone x is trailing data after a document that is otherwise complete. The third lacks the
    // example of a learning word, the fourth has a string where a list of ideas belongs, and the
    // fifth lacks the example of a suggestion.
    const char* cases[] = {
        R"({"learning":[],"ideas":{},"suggestions":[]})",  // no week
        R"({"learning":[{"word":"a","meaning":"","example":"","added":"2026-01-01T00:00:00Z"}],)"
        R"("ideas":{},"suggestions":[],"suggestedWeek":""})",  // ISO date
        R"({"learning":[{"word":"a","meaning":"","added":1}],"ideas":{},"suggestions":[],"suggestedWeek":""})",
        R"({"learning":[],"ideas":{"good":"fine"},"suggestions":[],"suggestedWeek":""})",
        R"({"learning":[],"ideas":{},"suggestions":[{"word":"a","meaning":""}],"suggestedWeek":""})",
        R"({"learning":[],"ideas":{},"suggestions":[],"suggestedWeek":""})"
        "x",
        "[]",
    };
    for (const char* text : cases) EXPECT_FALSE(VocabStore::decode(text)) << text;
    // A key that is not known does no harm; only missing or wrongly typed ones do.
    EXPECT_TRUE(VocabStore::decode(R"({"learning":[],"ideas":{},"suggestions":[],"suggestedWeek":"","x":1})"));
}

TEST_F(VocabStoreTest, AnUnreadableFileIsSetAsideBeforeTheFirstSave) {
    // This is valid JSON, but the learning entry lacks its other fields, so the document counts as
    // damaged all the same.
    const QByteArray damaged = R"({"learning":[{"word":"lucid"}],"ideas":{},"suggestions":[],"suggestedWeek":""})";
    ASSERT_TRUE(Files::writeAtomic(file(), damaged));
    VocabStore store(file());
    EXPECT_TRUE(store.data().learning.isEmpty());
    // Learning a word causes the first save, and by then the damaged bytes must have been moved to
    // their own file, unchanged.
    store.learn("terse", "", "");
    ASSERT_EQ(asideFiles().size(), 1);
    EXPECT_EQ(Files::read(Paths::dir() + "/" + asideFiles()[0]), damaged);
    EXPECT_EQ(VocabStore::decode(*Files::read(file()))->learning.size(), 1);
}

TEST_F(VocabStoreTest, AFileThatCannotBeSetAsideIsNeverWrittenOver) {
    const QByteArray damaged = "{not json";
    ASSERT_TRUE(Files::writeAtomic(file(), damaged));
    // The name it would be set aside under is taken: no move can happen, whoever runs the test.
    const QString aside =
        QDir(Paths::dir())
            .filePath("vocabulary.unreadable-" + now().toLocalTime().toString("yyyy-MM-dd-HHmmss") + ".json");
    // The store reads the same manual clock, so the name it would choose is this one, to the
    // second. The test relies on the clock standing still.
    ASSERT_TRUE(Files::writeAtomic(aside, "someone else's"));
    VocabStore store(file());
    store.learn("terse", "", "");
    EXPECT_EQ(Files::read(file()), damaged);
    EXPECT_EQ(Files::read(aside), QByteArray("someone else's"));
    EXPECT_EQ(store.data().learning.size(), 1);  // kept in memory for this run
}

TEST_F(VocabStoreTest, EveryFaultOfTheFileKeepsTheWordsAndIsLoggedOnce) {
    // The action makes a new store at each call and reports whether the learned word is still in
    // memory, whatever became of the file.
    StoreFaults::check(file, [] {
        VocabStore store(file());
        store.learn("terse", "brief", "");
        return store.data().learning.size() == 1;
    });
}

TEST_F(VocabStoreTest, LearnAndForgetKeepTheListUnique) {
    VocabStore store(file());
    // Nothing is left of this word once its blanks are trimmed, so the call is dropped.
    store.learn("   ", "", "");
    EXPECT_FALSE(QFile::exists(file()));  // nothing changed, nothing written
    store.learn("Lucid", "clear", "");
    // Letter case does not count when learning: this is a duplicate of Lucid, and the first entry
    // stays with its own meaning.
    store.learn("lucid", "other", "");
    store.forget("LUCID");  // letter case counts when forgetting
    ASSERT_EQ(store.data().learning.size(), 1);
    EXPECT_EQ(store.data().learning[0].meaning, "clear");
    store.forget("Lucid");
    EXPECT_TRUE(store.data().learning.isEmpty());
    EXPECT_TRUE(VocabStore::decode(*Files::read(file()))->learning.isEmpty());
}

TEST_F(VocabStoreTest, LearningTheSameWordFromManyThreadsStoresItOnce) {
    VocabStore store(file());
    std::vector<std::thread> threads;
    // Called off the main thread, learn only posts its work, so the list is touched by one thread
    // alone.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&] { store.learn("lucid", "", ""); });
    for (auto& t : threads) t.join();
    EXPECT_TRUE(store.data().learning.isEmpty());  // posted to the event loop, not applied yet
    // The posted calls run here one after the other; the first adds the word and the other seven
    // find it there.
    QCoreApplication::processEvents();
    EXPECT_EQ(store.data().learning.size(), 1);
}

TEST_F(VocabStoreTest, HitsCountEarlierUsesSinceTheWordWasAdded) {
    VocabStore store(file());
    const QDateTime before = now().addSecs(-60);
    store.learn("lucid", "clear", "");
    store.learn("C++", "", "");
    const QList<Capture> archive = {
        capture(now().addSecs(120), "lucid again"),  // after the run looked at: not earlier
        capture(now().addSecs(30), "Lucid and LUCID"),
        capture(now(), "a lucid start"),  // at the very instant of adding
        capture(before, "lucid long ago"),
    };
    const QDateTime at = now().addSecs(60);
    // The number is that of the last use in the text: the earlier uses plus those in the text
    // itself. Two at 30 seconds and one at the instant of adding make three, so this is the 4th.
    // The use from before the word was added is left out.
    EXPECT_EQ(store.hits("so lucid", at, archive), (QList<WordHit>{{"lucid", 4, "clear"}}));
    // Three earlier uses and two in the text give 5.
    EXPECT_EQ(store.hits("lucid, lucid", at, archive), (QList<WordHit>{{"lucid", 5, "clear"}}));
    // Hits follow the order in which the words were learned, not their order in the text.
    EXPECT_EQ(store.hits("I write C++ and lucid prose", at, archive),
              (QList<WordHit>{{"lucid", 4, "clear"}, {"C++", 1, ""}}));
    // A hit needs the word on its own: lucid inside lucidity and C++ after other letters do not
    // count.
    EXPECT_TRUE(store.hits("lucidity, ABC++", at, archive).isEmpty());
    // A text from before the word was added still gives a hit, as the first use.
    EXPECT_EQ(store.hits("lucid", now().addSecs(-1), {}), (QList<WordHit>{{"lucid", 1, "clear"}}));
}

TEST(VocabMarks, MarkEveryOccurrenceTheLaterHitWinningWhereTheyMeet) {
    struct Case {
        const char* text;
        QList<WordHit> hits;
        QList<WordMark> marks;
    };
    // A mark is start, length and use number. In "nice", a later hit for ice takes over characters
    // 1 to 3 and leaves the n to the earlier hit; in the other order, nice covers all four. In
    // "aaa" the search resumes at character 2, where a single a is left, so there is one mark and
    // not two that overlap.
    const Case cases[] = {
        {"Lucid and lucidity", {{"lucid", 1, ""}}, {{0, 5, 1}, {10, 5, 1}}},  // inside a longer word too
        {"I write C++, c++!", {{"C++", 2, ""}}, {{8, 3, 2}, {13, 3, 2}}},     // searched for literally
        {"nice", {{"ice", 1, ""}, {"nice", 2, ""}}, {{0, 4, 2}}},
        {"nice", {{"nice", 2, ""}, {"ice", 1, ""}}, {{0, 1, 2}, {1, 3, 1}}},
        {"aaa", {{"aa", 3, ""}}, {{0, 2, 3}}},  // the scan goes on after an occurrence
        {"lucid", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(VocabStore::marks(c.text, c.hits), c.marks) << c.text;
}

TEST_F(VocabStoreTest, HighlightedMarksTheHitsWithTheirUseCounts) {
    VocabStore store(file());
    store.learn("lucid", "clear", "");
    store.learn("terse", "", "");
    // This one earlier use makes lucid the 2nd in the text below, while terse, never used before,
    // is the 1st.
    const QList<Capture> archive = {capture(now().addSecs(10), "a lucid start")};
    const QDateTime at = now().addSecs(60);
    // Only inside a longer word: no hit, so nothing is marked.
    EXPECT_TRUE(store.highlighted("lucidity", at, archive).isEmpty());
    // Once on its own, the occurrence inside the longer word is marked as well; the earlier capture
    // makes this the second use.
    EXPECT_EQ(store.highlighted("Lucidity is lucid, terse", at, archive),
              (QList<WordMark>{{0, 5, 2}, {12, 5, 2}, {19, 5, 1}}));
}

// The text tools' captures hold other people's highlighted text, not the user's words: the bubble, the
// row marks and the learning card leave them out alike, so the third use of the user's own is the third.
TEST_F(VocabStoreTest, OnlyTheUsersOwnCapturesCountAsUsesEverywhere) {
    VocabStore store(file());
    store.learn("lucid", "", "");
    const LearnWord lucid = store.data().learning.first();
    // Every capture holds the same text, so only the mode can decide whether it counts.
    auto made = [&](int seconds, const char* mode) {
        Capture c = capture(now().addSecs(seconds), "a lucid line");
        c.mode = mode;
        return c;
    };
    // Two of the five are the user's own: the first, and the last, whose mode carries a note after
    // its name and still counts.
    const QList<Capture> archive = {made(10, "groom"), made(20, "proofread"), made(30, "crux"), made(40, "translate"),
                                    made(50, "groom · not typed (no text box)")};
    const QDateTime at = now().addSecs(60);
    const QList<WordHit> hits = store.hits("lucid at last", at, archive);
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].nth, 3);
    EXPECT_EQ(VocabStore::ordinal(hits[0].nth), "3rd use \u00b7 it's yours!");
    VocabAnalysis analysis;
    analysis.refresh(archive);
    EXPECT_EQ(analysis.uses(lucid), 2);  // the learning card's count before this text

    WordUses uses({lucid}, archive);
    // A row is not counted among its own earlier uses, so the oldest capture shows lucid as the
    // 1st.
    EXPECT_EQ(uses.highlighted(archive[0], "a lucid line"), (QList<WordMark>{{2, 5, 1}}));
    for (const Capture& tool : archive.mid(1, 3)) EXPECT_TRUE(uses.highlighted(tool, "a lucid line").isEmpty());
}

// One count of the archive answers every row of a list: each time sees only the uses before it.
TEST_F(VocabStoreTest, OneCountOfTheArchiveServesTextsOfEveryTime) {
    const LearnWord lucid{"lucid", "", "", now()};
    const QList<Capture> archive = {capture(now().addSecs(30), "lucid, lucid"), capture(now().addSecs(10), "LUCID"),
                                    capture(now().addSecs(10), "lucid"), capture(now().addSecs(-5), "lucid")};
    // The archive is counted once, here; the calls below only ask about different times.
    WordUses uses({lucid}, archive);
    // Pairs of seconds from now and the use number expected. Only uses strictly before the time
    // count: at 10 the two captures of that second are left out and the answer is 1, at 11 they
    // are in and it is 3, at 31 the two from second 30 bring it to 5. The capture at -5 is older
    // than the word and is never counted.
    const std::pair<int, int> cases[] = {{-10, 1}, {0, 1}, {10, 1}, {11, 3}, {30, 3}, {31, 5}};
    for (const auto& [at, nth] : cases)
        EXPECT_EQ(uses.hits("lucid", now().addSecs(at)), (QList<WordHit>{{"lucid", nth, ""}})) << at;
    EXPECT_TRUE(uses.hits("lucidity", now().addSecs(60)).isEmpty());
}

TEST_F(VocabStoreTest, AWordStopsBeingPractisedAtItsThirdUse) {
    VocabStore store(file());
    store.learn("lucid", "", "");
    store.learn("terse", "", "");
    VocabAnalysis analysis;
    // Before any analysis every word is still being practised.
    EXPECT_EQ(store.practising(), (QStringList{"lucid", "terse"}));
    // The store takes its counts from the shared analysis. Lucid has 2 + 1 = 3 uses and drops out;
    // terse has one, because the capture with two of them is from before it was learned.
    VocabAnalysis::shared().refresh({capture(now(), "Lucid, lucid"), capture(now().addSecs(5), "lucid terse"),
                                     capture(now().addSecs(-5), "terse terse")});
    EXPECT_EQ(store.practising(), QStringList{"terse"});
    // The shared analysis outlives this test, so it is emptied for the tests that follow.
    VocabAnalysis::shared().refresh({});
}

TEST(VocabOrdinal, NamesEachUse) {
    // The expected texts are read as UTF-8 because the one for the third use holds a middle dot.
    const std::pair<int, const char*> cases[] = {{1, "1st use"}, {2, "2nd use"}, {3, "3rd use \u00b7 it's yours!"},
                                                 {4, "4th use"}, {0, "0th use"}, {21, "21th use"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(VocabStore::ordinal(n), QString::fromUtf8(text)) << n;
}

}  // namespace
