// Matching a finished text against known terms: hits, misses, windows of several words, the choice
// between overlapping candidates, snapping and offers.
#include <gtest/gtest.h>

#include "correction/SoundsLike.h"
#include "support/ScriptedSpellChecker.h"

namespace {

QStringList rights(const QList<SoundsLike::Hit>& hits) {
    QStringList out;
    for (const auto& h : hits) out << h.right;
    return out;
}

// Sets SOUNDS_DEBUG for one scope.
struct DebugOn {
    DebugOn() { qputenv("SOUNDS_DEBUG", ""); }
    ~DebugOn() { qunsetenv("SOUNDS_DEBUG"); }
};

}  // namespace

using SoundsLikeMatchTest = ScriptedSpellTest;

TEST_F(SoundsLikeMatchTest, TwoMisheardWordsSnapToTheTermTheySoundLike) {
    spell.know({"cooper"});
    const QList<SoundsLike::Hit> hits = SoundsLike::hits("cooper netties", {"Kubernetes"});
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].range, (TextRange{0, 14}));
    EXPECT_EQ(hits[0].heard, "cooper netties");
    EXPECT_EQ(hits[0].right, "Kubernetes");
    EXPECT_DOUBLE_EQ(hits[0].sound, 5.0 / 6.0);
    EXPECT_DOUBLE_EQ(hits[0].letters, 7.0 / 13.0);
    EXPECT_TRUE(hits[0].sure);

    const auto [text, snapped] = SoundsLike::snap("cooper netties", {"Kubernetes"});
    EXPECT_EQ(text, "Kubernetes");
    EXPECT_EQ(snapped, hits);
    EXPECT_TRUE(SoundsLike::offers("cooper netties", {"Kubernetes"}).isEmpty());
}

