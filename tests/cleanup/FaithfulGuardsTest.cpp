// The faithfulness guards: a write-up against what was heard, with the log line of each rejection.
#include <gtest/gtest.h>

#include "cleanup/FaithfulGuards.h"
#include "support/TestHome.h"

using FaithfulGuardsTest = HomeTest;

TEST_F(FaithfulGuardsTest, FaithfulAcceptsTidyingAndRefusesAnswersWithOneLogLine) {
    const struct {
        const char* heard;
        const char* written;
        QStringList names;
        const char* log;  // empty: accepted without a line
    } cases[] = {
        {"um yeah so", "Here is a completely different answer about invoices.", {}, ""},
        {"call the plumber about the leak", "Um, yeah. Okay.", {}, ""},
        {"send it to kubernetes team", "Send it to the Kubernetes team.", {}, ""},
        {"meet at three", "Meet at 3.", {}, ""},
        {"ask the olama server about it", "Ask the Ollama server about it.", {}, ""},  // near spelling
        {"nite shift starts", "Night shift starts.", {}, ""},                           // alike by sound
        {"ping jordan about quillbank", "Ping Jordan about Quillbank and Zephyr.", {}, ""},  // one new word
        {"ping jordan about quillbank", "Ping Jordan about Quillbank, Zephyr and Tangent.", {"Zephyr", "Tangent"}, ""},
        {"call bob", "Call Bob and ask about the invoice and the deadline.", {},
         "write-up didn't match what you said (kept 100%, new words 67%: ask about invoice deadline): "
         "typing your words as heard"},
        {"ping jordan about quillbank", "Ping Jordan about Quillbank, Zephyr and Tangent.", {},
         "write-up didn't match what you said (kept 100%, new words 33%: zephyr tangent): typing your words as heard"},
        {"deploy to cooper netties now", "Deploy to Kubernetes now.", {},
         "write-up didn't match what you said (kept 50%, new words 33%: kubernetes): typing your words as heard"},
        {"please order twelve boxes", "Please order 12 boxes.", {}, ""},  // a spoken number written as digits
        {"please order boxes", "Please order 12 boxes and 40 crates.", {},
         "write-up didn't match what you said (kept 100%, new words 60%: 12 40 crates): typing your words as heard"},
        {"one two three four five six seven eight", "Alpha bravo charlie delta echo foxtrot golf hotel.", {},
         "write-up didn't match what you said (kept 0%, new words 100%: alpha bravo charlie delta echo foxtrot): "
         "typing your words as heard"},
    };
    for (const auto& c : cases) {
        TestHome::renew();
        const bool expected = QString(c.log).isEmpty();
        EXPECT_EQ(Cleaner::faithful(c.heard, c.written, c.names), expected) << c.heard << " -> " << c.written;
        EXPECT_EQ(TestHome::logLines(), expected ? QStringList() : QStringList({c.log})) << c.heard;
    }
}

TEST_F(FaithfulGuardsTest, ASentenceWrittenMoreOftenThanSaidIsARepeat) {
    const QString once = "please send the quarterly report today";
    const QString twice = "Send the quarterly report today. Send the quarterly report today.";
    EXPECT_FALSE(Cleaner::faithful(once, twice, {}));
    EXPECT_EQ(TestHome::logLines(), QStringList({"write-up didn't match what you said (kept 100%, new words 0%, "
                                                 "repeated a sentence: ): typing your words as heard"}));

    TestHome::renew();
    EXPECT_TRUE(Cleaner::faithful("send the quarterly report today. send the quarterly report today", twice, {}));
    // Short sentences are never judged as repeats.
    EXPECT_TRUE(Cleaner::faithful("yes thanks", "Yes thanks! Yes thanks!", {}));
    EXPECT_TRUE(TestHome::logLines().isEmpty());
}

TEST_F(FaithfulGuardsTest, KeepsWordsWantsTheLongerWordsAndEveryQuestion) {
    const struct {
        const char* heard;
        const char* groomed;
        const char* log;  // empty: kept, no line
    } cases[] = {
        {"please forward quarterly budget numbers", "", ""},  // five content words: too few to judge
        {"alpha bravo charlie delta echo foxtrot golf hotel india juliet",
         "Alpha bravo charlie delta echo foxtrot golf hotel.",
         "groom dropped too much (kept 80% of your words, questions 0\u21920): using light clean-up"},
        {"alpha bravo no wait charlie delta echo foxtrot golf hotel india juliet",
         "Alpha bravo charlie delta echo foxtrot golf hotel.", ""},  // a correction allows more to go
        {"um so like basically the whatnot and stuff alpha bravo charlie delta echo foxtrot",
         "Alpha bravo charlie delta echo foxtrot.", ""},  // fillers are not content
        {"could you please send the quarterly budget numbers before friday?",
         "Could you please send the quarterly budget numbers before Friday.",
         "groom dropped too much (kept 100% of your words, questions 1\u21920): using light clean-up"},
        {"could you please send the quarterly budget numbers before friday?",
         "Could you please send the quarterly budget numbers before Friday?", ""},
    };
    for (const auto& c : cases) {
        TestHome::renew();
        const bool expected = QString(c.log).isEmpty();
        EXPECT_EQ(Cleaner::keepsWords(c.heard, c.groomed), expected) << c.heard;
        EXPECT_EQ(TestHome::logLines(), expected ? QStringList() : QStringList({QString::fromUtf8(c.log)}));
    }
}

TEST_F(FaithfulGuardsTest, DropCopiedTakesOutSentencesFromTheContextOrTypedTwice) {
    const struct {
        const char* groomed;
        const char* said;
        QStringList context;
        const char* result;
        QStringList log;
    } cases[] = {
        {"See you soon. Bye now.", "see you soon", {"See you soon"}, "See you soon. Bye now.", {}},  // too short
        {"Thanks for the update. The meeting moved to Thursday afternoon.",
         "thanks for the update",
         {"Reminder: the meeting moved to Thursday afternoon, see the invite."},
         "Thanks for the update.",
         {"write-up: dropped a copied sentence (from the context)"}},
        {"The meeting moved to Thursday afternoon.", "the meeting moved to thursday afternoon",
         {"The meeting moved to Thursday afternoon."}, "The meeting moved to Thursday afternoon.", {}},
        {"Send the report by noon. Send the report by noon.", "send the report by noon", {},
         "Send the report by noon.", {"write-up: dropped a copied sentence (typed twice)"}},
        {"Send the report by noon. Send the report by noon.", "send the report by noon send the report by noon", {},
         "Send the report by noon. Send the report by noon.", {}},
        {"...", "anything", {}, "", {}},
        {"\n\n!Hello there my old friend!\n", "hello there my old friend", {}, "Hello there my old friend!", {}},
        {"First line of it\nSecond line of it?! ", "first line of it second line of it", {},
         "First line of it\nSecond line of it?!", {}},
    };
    for (const auto& c : cases) {
        TestHome::renew();
        EXPECT_EQ(Cleaner::dropCopied(c.groomed, c.said, c.context), QString(c.result)) << c.groomed;
        EXPECT_EQ(TestHome::logLines(), c.log) << c.groomed;
    }
}
