#include <gtest/gtest.h>

#include "Golden.h"
#include "cleanup/PromptRules.h"
#include "core/Settings.h"
#include "support/TestHome.h"

namespace {

class PromptRulesTest : public HomeTest {
protected:
    void SetUp() override {
        HomeTest::SetUp();
        Cleaner::setBoxContext(std::nullopt);
        Cleaner::setMirrorTerms({});
    }
    void TearDown() override { SetUp(); }
};

const QString kWordsOpening = "Names and words this speaker uses (fix them if they look misheard): ";

QStringList terms(int n) {
    QStringList out;
    for (int i = 1; i <= n; ++i) out << QString("Term%1").arg(i);
    return out;
}

}  // namespace

TEST_F(PromptRulesTest, WordsLineAlwaysHasItsFirstSentence) {
    EXPECT_EQ(Cleaner::wordsLine({}), kWordsOpening + ".");
    EXPECT_EQ(Cleaner::wordsLine({"Anna", "Kubernetes"}), kWordsOpening + "Anna, Kubernetes.");
}

TEST_F(PromptRulesTest, BoxTextGoesInUnchangedEvenWhenEmpty) {
    Cleaner::setBoxContext(QString());
    const QString empty = Cleaner::wordsLine({});
    EXPECT_TRUE(empty.startsWith(kWordsOpening + ".\nFor context only, "));
    EXPECT_TRUE(empty.endsWith("names and the topic): \"\"")) << empty.toStdString();

    Cleaner::setBoxContext(QString("She wrote \"done\"\nand \\left"));
    EXPECT_TRUE(Cleaner::wordsLine({}).endsWith("topic): \"She wrote \"done\"\nand \\left\""));
}

TEST_F(PromptRulesTest, AtMostThirtyScreenTermsInOrder) {
    Cleaner::setMirrorTerms(terms(45));
    const QString line = Cleaner::wordsLine({"Anna"});
    EXPECT_TRUE(line.endsWith("spell it exactly like this): " + terms(30).join(", ") + "."));
    Cleaner::setMirrorTerms(terms(2));
    EXPECT_EQ(Cleaner::wordsLine({}).count('\n'), 1);
}

TEST_F(PromptRulesTest, LearningLineNamesThePractisedWordsUnlessTurnedOff) {
    expectGolden("learning-line.txt", Cleaner::learningLine({"ubiquitous", "ephemeral"}));
    EXPECT_EQ(Cleaner::learningLine(QStringList()), "");
    EXPECT_EQ(Cleaner::learningLine(), "");  // nothing practised
    Settings::shared().set("weaveLearning", false);
    EXPECT_EQ(Cleaner::learningLine(), "");
}

// The groom instructions for every style, compared whole with the kept copies.
TEST_F(PromptRulesTest, GroomInstructionsMatchTheGoldenCopies) {
    Cleaner::setBoxContext(QString("He said \"hi\"\nthen left"));
    Cleaner::setMirrorTerms(terms(45));
    expectGolden("sweep-email.txt", Cleaner::sweepRules(Style::email, {"Anna", "Kubernetes"}));
    Cleaner::setBoxContext(std::nullopt);
    Cleaner::setMirrorTerms({});
    expectGolden("sweep-message.txt", Cleaner::sweepRules(Style::message, {}));
    expectGolden("sweep-code.txt", Cleaner::sweepRules(Style::code, {}));
    expectGolden("sweep-plain.txt", Cleaner::sweepRules(Style::plain, {}));
    // No learning line: the words line and the style paragraph have an empty line between them.
    EXPECT_TRUE(Cleaner::sweepRules(Style::plain, {}).contains("misheard): .\n\nPlain sentences.\n"));
    EXPECT_EQ(Cleaner::styleParagraph(Style::plain), "Plain sentences.");
}

TEST_F(PromptRulesTest, RepairRulesAreEightLinesOfFixedLength) {
    const QString rules = Cleaner::sweepRules(Style::plain, {});
    const QString repair = rules.left(rules.indexOf(kWordsOpening));
    EXPECT_EQ(repair.size(), 1274);
    EXPECT_EQ(repair.count('\n'), 8);
    EXPECT_TRUE(repair.endsWith('\n'));
}

TEST_F(PromptRulesTest, OnePassInstructionsAddTheTonesInOrder) {
    const QList<Tone> tones = Tone::blend("concise,formal,polite");
    expectGolden("one-pass.txt", Cleaner::oneTimeRules(tones, Style::plain, {"Anna"}));

    const QString sweep = Cleaner::sweepRules(Style::code, {});
    EXPECT_EQ(Cleaner::oneTimeRules({}, Style::code, {}),
              sweep +
                  "\nTHEN, in the same rewrite, give it this tone (all of these together, clearly noticeable): \n\n"
                  "Keep every fact, name, number, date and request. Never invent facts, plans, feelings or promises. "
                  "No greetings or sign-offs unless already there.");
}