TEST_F(SoundsLikeMatchTest, DebugLinePrintsEveryScoredWindowOnlyWhenAsked) {
    spell.know({"cooper"});
    testing::internal::CaptureStdout();
    SoundsLike::hits("cooper netties", {"Kubernetes"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");

    DebugOn debug;
    testing::internal::CaptureStdout();
    SoundsLike::hits("cooper netties", {"Kubernetes"});
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "    cooper netties ~ Kubernetes kprnts kbrnts 0.83/0.54 \n");

    // Both words known: the window is scored and printed as "(words)", but not accepted.
    spell.know({"netties"});
    testing::internal::CaptureStdout();
    EXPECT_TRUE(SoundsLike::hits("cooper netties", {"Kubernetes"}).isEmpty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "    cooper netties ~ Kubernetes kprnts kbrnts 0.83/0.54 (words)\n");
}

// Scores print as C's "%.2f" does: an exact half rounds to even, 5/8 of the letters is 0.62.
TEST_F(SoundsLikeMatchTest, DebugScoresRoundAsTheCFormatDoes) {
    DebugOn debug;
    testing::internal::CaptureStdout();
    const QList<SoundsLike::Hit> hits = SoundsLike::hits("zorbatex", {"Zurbitax"});
    const std::string line = testing::internal::GetCapturedStdout();
    ASSERT_EQ(hits.size(), 1);
    ASSERT_DOUBLE_EQ(hits[0].letters, 0.625);
    EXPECT_EQ(line, "    zorbatex ~ Zurbitax srbtks srbtks 1.00/0.62 \n");
}

TEST_F(SoundsLikeMatchTest, KnownWordsAreNeverMatchedAlone) {
    spell.know({"cooper", "netties", "olama", "ask"});
    EXPECT_TRUE(SoundsLike::hits("cooper netties", {"Kubernetes"}).isEmpty());
    EXPECT_TRUE(SoundsLike::hits("ask olama", {"Ollama"}).isEmpty());
    spell.forget("olama");
    EXPECT_EQ(rights(SoundsLike::hits("ask olama", {"Ollama"})), QStringList({"Ollama"}));
}

TEST_F(SoundsLikeMatchTest, NothingToMatchLeavesTheTextAsGiven) {
    const struct {
        const char* text;
        QStringList terms;
    } cases[] = {
        {"", {"Kubernetes"}},
        {"123 ... !!", {"Kubernetes"}},
        {"jaysun and kuub", {"JSON", "Kube"}},  // terms under five letters are never used
        {"cooper netties", {}},
        {"cooper netties", {"  ", "\n"}},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(SoundsLike::hits(c.text, c.terms).isEmpty()) << c.text;
        EXPECT_EQ(SoundsLike::snap(c.text, c.terms), std::make_pair(QString(c.text), QList<SoundsLike::Hit>()));
        EXPECT_TRUE(SoundsLike::offers(c.text, c.terms).isEmpty()) << c.text;
    }
}

TEST_F(SoundsLikeMatchTest, AddressesHandlesPathsAndFileNamesAreLeftAlone) {
    spell.know({"ask", "now", "txt", "me", "see"});
    const struct {
        const char* text;
        bool matched;
    } cases[] = {
        {"ask olama now", true},   {"ask @olama now", false}, {"ask #olama now", false},  {"ask /olama now", false},
        {"ask .olama now", false}, {"ask _olama now", false}, {"ask \\olama now", false}, {"ask:olama now", false},
        {"olama@me", false},       {"olama_now", false},      {"olama/now", false},       {"olama.txt", false},
        {"olama:see", false},      {"ask olama. See", true},  {"ask olama.", true},       {"olama", true},
        {"ask olama, now", true},  {"olama: now", true},
    };
    for (const auto& c : cases) {
        const auto [text, hits] = SoundsLike::snap(c.text, {"Ollama"});
        EXPECT_EQ(hits.size(), c.matched ? 1 : 0) << c.text;
        if (c.matched) {
            EXPECT_TRUE(text.contains("Ollama")) << c.text;
        }
    }
}

TEST_F(SoundsLikeMatchTest, TermsArePreparedBeforeUse) {
    spell.know({"cooper", "harbour", "the"});
    const struct {
        QStringList terms;
        const char* text;
        const char* right;  // empty: no hit
    } cases[] = {
        {{"kubernetes", "Kubernetes"}, "cooper netties", "kubernetes"},  // the first spelling wins
        {{"harbour"}, "the harbor", ""},                                 // a lower-case dictionary word
        {{"Harbour"}, "the harbor", "Harbour"},                          // the same word capitalised
        {{"Settings"}, "the setings", ""},                               // an interface word
        {{"Oll4ma"}, "olama", ""},
        {{"Oll.ama"}, "olama", ""},
        {{"Oll-ama"}, "olama", "Oll-ama"},
        {{"  Ollama \n"}, "olama", "Ollama"},
        {{"Big Olama Tree Farm"}, "big olama tree farm", ""},  // more than three words
    };
    for (const auto& c : cases) {
        const QList<SoundsLike::Hit> hits = SoundsLike::hits(c.text, c.terms);
        EXPECT_EQ(rights(hits), QString(c.right).isEmpty() ? QStringList() : QStringList({c.right}))
            << c.terms.join('|').toStdString() << " on " << c.text;
    }
}

TEST_F(SoundsLikeMatchTest, WordsSplitByPunctuationNeverJoin) {
    spell.know({"cooper"});
    EXPECT_TRUE(SoundsLike::hits("cooper, netties", {"Kubernetes"}).isEmpty());
    EXPECT_TRUE(SoundsLike::hits("cooper-netties", {"Kubernetes"}).size() == 1);  // one word with a hyphen
    const QList<SoundsLike::Hit> hits = SoundsLike::hits("cooper\nnetties", {"Kubernetes"});
    ASSERT_EQ(hits.size(), 1);
    EXPECT_EQ(hits[0].heard, "cooper\nnetties");  // as it stands in the text
}

TEST_F(SoundsLikeMatchTest, SureCandidateWinsAnOverlapWhateverTheScores) {
    spell.know({"cooper"});
    // "netties" alone sounds exactly like "Nutis" but is not sure; the sure two-word window wins.
    EXPECT_EQ(rights(SoundsLike::hits("cooper netties", {"Nutis", "Kubernetes"})), QStringList({"Kubernetes"}));

    const QList<SoundsLike::Hit> doubtful = SoundsLike::hits("cooper netties", {"Nutis"});
    ASSERT_EQ(doubtful.size(), 1);
    EXPECT_FALSE(doubtful[0].sure);
    EXPECT_EQ(SoundsLike::snap("cooper netties", {"Nutis"}).first, "cooper netties");
    const QList<FixOffer> offers = SoundsLike::offers("cooper netties", {"Nutis"});
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers[0].heard, "netties");
    EXPECT_EQ(offers[0].target, "netties");
    EXPECT_EQ(offers[0].options, QStringList({"Nutis"}));
    EXPECT_EQ(offers[0].state, FixOffer::State::open());
    EXPECT_FALSE(offers[0].id.isNull());

    // Two sure candidates: the higher sound wins, whichever term came first.
    EXPECT_EQ(rights(SoundsLike::hits("olama", {"Olamba", "Ollama"})), QStringList({"Ollama"}));
}

TEST_F(SoundsLikeMatchTest, SnapReplacesEverySureHitFromTheEnd) {
    spell.know({"ask", "cooper"});
    const QString text = "ask olama and cooper netties about olama";
    const auto [snapped, hits] = SoundsLike::snap(text, {"Ollama", "Kubernetes"});
    EXPECT_EQ(snapped, "ask Ollama and Kubernetes about Ollama");
    ASSERT_EQ(hits.size(), 3);
    EXPECT_EQ(hits[0].range, (TextRange{4, 5}));
    EXPECT_EQ(hits[1].range, (TextRange{14, 14}));
    EXPECT_EQ(hits[2].range, (TextRange{35, 5}));
}

TEST_F(SoundsLikeMatchTest, TheRightSpellingAlreadyInTheTextIsNotOfferedAgain) {
    // The term itself stands in the text, so a one-word near miss elsewhere is left alone.
    EXPECT_TRUE(SoundsLike::hits("Ollama or olama", {"Ollama"}).isEmpty());
    // Inflected forms of the term are not misheard forms of it.
    EXPECT_TRUE(SoundsLike::hits("two ollamas", {"Ollama"}).isEmpty());
}
