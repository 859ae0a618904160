/*
 * Checks a list of words, each with the forms it was misheard as: swapping those forms in a text,
 * judging which swaps are unsafe, learning new pairs, and loading and saving the list as JSON. The
 * fixture installs a scripted spell checker, so the judgements don't depend on installed
 * dictionaries, except in the last test, which uses a real one. Most tests write a words file
 * first, build a store on it and compare the list in memory with the one read back from disk. Log
 * lines serve as evidence where a refusal or a repair leaves no other trace.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <thread>

#include "core/Files.h"
#include "core/Paths.h"
#include "core/WordStore.h"
#include "linux/spell/HunspellChecker.h"
#include "support/ScriptedSpellChecker.h"
#include "support/TestHome.h"
#include "vocabulary/VocabAnalysis.h"

namespace {

// A failed read gives empty bytes, so a missing file and an empty one look the same here.
QByteArray readAll(const QString& path) { return Files::read(path).value_or(QByteArray()); }

QStringList asideFiles() { return QDir(Paths::dir()).entryList({"words.unreadable-*.json"}, QDir::Files); }

// Real words as far as the tests' spell checker knows.
const QStringList dictionary = {"right", "write", "there", "their", "cough", "car",    "cars",   "coffee",
                                "cat",   "bat",   "cart",  "apple", "maple", "really", "rarely", "queue"};

class WordStoreTest : public HomeTest {
protected:
    // The checker is installed as a plain pointer to a fixture member. TearDown takes it out again
    // before the fixture, and the checker with it, is destroyed.
    void SetUp() override {
        HomeTest::SetUp();
        SpellChecker::install(&spelling);
    }
    void TearDown() override { SpellChecker::install(nullptr); }

    // A store whose file holds exactly `words`.
    std::unique_ptr<WordStore> with(const QList<Word>& words) {
        // The list goes through the file and not through teach(), so a test can start with pairs
        // teach() would refuse, such as unsafe swaps or duplicates. EXPECT is used because ASSERT
        // needs a function that returns void.
        EXPECT_TRUE(Files::writeAtomic(Paths::words(), WordStore::encode(words)));
        return std::make_unique<WordStore>(Paths::words());
    }
    QList<Word> onDisk() {
        // If decoding fails, the result is a list with one made-up word. An empty list would let a
        // broken file pass wherever a test expects no words.
        return WordStore::decode(readAll(Paths::words())).value_or(QList<Word>{{"unreadable", {}}});
    }

    ScriptedSpellChecker spelling{dictionary, {"en_US", "en_AU"}};
};

}  // namespace

TEST_F(WordStoreTest, AppliesFixesOnWordBoundariesInAnyCase) {
    // The entries are chosen to trip a careless pattern. "a.b" must match its dot literally, so
    // "axb" stays, and "$1 fix" must come out as text, not as a reference to a capture group.
    // McAllister has no heard forms, yet its own spelling is still corrected.
    auto store = with({{"Kafka", {"cough car"}},
                       {"McAllister", {}},
                       {"ABX", {"a.b"}},
                       {"$1 fix", {"one dollar fix"}},
                       {"Zed", {"aa bb", "aa bb cc"}},
                       {"Ödön", {"oedoen"}}});
    // "aa bb cc" must win over the shorter "aa bb" listed before it; otherwise the text would
    // become "Zed cc and Zed". Letters outside ASCII count as part of a word, so the É in "ÉCOUGH
    // CAR" leaves no boundary before COUGH.
    const std::vector<std::pair<QString, QString>> cases = {
        {"We use Cough Car's queue", "We use Kafka's queue"},
        {"cough cars are loud", "cough cars are loud"},
        {"mcallister said", "McAllister said"},
        {"MCALLISTER!", "McAllister!"},
        {"a.b and axb", "ABX and axb"},
        {"the one dollar fix works", "the $1 fix works"},
        {"aa bb cc and aa bb", "Zed and Zed"},
        {"xcough car", "xcough car"},
        {"cough car2", "cough car2"},
        {"ÉCOUGH CAR", "ÉCOUGH CAR"},
        {"OEDOEN.", "Ödön."},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(store->applyFixes(in), out) << in.toStdString();
}

TEST_F(WordStoreTest, LaterWordsSeeTheTextAsEarlierWordsLeftIt) {
    // The first word turns "alfa" into "alpha beta", which the second then turns into "Gamma".
    auto store = with({{"alpha beta", {"alfa"}}, {"Gamma", {"alpha beta"}}});
    EXPECT_EQ(store->applyFixes("alfa"), "Gamma");
    // With the order reversed, Gamma looks for "alpha beta" before that text exists, and there is
    // no second pass to catch it.
    auto reversed = with({{"Gamma", {"alpha beta"}}, {"alpha beta", {"alfa"}}});
    EXPECT_EQ(reversed->applyFixes("alfa"), "alpha beta");
}

TEST_F(WordStoreTest, UnsafeSwapsAreSkippedWhenApplying) {
    // "really" is real and common, "cat" real and short, "the" everyday; the right spellings are real words.
    auto store = with({{"rarely", {"really", "cat", "the"}}, {"maple", {"apple"}}, {"bat", {"cart"}}});
    // These pairs came in through the file, so applyFixes() has to judge them itself; a check in
    // teach() alone would not cover them.
    EXPECT_EQ(store->applyFixes("really the cat"), "really the cat");
    EXPECT_EQ(store->applyFixes("an apple"), "an maple") << "real but long and uncommon: applied";
    EXPECT_EQ(store->applyFixes("a cart"), "a cart");
}

TEST_F(WordStoreTest, JudgesSwaps) {
    struct Case {
        const char* heard;
        const char* word;
        bool unsafe;
    };
    const Case cases[] = {
        {"the", "Kafka", true},         // everyday word
        {"  The \n", "Kafka", true},    // trimmed and lower-cased first
        {"right", "write", true},       // an everyday word before anything else
        {"really", "rarely", true},     // both real, in the common list
        {"apple", "maple", false},      // both real, long, not common
        {"cat", "bat", true},           // both real, four characters or fewer
        {"cart", "bat", true},          // exactly four
        {"cough car", "Kafka", false},  // a phrase is never unsafe
        {"the car", "Kafka", false},    // even one made of everyday words
        {"cat", "Kafka", false},        // the right spelling is not a real word
        {"kafkaa", "Kafka", false},     // the heard form is not a real word
        {"really", "write it", false},  // a phrase as right spelling is no real word
    };
    for (const Case& c : cases)
        EXPECT_EQ(WordStore::unsafeSwap(c.heard, c.word), c.unsafe) << c.heard << " → " << c.word;
    // en_US stands first in the offered list, so this shows a preference for en_AU and not just
    // the first entry being taken.
    EXPECT_EQ(spelling.asked().value(0), "en_AU") << "Australian English when it is offered";
}

TEST_F(WordStoreTest, SpellsInPlainEnglishWhenAustralianIsNotOffered) {
    ScriptedSpellChecker american(dictionary, {"en_US"});
    SpellChecker::install(&american);
    // Both words are in the scripted dictionary, so the answer rests on the checker, and the
    // language it was asked in can be read below.
    EXPECT_TRUE(WordStore::unsafeSwap("cat", "bat"));
    EXPECT_EQ(american.asked().value(0), "en");
}

TEST_F(WordStoreTest, TeachLearnsAndExtendsFixes) {
    // with({}) writes an empty list. Without a file the store would begin with the starter list,
    // and the exact comparisons below would fail.
    auto store = with({});
    // The word is trimmed but keeps its case; the heard form is trimmed and lower-cased, so "
    // Cough Car " is stored as "cough car".
    EXPECT_TRUE(store->teach("  Kafka\n", QString(" Cough Car ")));
    EXPECT_EQ(store->words(), (QList<Word>{{"Kafka", {"cough car"}}}));
    // An existing entry is found in any case and keeps its own spelling: "kafka" adds a heard form
    // to "Kafka" and makes no second entry.
    EXPECT_TRUE(store->teach("kafka", QString("coffee car")));
    EXPECT_TRUE(store->teach("KAFKA", QString("coffee car"))) << "nothing new, still accepted";
    EXPECT_TRUE(store->teach("Kafka", QString("KAFKA"))) << "the word itself is no heard form";
    EXPECT_TRUE(store->teach("Postgres"));
    // The word is new but its heard form is the same word in another case, so Redis is added with
    // an empty list.
    EXPECT_TRUE(store->teach("Redis", QString("redis")));
    const QList<Word> expected{{"Kafka", {"cough car", "coffee car"}}, {"Postgres", {}}, {"Redis", {}}};
    EXPECT_EQ(store->words(), expected);
    // The file is read without any waiting, so each save must be finished by the time teach()
    // returns.
    EXPECT_EQ(onDisk(), expected) << "every teach saves";
    EXPECT_TRUE(TestHome::logLines().isEmpty());
}

TEST_F(WordStoreTest, TeachRefusesEmptyEverydayAndUnsafe) {
    auto store = with({});
    EXPECT_FALSE(store->teach(" \n\t"));
    // Here the right spelling itself is the everyday word, which is refused without a log line.
    // The three refusals further down concern the heard form and are logged.
    EXPECT_FALSE(store->teach("The", QString("duh")));
    EXPECT_TRUE(TestHome::logLines().isEmpty()) << "these are refused silently";
    EXPECT_FALSE(store->teach("rarely", QString("Really")));
    EXPECT_FALSE(store->teach("bat", QString("cat")));
    EXPECT_FALSE(store->teach("Kafka", QString("the")));
    // Exactly three: really, cat and the. A fourth would mean one of the silent refusals had
    // started to log.
    EXPECT_EQ(TestHome::logLines().count(
                  "not learning a fix: the heard word is an everyday word, so it would change it every time"),
              3);
    EXPECT_TRUE(store->words().isEmpty());
}

TEST_F(WordStoreTest, LearnsTheOneChangedPhraseOfACorrection) {
    struct Case {
        const char* from;
        const char* corrected;
        std::optional<LearnedFix> fix;
    };
    const Case cases[] = {
        {"I met cough car today", "I met Kafka today", LearnedFix{"Kafka", "cough car"}},
        {"I met cough car, today.", "I met Kafka today!", LearnedFix{"Kafka", "cough car"}},
        {"\"Cough car\" rocks", "\"Kafka\" rocks", LearnedFix{"Kafka", "Cough car"}},
        {"see  post grass   now", "see Postgres now", LearnedFix{"Postgres", "post grass"}},
        {"a b c d e f g", "a Z Y X W V g", std::nullopt},       // five changed words
        {"one two three", "one two three four", std::nullopt},  // only adds a word
        {"one two three", "One, two three!", std::nullopt},     // only punctuation and case
        {"one two three", "one TWO three", std::nullopt},
        {"", "Kafka", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // A new store for each case, so a word learned in one cannot hide a wrong result in the
        // next.
        auto store = with({});
        EXPECT_EQ(store->learn(c.from, c.corrected), c.fix);
        if (!c.fix) {
            EXPECT_TRUE(store->words().isEmpty());
        }
    }
    auto store = with({});
    store->learn("I met cough car today", "I met Kafka today");
    EXPECT_EQ(store->words(), (QList<Word>{{"Kafka", {"cough car"}}}));
}

TEST_F(WordStoreTest, LearnGivesItsPairEvenWhenTeachingRefusesIt) {
    auto store = with({});
    // The swap is unsafe, so nothing is stored, but the caller still gets the pair. A returned fix
    // is therefore no proof that the word was learned.
    EXPECT_EQ(store->learn("it is write", "it is right"), (LearnedFix{"right", "write"}));
    EXPECT_TRUE(store->words().isEmpty());
}

TEST_F(WordStoreTest, RemoveForgetsExactSpellingsOnly) {
    // Loading keeps both "Kafka" entries, and remove() takes out the two of them. Unlike teach(),
    // it respects case, so "kafka" stays.
    auto store = with({{"Kafka", {"a"}}, {"kafka", {"b"}}, {"Redis", {}}, {"Kafka", {"c"}}});
    store->remove("Kafka");
    EXPECT_EQ(store->words(), (QList<Word>{{"kafka", {"b"}}, {"Redis", {}}}));
    EXPECT_EQ(onDisk(), store->words());
}

TEST_F(WordStoreTest, VocabularyListsEveryLearnedWordInOrder) {
    auto store = with({{"Kafka", {"cough car"}}, {"Redis", {}}, {"Kafka", {}}});
    // The duplicate Kafka is listed twice, and heard forms are left out.
    EXPECT_EQ(store->vocabulary(), (QStringList{"Kafka", "Redis", "Kafka"}));
}

TEST_F(WordStoreTest, FileIsPrettyPrintedWithSortedKeys) {
    auto store = with({});
    store->teach("Kafka", QString("cough car"));
    // Compared byte for byte, so a change of indent, key order or the final newline shows up here.
    EXPECT_EQ(readAll(Paths::words()),
              "[\n  {\n    \"heardAs\": [\n      \"cough car\"\n    ],\n    \"word\": \"Kafka\"\n  }\n]\n");
}

TEST_F(WordStoreTest, AMissingFileStartsFromTheStarterListAndWritesIt) {
    WordStore store(Paths::words());
    EXPECT_EQ(store.words(), WordStore::seed());
    EXPECT_EQ(onDisk(), WordStore::seed());
    EXPECT_TRUE(asideFiles().isEmpty());
    // Everyday words are dropped when a file is loaded, so a starter word on that list would
    // vanish at the next start.
    for (const Word& w : WordStore::seed()) EXPECT_FALSE(VocabAnalysis::stop().contains(w.word.toLower()));
}

TEST_F(WordStoreTest, EverydayWordsInALoadedFileAreDroppedOnce) {
    // "The" is dropped despite its capital, and its heard form goes with it. Together with "okay"
    // that makes the 2 in the log line.
    auto store = with({{"The", {"duh"}}, {"Kafka", {}}, {"okay", {}}, {"Redis", {}}});
    EXPECT_EQ(store->words(), (QList<Word>{{"Kafka", {}}, {"Redis", {}}}));
    // The shortened list is saved at once, so the next load finds nothing left to remove.
    EXPECT_EQ(onDisk(), store->words());
    EXPECT_TRUE(TestHome::logLines().contains("removed 2 everyday word(s) from Your words"));
}

TEST_F(WordStoreTest, AnUnreadableFileIsKeptAsideAndTheStarterListTakesOver) {
    // One bad entry rejects the whole file; it is not skipped, since saving the rest would lose it
    // for good. The random bytes need their explicit length of 7 because a zero among them would
    // end a C string early.
    const std::vector<std::pair<const char*, QByteArray>> cases = {
        {"empty", ""},
        {"broken JSON", "[{\"heardAs\": [], \"word\": \"Kafka\""},
        {"truncated", "[{\"heardAs\": [\"co"},
        {"random bytes", QByteArray("\x01\xff\x00\x7fzz\x80", 7)},
        {"an object, not a list", R"({"heardAs": [], "word": "Kafka"})"},
        {"an object lacking heardAs", R"([{"word": "Kafka"}])"},
        {"an object lacking word", R"([{"heardAs": []}])"},
        {"heardAs of the wrong type", R"([{"heardAs": "cough car", "word": "Kafka"}])"},
        {"a heard form that is a number", R"([{"heardAs": ["a", 2], "word": "Kafka"}])"},
        {"word set to null", R"([{"heardAs": [], "word": null}])"},
        {"a list of strings", R"(["Kafka"])"},
    };
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // A fresh home for each case, so the count of one file set aside below belongs to this
        // case alone.
        TestHome::renew();
        ASSERT_TRUE(Files::writeAtomic(Paths::words(), bytes));
        WordStore store(Paths::words());
        EXPECT_EQ(store.words(), WordStore::seed());
        const QStringList aside = asideFiles();
        ASSERT_EQ(aside.size(), 1);
        // The copy must match byte for byte, since the starter list has already replaced the
        // original under its own name.
        EXPECT_EQ(readAll(QDir(Paths::dir()).filePath(aside[0])), bytes);
        EXPECT_EQ(onDisk(), WordStore::seed());
        EXPECT_TRUE(TestHome::logLines().contains("words.json wouldn't read; kept it as " + aside[0]));
    }
}

TEST_F(WordStoreTest, ReadersOnOtherThreadsSeeWholeLists) {
    auto store = with({});
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        while (!stop) {
            // Just three results are possible: before the first teach, between the two, and after
            // both. Any other text would mean a half-changed list was read.
            const QString fixed = store->applyFixes("cough car and post grass");
            const bool known =
                fixed == "cough car and post grass" || fixed == "Kafka and post grass" || fixed == "Kafka and Postgres";
            EXPECT_TRUE(known) << fixed.toStdString();
            // This is a separate read and may already see a newer list than the line above, so
            // just the range is checked.
            const qsizetype n = store->words().size();
            EXPECT_TRUE(n >= 0 && n <= 2);
            ++reads;
        }
    });
    store->teach("Kafka", QString("cough car"));
    store->teach("Postgres", QString("post grass"));
    while (reads < 50) std::this_thread::yield();
    // Waiting for 50 reads first makes sure the reader ran at all, even if both teaches were done
    // before its thread started.
    stop = true;
    reader.join();
    EXPECT_EQ(store->applyFixes("cough car and post grass"), "Kafka and Postgres");
}

TEST_F(WordStoreTest, RealDictionaryJudgesCommonSwaps) {
    HunspellChecker hunspell;
    // The result depends on what the machine has installed, so without a dictionary the test is
    // skipped and does not fail.
    if (hunspell.languages().isEmpty()) GTEST_SKIP() << "no Hunspell dictionary installed";
    SpellChecker::install(&hunspell);
    EXPECT_TRUE(WordStore::unsafeSwap("there", "their"));
    EXPECT_TRUE(WordStore::unsafeSwap("cat", "bat"));
    EXPECT_FALSE(WordStore::unsafeSwap("cough car", "Kafka"));
    // Safe because the right spelling is no dictionary word; apple and maple below are both real
    // but long and uncommon.
    EXPECT_FALSE(WordStore::unsafeSwap("parlay", "Parlune"));
    EXPECT_FALSE(WordStore::unsafeSwap("apple", "maple"));
}
