#include <gtest/gtest.h>

#include "PassTexts.h"
#include "cleanup/CleanupRules.h"
#include "cleanup/GroomPass.h"
#include "cleanup/OutputRecords.h"
#include "cleanup/PromptRules.h"
#include "support/ModelPassTest.h"

namespace {

using Step = ScriptedOnDeviceModel::Step;

class GroomPassTest : public ModelPassTest {};

const QString kPrompt = "Speech recognition text: ";

}  // namespace

TEST_F(GroomPassTest, EmptyTextOrShutGateAnswerNothing) {
    EXPECT_FALSE(Cleaner::groom(PassTexts::sentences(3), Style::plain, {}, std::nullopt));  // no engine at all
    useOllama();
    qputenv("PARLUNE_ENGINE", "apple");  // the on-device model is not there either
    EXPECT_FALSE(Cleaner::groom(PassTexts::sentences(3), Style::plain, {}, std::nullopt));
    qunsetenv("PARLUNE_ENGINE");
    EXPECT_FALSE(Cleaner::groom("", Style::plain, {}, std::nullopt));
    EXPECT_TRUE(chats().isEmpty());
}

TEST_F(GroomPassTest, BlankTextHasNoPiecesAndGivesTheEmptyText) {
    useOllama();
    EXPECT_EQ(Cleaner::groom("  \n \n", Style::plain, {}, std::nullopt), QString());
    EXPECT_TRUE(chats().isEmpty());
}

TEST_F(GroomPassTest, PiecesAreGroomedInOrderAndJoinedByBlankLines) {
    useOllama();
    const QString heard = PassTexts::sentences(30);
    const QStringList pieces = Cleaner::chunks(heard, 1200);
    ASSERT_EQ(pieces.size(), 2);
    answers({PassTexts::tidied(pieces[0]), PassTexts::tidied(pieces[1])});

    EXPECT_EQ(Cleaner::groom(heard, Style::code, {"Kestrel"}, std::nullopt),
              PassTexts::tidied(pieces[0]) + "\n\n" + PassTexts::tidied(pieces[1]));
    EXPECT_EQ(userMessages(), (QStringList{kPrompt + pieces[0], kPrompt + pieces[1]}));
    EXPECT_EQ(systemMessages().first(),
              Cleaner::sweepRules(Style::code, {"Kestrel"}) + "\nAnswer only with JSON matching the schema.");
}

TEST_F(GroomPassTest, NoAnswerForALaterPieceDiscardsTheWholePass) {
    useOllama();
    const QString heard = PassTexts::sentences(30);
    const QStringList pieces = Cleaner::chunks(heard, 1200);
    ASSERT_EQ(pieces.size(), 2);
    ollama.replies({QString::fromStdString(CleanedText{PassTexts::tidied(pieces[0])}.content().dump()),
                    "I'm sorry, I can't help with that."});
    EXPECT_FALSE(Cleaner::groom(heard, Style::plain, {}, std::nullopt));
    EXPECT_EQ(chats().size(), 2);
}

TEST_F(GroomPassTest, TextBeforeLeadsEveryPieceWithItsLast300Characters) {
    useOllama();
    QString before;
    for (int i = 0; before.size() < 1000; ++i) before += QString("Line %1 of what came first. ").arg(i);
    before = before.left(1000);
    const QString last300 = before.right(300);
    const QString lead = "Already written just before this (context only; don't repeat it): \"" + last300 + "\"\n\n";
    EXPECT_EQ(Cleaner::groomLead(before), lead);
    EXPECT_EQ(Cleaner::groomLead(std::nullopt), QString());
    EXPECT_EQ(Cleaner::groomLead(QStringLiteral("Short.")),
              "Already written just before this (context only; don't repeat it): \"Short.\"\n\n");

    const QString heard = PassTexts::sentences(30);
    const QStringList pieces = Cleaner::chunks(heard, 1200);
    ASSERT_EQ(pieces.size(), 2);
    answers({PassTexts::tidied(pieces[0]), PassTexts::tidied(pieces[1])});
    ASSERT_TRUE(Cleaner::groom(heard, Style::plain, {}, before));
    EXPECT_EQ(userMessages(), (QStringList{lead + kPrompt + pieces[0], lead + kPrompt + pieces[1]}));
}

