// The fact guards as tables of (original, rewrite) pairs: numbers, days and months, names, the user's
// words and learned words kept or invented; greetings dropped; rewording against copying.
#include <gtest/gtest.h>

#include "cleanup/FactGuards.h"
#include "core/WordStore.h"
#include "support/TestHome.h"

namespace {

struct Pair {
    const char* original;
    const char* rewrite;
    QStringList words;
    bool ok;
};

}  // namespace

using FactGuardsTest = HomeTest;

TEST_F(FactGuardsTest, FactsOKKeepsNumbersDaysNamesAndWords) {
    const Pair cases[] = {
        // Numbers: lost and invented are both refused; runs compare as strings.
        {"call me at 5", "Call me at five.", {}, false},
        {"call me at five", "Call me at 5.", {}, false},
        {"call me at 5", "Call me at 5.", {}, true},
        {"order 05 boxes", "Order 5 boxes.", {}, false},
        {"At 10:30 on the 3rd", "At 10:30 on the 3rd.", {}, true},
        // Days and months: none invented, not all dropped; "may" counts for nothing.
        {"see you friday", "See you on Friday, 14 March.", {}, false},
        {"see you friday", "See you Friday.", {}, true},
        {"lunch with the team", "Lunch with the team on Monday.", {}, false},
        {"can we meet monday or tuesday", "Can we meet Monday?", {}, true},
        {"can we meet monday or tuesday", "Can we meet?", {}, false},
        {"you may come", "You may come.", {}, true},
        // Names: capitalised mid-sentence tokens must stay; not after a sentence end, not the first token.
        {"ask Dr Smith about it", "Ask Dr Smith about it.", {}, true},
        {"ask Dr Smith about it", "Ask Smith about it.", {}, false},
        {"ask Dr Smith about it", "Ask the doctor about it.", {}, false},
        {"Done. Thanks for that", "Done, cheers for that.", {}, true},
        {"Priya sent it", "It was sent.", {}, true},
        {"we told Priya about it", "We told her about it.", {}, false},
        // The second try drops any short lead phrase before a comma, whatever its words.
        {"it was Priya, really", "It was her, really.", {}, true},
        {"I'm sure I\u2019ll come and I think A plan works", "Sure, will come; a plan works.", {}, true},
        // Greetings: a rewrite may leave out the original's, unless it opens with one itself.
        {"Hi Sam, the report is late.", "The report is running late.", {}, true},
        {"Hi Sam, the report is late.", "Hello, the report is running late.", {}, false},
        {"G'day Sam, the report is late.", "G'day, the report is late.", {}, false},
        // The caller's words: kept when the original has them, never added.
        {"deploy with kubectl today", "Deploy it today.", {"kubectl"}, false},
        {"deploy it today", "Deploy it with Kubectl today.", {"kubectl"}, false},
        {"deploy with kubectl today", "Deploy with kubectl today.", {"kubectl"}, true},
    };
    for (const Pair& c : cases)
        EXPECT_EQ(Cleaner::factsOK(QString::fromUtf8(c.original), QString::fromUtf8(c.rewrite), c.words), c.ok)
            << c.original << " -> " << c.rewrite;
}

TEST_F(FactGuardsTest, LearnedWordsMayNotBeInventedAndAreKeptOnlyAsNames) {
    ASSERT_TRUE(WordStore::shared().teach("Kubernetes"));
    const Pair cases[] = {
        {"push it to the cluster", "Push it to the Kubernetes cluster.", {}, false},
        {"push it to the cluster", "Push it to GitHub.", {}, false},  // a starter word is learned too
        {"we run Kubernetes daily", "We run it daily.", {}, false},   // dropped, caught as a name
        {"kubernetes runs daily", "It runs daily.", {}, true},        // dropped, not capitalised mid-sentence
        {"we run Kubernetes daily", "We run Kubernetes every day.", {}, true},
    };
    for (const Pair& c : cases)
        EXPECT_EQ(Cleaner::factsOK(c.original, c.rewrite, c.words), c.ok) << c.original << " -> " << c.rewrite;
}

