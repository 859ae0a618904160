#include <gtest/gtest.h>

#include "PassTexts.h"
#include "cleanup/CleanupRules.h"
#include "cleanup/OnePass.h"
#include "cleanup/PromptRules.h"
#include "support/ModelPassTest.h"

namespace {

using Step = ScriptedOnDeviceModel::Step;

class OnePassTest : public ModelPassTest {};

const QList<Tone> kPolite = {Tone::polite};
const QString kHeard = "can you um send me the slides before the meeting tomorrow";

}  // namespace

TEST_F(OnePassTest, NeedsALocalEngineToneAndText) {
    device.setAvailable(true);
    device.script({Step::answer({{"text", "Could you send me the slides before the meeting tomorrow?"}})});
    EXPECT_FALSE(Cleaner::sweepAndMassage(kHeard, kPolite, Style::plain, {}));  // no local engine
    useOllama();
    EXPECT_FALSE(Cleaner::sweepAndMassage(kHeard, {}, Style::plain, {}));
    EXPECT_FALSE(Cleaner::sweepAndMassage("", kPolite, Style::plain, {}));
    qputenv("PARLUNE_ENGINE", "apple");
    EXPECT_FALSE(Cleaner::sweepAndMassage(kHeard, kPolite, Style::plain, {}));
    EXPECT_TRUE(device.requests().isEmpty());
    EXPECT_TRUE(chats().isEmpty());
}

TEST_F(OnePassTest, BlankTextGivesTheEmptyTextWithoutAModel) {
    useOllama();
    EXPECT_EQ(Cleaner::sweepAndMassage(" \n\n ", kPolite, Style::plain, {}), QString());
    EXPECT_TRUE(chats().isEmpty());
}

TEST_F(OnePassTest, AcceptedPiecesAreJoinedByBlankLines) {
    useOllama();
    const QString heard = PassTexts::sentences(30);
    const QStringList pieces = Cleaner::chunks(heard, 1200);
    ASSERT_EQ(pieces.size(), 2);
    answers({PassTexts::tidied(pieces[0]), PassTexts::tidied(pieces[1])});
    const QList<Tone> tones = {Tone::formal, Tone::concise};
    EXPECT_EQ(Cleaner::sweepAndMassage(heard, tones, Style::email, {"Kestrel"}),
              PassTexts::tidied(pieces[0]) + "\n\n" + PassTexts::tidied(pieces[1]));
    EXPECT_EQ(userMessages(),
              (QStringList{"Speech recognition text: " + pieces[0], "Speech recognition text: " + pieces[1]}));
    EXPECT_EQ(systemMessages().first(),
              Cleaner::oneTimeRules(tones, Style::email, {"Kestrel"}) + "\nAnswer only with JSON matching the schema.");
}

TEST_F(OnePassTest, TokenLimitFollowsThePieceLength) {
    EXPECT_EQ(Cleaner::onePassTokens(1200), 880);
    EXPECT_EQ(Cleaner::onePassTokens(1), 280);
    EXPECT_EQ(Cleaner::onePassTokens(7), 283);

    // Through the runner, which gives a local engine 40 tokens more than asked.
    useOllama();
    answers({"A"});
    ASSERT_TRUE(Cleaner::sweepAndMassage("a", kPolite, Style::plain, {}));
    EXPECT_EQ(tokenLimits(), QList<int>{320});
}

TEST_F(OnePassTest, LengthLimitDependsOnTheTones) {
    struct Case {
        QList<Tone> tones;
        double limit;  // for a piece of 100 characters
    };
    const QList<Case> cases = {
        {{Tone::flourish, Tone::concise}, 380}, {{Tone::concise}, 230}, {{Tone::direct}, 230}, {{Tone::polite}, 280},
        {{Tone::formal, Tone::friendly}, 280},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cleaner::onePassLimit(c.tones, 100), c.limit) << Tone::blendString(c.tones).toStdString();
}

TEST_F(OnePassTest, AnswerThatAddsANumberIsRejectedWithItsLogLine) {
    useOllama();
    const QString answer = "Could you send me the 3 slides before the meeting tomorrow?";
    answers({"  " + answer + "\n"});
    EXPECT_FALSE(Cleaner::sweepAndMassage(kHeard, kPolite, Style::plain, {}));
    EXPECT_EQ(logLinesStarting("one pass rejected: "), QStringList{"one pass rejected: " + answer});
}

TEST_F(OnePassTest, OverLongOrEmptyAnswerIsRejected) {
    useOllama();
    // concise: at most 1.5 × c + 80 characters; one more is too many.
    const int longest = int(1.5 * kHeard.size() + 80);
    QString padded = "Could you send me the slides before the meeting tomorrow? ";
    padded += QString(longest + 1 - padded.size(), 'x');
    for (const QString& answer : {padded, QString(" ")}) {
        answers({answer});
        EXPECT_FALSE(Cleaner::sweepAndMassage(kHeard, {Tone::concise}, Style::plain, {}));
    }
    EXPECT_EQ(logLinesStarting("one pass rejected: ").size(), 2);
    // The same length is fine with flourish.
    answers({padded});
    EXPECT_EQ(Cleaner::sweepAndMassage(kHeard, {Tone::flourish}, Style::plain, {}), padded);
}

TEST_F(OnePassTest, NoAnswerGivesNothingWithoutARejection) {
    useOllama();
    ollama.replies({"Happy to help!"});
    EXPECT_FALSE(Cleaner::sweepAndMassage(kHeard, kPolite, Style::plain, {}));
    EXPECT_TRUE(logLinesStarting("one pass rejected").isEmpty());
}
