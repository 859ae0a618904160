// The doubt rules: where a heard phrase and another wording differ, and which spots are worth a doubt.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "input/SpeechDoubt.h"
#include "input/Transcriber.h"

namespace {

struct NarrowCase {
    const char* heard;
    const char* alternative;
    std::optional<std::pair<const char*, const char*>> spot;
};

// Readable test names: the two texts.
void PrintTo(const NarrowCase& c, std::ostream* out) { *out << '"' << c.heard << "\" vs \"" << c.alternative << '"'; }

class Narrow : public ::testing::TestWithParam<NarrowCase> {};

TEST_P(Narrow, FindsTheDifferingSpotOrNone) {
    const NarrowCase& c = GetParam();
    const auto spot = Transcriber::narrow(QString::fromUtf8(c.heard), QString::fromUtf8(c.alternative));
    if (!c.spot) {
        EXPECT_FALSE(spot) << spot->first.toStdString() << " / " << spot->second.toStdString();
    } else {
        ASSERT_TRUE(spot);
        EXPECT_EQ(spot->first, QString::fromUtf8(c.spot->first));
        EXPECT_EQ(spot->second, QString::fromUtf8(c.spot->second));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Narrow,
    ::testing::Values(NarrowCase{"send it to Alice tomorrow", "send it to Alison tomorrow", {{"Alice", "Alison"}}},
                      // a small word alone is never doubtful
                      NarrowCase{"I want to by a car", "I want to buy a car", std::nullopt},
                      // keys equal once blanks drop out
                      NarrowCase{"ice cream", "icecream", std::nullopt},
                      // one key begins with the other
                      NarrowCase{"run", "running", std::nullopt}, NarrowCase{"running late", "run late", std::nullopt},
                      // apostrophes, straight or curly, anywhere in the spot
                      NarrowCase{"I don't know", "I do not know", std::nullopt},
                      NarrowCase{"meet Sam there", "meet Tom’s there", std::nullopt},
                      NarrowCase{"meet Sam there", "meet Tom's there", std::nullopt},
                      // four words differ: too long a spot
                      NarrowCase{"we met the red fox here", "we saw a big dog here", std::nullopt},
                      // three words are still a spot, and the small words may sit inside a longer one
                      NarrowCase{"we met the fox here", "we saw a dog here", {{"met the fox", "saw a dog"}}},
                      // punctuation and case never make a difference
                      NarrowCase{"Hello, world.", "hello world", std::nullopt},
                      // punctuation is trimmed from the ends of the spot
                      NarrowCase{"call Anna, then", "call Hannah, then", {{"Anna", "Hannah"}}},
                      NarrowCase{"it was Bob.", "it was Rob!", {{"Bob", "Rob"}}},
                      // a word added or dropped: one side of the spot is empty
                      NarrowCase{"the big dog", "the dog", std::nullopt}, NarrowCase{"", "hello", std::nullopt},
                      // only blanks as separators; repeated blanks drop out
                      NarrowCase{"  send   it to Alice ", "send it to Alison", {{"Alice", "Alison"}}},
                      // a heard spot of small words next to a real word is kept
                      NarrowCase{"to the Parks", "to the Marks", {{"Parks", "Marks"}}},
                      NarrowCase{"they were there", "they where there", std::nullopt},
                      // leading and trailing matches overlap: the trailing count is bounded by the shorter list
                      NarrowCase{"go go go", "go go", std::nullopt},
                      NarrowCase{"Zoë is here", "Zoe is here", {{"Zoë", "Zoe"}}}));

TEST(SmallWords, NoneOfThemMakesADoubtAlone) {
    const char* small[] = {"a",    "an",    "the",   "and",  "or",    "but",  "to",   "do",   "of",   "on",
                           "in",   "at",    "for",   "is",   "it",    "its",  "be",   "so",   "as",   "if",
                           "we",   "you",   "i",     "he",   "she",   "they", "them", "this", "that", "then",
                           "than", "there", "their", "with", "will",  "all",  "are",  "was",  "were", "not",
                           "no",   "yes",   "can",   "just", "also",  "let",  "lets", "us",   "our",  "my",
                           "me",   "your",  "what",  "when", "which", "who",  "how",  "now",  "up",   "out",
                           "by",   "from",  "into",  "too",  "very",  "well", "oh",   "ok",   "okay"};
    EXPECT_EQ(std::size(small), 69u);
    for (const char* word : small) {
        const QString heard = QStringLiteral("say ") + QString::fromLatin1(word) + QStringLiteral(" again");
        EXPECT_FALSE(Transcriber::narrow(heard, QStringLiteral("say zebra again"))) << word;
        // Capitals and punctuation do not hide a small word.
        EXPECT_FALSE(Transcriber::narrow(
            QStringLiteral("say ") + QString::fromLatin1(word).toUpper() + QStringLiteral(", again"),
            QStringLiteral("say zebra again")))
            << word;
    }
    // A word that is not small, in the same place, is a doubt.
    EXPECT_TRUE(Transcriber::narrow(QStringLiteral("say pear again"), QStringLiteral("say zebra again")));
}

SpeechResult result(const QString& text, const QStringList& others) {
    return SpeechResult{text, true, QStringList{text} + others};
}

TEST(Doubts, MergeOptionsOfTheSameSpotInOrderWithoutRepeats) {
    const QString heard = QStringLiteral("send it to Alice tomorrow");
    const auto found = Transcriber::doubts(
        result(heard, {QStringLiteral("send it to Alison tomorrow"), QStringLiteral("send it to Alex tomorrow"),
                       QStringLiteral("send it to Alison tomorrow"), QStringLiteral("sent it to Alice tomorrow")}));
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0], (SpeechDoubt{QStringLiteral("Alice"), {QStringLiteral("Alison"), QStringLiteral("Alex")}}));
    EXPECT_EQ(found[1], (SpeechDoubt{QStringLiteral("send"), {QStringLiteral("sent")}}));
}

