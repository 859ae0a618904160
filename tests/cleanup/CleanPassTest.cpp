#include <gtest/gtest.h>

#include "Golden.h"
#include "PassTexts.h"
#include "cleanup/CleanPass.h"
#include "cleanup/CleanupRules.h"
#include "cleanup/GroomPass.h"
#include "cleanup/PromptRules.h"
#include "support/ModelPassTest.h"

namespace {

class CleanPassTest : public ModelPassTest {};

const QString kHeard = "so um the meeting is on at the usual place near the station";

}  // namespace

TEST_F(CleanPassTest, InstructionsAreTheFiveLinesWordsStyleAndGuard) {
    expectGolden("clean-message.txt", Cleaner::cleanRules(Style::message, {"Kestrel", "Wi-Fi"}));
}

TEST_F(CleanPassTest, TwoWordsNeverReachTheModel) {
    useOllama();
    const Cleaner::CleanResult result = Cleaner::clean("ok thanks", Style::plain, {});
    EXPECT_EQ(result.text, Cleaner::basic("ok thanks"));
    EXPECT_FALSE(result.usedAI);
    EXPECT_TRUE(chats().isEmpty());
}

// With no model to ask, whatever the text, the answer is the deterministic clean-up.
TEST_F(CleanPassTest, ShutGateGivesTheBasicCleanUp) {
    const QString heard = PassTexts::sentences(30);
    struct Case {
        const char* name;
        bool findOllama;
        bool apple;
        bool deviceAvailable;
    };
    for (const Case& c : {Case{"no engine at all", false, false, false}, Case{"apple, no device", true, true, false}}) {
        if (c.findOllama) useOllama();
        if (c.apple) qputenv("PARLUNE_ENGINE", "apple");
        device.setAvailable(c.deviceAvailable);
        const Cleaner::CleanResult result = Cleaner::clean(heard, Style::plain, {});
        EXPECT_EQ(result.text, Cleaner::basic(heard)) << c.name;
        EXPECT_FALSE(result.usedAI) << c.name;
    }
    EXPECT_TRUE(chats().isEmpty());
    EXPECT_TRUE(device.requests().isEmpty());
}

// Three or more blank tokens pass the word count but give no piece: the model was never asked.
TEST_F(CleanPassTest, BlankTextIsBasicWithoutAModel) {
    useOllama();
    for (const QString& blank : {QString(" \n  \n"), QString("\n \n \n"), QString("\t \n \t \r\n \n")}) {
        const Cleaner::CleanResult result = Cleaner::clean(blank, Style::plain, {});
        EXPECT_EQ(result.text, Cleaner::basic(blank)) << blank.toStdString();
        EXPECT_FALSE(result.usedAI) << blank.toStdString();
    }
    EXPECT_TRUE(chats().isEmpty());
}

TEST_F(CleanPassTest, KeepsAGoodAnswerTrimmed) {
    useOllama();
    answers({"\n  So the meeting is on at the usual place, near the station.  \n"});
    const Cleaner::CleanResult result = Cleaner::clean(kHeard, Style::email, {"Kestrel"});
    EXPECT_EQ(result.text, "So the meeting is on at the usual place, near the station.");
    EXPECT_TRUE(result.usedAI);
    ASSERT_EQ(userMessages(), QStringList{"Transcript: " + kHeard});
    EXPECT_EQ(systemMessages().first(),
              Cleaner::cleanRules(Style::email, {"Kestrel"}) + "\nAnswer only with JSON matching the schema.");
}

TEST_F(CleanPassTest, OverLongAnswerForOneChunkBecomesItsBasicCleanUp) {
    useOllama();
    const QString heard = PassTexts::sentences(30);
    const QStringList pieces = Cleaner::chunks(heard, 1200);
    ASSERT_EQ(pieces.size(), 2);
    // Twice the piece and more than the 30 characters of slack.
    answers({PassTexts::tidied(pieces[0]), PassTexts::tidied(pieces[1]) + " " + PassTexts::tidied(pieces[1])});

    const Cleaner::CleanResult result = Cleaner::clean(heard, Style::plain, {});
    EXPECT_EQ(result.text, PassTexts::tidied(pieces[0]) + " " + Cleaner::basic(pieces[1]));
    EXPECT_FALSE(result.usedAI);
    EXPECT_EQ(userMessages(), (QStringList{"Transcript: " + pieces[0], "Transcript: " + pieces[1]}));
}

// Each way a piece's answer can fail falls back to the basic clean-up of that piece alone.
TEST_F(CleanPassTest, RejectedOrMissingAnswersFallBack) {
    struct Case {
        const char* name;
        QString reply;      // the engine's whole reply text
        QString logPrefix;  // a line the rejection leaves, if any
    };
    const QList<Case> cases = {
        {"not a record", "Sure! Here is the tidied text.", "local model: falling back to the on-device model"},
        {"blank text", R"({"text": "  \n "})", ""},
        {"too short", R"({"text": "The meeting."})", ""},
        {"another text", R"({"text": "Here are three ideas for your weekend away with friends and family."})",
         "write-up didn't match what you said"},
    };
    for (const Case& c : cases) {
        TestHome::renew();
        useOllama();
        ollama.replies({c.reply});
        const Cleaner::CleanResult result = Cleaner::clean(kHeard, Style::plain, {});
        EXPECT_EQ(result.text, Cleaner::basic(kHeard)) << c.name;
        EXPECT_FALSE(result.usedAI) << c.name;
        if (!c.logPrefix.isEmpty()) {
            EXPECT_EQ(logLinesStarting(c.logPrefix).size(), 1) << c.name;
        }
    }
}

// A piece of 100 characters (for clean, its basic clean-up): clean takes 45 to 180, groom 30 to 180.
TEST(PassLengthBounds, AtTheirEdges) {
    struct Case {
        bool (*accepts)(int, int);
        int length;
        bool accepted;
    };
    const QList<Case> cases = {
        {Cleaner::cleanLengthOK, 44, false},  {Cleaner::cleanLengthOK, 45, true},   {Cleaner::cleanLengthOK, 180, true},
        {Cleaner::cleanLengthOK, 181, false}, {Cleaner::groomLengthOK, 29, false},  {Cleaner::groomLengthOK, 30, true},
        {Cleaner::groomLengthOK, 180, true},  {Cleaner::groomLengthOK, 181, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.accepts(c.length, 100), c.accepted) << c.length;
}

TEST_F(CleanPassTest, LengthIsCountedInCharacters) {
    useOllama();
    // An accented letter of two code units, 20 times: the basic clean-up is 28 characters (48 units), so
    // an answer may have up to 1.5 × 28 + 30 = 72 characters. Counted in units it could have 102.
    const QString word = QStringLiteral("e\u0301").repeated(20);
    const QString heard = "um one two " + word;
    ASSERT_EQ(Cleaner::basic(heard), "One two " + word);
    for (const auto& [extra, kept] : {std::pair{40, true}, std::pair{50, false}}) {  // 69 and 79 characters
        const QString tail = QString(extra, 'x');
        answers({"One two " + word + " " + tail});
        const Cleaner::CleanResult result = Cleaner::clean(heard, Style::plain, {tail});
        EXPECT_EQ(result.usedAI, kept) << extra;
    }
}
