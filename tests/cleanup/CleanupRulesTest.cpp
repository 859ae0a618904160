#include <gtest/gtest.h>

#include <QStringList>

#include "cleanup/CleanupRules.h"
#include "text/Characters.h"
#include "text/UnicodeText.h"

namespace {

struct Pair {
    const char* in;
    const char* out;
};

}  // namespace

TEST(CleanupRulesTest, BasicRemovesFillersCollapsesSpaceAndCapitalises) {
    for (const Pair& c : {
             Pair{"um, so we start at nine", "So we start at nine"},
             Pair{"Hmm. Okay", "Okay"},
             Pair{"summer", "Summer"},
             Pair{"user", "User"},
             Pair{"Err", "Err"},  // er takes no repeats
             Pair{"Ummm yes", "Yes"},
             Pair{"Ahh right", "Right"},
             Pair{"we met, uh, at erm the cafe", "We met, at the cafe"},
             Pair{"a  b\n\nc", "A b c"},
             Pair{"a\nb", "A\nb"},
             Pair{"\t  padded  \n", "Padded"},
             Pair{"", ""},
             Pair{"um uh, hmm. erm", ""},
             Pair{"it's 2um", "It's 2"},        // a digit is no letter
             Pair{"don't um'", "Don't '"},      // nor is an apostrophe
             Pair{"ok  UM,  fine", "Ok fine"},  // any case
             Pair{"ábc um déf", "Ábc déf"},
             Pair{"ßtraße", "SStraße"},              // the first character's full upper-case form
             Pair{"e\u0301cole um", "E\u0301cole"},  // a decomposed first character stays whole
             Pair{"keep lower Case.", "Keep lower Case."},
         })
        EXPECT_EQ(Cleaner::basic(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

TEST(CleanupRulesTest, SpokenCorrectionsOfDaysAndTimes) {
    for (const Pair& c : {
             Pair{"Let's meet on Tuesday, actually make that Wednesday.", "Let's meet on Wednesday"},
             Pair{"call me at 3pm, sorry, 4pm tomorrow", "call me at 4pm tomorrow"},
             Pair{"see you tomorrow, no wait, Friday", "see you Friday"},
             Pair{"see you Tomorrow, I mean today", "see you Today"},
             Pair{"sorry, Tuesday works", "sorry, Tuesday works"},
             Pair{"at noon, rather 1 pm", "at 1 pm"},
             Pair{"lunch at 12:30 pm or rather 1:15pm please", "lunch at 1:15pm please"},
             Pair{"it's due tonight, no, wait, let's say TOMORROW!", "it's due tomorrow"},
             Pair{"Monday works; actually change that to friday", "Friday works"},
             Pair{"Monday works; change that to friday", "Monday works; change that to friday"},  // no lead-in word
             // Two corrections: each against the latest mention before it.
             Pair{"Ship it Monday, actually Tuesday, and review it Thursday, sorry, Friday.",
                  "Ship it Tuesday, and review it Friday"},
             // Days first, then times, in one text.
             Pair{"Meet Tuesday at 3pm, actually Wednesday, then at the office 3pm, sorry 5pm",
                  "Meet Wednesday at 3pm, then at the office 5pm"},
             Pair{"no correction here on Monday", "no correction here on Monday"},
             Pair{"", ""},
         })
        EXPECT_EQ(Cleaner::applyCorrections(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

TEST(CleanupRulesTest, InstructionsVersusDictation) {
    struct Case {
        const char* text;
        bool command;
    };
    const QString twentyFive = QString("word ").repeated(25).trimmed();
    const QString twentyFour = QString("word ").repeated(24).trimmed();
    for (const Case& c : {
             Case{"Make this shorter.", true},
             Case{"Um can you make it more formal", true},
             Case{"Um, can you make it more formal", false},
             Case{"what's the crux here", true},
             Case{"Check the spelling please", true},
             Case{"check spelling", true},
             Case{"tl dr this", true},
             Case{"tl;dr", false},
             Case{"tldr", true},
             Case{"Tomorrow we make pasta", false},
             Case{"please can you rewrite this", true},
             Case{"can you please rewrite this", false},
             Case{"okay so translate to French", true},
             Case{"let's bullet these", true},
             Case{"make, it shorter", false},
             Case{"  \"Summarise!\"  ", true},
             Case{"", false},
             Case{"...", false},
         })
        EXPECT_EQ(Cleaner::looksLikeCommand(QString::fromUtf8(c.text)), c.command) << c.text;
    EXPECT_TRUE(Cleaner::looksLikeCommand("shorten " + twentyFour));   // 25 words
    EXPECT_FALSE(Cleaner::looksLikeCommand("shorten " + twentyFive));  // 26 words
    EXPECT_TRUE(Cleaner::looksLikeCommand("what is the crux of " + twentyFive));
}

TEST(CleanupRulesTest, NamesFromTheTextInTheBox) {
    struct Case {
        const char* text;
        QStringList names;
    };
    for (const Case& c : {
             Case{"Hello there, I met Alice and Bob at Acme.", {"Alice", "Bob", "Acme"}},
             Case{"He left. Then Carol came", {"Carol"}},
             Case{"so I'm sure I'll see I've Dan", {"Dan"}},
             Case{"ask (Dave) and \"Erin\"", {"Dave", "Erin"}},
             Case{"with Frank and Frank again, then frank", {"Frank"}},
             Case{"Notes: Grace and Heidi? Ivan went", {"Heidi"}},
             Case{"Wait!\nJudy came with Al", {}},  // a new sentence, and too short
             Case{"a Zoë\u00a0Éric", {"Zoë", "Éric"}},
             Case{"", {}},
             Case{"Alone", {}},
         }) {
        EXPECT_EQ(Cleaner::namesIn(QString::fromUtf8(c.text)), c.names) << c.text;
    }
}

TEST(CleanupRulesTest, AtMostTwentyNamesTheLatestOnes) {
    QStringList words{"start"}, expected;
    for (int i = 0; i < 25; ++i) words << QString("Name%1").arg(QChar('A' + i));
    for (int i = 5; i < 25; ++i) expected << QString("Name%1").arg(QChar('A' + i));
    EXPECT_EQ(Cleaner::namesIn(words.join(' ')), expected);
}

TEST(CleanupRulesTest, ChunksKeepWholeSentences) {
    EXPECT_EQ(Cleaner::chunks("", 10), QStringList());
    EXPECT_EQ(Cleaner::chunks(" \n\t ", 10), QStringList());
    EXPECT_EQ(Cleaner::chunks(" \n\t ", 1), QStringList());
    // Exactly max characters: one untrimmed piece.
    EXPECT_EQ(Cleaner::chunks(" One. Two. ", 11), QStringList{" One. Two. "});
    // One more: cut at sentences, each piece trimmed.
    EXPECT_EQ(Cleaner::chunks(" One. Two. Z", 11), QStringList({"One. Two.", "Z"}));
    // Sentences are packed while they fit, never split; a long one stands alone.
    EXPECT_EQ(Cleaner::chunks("Aa. Bb. Cc. A much longer sentence here. Dd.", 8),
              QStringList({"Aa. Bb.", "Cc.", "A much longer sentence here.", "Dd."}));
    EXPECT_EQ(Cleaner::chunks("First sentence. Second sentence! Third one?", 5),
              QStringList({"First sentence.", "Second sentence!", "Third one?"}));
    // Line breaks end sentences too and stay with them.
    EXPECT_EQ(Cleaner::chunks("Line one\nLine two\nLine three", 12),
              QStringList({"Line one", "Line two", "Line three"}));
}

TEST(CleanupRulesTest, ChunkLengthsCountUserPerceivedCharacters) {
    // Each 👍🏽 is one character of four UTF-16 units.
    const QString thumbs = QString::fromUtf8("👍🏽👍🏽👍🏽. 👍🏽👍🏽.");
    EXPECT_EQ(Characters::count(thumbs), 8);
    EXPECT_EQ(Cleaner::chunks(thumbs, 8), QStringList{thumbs});
    EXPECT_EQ(Cleaner::chunks(thumbs, 7),
              QStringList({QString::fromUtf8("👍🏽👍🏽👍🏽."), QString::fromUtf8("👍🏽👍🏽.")}));
}

TEST(CleanupRulesTest, ChunksOfALongTextRejoinToTheSameWords) {
    QString text;
    for (int i = 0; i < 300; ++i) text += QString("Sentence number %1 is here%2 ").arg(i).arg(i % 7 ? "." : "?\n");
    const QStringList pieces = Cleaner::chunks(text, 1200);
    ASSERT_GT(pieces.size(), 1);
    for (const QString& p : pieces) {
        EXPECT_LE(Characters::count(p), 1200);
        EXPECT_EQ(p, p.trimmed());
        EXPECT_TRUE(p.endsWith('.') || p.endsWith('?')) << p.right(20).toStdString();
    }
    EXPECT_EQ(UnicodeText::words(pieces.join(' ')), UnicodeText::words(text));
}
