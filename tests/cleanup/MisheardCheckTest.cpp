// The misheard-word check against a scripted model and spell checker: the user's words settle a spot
// without asking, the multiple-choice question and how its picks are read, the spell-check pass, the
// limits; and the nearest-word and unusual-word tests.
#include <gtest/gtest.h>

#include "RewritingFixture.h"
#include "cleanup/MisheardCheck.h"
#include "core/WordStore.h"

namespace {

SpeechDoubt doubt(const QString& heard, const QStringList& options) { return SpeechDoubt{heard, options}; }

const QString text = QStringLiteral("please send it to the get hub repo before noon today thanks");

}  // namespace

void PrintTo(const MisheardWord& word, std::ostream* os) {
    *os << '{' << word.heard.toStdString() << " -> " << word.meant.toStdString() << '}';
}

using MisheardCheckTest = RewritingTest;

TEST_F(MisheardCheckTest, NoDoubtsAskNothing) {
    EXPECT_TRUE(Cleaner::misheard(QStringLiteral("teh qwik brwn fox"), {}, {"fox"}).isEmpty());
    EXPECT_TRUE(asked().isEmpty());
    EXPECT_TRUE(spell.asked().isEmpty());
}

TEST_F(MisheardCheckTest, TheUsersWordsSettleASpotWithoutTheModel) {
    spell.know({"get", "hub"});
    const QList<MisheardWord> found =
        Cleaner::misheard(text, {doubt("get hub", {"git hub", "GitHub"})}, {"github", "Kubernetes"});
    EXPECT_EQ(found, (QList<MisheardWord>{{"get hub", "GitHub"}}));
    EXPECT_TRUE(asked().isEmpty());
}

TEST_F(MisheardCheckTest, TheQuestionShowsEachVersionInItsContext) {
    onDeviceLists({{"A", "A"}}, "picks");
    Cleaner::misheard(text + QStringLiteral(" Mate"),
                      {doubt("get hub", {"git hub", "good hub"}), doubt("mate", {"Kate"})}, {"Priya", "Sam"});
    ASSERT_EQ(asked().size(), 1);
    const OnDeviceRequest request = asked()[0];
    EXPECT_EQ(request.instructions,
              QStringLiteral("Speech recognition wasn't sure what was said at a few spots. For each numbered spot, "
                             "choose the version that makes most sense for what the whole text is about: a real, "
                             "sensible phrase beats an odd one. Answer with just the letter for each spot, in order.\n"
                             "Names the speaker often uses: Priya, Sam."));
    EXPECT_EQ(request.prompt, QStringLiteral("Whole text: ") + text + QStringLiteral(" Mate\n\nSpots:\n") +
                                  QStringLiteral("1. (A) \"please send it to the get hub repo before noon today\"  "
                                                 "(B) \"please send it to the git hub repo before noon today\"  "
                                                 "(C) \"please send it to the good hub repo before noon today\"\n"
                                                 // Not in the text in that letter case: the versions alone.
                                                 "2. (A) \"mate\"  (B) \"Kate\""));
    EXPECT_EQ(request.temperature, 0.0);
    EXPECT_EQ(request.maxTokens, 8 * 2 + 30);
}

TEST_F(MisheardCheckTest, PicksAreReadAsLetters) {
    spell.know({"get", "hub"});
    struct Case {
        const char* pick;
        std::optional<QString> meant;
    };
    const Case cases[] = {
        {"b", "git hub"},    {"(B)", "git hub"}, {"B.", "git hub"},          {" c ", "good hub"},  {"A", std::nullopt},
        {"F", std::nullopt}, {"", std::nullopt}, {"(\u00c9)", std::nullopt}, {"42", std::nullopt},
    };
    for (const Case& c : cases) {
        onDeviceLists({{QString::fromUtf8(c.pick)}}, "picks");
        const QList<MisheardWord> found = Cleaner::misheard(text, {doubt("get hub", {"git hub", "good hub"})}, {});
        const QList<MisheardWord> expected =
            c.meant ? QList<MisheardWord>{{"get hub", *c.meant}} : QList<MisheardWord>{};
        EXPECT_EQ(found, expected) << c.pick;
    }
}

