// The Hunspell checker on Debian's English dictionaries, and on a folder of its own for the fallbacks.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "linux/spell/HunspellChecker.h"
#include "support/TestHome.h"

namespace {

// ASSERT_TRUE needs a function returning void, and on failure it leaves just this helper: the
// calling test goes on without the file.
void write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A tiny dictionary: the words given, one a line.
void dictionary(const QDir& dir, const QString& language, const QList<QByteArray>& words) {
    // With no affix rules in the .aff, no inflected forms are derived from the words given.
    write(dir.filePath(language + ".aff"), "SET UTF-8\n");
    // A .dic file opens with its number of entries, so {"hallo"} is written as "1", then "hallo".
    QByteArray dic = QByteArray::number(words.size()) + "\n";
    for (const QByteArray& w : words) dic += w + "\n";
    write(dir.filePath(language + ".dic"), dic);
}

}  // namespace

using HunspellCheckerTest = HomeTest;

TEST_F(HunspellCheckerTest, DebianEnglishKnowsEverydayWordsAndNotNonsense) {
    HunspellChecker checker;
    EXPECT_TRUE(checker.languages().contains("en_US"));
    // Text is judged as a whole: one misspelled word makes "hello recieve" false, while empty or
    // blank text holds nothing to misspell. "don't" comes with both the straight and the curly
    // apostrophe.
    struct Case {
        const char* text;
        bool known;
    } cases[] = {
        {"hello", true},      {"receive", true},       {"don't", true}, {"don’t", true},
        {"well-known", true}, {"", true},              {"   ", true},   {"kubernetes", false},
        {"recieve", false},   {"hello recieve", false}, {"hello world", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checker.noMisspelling(QString::fromUtf8(c.text), "en_US"), c.known) << c.text;
}

TEST_F(HunspellCheckerTest, LanguageWithoutDictionaryFallsBackToSameLanguageThenFirst) {
    QTemporaryDir dir;
    dictionary(QDir(dir.path()), "de_DE", {"hallo"});
    dictionary(QDir(dir.path()), "en_GB", {"colour"});
    HunspellChecker checker({dir.path()});
    // The order matters to the last check below: de_DE stands first, so it is what fr_FR falls
    // back to.
    EXPECT_EQ(checker.languages(), QStringList({"de_DE", "en_GB"}));
    EXPECT_TRUE(checker.noMisspelling("colour", "en"));     // same language
    EXPECT_TRUE(checker.noMisspelling("colour", "en_US"));  // same language, other region
    // One dictionary is chosen, not all searched: "hallo" is in de_DE, but en_US has settled on
    // en_GB.
    EXPECT_FALSE(checker.noMisspelling("hallo", "en_US"));
    EXPECT_TRUE(checker.noMisspelling("hallo", "fr_FR"));  // nothing alike: the first installed
}

TEST_F(HunspellCheckerTest, NoDictionaryCountsEveryWordKnownWithOneLogLine) {
    QTemporaryDir dir;
    HunspellChecker checker({dir.path()});
    EXPECT_TRUE(checker.languages().isEmpty());
    EXPECT_TRUE(checker.noMisspelling("zzqxj", "en_US"));
    EXPECT_TRUE(checker.noMisspelling("qqqq", "en_US"));
    // The whole log is compared, so a second line from the second check would fail this.
    EXPECT_EQ(TestHome::logLines(),
              QStringList({"spell check: no dictionary installed; every word counts as known"}));
}