TEST_F(GroomPassTest, LeadCountsCharactersNotCodeUnits) {
    // 400 thumbs with a skin tone, four code units each: the lead holds the last 300 of them whole.
    const QString thumb = QStringLiteral("\U0001F44D\U0001F3FD");
    const QString lead = Cleaner::groomLead(thumb.repeated(400));
    EXPECT_TRUE(lead.contains("\"" + thumb.repeated(300) + "\"\n\n"));
    EXPECT_FALSE(lead.contains(thumb.repeated(301)));
}

TEST_F(GroomPassTest, PieceThatDropsANumberIsCleanedInstead) {
    useOllama();
    const QString heard = PassTexts::sentences(30) + " The builder um said it would cost 4500 dollars for the deck.";
    const QStringList pieces = Cleaner::chunks(heard, 1200);
    ASSERT_EQ(pieces.size(), 2);
    ASSERT_TRUE(pieces[1].contains("4500"));
    QString dropped = PassTexts::tidied(pieces[1]);
    dropped.replace("4500 dollars", "a lot");
    const QString cleaned = "Cleaned: " + PassTexts::tidied(pieces[1]);
    answers({PassTexts::tidied(pieces[0]), dropped, cleaned});

    EXPECT_EQ(Cleaner::groom(heard, Style::plain, {}, std::nullopt), PassTexts::tidied(pieces[0]) + "\n\n" + cleaned);
    ASSERT_EQ(userMessages().size(), 3);
    EXPECT_EQ(userMessages()[2], "Transcript: " + pieces[1]);  // the clean pass, for that piece alone
    EXPECT_TRUE(systemMessages()[2].startsWith("You are a transcript editor, not an assistant."));
}

TEST_F(GroomPassTest, CopiedSentenceOfTheTextBeforeIsDroppedBeforeTheLengthTest) {
    useOllama();
    const QString before = "We packed the car early. We drove out to the farm with the kids on Saturday.";
    const QString heard = "and then um we had a picnic under the big gum tree";
    struct Case {
        QString groomed;
        QString expected;
    };
    const QList<Case> cases = {
        // What is left is still long enough.
        {"We drove out to the farm with the kids on Saturday. Then we had a picnic under the big gum tree.",
         "Then we had a picnic under the big gum tree."},
        // What is left is under 0.3 of the piece: the clean pass's text instead.
        {"We drove out to the farm with the kids on Saturday. Then a picnic.",
         "And then we had a picnic under the big gum tree."},
    };
    for (const Case& c : cases) {
        answers({c.groomed, "And then we had a picnic under the big gum tree."});
        EXPECT_EQ(Cleaner::groom(heard, Style::plain, {}, before), c.expected);
    }
    EXPECT_EQ(logLinesStarting("write-up: dropped a copied sentence (from the context)").size(), 2);
}

TEST_F(GroomPassTest, BoxTextCountsAsContextForCopiedSentences) {
    useOllama();
    Cleaner::setBoxContext(QStringLiteral("Thanks for the quick reply about the invoice."));
    answers({"Thanks for the quick reply about the invoice. I will pay it on Friday as we agreed."});
    EXPECT_EQ(Cleaner::groom("i will um pay it on friday as we agreed", Style::email, {}, std::nullopt),
              "I will pay it on Friday as we agreed.");
}

// A caller's fast context reaches every model call inside, the clean fallback of a rejected piece too:
// both go to the on-device model first.
TEST_F(GroomPassTest, FastContextReachesTheCleanFallback) {
    useOllama();
    device.setAvailable(true);
    const QString heard = "the quote came to 320 dollars um for the whole job";
    device.script({Step::answer({{"text", "The quote came to a few hundred dollars for the whole job."}}),
                   Step::answer({{"text", "The quote came to 320 dollars for the whole job."}})});
    EXPECT_EQ(Cleaner::groom(heard, Style::plain, {}, std::nullopt, Cleaner::fast()),
              "The quote came to 320 dollars for the whole job.");
    ASSERT_EQ(device.requests().size(), 2);
    EXPECT_EQ(device.requests()[0].prompt, kPrompt + heard);
    EXPECT_EQ(device.requests()[1].prompt, "Transcript: " + heard);
    EXPECT_TRUE(chats().isEmpty());
}
