// Offers for typed words that look like one of the user's own terms heard wrongly.
#include <gtest/gtest.h>

#include "fixbar/YourWords.h"
#include "support/ScriptedSpellChecker.h"

namespace {

class YourWordsTest : public ScriptedSpellTest {
protected:
    void SetUp() override {
        ScriptedSpellTest::SetUp();
        spell.know({"i", "flew", "to", "new", "york", "yak", "today", "call", "quill", "bank", "now", "harbour",
                    "harbor", "use", "daily", "the", "team"});
    }
    static QStringList targets(const QList<FixOffer>& offers) {
        QStringList out;
        for (const FixOffer& offer : offers) out << offer.target + "→" + offer.options.join('/');
        return out;
    }
};

TEST_F(YourWordsTest, OffersFollowTheTermsRules) {
    const struct {
        const char* text;
        QStringList vocab;
        QStringList expected;
    } cases[] = {
        // One differing word whose first letters agree and lengths differ by one.
        {"I flew to new yak today", {"New York"}, {"new yak→New York"}},
        // The term heard as two words, and no second offer overlapping it.
        {"call quill bank now", {"Quillbank"}, {"quill bank→Quillbank"}},
        // One word begins with the other: an added ending, not a mishearing.
        {"call quillbanks now", {"Quillbank"}, {}},
        // A near spelling of an unusual term.
        {"I use olama daily", {"Ollama"}, {"olama→Ollama"}},
        // Already right.
        {"I use Ollama daily", {"Ollama"}, {}},
        // A single everyday word is never a gate.
        {"the harbor team", {"harbour"}, {}},
        // Two terms on the same span: the first in the list wins.
        {"I use olama daily", {"Ollama", "Olamma"}, {"olama→Ollama"}},
        // Heard words of three characters or fewer are not judged.
        {"I use ola daily", {"Olan"}, {}},
        {"I use olama daily", {}, {}},
        // Characters, not UTF-16 units: astral first letters that share a leading unit differ, and so
        // do last pairs that share only their final astral letter.
        {"big \U00020001wxyz", {"Big \U00020000qrst"}, {}},
        {"big wxyr\U00020000", {"Big abcq\U00020000"}, {}},
        {"the big \U00020000wxyz", {"Big \U00020000qrst"}, {"big \U00020000wxyz→Big \U00020000qrst"}},
        // A decomposed accent is part of its letter: the term is already there.
        {"the cafe\u0301 noir", {"Caf\u00e9 Noir"}, {}},
        {"the cafe\u0301 nair", {"Caf\u00e9 Noir"}, {"cafe\u0301 nair→Caf\u00e9 Noir"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(targets(InPlaceFix::soundsLikeYourWords(QString::fromUtf8(c.text), c.vocab)), c.expected) << c.text;
}

TEST_F(YourWordsTest, OffersKeepTheTypedSpellingAndStartOpen) {
    const QList<FixOffer> offers = InPlaceFix::soundsLikeYourWords("Send it to Quill Bank.", {"Quillbank"});
    ASSERT_EQ(offers.size(), 1);
    EXPECT_EQ(offers[0].heard, "Quill Bank");
    EXPECT_EQ(offers[0].target, "Quill Bank");
    EXPECT_EQ(offers[0].state, FixOffer::State::open());
    EXPECT_FALSE(offers[0].id.isNull());
}

}  // namespace