TEST_F(FactGuardsTest, KeepsFactsLooksOnlyAtTheCallersWords) {
    ASSERT_TRUE(WordStore::shared().teach("Kubernetes"));
    // Adding a word is not its business, and the vocabulary is not consulted.
    EXPECT_TRUE(Cleaner::keepsFacts("push it", "Push it to Kubernetes.", {}));
    EXPECT_TRUE(Cleaner::keepsFacts("kubernetes runs", "It runs.", {}));
    EXPECT_FALSE(Cleaner::keepsFacts("kubernetes runs", "It runs.", {"Kubernetes"}));
    // The first check that fails decides; a greeting is not dropped here.
    EXPECT_FALSE(Cleaner::keepsFacts("Hi Sam, the report is late.", "The report is late.", {}));
}

TEST_F(FactGuardsTest, DropGreetingRemovesALeadPhrase) {
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"Hello Sarah Jones thanks for the call", "thanks for the call"},
        {"So hey team, lunch is at noon", "lunch is at noon"},
        {"Okay let's go", "Okay let's go"},
        {"Um, hi Sarah, thanks", "hi Sarah, thanks"},
        {"Thanks for all the help today, see you soon", "Thanks for all the help today, see you soon"},
        {"I think, therefore I am", "therefore I am"},
        {", straight on", "straight on"},
        {"Hi Sam,\t see you\n", "see you\n"},  // blanks and tabs trimmed, the line break stays
        {"um so hello Priya the draft is ready", "the draft is ready"},
        {"Dear Mr Lee please find it attached", "please find it attached"},
        {"Hello Sarah", "Hello Sarah"},  // nothing would be left to check
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Cleaner::dropGreeting(QString::fromUtf8(c.text)), QString::fromUtf8(c.result)) << c.text;
}

TEST_F(FactGuardsTest, NamesKeptBothWays) {
    ASSERT_TRUE(WordStore::shared().teach("Kubernetes"));
    EXPECT_TRUE(Cleaner::namesKept("ship it", "Ship it now.", {}));
    EXPECT_FALSE(Cleaner::namesKept("ship it to kubernetes", "Ship it now.", {}));
    EXPECT_FALSE(Cleaner::namesKept("ship it", "Ship it to Kubernetes.", {}));
    EXPECT_TRUE(Cleaner::namesKept("ship it to kubernetes", "Ship it to Kubernetes.", {}));
    EXPECT_FALSE(Cleaner::namesKept("ask Ravi", "Ask him.", {"Ravi"}));
    EXPECT_TRUE(Cleaner::namesKept("ask Ravi", "Ask ravi.", {"Ravi"}));
}

TEST_F(FactGuardsTest, WordPairsRewordingAndSameness) {
    EXPECT_EQ(Cleaner::wordPairs("Thanks"), QSet<QString>({"thanks"}));
    EXPECT_EQ(Cleaner::wordPairs(""), QSet<QString>());
    EXPECT_EQ(Cleaner::wordPairs("Don't stop\u2014now!"), QSet<QString>({"don't stop", "stop now"}));

    const struct {
        const char* original;
        const char* rewrite;
        bool reworded;
    } cases[] = {
        {"send the report today", "Send the report today please", false},  // 3 of 4 pairs repeat
        {"send the report today", "Please forward them the report by tonight", true},
        {"a b c d e f g h", "a b c d e f g h x y z", false},               // exactly 0.7 is not reworded
        {"a b c d e f g h", "a b c d e f g x y z", true},                  // 6 of 9
        {"", "Anything at all", false},
        {"anything at all", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(Cleaner::reworded(c.original, c.rewrite), c.reworded) << c.rewrite;

    EXPECT_TRUE(Cleaner::same("Thanks, Sam!", "thanks sam"));
    EXPECT_TRUE(Cleaner::same("3 pm", "3pm"));
    EXPECT_FALSE(Cleaner::same("colour", "color"));
}
