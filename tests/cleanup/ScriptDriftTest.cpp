#include <gtest/gtest.h>

#include "text/ScriptDrift.h"

TEST(ScriptDriftTest, AnswerInAnotherScriptThatNothingAskedFor) {
    struct Case {
        const char* from;
        const char* to;
        bool drifts;
    };
    const Case cases[] = {
        {"Tidy this: see you at noon", "See you at noon \u4e2d.", true},  // one Han character
        {"Tidy this", "\u3053\u3093\u306b\u3061\u306f", true},            // Hiragana
        {"Tidy this", "\u30b3\u30fc\u30d2\u30fc", true},                  // Katakana
        {"Tidy this", "\uc548\ub155", true},                              // Hangul
        {"Tidy this", "See you at noon.", false},                         // Latin only
        {"Tidy this", "Caf\u00e9 \u00fcber \u0416", false},               // other scripts are not drift
        {"translate this into Japanese: good morning", "\u304a\u306f\u3088\u3046", false},
        {"TRANSLATE INTO KOREAN", "\uc548\ub155", false},  // any letter case
        {"in mandarin please", "\u4f60\u597d", false},
        {"Cantonese or chinese", "\u4f60\u597d", false},
        {"He said \u4f60\u597d to me", "\u4f60\u597d", false},  // the source holds the script
        {"", "\u4f60", true},
        {"Tidy this", "", false},
        {"Tidy this", "\u3001", false},  // an ideographic comma is common to the scripts, not one of them
    };
    for (const Case& c : cases)
        EXPECT_EQ(Cleaner::driftsScript(QString::fromUtf8(c.from), QString::fromUtf8(c.to)), c.drifts)
            << c.from << " -> " << c.to;
}
