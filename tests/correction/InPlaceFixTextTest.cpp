// The text side of the in-place fixer: whole-word search, carrying a capital over, near spellings, and
// placing heard words of the raw transcript in the written-up text.
#include <gtest/gtest.h>

#include "correction/InPlaceFix.h"

namespace {

struct RangeCase {
    const char* word;
    const char* text;
    QList<TextRange> expected;
};

TEST(InPlaceFixTextTest, RangesFindWholeWordsIgnoringCase) {
    const QList<RangeCase> cases{
        {"can", "I can't say", {{2, 3}}},  // an apostrophe after the word is no boundary on the right
        {"t", "I can't say", {}},          // but it blocks on the left
        {"it's", "It's late, it's dark", {{0, 4}, {11, 4}}},
        {"a+b", "sum a+b or ab", {{4, 3}}},  // pattern characters taken literally
        {"cat", "concatenate cat cat9 9cat", {{12, 3}}},
        {"new york", "I love New York.", {{7, 8}}},
        {"café", "Le Café est", {{3, 4}}},
        {"word", "", {}},
        {"", "some text", {}},
        {"olama", "olama’s answer", {{0, 5}}},  // ’ after the word: only letters and digits block there
        {"s", "olama’s answer", {}},
    };
    for (const RangeCase& c : cases)
        EXPECT_EQ(InPlaceFix::ranges(c.word, c.text), c.expected) << c.word << " in " << c.text;
}

TEST(InPlaceFixTextTest, MatchCaseOnlyEverRaisesTheFirstLetter) {
    EXPECT_EQ(InPlaceFix::matchCase("ollama", "Olama"), "Ollama");
    EXPECT_EQ(InPlaceFix::matchCase("ollama", "olama"), "ollama");
    EXPECT_EQ(InPlaceFix::matchCase("Ollama", "olama"), "Ollama");  // never lower-cases
    EXPECT_EQ(InPlaceFix::matchCase("ollama", ""), "ollama");
    EXPECT_EQ(InPlaceFix::matchCase("éclair", "Eclair"), "Éclair");
    EXPECT_EQ(InPlaceFix::matchCase("", "Word"), "");
}

TEST(InPlaceFixTextTest, FixedReplacesOnlyTheFirstWholeOccurrence) {
    EXPECT_EQ(InPlaceFix::fixed("Olama runs olama", "olama", "ollama"), "Ollama runs olama");
    EXPECT_EQ(InPlaceFix::fixed("the olamas", "olama", "ollama"), "the olamas");
    EXPECT_EQ(InPlaceFix::fixed("ask the cooper netties team", "cooper netties", "Kubernetes"),
              "ask the Kubernetes team");
}

TEST(InPlaceFixTextTest, NearAllowsTwoEditsBetweenLongerWords) {
    const struct {
        const char* a;
        const char* b;
        bool near;
    } cases[] = {
        {"cat", "cut", false},         // too short for an edit
        {"cat", "CAT", true},          // equal once lower-cased
        {"Harbour", "harbour", true},  //
        {"recieve", "receive", true},  // a swapped pair costs two
        {"planet", "plonked", false},  // three edits
        {"kubernetes", "cubernetis", true},
        {"abcd", "abc", false},
    };
    for (const auto& c : cases) EXPECT_EQ(InPlaceFix::near(c.a, c.b), c.near) << c.a << " / " << c.b;
}

TEST(InPlaceFixTextTest, TokensAreLowerCasedWithOneKindOfApostrophe) {
    const QList<InPlaceFix::Token> tokens = InPlaceFix::tokens("It’s 3PM, Sam's -- ok");
    ASSERT_EQ(tokens.size(), 4);
    EXPECT_EQ(tokens[0].word, "it's");
    EXPECT_EQ(tokens[0].range, (TextRange{0, 4}));
    EXPECT_EQ(tokens[1].word, "3pm");
    EXPECT_EQ(tokens[2].word, "sam's");
    EXPECT_EQ(tokens[3].word, "ok");
}

TEST(InPlaceFixTextTest, LocatePlacesHeardWordsInTheWrittenUpText) {
    const struct {
        const char* heard;
        const char* raw;
        const char* text;
        std::optional<QString> expected;
    } cases[] = {
        // Still there as a whole word: in the text's own spelling.
        {"olama", "um I use olama daily", "I use Olama daily.", QStringLiteral("Olama")},
        // Reworded between kept neighbours: the span between them.
        {"cooper netties", "we run cooper netties at work", "We run Kubernetes at work.", QStringLiteral("Kubernetes")},
        // The gap between the neighbours is longer than the phrase: nothing.
        {"olama", "I use olama daily", "I use a local model runner daily", std::nullopt},
        // Part of the phrase kept: from its first to its last kept word.
        {"quill bank", "send it to quill bank today", "Send it to Quill Banks today.", QStringLiteral("Quill")},
        // The phrase is not in the raw transcript.
        {"zebra", "I use olama", "I use Olama", std::nullopt},
        {"", "I use olama", "I use Olama", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(InPlaceFix::locate(c.heard, c.raw, c.text), c.expected) << c.heard << " | " << c.text;
}

TEST(InPlaceFixTextTest, ResultNamesAreTheLogWords) {
    EXPECT_EQ(InPlaceFix::name(InPlaceFix::Result::accessibility), "accessibility");
    EXPECT_EQ(InPlaceFix::name(InPlaceFix::Result::keystrokes), "keystrokes");
    EXPECT_EQ(InPlaceFix::name(InPlaceFix::Result::copied), "copied");
    EXPECT_EQ(InPlaceFix::name(InPlaceFix::Result::notFound), "notFound");
}

}  // namespace