TEST(Doubts, SkipTheFirstAlternativeAndLookAtFourAfterIt) {
    const QString heard = QStringLiteral("call Anna now");
    // The first alternative is the text's own slot and never counts, even when it differs.
    EXPECT_TRUE(Transcriber::doubts(result(heard, {})).isEmpty());
    EXPECT_TRUE(Transcriber::doubts(SpeechResult{heard, true, {QStringLiteral("call Hannah now")}}).isEmpty());
    const QStringList others = {QStringLiteral("call Anna now"), QStringLiteral("call Anne now"),
                                QStringLiteral("call Ana now"), QStringLiteral("call Hannah now"),
                                QStringLiteral("call Joanna now")};
    const auto found = Transcriber::doubts(result(heard, others));
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found[0].options, (QStringList{QStringLiteral("Anne"), QStringLiteral("Ana"), QStringLiteral("Hannah")}));
}

TEST(WordKey, KeepsLettersAndDigitsLowerCased) {
    EXPECT_EQ(Transcriber::wordKey(QStringLiteral("Don't")), QStringLiteral("dont"));
    EXPECT_EQ(Transcriber::wordKey(QStringLiteral("e-mail 2U!")), QStringLiteral("email2u"));
    EXPECT_EQ(Transcriber::wordKey(QStringLiteral("Ünïcode")), QStringLiteral("ünïcode"));
    EXPECT_EQ(Transcriber::wordKey(QStringLiteral("…")), QString());
}

TEST(SpeechDoubtJson, RoundTripsAndNeedsBothKeys) {
    const SpeechDoubt doubt{QStringLiteral("Alice"), {QStringLiteral("Alison"), QStringLiteral("Ålice")}};
    const nlohmann::json json = doubt.toJson();
    EXPECT_EQ(json.dump(), R"({"heard":"Alice","options":["Alison","Ålice"]})");
    EXPECT_EQ(SpeechDoubt::fromJson(json), doubt);
    for (const char* bad : {R"({"heard":"Alice"})", R"({"options":["x"]})", R"({"heard":1,"options":["x"]})",
                            R"({"heard":"a","options":"x"})", R"({"heard":"a","options":[1]})", R"([])"}) {
        EXPECT_FALSE(SpeechDoubt::fromJson(nlohmann::json::parse(bad))) << bad;
    }
}

}  // namespace