TEST_F(MisheardCheckTest, AMiscountedAnswerIsIgnoredButTheSpellCheckStillRuns) {
    spell.know({"send", "noon"});
    onDeviceLists({{"B", "B", "B"}}, "picks");
    const QList<MisheardWord> found = Cleaner::misheard(
        text, {doubt("send", {"sand"}), doubt("noon", {"moon"}), doubt("thnks", {"thanks"})}, {"thanks"});
    // "thnks" is settled by the user's word; the two others go to the model, whose three picks are void.
    EXPECT_EQ(found, (QList<MisheardWord>{{"thnks", "thanks"}}));
    EXPECT_EQ(asked().size(), 1);

    onDeviceLists({{"B"}}, "picks");
    EXPECT_EQ(Cleaner::misheard(text, {doubt("qwerty", {"query"})}, {}), (QList<MisheardWord>{{"qwerty", "query"}}));
    onDeviceLists({{"B", "A"}}, "picks");
    EXPECT_EQ(Cleaner::misheard(text, {doubt("qwerty", {"query"})}, {}), (QList<MisheardWord>{{"qwerty", ""}}));
}

TEST_F(MisheardCheckTest, SpellCheckReportsUnknownSingleWordsWithTheNearestOfTheUsersWords) {
    noModel();
    spell.know({"repo"});
    const QList<MisheardWord> found =
        Cleaner::misheard(text, {doubt("Kubernetis", {}), doubt("repo", {}), doubt("get hub", {}), doubt("zzyzx", {})},
                          {"Kubernetes", "Priya"});
    // A known word and a phrase are not reported; an unknown word with no user word near gets no suggestion.
    EXPECT_EQ(found, (QList<MisheardWord>{{"Kubernetis", "Kubernetes"}, {"zzyzx", ""}}));
}

TEST_F(MisheardCheckTest, OnlyTheFirstSixDoubtsAndFourResultsCount) {
    noModel();
    QList<SpeechDoubt> eight;
    for (const char* heard : {"aaa", "bbb", "ccc", "ddd", "eee", "fff", "ggg", "hhh"}) eight << doubt(heard, {});
    const QList<MisheardWord> found = Cleaner::misheard(text, eight, {});
    EXPECT_EQ(found, (QList<MisheardWord>{{"aaa", ""}, {"bbb", ""}, {"ccc", ""}, {"ddd", ""}}));
    // The seventh is never even spell-checked.
    spell.know({"aaa", "bbb", "ccc", "ddd", "eee"});
    EXPECT_EQ(Cleaner::misheard(text, eight, {}), (QList<MisheardWord>{{"fff", ""}}));
}

TEST_F(MisheardCheckTest, NearestKeepsWithinABoundThatGrowsWithTheWord) {
    struct Case {
        const char* word;
        QStringList words;
        std::optional<QString> nearest;
    };
    const Case cases[] = {
        {"gardan", {"garden party"}, "garden"},
        {"cat", {"cot"}, std::nullopt},              // a user word of 3 characters is no candidate
        {"abcde", {"abxyz"}, std::nullopt},          // 5 characters: distance 3 is too far
        {"abcde", {"abcyz"}, "abcyz"},               // 2 is near enough
        {"abcdefghi", {"abcdefxyz"}, "abcdefxyz"},   // 9 characters: 3 is near enough
        {"abcdefghi", {"abcdewxyz"}, std::nullopt},  // 4 is not
        {"Priya", {"priya"}, "priya"},               // distance 0, spelled as the list has it
        {"anything", {}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(Cleaner::nearest(QString::fromUtf8(c.word), c.words), c.nearest) << c.word;
}

TEST_F(MisheardCheckTest, UnusualWords) {
    spell.know({"then", "garden", "cat"});
    struct Case {
        const char* word;
        bool unusual;
    };
    const Case cases[] = {
        {"the", false},
        {"THE", false},
        {"The", false},    // an everyday word in any case
        {"Then", false},   // a short known word at a sentence start
        {"Garden", true},  // capitalised and longer than four
        {"Zork", true},    // capitalised, unknown
        {"CAT", true},     // all capitals: an acronym
        {"Cat2", true},
        {"b2b", true},
        {"x\u00bd", true},       // numeric characters
        {"garden party", true},  // a phrase
        {"gardn", true},         // misspelled
        {"garden", false},
        {"  garden\n", false},  // spelled right
        {"", false},
        {" \n", false},
    };
    for (const Case& c : cases) EXPECT_EQ(Cleaner::isUnusual(QString::fromUtf8(c.word)), c.unusual) << c.word;
}
