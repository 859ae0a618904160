// The context check against a scripted model and spell checker: what it decides alone (names completed
// by an option, the user's words where the typed word looks wrong), the blanks question, and reading
// the picks.
#include <gtest/gtest.h>

#include "RewritingFixture.h"
#include "cleanup/ContextCheck.h"
#include "cleanup/PromptRules.h"

using Cleaner::ContextSpot;
using Answers = QList<std::optional<int>>;

class ContextCheckTest : public RewritingTest {
protected:
    void TearDown() override {
        Cleaner::setBoxContext(std::nullopt);
        RewritingTest::TearDown();
    }
};

TEST_F(ContextCheckTest, NoSpotsNoCheck) {
    EXPECT_TRUE(Cleaner::fitsContext(QStringLiteral("anything"), {}, {"Acme"}).isEmpty());
    EXPECT_EQ(device.availabilityChecks(), 0);
    EXPECT_TRUE(asked().isEmpty());
}

TEST_F(ContextCheckTest, WithoutAModelEveryOfferStaysAsItIs) {
    noModel();
    const QList<ContextSpot> spots{{"clown", {"cloud"}}, {"Kate", {}}, {"tree", {"three", "free"}}};
    EXPECT_EQ(Cleaner::fitsContext(QStringLiteral("the clown. Kate. a tree"), spots, {}), (Answers{0, 0, 0}));
}

TEST_F(ContextCheckTest, DecidesWithoutTheModelWhereItCan) {
    spell.know({"clown", "kate", "slack"});
    const QString text = QStringLiteral("We moved the site to Acme clown last week. Then Kate wrote back");
    const QList<ContextSpot> spots{
        {"clown", {"crown", "Cloud"}},  // "Cloud" completes the user's name "Acme Cloud"
        {"Kate", {"Cate", "Keight"}},   // capitalised, and its second option is the user's word
    };
    EXPECT_EQ(Cleaner::fitsContext(text, spots, {"Acme Cloud", "keight"}), (Answers{1, 1}));
    EXPECT_TRUE(asked().isEmpty());
}

TEST_F(ContextCheckTest, ANameTheSentenceAlreadyHasOrAnOrdinaryWordGoesToTheModel) {
    spell.know({"clown", "slack"});
    onDeviceLists({{"\"CLOUD.\"", "slack"}}, "picks");
    const QString text = QStringLiteral("Acme Cloud is down. The clown was late. Post it in slack");
    const QList<ContextSpot> spots{{"clown", {"cloud"}}, {"slack", {"Slac"}}};
    // Quotes, the full stop and case are ignored in a pick; the typed word itself means "fine as typed".
    EXPECT_EQ(Cleaner::fitsContext(text, spots, {"Acme Cloud", "Slac"}), (Answers{0, std::nullopt}));
    ASSERT_EQ(asked().size(), 1);
    const OnDeviceRequest request = asked()[0];
    EXPECT_EQ(
        request.prompt,
        QStringLiteral("Whole message: ") + text +
            QStringLiteral("\n\nBlanks:\n"
                           "1. (after: \"Acme Cloud is down\") \"The ___ was late\"  \u2192  \"clown\" or \"cloud\"\n"
                           "2. (after: \"The clown was late\") \"Post it in ___\"  \u2192  \"slack\" or \"Slac\""));
    EXPECT_EQ(request.instructions,
              QStringLiteral("Fill in each blank with the choice the speaker most likely said. The blank must read "
                             "as a correct, sensible sentence, and fit what the whole message is about. Speech "
                             "recognition sometimes turns the speaker's own names into ordinary words, so pick a "
                             "name when the sentence is about that thing.\nThe speaker's own names (apps, companies, "
                             "people): Acme Cloud, Slac.\nAnswer with the chosen words, one per blank, in order, "
                             "copied exactly."));
    EXPECT_EQ(request.temperature, 0.0);
    EXPECT_EQ(request.maxTokens, 12 * 2 + 30);
}

TEST_F(ContextCheckTest, BlanksOnlyForUndecidedSpotsNumberedAmongThem) {
    Cleaner::setBoxContext(QString());
    onDeviceLists({{"mist"}}, "picks");
    const QList<ContextSpot> spots{{"Kate", {"Keight"}}, {"missed", {"mist", "must"}}};
    EXPECT_EQ(Cleaner::fitsContext(QStringLiteral("Kate said hi"), spots, {"Keight"}), (Answers{0, 0}));
    ASSERT_EQ(asked().size(), 1);
    // An empty box text still opens the prompt; a target in no sentence stands alone, with no "after".
    EXPECT_EQ(asked()[0].prompt, QStringLiteral("Written earlier in the same box: \n\nWhole message: Kate said hi\n\n"
                                                "Blanks:\n1. \"___\"  \u2192  \"missed\" or \"mist\" or \"must\""));
}

TEST_F(ContextCheckTest, AMiscountedAnswerLeavesTheUndecidedSpotsFine) {
    spell.know({"one", "two", "three"});
    Cleaner::setBoxContext(QStringLiteral("earlier text"));
    onDeviceLists({{"won", "too"}}, "picks");
    const QList<ContextSpot> spots{{"one", {"won"}}, {"Kate", {"Keight"}}, {"two", {"too"}}, {"three", {"tree"}}};
    EXPECT_EQ(Cleaner::fitsContext(QStringLiteral("one Kate two three"), spots, {"Keight"}),
              (Answers{std::nullopt, 0, std::nullopt, std::nullopt}));
    ASSERT_EQ(asked().size(), 1);
    EXPECT_TRUE(asked()[0].prompt.startsWith(QStringLiteral("Written earlier in the same box: earlier text\n\n")));
    EXPECT_EQ(asked()[0].maxTokens, 12 * 3 + 30);

    // A pick that is none of the options, and no answer at all.
    onDeviceLists({{"wan"}}, "picks");
    EXPECT_EQ(Cleaner::fitsContext(QStringLiteral("one"), {{"one", {"won"}}}, {}), (Answers{std::nullopt}));
    device.script({});
    EXPECT_EQ(Cleaner::fitsContext(QStringLiteral("one"), {{"one", {"won"}}}, {}), (Answers{std::nullopt}));
}
