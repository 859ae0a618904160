// The phonetic key, the edit distance and the stem on the examples the matcher is built around.
#include <gtest/gtest.h>

#include "correction/SoundsLike.h"
#include "input/Transcriber.h"
#include "support/ScriptedSpellChecker.h"

TEST(SoundsLikeKeyTest, KeysOfWordsAndPhrases) {
    struct Case {
        const char* word;
        const char* key;
    } cases[] = {
        {"Ollama", "AlmA"},
        {"a llama", "AlmA"},
        {"nation", "nSN"},
        {"picture", "pkCA"},
        {"Tuesday", "tsdI"},
        {"cell", "sl"},
        {"call", "kl"},
        {"think", "0nk"},
        {"ghost", "Ast"},
        {"judge", "j"},
        {"bob", "b"},
        {"ab", "Ab"},
        {"a", "a"},
        {"", ""},
        {"A", "a"},
        {"kubernetes", "kbrnts"},
        {"cooper netties", "kprnts"},
        {"through", "0rO"},
        {"phone", "fn"},
        {"quick", "kwk"},
        {"box", "bks"},
        {"school", "SKl"},
        {"church", "CrC"},
        {"knight", "nt"},
        {"it's 4 me!", "Atsm"},
        {"or", "Ar"},
        {"Zürich", "sürC"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundsLike::key(QString::fromUtf8(c.word)), QString::fromUtf8(c.key)) << c.word;
}

TEST(SoundsLikeKeyTest, DistanceCountsAnAdjacentSwapOnce) {
    struct Case {
        const char* a;
        const char* b;
        int distance;
    } cases[] = {
        {"", "abc", 3},           {"abc", "", 3},          {"", "", 0},
        {"ca", "ac", 1},          {"ca", "abc", 3},        {"abc", "abc", 0},
        {"kitten", "sitting", 3}, {"kprnts", "kbrnts", 1}, {"coopernetties", "kubernetes", 6},
    };
    for (const Case& c : cases) EXPECT_EQ(SoundsLike::distance(c.a, c.b), c.distance) << c.a << " / " << c.b;
    EXPECT_DOUBLE_EQ(SoundsLike::similarity("", ""), 1.0);
    EXPECT_DOUBLE_EQ(SoundsLike::similarity("kprnts", "kbrnts"), 5.0 / 6.0);
}

TEST(SoundsLikeKeyTest, StemDropsOneEndingAndKeepsFourCharacters) {
    struct Case {
        const char* word;
        const char* base;
    } cases[] = {
        {"houses", "hous"},        {"cats", "cats"},  {"realize", "real"}, {"organizing", "organ"},  {"Sam's", "sam"},
        {"Jones\u2019s", "jones"}, {"rises", "rise"}, {"size", "size"},    {"apologised", "apolog"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SoundsLike::base(QString::fromUtf8(c.word)), QString::fromUtf8(c.base)) << c.word;
}

TEST(SoundsLikeKeyTest, TokensAreLettersWithApostrophesAndHyphens) {
    const QList<SoundsLike::Token> tokens = SoundsLike::tokens(QString::fromUtf8("it's co-op, 3rd_try don\u2019t -x"));
    QStringList words;
    for (const auto& t : tokens) words << t.word;
    EXPECT_EQ(words, QStringList({"it's", "co-op", "rd", "try", QString::fromUtf8("don\u2019t"), "x"}));
    EXPECT_EQ(tokens[1].range, (TextRange{5, 5}));
}

using SoundsLikeWordTest = ScriptedSpellTest;

TEST_F(SoundsLikeWordTest, DictionaryWordsComeFromShortnessTheEverydayListOrTheSpellChecker) {
    spell.know({"harbour"});
    EXPECT_TRUE(SoundsLike::isWord("ox"));       // two characters
    EXPECT_TRUE(SoundsLike::isWord("The"));      // everyday word
    EXPECT_TRUE(SoundsLike::isWord("Harbour"));  // the spell checker, lower-cased
    EXPECT_FALSE(SoundsLike::isWord("netties"));
}

TEST_F(SoundsLikeWordTest, SpellingLanguageIsTheRecognisersThenAnyEnglishThenEn) {
    const QString recogniser = Transcriber::localeID().replace('-', '_');
    ScriptedSpellChecker both({}, {"en_AA", recogniser});
    SpellChecker::install(&both);
    SoundsLike::isWord("netties");
    EXPECT_EQ(both.asked(), QStringList({recogniser}));

    ScriptedSpellChecker other({}, {"de_DE", "en_ZZ"});
    SpellChecker::install(&other);
    SoundsLike::isWord("netties");
    EXPECT_EQ(other.asked(), QStringList({"en_ZZ"}));

    ScriptedSpellChecker german({}, {"de_DE"});
    SpellChecker::install(&german);
    SoundsLike::isWord("netties");
    EXPECT_EQ(german.asked(), QStringList({"en"}));
}
