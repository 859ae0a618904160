// Phrase ends: at the recogniser's silences, and at short pauses once a phrase runs long.
#include <gtest/gtest.h>

#include "SpeechFixture.h"
#include "input/PhraseRecognizer.h"

namespace {

class PhraseRecognizerTest : public ScriptedSpeechTest {
protected:
    QList<SpeechResult> results;

    // Pushes `seconds` of constant `level` in blocks of 0.25 s.
    void push(PhraseRecognizer& phrases, double seconds, float level) {
        const std::vector<float> block(4000, level);
        QString error;
        for (int i = 0; i < static_cast<int>(seconds * 4); ++i)
            ASSERT_TRUE(phrases.push(block.data(), block.size(), error));
    }
    std::unique_ptr<SpeechRecognizer> recognizer() {
        QString error;
        return speech->makeRecognizer(error);
    }
};

TEST_F(PhraseRecognizerTest, AShortPauseEndsOnlyALongPhrase) {
    speech->phrases = {{QStringLiteral("first"), {}, {}}, {QStringLiteral("second"), {}, {}}};
    auto rec = recognizer();
    PhraseRecognizer phrases(*rec, false, [this](const SpeechResult& r) { results << r; });
    QString error;
    // A dip to 4 % of the level is still "speech" to the recogniser, but quiet to the energy gate.
    push(phrases, 3, 0.5f);
    push(phrases, 0.25, 0.02f);
    push(phrases, 1, 0.5f);
    EXPECT_TRUE(results.isEmpty());  // 4 s: too short to be cut at a dip
    push(phrases, 4, 0.5f);
    push(phrases, 0.25, 0.02f);  // now past 8 s: the dip ends the phrase
    ASSERT_EQ(results.size(), 1);
    EXPECT_EQ(results[0].text, QStringLiteral("first"));
    push(phrases, 1, 0.5f);
    ASSERT_TRUE(phrases.finish(error));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[1].text, QStringLiteral(" second"));
    EXPECT_TRUE(results[1].isFinal);
}

TEST_F(PhraseRecognizerTest, FinalsCarryTheTextFirstAndFourOtherWordingsAtMost) {
    speech->phrases = {{QStringLiteral("one"), {}, {}},
                       {QStringLiteral("two"),
                        {},
                        {QStringLiteral("two"), QStringLiteral("too"), QStringLiteral(""), QStringLiteral("too"),
                         QStringLiteral("to"), QStringLiteral("tu"), QStringLiteral("toe"), QStringLiteral("tow")}}};
    auto rec = recognizer();
    PhraseRecognizer phrases(*rec, false, [this](const SpeechResult& r) { results << r; });
    push(phrases, 1, 0.5f);
    push(phrases, 0.25, 0.0f);
    push(phrases, 1, 0.5f);
    QString error;
    ASSERT_TRUE(phrases.finish(error));
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[0].alternatives, QStringList{QStringLiteral("one")});
    EXPECT_EQ(results[1].alternatives,
              (QStringList{QStringLiteral(" two"), QStringLiteral(" too"), QStringLiteral(" to"), QStringLiteral(" tu"),
                           QStringLiteral(" toe")}));
    // Silence before, between and after the phrases starts no empty phrase.
    EXPECT_EQ(speech->utterancesStarted(), 2);
}

}  // namespace
